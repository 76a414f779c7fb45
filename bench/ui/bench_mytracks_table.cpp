/*
 * Times the repaint of one page and the showing of all rows on a single table widget, built with
 * its data at the first call of table() and shared by the benchmarks here. The model shows the
 * displayed ids up to its row limit and gets the Sent column from two functions that go through
 * the index to the submissions. Row limit and id order outlast a benchmark, so each one sets the
 * limit it needs before it measures.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <memory>

#include "library/library_table_columns.h"
#include "library/track_list.h"
#include "library/views/library_track_table.h"
#include "mytracks/my_tracks_table_model.h"
#include "submissions/submission_summaries.h"
#include "submissions/submissions_view_model.h"
#include "support/bench_library.h"
#include "support/bench_widgets.h"

// The My Tracks table, offscreen, in its default fifteen columns. Goals: one page (40 rows)
// painted with the Sent column read afresh from 5,000 submissions in at most 8 ms; "Show all"
// on 50,000 rows, the reset plus the first paint, in at most 50 ms.
namespace {

using quelto::library::LibraryTrackTable;
using quelto::library::TrackList;
using quelto::mytracks::MyTracksTableModel;
using quelto::submissions::TrackSubmissionIndex;

constexpr int kTracks = 50000;
constexpr int kSubmissions = 5000;
constexpr int kPageRows = 40;
constexpr int kRowHeight = 34;

// Members are destroyed in reverse order, so the view goes before its model, and the model before
// the index, submissions and list it reads. A new member belongs after whatever it depends on.
struct Table {
    TrackList list;
    std::vector<quelto::storage::Submission> submissions;
    TrackSubmissionIndex index;
    std::unique_ptr<MyTracksTableModel> model;
    std::unique_ptr<LibraryTrackTable> view;
    QStringList ids;
};

std::unique_ptr<Table> made;

Table& table()
{
    if (!made) {
        made = std::make_unique<Table>();
        // Widgets go while the application still exists.
        qAddPostRoutine([] { made.reset(); });
        made->list.replaceAll(quelto::bench::benchListTracks(kTracks, true, &made->ids));
        // Spread over the first page's tracks and beyond, a few with several.
        made->submissions = quelto::bench::benchSubmissions(kSubmissions, 2000);
        // rowsOf gives positions in the submissions vector, so the index must be built again if
        // that vector changes.
        made->index = TrackSubmissionIndex::build(made->submissions);
        made->model = std::make_unique<MyTracksTableModel>(made->list);
        // The two functions outlive this call, so they hold the heap object's address, which stays
        // the same until made is reset.
        Table* t = made.get();
        made->model->setSentSource(
            {[t](const QString& id) { return static_cast<int>(t->index.rowsOf(id).size()); },
             [t](const QString& id) {
                 std::vector<quelto::storage::Submission> own;
                 for (int row : t->index.rowsOf(id)) {
                     own.push_back(t->submissions[static_cast<size_t>(row)]);
                 }
                 return quelto::submissions::submissionSummaryText(own, {});
             }});
        made->model->setDisplayedIds(made->ids);
        made->view = std::make_unique<LibraryTrackTable>(*made->model);
        made->view->setMirrorsSelection(true);
        // 40 rows of 34 px take 1,360 px below the header, so one repaint covers one page.
        made->view->resize(1280, made->view->horizontalHeader()->sizeHint().height() +
                                     kPageRows * kRowHeight + 2);
        made->view->show();
        QApplication::processEvents();
    }
    return *made;
}

void paintPage(benchmark::State& state)
{
    Table& t = table();
    t.model->setRowLimit(500);
    QApplication::processEvents();
    int shown = 0;
    for (int c = 0; c < t.model->columnCount(); ++c) {
        shown += t.view->isColumnHidden(c) ? 0 : 1;
    }
    for (auto _ : state) {
        t.model->submissionsChanged();  // the store published: Sent is read again
        // repaint() paints at once; update() would leave it to a later event-loop turn, outside
        // the measured time.
        t.view->viewport()->repaint();
    }
    // Rows count from 0, so a full page ends in row 39, and 38 still passes. Rows of 36 px would
    // end near row 37 (1,359 / 36) and fail, as does the -1 rowAt gives where there is no row.
    if (shown != 15 || t.view->rowAt(t.view->viewport()->height() - 1) < kPageRows - 2) {
        state.SkipWithError("not a page of 40 rows in 15 columns");
    }
}
BENCHMARK(paintPage)->Unit(benchmark::kMillisecond);

void showAll(benchmark::State& state)
{
    Table& t = table();
    QStringList reversed = t.ids;
    std::reverse(reversed.begin(), reversed.end());
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The events of the shrink to 500 rows are run here, untimed, so the timed part holds only
        // the growth to 50,000.
        t.model->setRowLimit(500);
        t.model->setDisplayedIds((flip = !flip) ? reversed : t.ids);
        QApplication::processEvents();
        state.ResumeTiming();
        t.model->setRowLimit(kTracks);
        QApplication::processEvents();  // the view's layout after the change
        t.view->viewport()->repaint();
    }
    if (t.model->rowCount() != kTracks) {
        state.SkipWithError("not every row shown");
    }
}
BENCHMARK(showAll)->Unit(benchmark::kMillisecond);

// Unlike in showAll, the limit stays at 50,000 and the handover of the ids is timed, reversed and
// straight in turn.
void showAllReset(benchmark::State& state)
{
    Table& t = table();
    t.model->setRowLimit(kTracks);
    QStringList reversed = t.ids;
    std::reverse(reversed.begin(), reversed.end());
    bool flip = false;
    for (auto _ : state) {
        t.model->setDisplayedIds((flip = !flip) ? reversed : t.ids);
        QApplication::processEvents();
        t.view->viewport()->repaint();
    }
    t.model->setRowLimit(500);
}
BENCHMARK(showAllReset)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
