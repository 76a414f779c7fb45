#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

#include "library/library_view_model.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "support/bench_library.h"

// Publishing one analysis result must not depend on the size of the library: the row is
// re-read alone and replaced in place in the published list (one dataChanged). Goal: under
// 5 ms with 50,000 tracks loaded, about the same as with 1,000.
namespace {

using quelto::library::LibraryEnvironment;
using quelto::library::LibraryViewModel;
using quelto::library::MeasuredFile;
using quelto::storage::DatabasePool;
using quelto::storage::Track;

struct LoadedLibrary {
    std::unique_ptr<quelto::bench::BenchLibrary> library;
    std::shared_ptr<DatabasePool> pool;
    std::unique_ptr<LibraryViewModel> model;
    int changedRows = 0;  // dataChanged signals seen by a listening view
};

LoadedLibrary& loaded(int tracks)
{
    static std::map<int, std::unique_ptr<LoadedLibrary>> libraries;
    auto& entry = libraries[tracks];
    if (entry) {
        return *entry;
    }
    entry = std::make_unique<LoadedLibrary>();
    LoadedLibrary& l = *entry;
    l.library = quelto::bench::generateBenchLibrary(tracks);
    l.pool = l.library->pool;
    LibraryEnvironment environment;
    environment.pool = l.pool;
    l.model = std::make_unique<LibraryViewModel>(environment);
    QObject::connect(&l.model->tracks(), &QAbstractItemModel::dataChanged,
                     [&l] { ++l.changedRows; });
    QCoro::waitFor(l.model->reloadTracks());
    return l;
}

// The published list taking one re-read row: the in-memory part of publishing.
void BM_ApplyOneRefreshedRow(benchmark::State& state)
{
    LoadedLibrary& l = loaded(static_cast<int>(state.range(0)));
    Track row = l.model->tracks().at(l.model->tracks().size() / 2);
    double lufs = -10;
    for (auto _ : state) {
        row.lufsIntegrated = (lufs -= 0.001);
        l.model->applyRefreshedTracks({row});
    }
    state.counters["tracks"] = l.model->tracks().size();
}
BENCHMARK(BM_ApplyOneRefreshedRow)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);

// A stored result reaching the published list: the refresh request with nothing else in flight
// (count of the others, the row's read, the replacement, the in-flight count), through the pool
// and back on the GUI thread.
void BM_PublishOneAnalysisResult(benchmark::State& state)
{
    LoadedLibrary& l = loaded(static_cast<int>(state.range(0)));
    const QString id = l.model->tracks().at(l.model->tracks().size() / 2).id.value;
    double lufs = -10;
    for (auto _ : state) {
        state.PauseTiming();
        lufs -= 0.001;
        (void)l.pool->write([&](SQLite::Database& db) {
            SQLite::Statement update(db, "UPDATE tracks SET lufs_integrated = ? WHERE id = ?");
            update.bind(1, lufs);
            update.bind(2, id.toStdString());
            update.exec();
        });
        const int changedBefore = l.changedRows;
        state.ResumeTiming();
        QCoro::waitFor(l.model->requestAnalysisRefresh(id));
        if (l.changedRows != changedBefore + 1) {
            state.SkipWithError("the row was not republished exactly once");
        }
    }
    state.counters["tracks"] = l.model->tracks().size();
}
BENCHMARK(BM_PublishOneAnalysisResult)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The whole outcome of one run: the completion write (row read and saved in one transaction)
// and its publishing.
void BM_StoreAndPublishOneResult(benchmark::State& state)
{
    LoadedLibrary& l = loaded(static_cast<int>(state.range(0)));
    const Track& listed = l.model->tracks().at(l.model->tracks().size() / 3);
    const QString id = listed.id.value;
    const MeasuredFile measured = MeasuredFile::of(listed);
    double lufs = -10;
    for (auto _ : state) {
        lufs -= 0.001;
        const std::function<void(Track&)> store = [lufs](Track& row) { row.lufsIntegrated = lufs; };
        QCoro::waitFor(l.model->writeAnalysisState(QStringLiteral("bench"), id, measured, store));
        QCoro::waitFor(l.model->requestAnalysisRefresh(id));
    }
    state.counters["tracks"] = l.model->tracks().size();
}
BENCHMARK(BM_StoreAndPublishOneResult)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return quelto::bench::runBenchmarksWithApplication(argc, argv);
}
