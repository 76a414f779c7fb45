// The library-wide jobs: the waveform backfill and the re-reading of every track's tags, with
// the re-reading of one track's tags they are made of. Each job works through its own snapshot
// one track at a time; the blocking calls (bookmarks, files, decoding) run on the model's
// bulk-task thread, the database work in the pool.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QtConcurrent/QtConcurrentRun>

#include "analysis/analysis_worker.h"
#include "platform/logger.h"
#include "import/bookmark_store.h"
#include "import/file_facts.h"
#include "import/pending_artwork.h"
#include "labels/label_enrichment.h"
#include "library/analysis_pipeline.h"
#include "library/bulk_task_texts.h"
#include "library/library_queries.h"
#include "library/library_view_model.h"
#include "platform/preferences.h"
#include "platform/values.h"
#include "storage/database_manager.h"
#include "storage/row_writers.h"
#include "settings/keys.h"

namespace quelto::library {

using storage::Track;

namespace {

constexpr const char* kMissingPeaksSql =
    "SELECT id, file_bookmark FROM tracks\n"
    "WHERE waveform_peaks IS NULL AND file_bookmark IS NOT NULL AND deleted_at IS NULL";
constexpr const char* kStorePeaksSql = "UPDATE tracks SET waveform_peaks = ?, updated_at = ? WHERE id = ?";
constexpr const char* kStoreReadTagsSql =
    "UPDATE tracks\nSET title=?, artist=?, album=?, label=?, genre=?, year=?, bpm=?,\n"
    "    musical_key=?, track_number=?, duration_seconds=?, mix_type=?,\n"
    "    remixers=?, artwork_path=?, updated_at=?\nWHERE id=?";

// One track waiting for its waveform peaks.
struct PendingEntry {
    QString id;
    QByteArray bookmark;
};

Result<std::vector<PendingEntry>> fetchMissingPeaks(SQLite::Database& db)
{
    std::vector<PendingEntry> entries;
    SQLite::Statement query(db, kMissingPeaksSql);
    while (query.executeStep()) {
        const SQLite::Column id = query.getColumn(0);
        const SQLite::Column bookmark = query.getColumn(1);
        if (id.isNull() || bookmark.isNull()) {
            continue;
        }
        entries.push_back({QString::fromUtf8(id.getText()),
                           QByteArray(static_cast<const char*>(bookmark.getBlob()), bookmark.getBytes())});
    }
    return entries;
}

// Ends a job: its summary for `pause`, then an empty status line unless something else has
// taken the line meanwhile.
QCoro::Task<> showSummary(LibraryViewModel* model, QString summary, std::chrono::milliseconds pause)
{
    model->setStatusOverride(summary);
    co_await sleepOn(model, pause);
    if (model->statusOverride() == summary) {
        model->setStatusOverride(std::nullopt);
    }
}

// Everything the re-reading of one track does off the GUI thread.
struct ReadTagsJob {
    std::shared_ptr<storage::DatabasePool> pool;
    AnalysisServices analysis;
    BulkTaskServices services;
    Track entry;  // the published entry when the job started
    bool replaceMixType = true;
    QString artworkFolder;

    struct Stored {
        Track record;               // the record as written
        bool newArtwork = false;    // the file's artwork was put in place
        // The file held other content than the row described: the row took its size, hash and
        // length and went back to analysis.
        bool otherContent = false;
    };

