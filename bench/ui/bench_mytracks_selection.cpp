#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <array>
#include <memory>

#include "library/library_table_model.h"
#include "library/track_list.h"
#include "mytracks/views/my_tracks_row_menu.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "support/bench_widgets.h"

// The My Tracks tab over 50,000 own tracks, every row shown ("Show all"). Goals: a scattered
// selection of 10,000 ids applied to the tab (table, inspector, ranking reset) and painted at
// most 20 ms; the row menu of a right click on it (its ids, its targets among every displayed
// track, its items) at most 10 ms.
namespace {

using namespace quelto;

constexpr int kTracks = 50'000;
constexpr int kSelected = 10'000;

struct Tab {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    library::TrackList tracks;
    std::unique_ptr<mytracks::MyTracksView> view;
    // Two scattered selections of every fifth track, one shifted by one row.
    std::array<QSet<QString>, 2> selections;
};

// Made at the first benchmark, dropped before the application goes (widgets need it).
std::unique_ptr<Tab> made;

Tab& tab()
{
    if (!made) {
        made = std::make_unique<Tab>();
        Tab& t = *made;
        t.preferences = std::make_unique<Preferences>(t.dir.filePath(QStringLiteral("settings.json")));
        std::vector<storage::Track> tracks;
        tracks.reserve(kTracks);
        for (int i = 0; i < kTracks; ++i) {
            storage::Track track;
            track.id = storage::TrackId{QStringLiteral("T%1").arg(i)};
            track.filePath = QStringLiteral("/home/u/%1.wav").arg(i);
            track.title = QStringLiteral("Song %1").arg(i, 5, 10, QLatin1Char('0'));
            track.artist = QStringLiteral("Artist %1").arg(i % 300);
            track.isOwnWork = true;
            track.analysisStatus = i % 97 == 0 ? analysis::AnalysisStatus::Failed
                                               : analysis::AnalysisStatus::Completed;
            track.starRating = i % 6;
            tracks.push_back(std::move(track));
        }
        t.tracks.replaceAll(std::move(tracks));
        mytracks::MyTracksView::Links links;
        links.tracks = &t.tracks;
        links.preferences = t.preferences.get();
        links.rowMenu.createSubmissions = [](const QStringList&, const QString&) {};
        links.rowMenu.compareProfiles = [](const QStringList&) {};
        links.rowMenu.createCustomCurve = [](const QStringList&) {};
        links.rowMenu.revealTrack = [](const storage::Track&) {};
        t.view = std::make_unique<mytracks::MyTracksView>(std::move(links));
        t.view->resize(1400, 900);
        t.view->show();
        t.view->setRowLimit(kTracks);
        t.view->flush();
        for (int i = 0; i < kSelected; ++i) {
            const int row = i * (kTracks / kSelected);
            t.selections[0].insert(QStringLiteral("T%1").arg(row));
            t.selections[1].insert(QStringLiteral("T%1").arg(row + 1));
        }
        QCoreApplication::processEvents();
    }
    return *made;
}

void selectionApplied(benchmark::State& state)
{
    Tab& t = tab();
    if (t.view->tableModel()->rowCount() != kTracks) {
        state.SkipWithError("not every track is shown");
        return;
    }
    size_t round = 0;
    for (auto _ : state) {
        t.view->setSelection(t.selections[++round % 2]);
        t.view->table()->viewport()->repaint();
    }
}
BENCHMARK(selectionApplied)->Unit(benchmark::kMillisecond);

void rowMenu(benchmark::State& state)
{
    Tab& t = tab();
    t.view->setSelection(t.selections[0]);
    // A right click on a selected row in the middle of the list.
    const int row = t.view->tableModel()->rowOf(QStringLiteral("T25000"));
    for (auto _ : state) {
        const QStringList ids = t.view->table()->actionIdsAt(row);
        std::unique_ptr<QMenu> menu(t.view->rowMenu()->build(ids));
        if (ids.size() != kSelected || menu->actions().size() < 8) {
            state.SkipWithError("the menu does not act on the whole selection");
        }
    }
}
BENCHMARK(rowMenu)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return quelto::bench::runWidgetBenchmarks(argc, argv, [] { made.reset(); });
}
