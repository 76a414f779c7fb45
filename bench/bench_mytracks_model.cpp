#include <benchmark/benchmark.h>

#include <QItemSelectionModel>
#include <memory>

#include "library/track_list.h"
#include "mytracks/my_tracks_table_model.h"
#include "support/bench_library.h"

// The My Tracks table model over 50,000 own tracks, 10,000 of them displayed. Goal: a reset to
// the first 500 rows plus a 5,000-id selection (every other displayed track, so the rows hold
// 250 separate ranges) made into row ranges and set on a selection model in at most 5 ms.
namespace {

using quelto::library::TrackList;
using quelto::mytracks::MyTracksTableModel;

constexpr int kTracks = 50000;
constexpr int kDisplayed = 10000;

struct Fixture {
    TrackList list;
    std::unique_ptr<MyTracksTableModel> model;
    std::unique_ptr<QItemSelectionModel> selection;
    QStringList displayed;
    QStringList reversed;
    QSet<QString> selected;
};

Fixture& fixture()
{
    static std::unique_ptr<Fixture> made;
    if (!made) {
        made = std::make_unique<Fixture>();
        QStringList ids;
        made->list.replaceAll(quelto::bench::benchListTracks(kTracks, true, &ids));
        made->displayed = ids.mid(0, kDisplayed);
        for (int i = 0; i < kDisplayed; i += 2) {
            made->selected.insert(ids[i]);
        }
        made->reversed = made->displayed;
        std::reverse(made->reversed.begin(), made->reversed.end());
        made->model = std::make_unique<MyTracksTableModel>(made->list);
        made->selection = std::make_unique<QItemSelectionModel>(made->model.get());
    }
    return *made;
}

void resetWithSelection(benchmark::State& state)
{
    Fixture& f = fixture();
    bool flip = false;
    for (auto _ : state) {
        f.model->setDisplayedIds((flip = !flip) ? f.reversed : f.displayed);
        f.selection->clearSelection();
        f.selection->select(f.model->selectionOf(f.selected), QItemSelectionModel::Select);
    }
    if (f.model->rowCount() != 500 || f.selection->selection().size() != 250) {
        state.SkipWithError("unexpected rows or ranges");
    }
}
BENCHMARK(resetWithSelection)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return quelto::bench::runBenchmarksWithApplication(argc, argv, [] {});
}
