#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "library/library_view_model.h"
#include "storage/database_pool.h"
#include "storage/library_migrations.h"
#include "storage/migration_runner.h"
#include "storage/track_record.h"

// Publishing one analysis result must not depend on the size of the library: the row is
// re-read alone and replaced in place in the published list (one dataChanged). Goal: under
// 5 ms with 50,000 tracks loaded, about the same as with 1,000.
namespace {

using quelto::library::LibraryEnvironment;
using quelto::library::LibraryViewModel;
using quelto::storage::DatabasePool;
using quelto::storage::Track;
using quelto::storage::TrackId;

struct LoadedLibrary {
    QTemporaryDir dir;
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
    l.pool = *DatabasePool::open(l.dir.filePath(QStringLiteral("library.sqlite")));
    quelto::storage::MigrationRunner runner;
    quelto::storage::registerLibraryMigrations(runner);
    (void)runner.migrate(*l.pool);
    (void)l.pool->write([tracks](SQLite::Database& db) {
        for (int i = 0; i < tracks; ++i) {
            Track t;
            t.id = TrackId{QStringLiteral("T%1").arg(i)};
            t.filePath = QStringLiteral("/music/album %1/track %2.flac").arg(i / 12).arg(i);
            t.title = QStringLiteral("Midnight Signal %1 (Someone Extended Remix)").arg(i);
            t.artist = QStringLiteral("Artist %1").arg(i % 300);
            t.label = QStringLiteral("Label %1").arg(i % 80);
            t.genre = QStringLiteral("House, Deep House");
            t.bpm = 120.0 + i % 10;
            t.durationSeconds = 300.5;
            t.fileBookmark = QByteArray(600, 'b');
            t.waveformPeaks = QByteArray(1000, 'p');
            t.bandSpectrum = QStringLiteral("[1,2,3,4,5,6,7,8,9,10]");
            t.lufsIntegrated = -8.5;
            t.analysisStatus = quelto::analysis::AnalysisStatus::Completed;
            t.createdAt = t.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
            (void)t.insert(db);
        }
    });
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
    const QString id = l.model->tracks().at(l.model->tracks().size() / 3).id.value;
    double lufs = -10;
    for (auto _ : state) {
        lufs -= 0.001;
        const std::function<void(Track&)> store = [lufs](Track& row) { row.lufsIntegrated = lufs; };
        QCoro::waitFor(l.model->writeAnalysisState(QStringLiteral("bench"), id, store));
        QCoro::waitFor(l.model->requestAnalysisRefresh(id));
    }
    state.counters["tracks"] = l.model->tracks().size();
}
BENCHMARK(BM_StoreAndPublishOneResult)->Arg(1'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