    // What was stored, or none when nothing was.
    std::optional<Stored> run() const
    {
        const QString trackId = entry.id.value;
        const std::optional<QByteArray> bookmark =
            entry.fileBookmark ? entry.fileBookmark : Track::loadBookmark(*pool, entry.id);
        if (!analysis.resolveBookmark) {
            return std::nullopt;
        }
        const auto resolved = analysis.resolveBookmark(bookmark, entry.filePath);
        if (!resolved) {
            return std::nullopt;
        }
        if (resolved->refreshedBookmark) {
            import::BookmarkStore::persistRefreshedBookmark(*pool, trackId, *resolved->refreshedBookmark);
        }
        const Result<import::TrackMetadata> read = services.readMetadata(resolved->path);
        if (!read) {
            return std::nullopt;
        }
        // Read after the tags, so a file replaced before either read is told apart. The length
        // is the one the tags read took, which is the one the import stores.
        std::optional<import::FileFacts> file;
        if (services.fingerprint) {
            Result<import::FileFingerprint> print = services.fingerprint(resolved->path);
            if (!print) {
                return std::nullopt;  // what the file holds is unknown: nothing is written
            }
            file = import::FileFacts{*std::move(print), read->durationSeconds};
        }
        Track record = withReadTags(entry, *read, replaceMixType);

        // The new artwork waits beside the old file and replaces it only once the row is stored,
        // so a failed write leaves the track's artwork as it was. A file that cannot be written
        // still gets its path stored, as the row would name it anyway.
        std::optional<import::PendingArtwork> artwork;
        if (read->artworkJPEGData && storage::DatabaseManager::namesArtworkFile(trackId)) {
            artwork.emplace(read->artworkJPEGData, trackId, artworkFolder);
            record.artworkPath = import::PendingArtwork::relativePath(trackId);
        }
        record.updatedAt = isoNow();

        bool otherContent = false;
        const Result<int> stored = pool->write([&](SQLite::Database& db) -> Result<int> {
            using storage::toDbValue;
            const int changed = execute(
                db, kStoreReadTagsSql,
                {toDbValue(record.title), toDbValue(record.artist), toDbValue(record.album),
                 toDbValue(record.label), toDbValue(record.genre), toDbValue(record.year),
                 toDbValue(record.bpm), toDbValue(record.musicalKey), toDbValue(record.trackNumber),
                 toDbValue(record.durationSeconds), toDbValue(record.mixType),
                 toDbValue(record.remixers), toDbValue(record.artworkPath), record.updatedAt,
                 record.id.value});
            if (changed == 0) {
                return 0;  // the row is gone: nothing to enrich
            }
            if (file) {
                Result<bool> taken = takeOtherContent(db, record, *file);
                if (!taken) {
                    return fail(taken.error());
                }
                otherContent = *taken;
            }
            if (auto merged = labels::mergeTrackGenreIntoLabel(record, db); !merged) {
                return fail(merged.error());
            }
            if (auto widened = labels::widenLabelTempoRange(record, db); !widened) {
                return fail(widened.error());
            }
            return changed;
        });
        if (!stored || *stored == 0) {
            return std::nullopt;  // the pending artwork is dropped with `artwork`
        }
        if (artwork) {
            artwork->commit();
        }
        return Stored{std::move(record), artwork.has_value(), otherContent};
    }

