#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include <SQLiteCpp/Database.h>

#include <qcoro/qcorotask.h>

#include "labels/label_enrichment.h"
#include "labels/label_record.h"
#include "labels/labels_view_model.h"
#include "labels/spectrum_cache.h"
#include "library/library_view_model.h"
#include "platform/preferences.h"
#include "storage/database_manager.h"
#include "support/bench_library.h"

// A generated library behind a DatabaseManager, for the benchmarks of views whose models take
// the manager (the labels store, the curve store): the tracks of bench_library.h plus one
// stored label per label name the tracks carry ("L0" is "Label 0", the largest when skewed).
namespace quelto::bench {

struct ManagedBenchLibrary {
    QTemporaryDir dir;
    std::unique_ptr<storage::DatabaseManager> database;
    QString error;  // empty when the library is ready

    bool ready() const { return error.isEmpty() && database && database->pool(); }
    std::shared_ptr<storage::DatabasePool> pool() const { return database ? database->pool() : nullptr; }
};

// The label benchmarks' library: `labelCount` labels, skewed (the largest of 2,000 holds about
// 3,000 of 50,000 tracks), 80 % of the tracks with a spectrum of their own.
inline BenchTrackShape skewedLabelShape(int labelCount)
{
    BenchTrackShape shape;
    shape.labelCount = labelCount;
    shape.skewedLabels = true;
    shape.spectrumPercent = 80;
    shape.variedSpectra = true;
    return shape;
}

inline labels::Label benchLabel(int index)
{
    labels::Label label;
    label.id = labels::LabelId{QStringLiteral("L%1").arg(index)};
    label.name = benchLabelName(index);
    label.genres = index % 3 ? QStringLiteral("House, Techno") : QStringLiteral("Drum and Bass");
    label.tempoLow = 118 + index % 8;
    label.tempoHigh = 124 + index % 8;
    label.location = QStringLiteral("Berlin");
    label.websiteURL = QStringLiteral("https://label%1.example").arg(index);
    label.notes = QStringLiteral("Demo policy: private links only.");
    label.submissionStatus = QStringLiteral("pending");
    label.createdAt = label.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
    return label;
}

// `trackCount` tracks of `shape` (each passed through `adjust` when given) and
// `shape.labelCount` labels, in one write.
inline std::unique_ptr<ManagedBenchLibrary> generateManagedBenchLibrary(
    int trackCount, const BenchTrackShape& shape, const std::function<void(storage::Track&)>& adjust = {})
{
    auto library = std::make_unique<ManagedBenchLibrary>();
    if (!library->dir.isValid()) {
        library->error = QStringLiteral("cannot create a temporary folder");
        return library;
    }
    library->database = std::make_unique<storage::DatabaseManager>(library->dir.path());
    if (const auto opened = library->database->setup(); !opened) {
        library->error = opened.error().message;
        return library;
    }
    const auto written = library->pool()->write([&](SQLite::Database& db) -> Result<void> {
        for (int i = 0; i < trackCount; ++i) {
            storage::Track track = benchTrack(i, shape);
            if (adjust) {
                adjust(track);
            }
            if (Result<void> row = track.insert(db); !row) {
                return row;
            }
        }
        for (int k = 0; k < shape.labelCount; ++k) {
            if (Result<void> row = labels::insertLabel(benchLabel(k), db); !row) {
                return row;
            }
        }
        return {};
    });
    if (!written) {
        library->error = written.error().message;
    }
    return library;
}

template <typename T>
bool settleFuture(const QFuture<T>& future);

// The generated library with the models the views take: the library model (its tracks loaded),
// the labels store (loaded), the settings and the spectrum cache they share.
struct BenchLabelModels {
    std::unique_ptr<ManagedBenchLibrary> library;
    QTemporaryDir settingsDir;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<labels::SpectrumCache> cache;
    std::unique_ptr<library::LibraryViewModel> model;
    std::unique_ptr<labels::LabelsViewModel> labels;

    bool ready() const { return library && library->ready() && model && labels; }
};

inline void openBenchLabelModels(BenchLabelModels& models, int trackCount, const BenchTrackShape& shape,
                                 const std::function<void(storage::Track&)>& adjust = {})
{
    models.library = generateManagedBenchLibrary(trackCount, shape, adjust);
    if (!models.library->ready()) {
        return;
    }
    models.preferences = std::make_unique<Preferences>(models.settingsDir.filePath(QStringLiteral("settings.json")));
    models.cache = std::make_unique<labels::SpectrumCache>();
    models.cache->reserveFor(trackCount);
    library::LibraryEnvironment environment;
    environment.pool = models.library->pool();
    environment.preferences = models.preferences.get();
    environment.spectrumCache = models.cache.get();
    models.model = std::make_unique<library::LibraryViewModel>(std::move(environment));
    QCoro::waitFor(models.model->reloadTracks());
    models.labels = std::make_unique<labels::LabelsViewModel>(*models.library->database);
    settleFuture(models.labels->load());
}

// Turns the event loop until the future has finished (at most a minute).
template <typename T>
bool settleFuture(const QFuture<T>& future)
{
    QDeadlineTimer deadline(60'000);
    while (!future.isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return future.isFinished();
}

// Turns the event loop until `done` holds (at most a minute).
inline bool settleUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(60'000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return done();
}

}  // namespace quelto::bench
