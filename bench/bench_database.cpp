/*
 * Times three storage jobs on database files in temporary folders: creating one from nothing,
 * setting up one that is already migrated, and deleting 10,000 rows by id. Preparation is done
 * once before the loop or with the timer paused. Every benchmark makes its own folder, so none
 * depends on what another left behind.
 */
#include <benchmark/benchmark.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/Statement.h>

#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/sql_helpers.h"

using quelto::storage::DatabaseManager;

// Opening and migrating block the GUI thread before the main window shows: a first launch
// runs all 32 migrations, every later launch only checks them.
static void BM_SetupFirstLaunch(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        DatabaseManager manager(dir.filePath(QStringLiteral("quelto")));
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager.setup());
    }
}
BENCHMARK(BM_SetupFirstLaunch)->Unit(benchmark::kMillisecond);

static void BM_SetupMigratedLibrary(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("quelto"));
    { DatabaseManager first(folder); (void)first.setup(); }
    for (auto _ : state) {
        // Each round needs a new manager, as a later launch would; its construction is timed here,
        // unlike in the first-launch benchmark.
        DatabaseManager manager(folder);
        benchmark::DoNotOptimize(manager.setup());
    }
}
BENCHMARK(BM_SetupMigratedLibrary)->Unit(benchmark::kMillisecond);

// Emptying Recently Deleted removes thousands of rows by id in one transaction.
static void BM_DeleteTenThousandIdsInChunks(benchmark::State& state)
{
    QTemporaryDir dir;
    DatabaseManager manager(dir.filePath(QStringLiteral("quelto")));
    (void)manager.setup();
    auto pool = manager.pool();
    QStringList ids;
    for (int i = 0; i < 10'000; ++i) {
        ids.append(QStringLiteral("TAG-%1").arg(i));
    }
    for (auto _ : state) {
        // The rows are put back untimed. The same ids can serve every round because the previous
        // round's delete took them out.
        state.PauseTiming();
        (void)pool->write([&](SQLite::Database& db) {
            SQLite::Statement insert(db, "INSERT INTO tags (id, name, created_at) VALUES (?, ?, 'c')");
            for (const QString& id : ids) {
                quelto::storage::bindText(insert, 1, id);
                quelto::storage::bindText(insert, 2, id);
                insert.exec();
                // The statement is compiled once for all rows; SQLite refuses new bindings on a
                // statement that was stepped and not reset.
                insert.reset();
            }
        });
        state.ResumeTiming();
        benchmark::DoNotOptimize(pool->write([&](SQLite::Database& db) {
            return quelto::storage::execForIdChunks(db, "DELETE FROM tags WHERE id IN ({ids})", ids);
        }));
    }
}
BENCHMARK(BM_DeleteTenThousandIdsInChunks)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
