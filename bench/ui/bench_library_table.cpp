/*
 * Times row resets, page painting, bulk selection and Ctrl-clicks against one table that the first
 * benchmark to run builds and the later ones reuse. Track data goes from the list through the
 * model to a shown view, and processEvents() delivers the pending layout work. Row limit, row
 * order, selection and scroll position therefore carry over from one benchmark to the next, so
 * each sets what it depends on before its timed loop.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <memory>

#include "library/library_table_model.h"
#include "library/track_list.h"
#include "library/views/library_track_table.h"
#include "support/bench_library.h"
#include "support/bench_widgets.h"

// The Library table over 50,000 tracks, offscreen. Goals: a reset of the rows with the view
// at most 30 ms; a 1280 x 800 page painted in at most 8 ms, 10 ms with 10,000 scattered rows
// selected; applying that selection at most 20 ms; a Ctrl-click reaching the id set in at
// most 1 ms.
namespace {

using quelto::library::LibraryTableModel;
using quelto::library::LibraryTrackTable;
using quelto::library::TrackList;

constexpr int kTracks = 50000;
constexpr int kSelected = 10000;

// Members are destroyed in reverse order, so the view goes before the model it refers to, and the
// model before its list. Keep list, model and view in this order.
struct Table {
    TrackList list;
    std::unique_ptr<LibraryTableModel> model;
    std::unique_ptr<LibraryTrackTable> view;
    QStringList ids;
    QSet<QString> scattered;  // every fifth track
};

std::unique_ptr<Table> made;

Table& table()
{
    if (!made) {
        made = std::make_unique<Table>();
        // Widgets go while the application still exists.
        qAddPostRoutine([] { made.reset(); });
        made->list.replaceAll(quelto::bench::benchListTracks(kTracks, false, &made->ids));
        // The step is 50000 / 10000 = 5, so indices 0, 5, ... 49995 give exactly kSelected ids.
        // The division must stay exact for that count to hold.
        for (int i = 0; i < kTracks; i += kTracks / kSelected) {
            made->scattered.insert(made->ids[i]);
        }
        made->model = std::make_unique<LibraryTableModel>(made->list);
        made->view = std::make_unique<LibraryTrackTable>(*made->model);
        made->view->resize(1280, 800);
        made->view->show();
        QApplication::processEvents();
    }
    return *made;
}

void resetRows(benchmark::State& state)
{
    Table& t = table();
    t.model->setRowLimit(static_cast<int>(state.range(0)));
    QStringList reversed = t.ids;
    std::reverse(reversed.begin(), reversed.end());
    bool flip = false;
    for (auto _ : state) {
        // Alternating the two orders gives every pass an order different from the one before; the
        // first pass shows the reversed one.
        t.model->setDisplayedIds((flip = !flip) ? reversed : t.ids);
        QApplication::processEvents();  // the view's layout after the reset
    }
    t.model->setRowLimit(500);
}
BENCHMARK(resetRows)->Arg(500)->Arg(kTracks)->Unit(benchmark::kMillisecond);

void paintPage(benchmark::State& state)
{
    Table& t = table();
    t.model->setRowLimit(kTracks);
    t.model->showAllTracks();
    t.view->setSelectedIds(state.range(0) ? t.scattered : QSet<QString>());
    t.view->scrollToBottom();
    // Delivers events pending from the selection and the scroll here, so that they do not fall
    // into the timed repaints.
    QApplication::processEvents();
    t.view->viewport()->repaint();  // cell texts made once
    for (auto _ : state) {
        t.view->viewport()->repaint();
    }
    t.view->setSelectedIds({});
}
BENCHMARK(paintPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void applySelection(benchmark::State& state)
{
    Table& t = table();
    t.model->setRowLimit(kTracks);
    for (auto _ : state) {
        t.view->setSelectedIds(t.scattered);
        state.PauseTiming();
        // Clearing is untimed and makes each timed call start from an empty selection.
        t.view->setSelectedIds({});
        state.ResumeTiming();
    }
}
BENCHMARK(applySelection)->Unit(benchmark::kMillisecond);

void ctrlClick(benchmark::State& state)
{
    Table& t = table();
    t.model->setRowLimit(kTracks);
    t.view->setSelectedIds(t.scattered);
    t.view->scrollToTop();
    QApplication::processEvents();
    QSet<QString> seen;
    QObject::connect(t.view.get(), &LibraryTrackTable::selectionEdited,
                     [&seen](const QSet<QString>& ids) { seen = ids; });
    // Five pixels below the top edge of the second row, in viewport coordinates, so it is computed
    // after the scroll to the top has settled.
    const QPoint at(300, t.view->rowViewportPosition(1) + 5);
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, at, t.view->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(t.view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, t.view->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(t.view->viewport(), &release);
    }
    // The lambda holds a reference to the local seen while the view outlives this function, so the
    // connection must end here.
    QObject::disconnect(t.view.get(), &LibraryTrackTable::selectionEdited, nullptr, nullptr);
    // Accepts 9,999 ids or more, which allows for the clicked row being toggled off; if the signal
    // never came, seen is empty and the benchmark reports an error.
    if (seen.size() < kSelected - 1) {
        state.SkipWithError("the click did not reach the id set");
    }
}
BENCHMARK(ctrlClick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