    // When the file holds other content than the stored row describes (another partial hash or
    // size), the row takes the file's size, hash and length and is queued for analysis, so its
    // figures follow, as after an import of the changed file; `record` takes the same. Runs in
    // the caller's write transaction, after the tags were written. True when it did.
    static Result<bool> takeOtherContent(SQLite::Database& db, Track& record,
                                         const import::FileFacts& file)
    {
        auto row = Track::fetchComplete(db, record.id);
        if (!row) {
            return fail(row.error());
        }
        if (!*row || !describeFile(**row, file)) {
            return false;
        }
        Track& track = **row;
        track.queueForAnalysis();
        if (Result<void> saved = persistExistingColumns(db, track); !saved) {
            return fail(saved.error());
        }
        record.fileSize = track.fileSize;
        record.fileHash = track.fileHash;
        record.durationSeconds = track.durationSeconds;
        record.queueForAnalysis();
        return true;
    }
};

}  // namespace

const BulkTaskServices& LibraryViewModel::bulkTaskServices()
{
    if (!m_bulkTasks) {
        m_bulkTasks = BulkTaskServices::system(import::systemFfmpegLookup());
    }
    m_bulkTaskThread.setMaxThreadCount(1);
    return *m_bulkTasks;
}

QCoro::Task<bool> LibraryViewModel::reExtractTrackMetadata(QString trackId)
{
    OperationScope scope(*this);
    const Track* entry = m_tracks->find(trackId);
    if (!entry) {
        co_return false;
    }
    const Preferences* preferences = m_importState.links.preferences;
    ReadTagsJob job;
    job.pool = m_environment.pool;
    job.analysis = m_environment.analysisServices;
    job.services = bulkTaskServices();
    job.entry = *entry;
    // Absent, or stored as anything but a Bool, counts as on.
    job.replaceMixType =
        !preferences || preferences->boolValue(settings::kAutoExtractMixType.toString()).value_or(true);
    job.artworkFolder = artworkFolder();

    auto running = awaitOn(this, QtConcurrent::run(&m_bulkTaskThread, [job] { return job.run(); }));
    const std::optional<ReadTagsJob::Stored> stored = co_await running;
    if (!stored) {
        co_return false;
    }
    // Looked up again: the list may have changed while the job ran. Only what the job wrote is
    // patched in, so other edits made meanwhile stay.
    if (stored->newArtwork && m_editHooks.forgetArtworkThumbnail) {
        m_editHooks.forgetArtworkThumbnail(trackId);
    }
    if (const Track* current = m_tracks->find(trackId)) {
        Track patched = *current;
        copyReadTags(patched, stored->record);
        m_tracks->replace(patched);
    }
    if (stored->otherContent) {
        Logger::imports().info(texts::kLogReReadOtherContent.arg(displayName(trackId)));
        // Republished from the store with its new facts and status, and analysed again.
        co_await requestAnalysisRefresh(trackId);
        if (m_worker) {
            m_worker->addPending(1);
            m_worker->start();
        }
    }
    co_return true;
}

QCoro::Task<> LibraryViewModel::computeMissingWaveforms()
{
    OperationScope scope(*this);
    const BulkTaskServices services = bulkTaskServices();
    auto query = readDb(fetchMissingPeaks);
    const Result<std::vector<PendingEntry>> pending = co_await query;
    if (!pending) {
        Logger::database().logError(texts::kStageWaveformBackfillQuery, pending.error());
        co_return;
    }
    if (pending->empty()) {
        co_return;
    }
    const QString now = isoNow();
    const qsizetype total = static_cast<qsizetype>(pending->size());
    qsizetype computed = 0;
    for (qsizetype i = 0; i < total; ++i) {
        const PendingEntry& entry = (*pending)[static_cast<size_t>(i)];
        setStatusOverride(texts::kStatusComputingWaveforms.arg(i + 1).arg(total));
        const QByteArray bookmark = entry.bookmark;
        auto reading = awaitOn(this, QtConcurrent::run(&m_bulkTaskThread, [services, bookmark] {
                                   return services.waveformPeaks(bookmark);
                               }));
        const Result<QByteArray> peaks = co_await reading;
        if (!peaks) {
            continue;  // the next run tries again
        }
        const QString id = entry.id;
        const QByteArray bytes = *peaks;
        auto write = writeDb([bytes, now, id](SQLite::Database& db) {
            return execute(db, kStorePeaksSql, {bytes, now, id});
        });
        const Result<int> written = co_await write;
        if (!written) {
            // Not counted: the summary says how many tracks have their peaks now.
            Logger::database().logError(texts::kStageWaveformBackfillWrite, written.error());
            continue;
        }
        if (m_environment.forgetCachedSound) {
            m_environment.forgetCachedSound(id);
        }
        ++computed;
    }
    const QString summary = texts::kStatusWaveformsComputed.arg(computed).arg(total);
    co_await showSummary(this, summary, services.waveformEndPause);
}

QCoro::Task<> LibraryViewModel::reExtractAllMetadata()
{
    OperationScope scope(*this);
    const std::chrono::milliseconds pause = bulkTaskServices().reExtractEndPause;
    QStringList ids;
    for (const Track& track : m_tracks->tracks()) {
        ids << track.id.value;
    }
    if (ids.isEmpty()) {
        co_return;
    }
    qsizetype succeeded = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        setStatusOverride(texts::kStatusReExtracting.arg(i + 1).arg(ids.size()));
        const QString id = ids[i];
        const bool reRead = co_await reExtractTrackMetadata(id);
        if (reRead) {
            ++succeeded;
        }
    }
    const QString summary = texts::kStatusReExtracted.arg(succeeded).arg(ids.size());
    co_await showSummary(this, summary, pause);
}

}  // namespace quelto::library
