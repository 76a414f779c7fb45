#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/logger.h"
#include "settings/maintenance_runs.h"
#include "settings/session_log_export.h"
#include "support/bench_library.h"
#include "support/bench_process.h"

// The Data pane's whole-library repair runs over 50,000 tracks on 2,000 labels (each run reads
// every live track and writes inside one transaction), and the export of a 200,000-line session
// log. Goals: each run in at most 3 s adding at most 100 MB to the process; the log export
// (read, format, write) in at most 1 s.
namespace {

using namespace quelto;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;
constexpr int kLogLines = 200'000;
const QString kNow = QStringLiteral("2026-12-14T00:00:00Z");

bench::BenchLibrary* library()
{
    static std::unique_ptr<bench::BenchLibrary> shared = [] {
        bench::BenchTrackShape shape;
        shape.labelCount = kLabels;
        shape.skewedLabels = true;
        auto made = bench::generateBenchLibrary(kTracks, shape);
        if (made && made->ready()) {
            bench::insertBenchLabels(*made, kLabels);
        }
        return made;
    }();
    return shared.get();
}

// One run per iteration; reports the memory it added over what the process held before.
void measureRun(benchmark::State& state, settings::MaintenanceOutcome (*run)(storage::DatabasePool&))
{
    bench::BenchLibrary* lib = library();
    if (!lib || !lib->ready()) {
        state.SkipWithError("no library");
        return;
    }
    const qint64 before = bench::peakResidentKiB().value_or(0);
    bench::resetPeakResident();
    settings::MaintenanceOutcome outcome;
    for (auto _ : state) {
        outcome = run(*lib->pool);
    }
    const qint64 added = bench::peakResidentKiB().value_or(0) - before;
    state.counters["added_MB"] = static_cast<double>(std::max<qint64>(added, 0)) / 1024.0;
    if (!outcome.postsReset) {
        state.SkipWithError(qPrintable(outcome.status));
    }
}

void mixTypes(benchmark::State& state)
{
    measureRun(state, [](storage::DatabasePool& pool) { return settings::applyMixTypesFromTitles(pool, kNow); });
}
BENCHMARK(mixTypes)->Unit(benchmark::kMillisecond)->Iterations(3);

void labelGenres(benchmark::State& state)
{
    measureRun(state, &settings::syncLabelGenresFromTracks);
}
BENCHMARK(labelGenres)->Unit(benchmark::kMillisecond)->Iterations(3);

void labelTempos(benchmark::State& state)
{
    measureRun(state, &settings::syncLabelTempoRangesFromTracks);
}
BENCHMARK(labelTempos)->Unit(benchmark::kMillisecond)->Iterations(3);

// A session log file of 200,000 entries of this program written in the last hour, one in ten
// from another subsystem (skipped by the export).
struct LogFile {
    QTemporaryDir dir;
    QString path;
    QDateTime now = QDateTime::currentDateTimeUtc();
};

LogFile* logFile()
{
    static std::unique_ptr<LogFile> shared = [] {
        auto made = std::make_unique<LogFile>();
        made->path = made->dir.filePath(QStringLiteral("session.jsonl"));
        QFile file(made->path);
        if (!file.open(QIODevice::WriteOnly)) {
            return std::unique_ptr<LogFile>();
        }
        const char* levels[] = {"debug", "info", "default", "error"};
        for (int i = 0; i < kLogLines; ++i) {
            QJsonObject entry;
            entry[QStringLiteral("time")] =
                made->now.addMSecs(-3'600'000 + i * 18).toString(Qt::ISODateWithMs);
            entry[QStringLiteral("subsystem")] =
                i % 10 == 9 ? QStringLiteral("org.other") : QString::fromLatin1(Logger::kSubsystem);
            entry[QStringLiteral("category")] = QStringLiteral("analysis");
            entry[QStringLiteral("level")] = QString::fromLatin1(levels[i % 4]);
            entry[QStringLiteral("message")] =
                QStringLiteral("[bulkWaveform] FAILED for T%1 (Some Long Track Title %1): cannot decode").arg(i);
            file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact));
            file.write("\n");
        }
        return made;
    }();
    return shared.get();
}

void logExport(benchmark::State& state)
{
    LogFile* log = logFile();
    if (!log) {
        state.SkipWithError("could not write the log");
        return;
    }
    const QString target = log->dir.filePath(QStringLiteral("export.txt"));
    qsizetype exported = 0;
    for (auto _ : state) {
        const Result<QStringList> lines =
            settings::readSessionLog(log->path, log->now.addSecs(1), settings::kSessionLogWindowSeconds);
        if (!lines || !settings::writeTextFileAtomically(target, settings::sessionLogText(*lines))) {
            state.SkipWithError("the export failed");
            return;
        }
        exported = lines->size();
    }
    state.counters["lines"] = static_cast<double>(exported);
}
BENCHMARK(logExport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
