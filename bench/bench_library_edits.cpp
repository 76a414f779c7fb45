#include <benchmark/benchmark.h>

#include <memory>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <qcoro/qcorotask.h>

#include "library/library_view_model.h"
#include "storage/database_pool.h"
#include "storage/library_migrations.h"
#include "storage/migration_runner.h"
#include "storage/track_record.h"

// Edits of many tracks with 50,000 loaded, the republish of the changed rows included. Goal:
// a batch edit of 20,000 tracks and a rating change of 5,000 tracks each under 2 s.
namespace {

using quelto::library::BatchFieldDecision;
using quelto::library::LibraryEnvironment;
using quelto::library::LibraryViewModel;
using quelto::storage::DatabasePool;
using quelto::storage::Track;
using quelto::storage::TrackId;

constexpr int kTracks = 50'000;

struct Library {
    QTemporaryDir dir;
    std::shared_ptr<DatabasePool> pool;
    std::unique_ptr<LibraryViewModel> model;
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
                t.id = TrackId{QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0'))};
                t.filePath = QStringLiteral("/music/album %1/track %2.flac").arg(i / 12).arg(i);
                t.title = QStringLiteral("Midnight Signal %1").arg(i);
                t.artist = QStringLiteral("Artist %1").arg(i % 300);
                t.label = QStringLiteral("Label %1").arg(i % 80);
                t.genre = QStringLiteral("House");
                t.analysisStatus = quelto::analysis::AnalysisStatus::Completed;
                t.createdAt = t.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
                (void)t.insert(db);
            }
        });
        LibraryEnvironment environment;
        environment.pool = l.pool;
        l.model = std::make_unique<LibraryViewModel>(std::move(environment));
        QCoro::waitFor(l.model->reloadTracks());
        return l;
    }();
    return lib;
}

QStringList everyNth(int count, int step)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        ids << QStringLiteral("T%1").arg(i * step % kTracks, 5, 10, QLatin1Char('0'));
    }
    return ids;
}

void BM_BatchEdit20000(benchmark::State& state)
{
    LibraryViewModel& model = *library().model;
    const QStringList ids = everyNth(20'000, 2);
    int round = 0;
    for (auto _ : state) {
        ++round;
        const qint64 stored = QCoro::waitFor(model.applyBatchMetadata(
            ids, BatchFieldDecision<QString>::set(QStringLiteral("Label R%1").arg(round)),
            BatchFieldDecision<QString>::keep(), BatchFieldDecision<qint64>::set(2000 + round),
            BatchFieldDecision<QString>::keep(), {QStringLiteral("batch %1").arg(round)}, {}));
        if (stored != ids.size()) {
            state.SkipWithError("batch edit failed");
        }
    }
}
BENCHMARK(BM_BatchEdit20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Rating5000(benchmark::State& state)
{
    LibraryViewModel& model = *library().model;
    const QStringList ids = everyNth(5'000, 7);
    int round = 0;
    for (auto _ : state) {
        QCoro::waitFor(model.setStarRatings(ids, ++round % 5 + 1));
    }
}
BENCHMARK(BM_Rating5000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    library().model.reset();
    benchmark::Shutdown();
    return 0;
}
