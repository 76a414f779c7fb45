/*
 * Times bulk changes, menus and the batch edit sheet on one library that library() builds at its
 * first call and all benchmarks share. A change goes through the view model to the pool, the
 * engine derives the displayed ids from the model, and a connection passes them to the table;
 * settle() drives that chain to its end. What a benchmark changes stays changed: retry leaves
 * 40,000 tracks listed, so those registered after it must not count on 50,000 or on an acted id
 * being in the list.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <memory>

#include <qcoro/qcorotask.h>

#include "library/label_ranking_prefetch.h"
#include "library/library_browser_engine.h"
#include "library/library_table_model.h"
#include "library/library_view_model.h"
#include "library/views/batch_edit_sheet.h"
#include "library/views/track_row_menu.h"
#include "support/bench_library.h"
#include "support/bench_widgets.h"

// Row actions on a library of 50,000 tracks shown through the browser engine and the table
// model, every row displayed. Goals: rating, own work and Retry Analysis of 10,000 ids, the
// republish and the table's update included, at most 1.5 s each; the row menu for 10,000 ids
// at most 30 ms; the submission submenu of 2,000 ranked labels with 5,000 submissions at most
// 50 ms; the batch edit sheet for 20,000 ids with 500 tags at most 50 ms.
namespace {

using namespace quelto;
using library::LibraryViewModel;

constexpr int kTracks = 50'000;
constexpr int kActed = 10'000;

// Each member is built on earlier ones, and destruction runs in reverse, so the table and the
// engine go before the model, and the model before the library whose pool it was given.
struct Library {
    std::unique_ptr<bench::BenchLibrary> library;
    std::unique_ptr<LibraryViewModel> model;
    std::unique_ptr<library::LibraryBrowserEngine> engine;
    std::unique_ptr<library::LibraryTableModel> table;
    QStringList acted;  // every fifth track
};

// Needed after each change to the library: the engine takes it up in one turn and its signal may
// give the table new ids in a later one, so a single turn need not be enough. The flush then
// applies what the table still holds back. Inside a timed loop this puts the table's update into
// the result.
void settle(Library& l)
{
    // The engine and the table fold list changes per event-loop turn.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    l.table->flushPendingChanges();
}

Library& library()
{
    static std::unique_ptr<Library> made;
    if (!made) {
        made = std::make_unique<Library>();
        Library& l = *made;
        l.library = bench::generateBenchLibrary(kTracks, {.heavyColumns = false});
        library::LibraryEnvironment environment;
        environment.pool = l.library->pool;
        l.model = std::make_unique<LibraryViewModel>(std::move(environment));
        QCoro::waitFor(l.model->reloadTracks());
        l.engine = std::make_unique<library::LibraryBrowserEngine>(*l.model);
        l.table = std::make_unique<library::LibraryTableModel>(l.model->tracks());
        l.engine->showAllRows();
        l.table->setRowLimit(kTracks);
        // The first ids are handed over directly, as the connection below only passes on later
        // changes. The table is its context object, so the connection ends when the table is
        // destroyed, which happens before the engine goes.
        l.table->setDisplayedIds(l.engine->displayedTrackIds());
        QObject::connect(l.engine.get(), &library::LibraryBrowserEngine::displayedTracksChanged,
                         l.table.get(), [&l] { l.table->setDisplayedIds(l.engine->displayedTrackIds()); });
        for (int i = 0; i < kActed; ++i) {
            // The step is 50,000 / 10,000 = 5, so the last index is 9,999 * 5 = 49,995. kActed
            // should divide kTracks, or the ids no longer spread evenly to the end.
            l.acted << bench::benchTrackId(i * (kTracks / kActed));
        }
        settle(l);
    }
    return *made;
}

void rating(benchmark::State& state)
{
    Library& l = library();
    int round = 0;
    for (auto _ : state) {
        // The three iterations set 2, 3 and 4 stars, so none repeats the rating before it; the
        // formula stays within 1 to 5 for any number of rounds.
        QCoro::waitFor(l.model->setStarRatings(l.acted, ++round % 5 + 1));
        settle(l);
    }
}
BENCHMARK(rating)->Unit(benchmark::kMillisecond)->Iterations(3);

void ownWork(benchmark::State& state)
{
    Library& l = library();
    bool own = false;
    for (auto _ : state) {
        // The flag goes true, false, true, so the second and third writes each reverse the one
        // before.
        own = !own;
        QCoro::waitFor(l.model->setOwnWorks(l.acted, own));
        settle(l);
    }
}
BENCHMARK(ownWork)->Unit(benchmark::kMillisecond)->Iterations(3);

void retry(benchmark::State& state)
{
    Library& l = library();
    for (auto _ : state) {
        // Every iteration needs this, since the retry below takes the tracks out of the list. The
        // write goes to the database past the view model, which only learns of it through
        // reloadTracks.
        state.PauseTiming();
        // The acted tracks failed, and are listed again.
        const QStringList ids = l.acted;
        (void)l.library->pool->write([&ids](SQLite::Database& db) {
            for (const QString& id : ids) {
                SQLite::Statement fail(db, "UPDATE tracks SET analysis_status = 'failed' WHERE id = ?");
                fail.bind(1, id.toStdString());
                fail.exec();
            }
        });
        QCoro::waitFor(l.model->reloadTracks());
        settle(l);
        state.ResumeTiming();
        QCoro::waitFor(l.model->retryAnalyses(l.acted));
        settle(l);
        if (l.model->tracks().size() != kTracks - kActed) {
            state.SkipWithError("the retried tracks are still listed");
        }
    }
}
BENCHMARK(retry)->Unit(benchmark::kMillisecond)->Iterations(3);

// The pointers are borrowed and not owned. rowMenu gathers them once before its loop, and nothing
// in that loop changes the library.
std::vector<const storage::Track*> shownRows(Library& l)
{
    std::vector<const storage::Track*> rows;
    for (int row = 0; row < l.table->rowCount(); ++row) {
        rows.push_back(l.table->trackAt(row));
    }
    return rows;
}

void rowMenu(benchmark::State& state)
{
    Library& l = library();
    QWidget parent;
    const std::vector<const storage::Track*> rows = shownRows(l);
    library::TrackRowMenu::Actions actions;
    actions.createSubmissions = [](const QStringList&, const QString&) {};
    for (auto _ : state) {
        // The unique_ptr deletes the menu at the end of each iteration, which also takes it off
        // the parent, so no menus pile up there. That deletion is part of the measured time.
        std::unique_ptr<QMenu> menu(library::TrackRowMenu::build({l.acted, rows, false}, actions, &parent));
        benchmark::DoNotOptimize(menu->actions().size());
    }
}
BENCHMARK(rowMenu)->Unit(benchmark::kMillisecond);

void submissionSubmenu(benchmark::State& state)
{
    Library& l = library();
    constexpr int kLabels = 2000;
    constexpr int kSubmissions = 5000;
    // Read from the list, so the track is a listed one whatever ran before; benchTrackId(0) is
    // among the acted ids that retry removes.
    const QString trackId = l.model->tracks().at(0).id.value;
    std::vector<labels::Label> labels;
    std::vector<labels::FitScore> scores;
    for (int i = 0; i < kLabels; ++i) {
        labels::Label label;
        label.id = storage::LabelId{QStringLiteral("L%1").arg(i)};
        label.name = bench::benchLabelName(i);
        labels.push_back(label);
        labels::FitScore score;
        score.labelID = label.id;
        score.labelName = label.name;
        // Falls strictly from 100 to 100 - 1,999 * 0.05 = 0.05, so the labels are already in rank
        // order, without ties, and every score stays above zero.
        score.totalScore = 100.0 - i * 0.05;
        if (i % 3) {
            score.frequencyScore = 40;
        }
        scores.push_back(score);
    }
    library::SubmissionPairs pairs;
    for (int i = 0; i < kSubmissions; ++i) {
        // Every seventh pair is for this track, 715 of the 5,000. Their labels all differ, as two
        // equal ones would need indexes 2,000 or 4,000 apart and neither is a multiple of 7.
        pairs.insert({i % 7 == 0 ? trackId : bench::benchTrackId(i), QStringLiteral("L%1").arg(i % kLabels)});
    }
    library::LabelRankingPrefetch prefetch(
        [scores](QString, std::vector<labels::Label>, CancelToken)
            -> QCoro::Task<std::optional<std::vector<labels::FitScore>>> { co_return scores; },
        [labels] { return labels; });
    prefetch.selectionChanged({trackId});
    // The ranking arrives while events run, so the menu may only be filled once it is there; the
    // wait stays outside the timed loop.
    while (prefetch.rankings().empty()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    library::TrackRowMenu::Actions actions;
    actions.labels = [labels] { return labels; };
    actions.isLiveTrack = [&l](const QString& id) { return l.model->tracks().contains(id); };
    actions.liveSubmissions = [pairs] { return pairs; };
    actions.createSubmissions = [](const QStringList&, const QString&) {};
    actions.ranking = &prefetch;
    for (auto _ : state) {
        QMenu menu;
        library::TrackRowMenu::fillSubmissions(&menu, {trackId}, actions);
        if (menu.actions().size() != kLabels) {
            state.SkipWithError("not every ranked label is listed");
        }
    }
}
BENCHMARK(submissionSubmenu)->Unit(benchmark::kMillisecond);

void batchSheet(benchmark::State& state)
{
    Library& l = library();
    // The function can be called several times for one result, while the library keeps its tags,
    // so they are written only once.
    static bool tagged = false;
    if (!tagged) {
        tagged = true;
        QStringList tags;
        for (int i = 0; i < 500; ++i) {
            tags << QStringLiteral("tag %1").arg(i);
        }
        QCoro::waitFor(l.model->applyBatchMetadata(
            l.acted.mid(0, 200), library::BatchFieldDecision<QString>::keep(),
            library::BatchFieldDecision<QString>::keep(), library::BatchFieldDecision<qint64>::keep(),
            library::BatchFieldDecision<QString>::keep(), tags, {}));
        settle(l);
    }
    QStringList ids;
    for (int i = 0; i < 20'000; ++i) {
        // The highest index is 19,999 * 2 = 39,998, which still fits the 40,000 tracks that retry
        // leaves listed.
        ids << l.model->tracks().at(i * 2).id.value;
    }
    QWidget parent;
    for (auto _ : state) {
        auto* sheet = new library::BatchEditSheet(ids, *l.model, &parent);
        benchmark::DoNotOptimize(sheet->hasChanges());
        // Deleted by hand, since the parent would otherwise keep every sheet until the benchmark
        // returns.
        delete sheet;
    }
    if (l.model->allTags().size() < 500) {
        state.SkipWithError("the tags were not made");
    }
}
BENCHMARK(batchSheet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
