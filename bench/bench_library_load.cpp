#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include "storage/database_pool.h"
#include "storage/library_migrations.h"
#include "storage/migration_runner.h"
#include "storage/track_record.h"

// The library list loads every track at launch and after changes. Goal: 50,000 light rows in
// under 300 ms, holding under 100 MB; the heavy columns of 500 tracks on demand.
namespace {

using quelto::storage::DatabasePool;
using quelto::storage::Track;
using quelto::storage::TrackId;

constexpr int kTracks = 50'000;

struct Library {
    QTemporaryDir dir;
    std::shared_ptr<DatabasePool> pool;
};

Library& library()
{
    static Library lib = [] {
        Library l;
        l.pool = *DatabasePool::open(l.dir.filePath(QStringLiteral("library.sqlite")));
        quelto::storage::MigrationRunner runner;
        quelto::storage::registerLibraryMigrations(runner);
        (void)runner.migrate(*l.pool);
        (void)l.pool->write([](SQLite::Database& db) {
            for (int i = 0; i < kTracks; ++i) {
                Track t;
                t.id = TrackId{QStringLiteral("T%1").arg(i)};
                t.filePath = QStringLiteral("/music/album %1/track %2.flac").arg(i / 12).arg(i);
                t.title = QStringLiteral("Midnight Signal %1 (Someone Extended Remix)").arg(i);
                t.album = QStringLiteral("Night Drive EP %1").arg(i / 12);
                t.remixers = QStringLiteral("Someone");
                t.mixType = QStringLiteral("Extended Remix");
                t.notes = QStringLiteral("Send to the deep house list; check the low end.");
                t.artist = QStringLiteral("Artist %1").arg(i % 300);
                t.label = QStringLiteral("Label %1").arg(i % 80);
                t.genre = QStringLiteral("House, Deep House");
                t.bpm = 120.0 + i % 10;
                t.musicalKey = QStringLiteral("Am");
                t.durationSeconds = 300.5;
                t.fileBookmark = QByteArray(600, 'b');
                t.waveformPeaks = QByteArray(1000, 'p');
                t.bandSpectrum = QStringLiteral("[1,2,3,4,5,6,7,8,9,10]");
                t.lufsIntegrated = -8.5;
                t.createdAt = t.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
                (void)t.insert(db);
            }
        });
        return l;
    }();
    return lib;
}

void BM_FetchAllLight(benchmark::State& state)
{
    DatabasePool& pool = *library().pool;
    for (auto _ : state) {
        auto tracks = pool.read([](SQLite::Database& db) { return Track::fetchAllLight(db); });
        benchmark::DoNotOptimize(tracks);
    }
    state.SetItemsProcessed(state.iterations() * kTracks);

    // Heap held by one loaded list of light rows.
    const size_t before = mallinfo2().uordblks;
    auto held = pool.read([](SQLite::Database& db) { return Track::fetchAllLight(db); });
    const size_t after = mallinfo2().uordblks;
    benchmark::DoNotOptimize(held);
    state.counters["held_MB"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
    state.counters["rows"] = held ? static_cast<double>(held->size()) : 0.0;
}
BENCHMARK(BM_FetchAllLight)->Unit(benchmark::kMillisecond);

void BM_FetchHeavyBatchOf500(benchmark::State& state)
{
    DatabasePool& pool = *library().pool;
    std::vector<TrackId> ids;
    for (int i = 0; i < 500; ++i) {
        ids.push_back(TrackId{QStringLiteral("T%1").arg(i * 37 % kTracks)});
    }
    for (auto _ : state) {
        auto tracks = pool.read([&](SQLite::Database& db) { return Track::fetchCompleteBatch(db, ids); });
        benchmark::DoNotOptimize(tracks);
    }
}
BENCHMARK(BM_FetchHeavyBatchOf500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
