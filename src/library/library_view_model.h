#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/analysis_track_source.h"
#include "analysis/cancel_analysis_impact.h"
#include "platform/reporting_hooks.h"
#include "library/analysis_pipeline.h"
#include "library/batch_field_decision.h"
#include "library/bulk_task_services.h"
#include "library/library_import_state.h"  // imports, rescans, reachability
#include "labels/fit_score.h"
#include "labels/label_record.h"
#include "library/track_list.h"
#include "platform/context_await.h"
#include "storage/database_pool.h"
#include "storage/locked_out_retry.h"
#include "storage/playlist_records.h"
#include "storage/tag_records.h"
#include "storage/track_record.h"

namespace SQLite {
class Database;
}

namespace quelto::analysis {
class AnalysisWorker;
}

namespace quelto {
class Preferences;
}

namespace quelto::labels {
class SpectrumCache;
}

namespace quelto::library {

// The alert about a track whose file cannot be reached, shown by the main window.
struct ReachabilityAlert {
    QString id;  // a fresh UUID per alert
    QString trackTitle;

    friend bool operator==(const ReachabilityAlert&, const ReachabilityAlert&) = default;
};

using analysis::CancelAnalysisImpact;

// How a state write of an analysis ended.
enum class AnalysisWriteOutcome {
    Written,      // the row was found, changed and saved
    RowMissing,   // no row has that id any more; nothing written
    WriteFailed,  // the write failed; the fallback has run
    Superseded,   // the row no longer names the file the run measured; nothing written
};

// The file one analysis run measures, as its row named it when the run began. A state write
// of the run lands only on a row that still names that file: an import, relink or rescan that
// changed the file, and a retry, put the row back in the queue for the file as it is now.
struct MeasuredFile {
    std::optional<QString> hash;
    std::optional<qint64> size;  // none: not known when the run began, so not compared
    bool whileRunning = false;   // the row must also still be running, as this run marked it

    static MeasuredFile of(const storage::Track& track);
    // The same file, once the run has marked its row running.
    MeasuredFile running() const;
    bool isNamedBy(const storage::Track& row) const;
};

// How a row left running by an ended process stands at launch: stuck when it has been running
// for more than four times the time budget of its file. An updated_at that does not parse
// counts as now.
struct RunningRowVerdict {
    bool stuck = false;
    qint64 elapsedSeconds = 0;
    qint64 budgetSeconds = 0;
};
RunningRowVerdict judgeRunningRow(std::optional<double> durationSeconds, const QString& updatedAt,
                                  const QDateTime& now);

// What the crash recovery writes: rows stuck beyond their budget (with their attempts so far)
// and rows that go back to pending.
struct InterruptedAnalyses {
    struct Stuck {
        QString id;
        qint64 attempts = 0;
    };
    std::vector<Stuck> stuck;
    QStringList resetIds;
};

// ===== library edits: types =====
// What the edits need from the rest of the app; each may be empty.
struct EditHooks {
    // The player: the id of the loaded track, and a way to stop it.
    std::function<std::optional<QString>()> currentTrackId;
    std::function<void()> stopPlayback;
    // Whether an artist text names the user (the artist profile).
    std::function<bool(const std::optional<QString>& artist)> isOwnWorkArtist;
    // Drops the cached row thumbnail of a track whose artwork the model itself replaced or
    // cleared. Views key thumbnails by the row's version (TrackList::rowVersion) as well, which
    // follows every write of the row; this covers a rewrite within the second of the row's
    // previous write, whose update time does not change.
    std::function<void(const QString& trackId)> forgetArtworkThumbnail;
};

// ===== end of library edits: types =====

// What the model needs from the rest of the app.
struct LibraryEnvironment {
    std::shared_ptr<storage::DatabasePool> pool;
    AnalysisServices analysisServices;
    ReportingHooks reporting;
    // Called with a track id whenever that track's row is re-read after an analysis change:
    // drops its cached waveform peaks and band spectrum. May be empty.
    std::function<void(const QString& trackId)> forgetCachedSound;
    // The settings the label ranking reads its strictness from (balanced when null), and the
    // process's cache of decoded band spectra (none: every ranking reads the database).
    const Preferences* preferences = nullptr;
    labels::SpectrumCache* spectrumCache = nullptr;
};

class LabelQueries;

// The one model of the library: the published lists that views show, and every operation that
// changes the library. Lives on the GUI thread; every statement runs in the database pool (reads
// on its readers, writes on its writer) while the operation waits, and results are published
// back on the GUI thread. Operations are coroutines: callers co_await them, or let them run.
// None fails towards its caller: failures are logged and the published state stays as it was.
//
// The published track lists are item models that announce each single-row change on its own,
// so a view of a large library follows one analysis result without rebuilding.
//
// The operations are spread over library_view_model*.cpp by concern: the launch loads here,
// crash recovery, the analysis refresh, the per-track analysis, queueing and cancelling.
class LibraryViewModel : public QObject, public analysis::AnalysisTrackSource {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAnalysisRefreshDebounce{1000};
    static constexpr std::chrono::milliseconds kStatusOverrideLifetime{8000};

    explicit LibraryViewModel(LibraryEnvironment environment, QObject* parent = nullptr);
    ~LibraryViewModel() override;

    // The analysis queue the model starts, stops and informs. Not owned.
    void setAnalysisWorker(analysis::AnalysisWorker* worker);
    analysis::AnalysisWorker* analysisWorker() const { return m_worker; }

    // --- published state ---

    // Live tracks whose analysis has finished (completed, failed, unreachable), oldest first; a
    // listed track that goes back to pending or running stays listed with its new status.
    TrackList& tracks() { return *m_tracks; }
    const TrackList& tracks() const { return *m_tracks; }
    // Recently Deleted, most recently deleted first.
    TrackList& trashedTracks() { return *m_trashedTracks; }
    const TrackList& trashedTracks() const { return *m_trashedTracks; }
    // Tags that at least one track carries, by name; track id -> ids of its tags.
    const std::vector<storage::Tag>& allTags() const { return m_allTags; }
    const QHash<QString, QSet<QString>>& trackTagMap() const { return m_trackTagMap; }
    // How many tracks carry each tag of allTags() (same order), counted with the map.
    const std::vector<int>& tagUseCounts() const { return m_tagUseCounts; }
    // Live manual playlists by name; playlist id -> its track ids in position order.
    const std::vector<storage::Playlist>& allPlaylists() const { return m_allPlaylists; }
    const QHash<QString, QStringList>& playlistTrackMap() const { return m_playlistTrackMap; }
    // A transient status text that views show in place of their usual status line.
    const std::optional<QString>& statusOverride() const { return m_statusOverride; }
    void setStatusOverride(const std::optional<QString>& text);
    // Whether any live track is pending or running.
    bool isAnalysisInFlight() const { return m_isAnalysisInFlight; }
    // True once the first track load has ended, whether it succeeded or not.
    bool didInitialLoad() const { return m_didInitialLoad; }
    const std::optional<ReachabilityAlert>& reachabilityAlert() const
    {
        return m_reachabilityAlert;
    }
    void setReachabilityAlert(const std::optional<ReachabilityAlert>& alert);

    // --- launch loads (library_view_model.cpp) ---

    // The library's part of the launch, in order: crash recovery, tracks, metadata backfill,
    // tags, playlists, pruning of orphan labels.
    //
    // The loads that write (the metadata backfill, the tags' sweep of unused tags, the pruning
    // of orphan labels) fail while another process holds the library's write lock longer than a
    // write waits. Such a load is not dropped: it runs again after a back-off until it goes
    // through (see storage::LockedOutRetry), and publishes then; only its first failure is
    // logged. The backfill stops at its first write that the lock keeps out.
    QCoro::Task<> runLaunchLoads();

    // Reads the published lists again. When few rows changed (at most kMostRowsRefreshed, in a
    // few runs) only those are published, as row changes; else the lists are made whole off
    // the GUI thread and published as a reset.
    QCoro::Task<> reloadTracks();
    // The same, always whole (many rows are known to have changed).
    QCoro::Task<> reloadWholeTracks();
    // The most changed rows taken into the published lists one by one: each costs its listeners
    // a step on the GUI thread, so past a few thousand the whole lists, made ready off it, are
    // the cheaper change.
    static constexpr std::size_t kMostRowsRefreshed = 2000;
    // After an import: the rows written since `since` (an isoNow() stamp) are merged into the
    // published lists as one change of each kind, instead of reloading the whole library; a
    // revived or purged trashed row, or a failed read, falls back to reloadTracks().
    QCoro::Task<> mergeTracksChangedSince(QString since);
    // Re-reads these rows and moves each where a reload would put it (a row gone back to
    // analysis leaves the list); a failed read falls back to reloadTracks(). However many there
    // are, they are read and published kRowsRefreshedPerTurn at a time, each slice read off the
    // GUI thread and published in a turn of its own, so that no listener follows more rows than
    // that in one turn (a rescan that finds a drive gone changes tens of thousands of rows).
    QCoro::Task<> refreshTracks(std::vector<storage::TrackId> ids);
    static constexpr std::size_t kRowsRefreshedPerTurn = 500;
    // After a write that knows which rows it changed and which it deleted: the deleted ids leave
    // the live list, and each changed row, read again, is replaced where it is listed, inserted
    // where a whole load places it, or leaves the list when it is no longer finished. However
    // many and wherever they are, only those rows are read and published (TrackList::applySteps),
    // never a second copy of the library. A failed read, a list that changed meanwhile, or a
    // changed row in Recently Deleted fall back to reloadTracks().
    QCoro::Task<> takeSettledTracks(QStringList changed, QStringList deleted);
    // Fills in titles and artists (and missing BPM, key, year) from file and folder names.
    QCoro::Task<> backfillMetadata();
    QCoro::Task<> reloadTags();
    QCoro::Task<> reloadPlaylists();
    // Deletes auto-created labels that carry no user data and nothing refers to; the number
    // deleted (0 after a failure). A prune that goes through only after a lock kept it out
    // announces the labels it deleted with orphanLabelsPruned().
    QCoro::Task<qint64> pruneOrphanLabels();

    // --- crash recovery (library_view_model_recovery.cpp) ---

    // At launch, before anything reads the library: running rows left by an ended process go
    // back to pending; those stuck far beyond their time budget count as a timed-out attempt.
    //
    // A write that another process's lock keeps out is not lost: the queue writes it before it
    // takes its next track (settleInterruptedAnalyses), and republishes the rows.
    QCoro::Task<> recoverInterruptedAnalyses();
    QCoro::Task<Result<void>> settleInterruptedAnalyses();

    // --- analysis refresh of published rows (library_view_model_refresh.cpp) ---

    // Re-reads one track's row and republishes it: at once when nothing else is in flight,
    // else with others after a one-second pause.
    QCoro::Task<> requestAnalysisRefresh(QString trackId);
    void scheduleAnalysisRefresh();
    QCoro::Task<> flushAnalysisRefresh();
    // Abandons pending and running refreshes (a full reload supersedes them).
    void cancelAnalysisRefresh();
    // Recomputes isAnalysisInFlight from the database.
    QCoro::Task<> refreshAnalysisInFlight();
    // Moves, replaces or appends re-read rows in the published lists. A listed row that is
    // pending or running again stays listed, or leaves the list (as a reload would do it).
    enum class UnfinishedRows { Stay, Leave };
    void applyRefreshedTracks(const std::vector<storage::Track>& rows,
                              UnfinishedRows unfinished = UnfinishedRows::Stay);

    // --- the analysis of one track (library_view_model_analysis.cpp) ---

    QCoro::Task<> analyzeTrack(storage::TrackId id, CancelToken cancel) override;
    bool hasUnstoredOutcomes() const override
    {
        return !m_unsettledAnalyses.isEmpty() || m_unsettledRecovery.has_value();
    }
    bool isSetAside(const storage::TrackId& id) const override
    {
        return m_changingFiles.contains(id.value);
    }
    // Reads the row, applies `mutation` and saves the whole row, in one write. A write that a
    // lock held elsewhere keeps out is tried again after kAnalysisLockRetryDelays; when it still
    // cannot be made, the row is left for the queue to put back to pending later (see
    // fetchNextPendingTrack). Any other failure falls back to marking the row failed.
    // A row that no longer names `measured` is left as it is (Superseded, logged here once),
    // but for a row this run left running, which goes back to pending in the same write.
    QCoro::Task<AnalysisWriteOutcome> writeAnalysisState(
        QString stage, QString trackId, MeasuredFile measured,
        std::function<void(storage::Track&)> mutation);
    static constexpr std::array<std::chrono::milliseconds, 2> kAnalysisLockRetryDelays{
        std::chrono::milliseconds(1000), std::chrono::milliseconds(3000)};
    QCoro::Task<> markAnalysisPersistFailed(QString trackId, QString stage, MeasuredFile measured);

    // The complete row (all columns) with that id, deleted or not; none when there is none.
    static Result<std::optional<storage::Track>> fetchTrack(SQLite::Database& db,
                                                            const QString& trackId);

    // --- the queue's questions and queueing tracks (library_view_model_queue.cpp) ---

    // First writes a crash recovery that a lock kept out, and puts back to pending the rows
    // whose analysis outcome a lock kept from being stored (an error here means the lock still
    // holds: the queue backs off and asks again).
    QCoro::Task<Result<std::optional<storage::Track>>> fetchNextPendingTrack() override;
    QCoro::Task<Result<qint64>> countPendingTracks() override;
    QCoro::Task<Result<std::optional<QString>>> fetchAnalysisStatus(storage::TrackId id) override;

    // Sets every live track that has not finished analysis to pending; the number set (0 after
    // a failure).
    QCoro::Task<qint64> enqueueUnanalysedTracks();
    // Puts one listed track back in the queue with its attempts and failure cleared.
    QCoro::Task<> requeueTrackForAnalysis(QString trackId);
    // Inside a write: the row back to pending, attempts 0, failure cleared; results stay.
    static Result<void> resetTrackForReanalysis(SQLite::Database& db, const QString& trackId,
                                                const QString& now);

    // --- cancelling analysis (library_view_model_cancel.cpp) ---

    QCoro::Task<CancelAnalysisImpact> fetchCancelAnalysisImpact();
    QCoro::Task<> cancelAnalysis();

    // ===== library edits (library_view_model_tags/_playlists/_trash/_edits.cpp) =====
    // Each writer runs one write transaction, then re-reads only the published state it changed;
    // a failure is logged with its stage and leaves the published state as it was.

    // Tags (library_view_model_tags.cpp).
    std::vector<storage::Tag> tagsForTrack(const QString& trackId) const;
    qint64 trackCountForTag(const QString& tagId) const;
    QCoro::Task<> addTag(QString name, QString trackId);
    QCoro::Task<> deleteTag(QString tagId);
    QCoro::Task<> removeTagFromTrack(QString tagId, QString trackId);

    // Playlists (library_view_model_playlists.cpp).
    QCoro::Task<std::optional<storage::Playlist>> createPlaylist(QString name);
    QCoro::Task<> addTracksToPlaylist(QStringList trackIds, QString playlistId);
    QCoro::Task<> renamePlaylist(QString playlistId, QString newName);
    QCoro::Task<> deletePlaylist(QString playlistId);

    // Recently Deleted (library_view_model_trash.cpp). A move also takes the moved tracks out
    // of the session store's missing-files prompt (the one the user sees), and trashing the
    // unreachable tracks answers that prompt: it is cleared.
    QCoro::Task<> moveTracksToRecentlyDeleted(QSet<QString> trackIds);
    QCoro::Task<> restoreFromRecentlyDeleted(QSet<QString> trackIds);
    QCoro::Task<> trashUnreachableTracks();
    QCoro::Task<> emptyRecentlyDeleted();
    // Inside the caller's write: removes the tracks with their tag links, playlist entries and
    // submissions, then every unused tag and orphaned auto-created label. Throws on failure.
    static void purgeTracks(SQLite::Database& db, const QStringList& trackIds);

    // Edits of one track (library_view_model_edits.cpp); each patches the published entry.
    // Save of the inspector's form: writes only the fields that differ from the track as
    // listed (else as stored); never the artwork, and the own-work flag only as the artist
    // profile says when the artist changes. `formBase`, when given, is the row the form's draft
    // was taken from: the diff is made against it instead of the listed row, so a value
    // republished after the draft was taken (an analysed BPM) is not written back.
    QCoro::Task<> updateTrackMetadata(storage::Track edited,
                                      std::optional<storage::Track> formBase = std::nullopt);
    // Rating clamped to 0...5.
    QCoro::Task<> setStarRating(QString trackId, qint64 rating);
    // The same rating for many tracks in one transaction (a multi-row selection).
    QCoro::Task<> setStarRatings(QStringList trackIds, qint64 rating);
    QCoro::Task<> setOwnWork(QString trackId, bool ownWork);
    // Notes and the seven store links, trimmed; nothing is written when none of them changed.
    QCoro::Task<> updateNotesAndLinks(storage::Track edited);
    // Back to pending with attempts and failure cleared; leaves the published list until its
    // analysis ends.
    QCoro::Task<> retryAnalysis(QString trackId);

    // Row actions on many tracks (library_view_model_row_actions.cpp): one transaction and one
    // republish each. A failed write is logged with its stage and changes no published row.
    // The own-work flag stored exactly as given on every track.
    QCoro::Task<> setOwnWorks(QStringList trackIds, bool ownWork);
    // Retry Analysis of many tracks: back to pending with attempts and failure cleared; they
    // leave the published list together and the analysis queue is woken once. Rows that the
    // write did not reset stay listed.
    QCoro::Task<> retryAnalyses(QStringList trackIds);

    // Batch edit (library_view_model_batch.cpp): four fields and tags of many tracks in one
    // transaction; the number of distinct ids when stored, 0 when there was nothing to do or
    // the edit failed. The edited rows' published entries then take the stored values in place
    // (the tags are read again when they changed). `stored`, when given, is called with that
    // number once the edit is stored and before the entries change: the sheet that asked
    // closes there, so that its window is gone before the list shows the new values.
    QCoro::Task<qint64> applyBatchMetadata(QStringList trackIds, BatchFieldDecision<QString> label,
                                           BatchFieldDecision<QString> genre, BatchFieldDecision<qint64> year,
                                           BatchFieldDecision<QString> mixType, QStringList tagsToAdd,
                                           QStringList tagsToRemove,
                                           std::function<void(qint64)> stored = {});
    // Re-reads the listed rows among these ids and replaces them in place.
    QCoro::Task<> republishTracks(QStringList trackIds);

    // Artwork (library_view_model_artwork.cpp). The folder that holds the database.
    QString libraryFolder() const;
    // The folder inside it that holds the artwork files.
    QString artworkFolder() const;
    // The absolute path of the track's artwork file, whether or not it exists; none without one.
    std::optional<QString> artworkFilePath(const storage::Track& track) const;
    // Replaces the artwork with any decodable image, stored as JPEG. Data that is no image
    // changes nothing and is logged with the reason.
    QCoro::Task<> updateArtwork(QString trackId, QByteArray imageData);
    // The same from a local image file of at most 50 MB, read off the GUI thread.
    QCoro::Task<> updateArtworkFromFile(QString trackId, QString imagePath);
    QCoro::Task<> clearArtwork(QString trackId);

    void setEditHooks(EditHooks hooks) { m_editHooks = std::move(hooks); }
    // ===== end of library edits =====
    // ===== imports, watched-folder rescans and file reachability =====
    // (library_view_model_import.cpp, library_view_model_reachability.cpp)

    // Links the import service, the session store and the watched folders; once, before use.
    void setImportLinks(ImportLinks links);

    const std::vector<watch::WatchedFolderItem>& watchedFolders() const { return m_importState.watchedFolders; }
    bool isFindingNewFiles() const { return m_importState.isFindingNewFiles; }
    const std::optional<QString>& watchAlert() const { return m_importState.watchAlert; }
    void setWatchAlert(const std::optional<QString>& text);

    // Replaces the running import with one over `paths` (files and folders); empty: nothing.
    void startImport(const QStringList& paths);
    // Imports `paths`, then reloads the tracks and posts importFinishedPosted(); the last
    // progress, or none for an empty list.
    QCoro::Task<std::optional<import::ImportProgress>> importURLs(QStringList paths);
    // The user's cancel: the file under way finishes and is counted, then the run ends.
    void cancelImport();
    bool isImportRunning() const { return m_importState.importTask != 0; }
    // A folder the user chose: watched when "quelto.watchedFolders.watchOnImport" allows,
    // else imported once.
    QCoro::Task<> importOrWatchFolder(QString folder);
    QCoro::Task<> importFolder(QString folder, bool watch);
    // None on success, else the text for the user.
    QCoro::Task<std::optional<QString>> addWatchedFolder(QString folder);
    QCoro::Task<> removeWatchedFolder(QString id);
    QCoro::Task<> loadWatchedFolders();
    // Scans the watched folders off the GUI thread and turns the plan into the prompts of the
    // session store, a track reload, a re-queue and, when asked, the unavailable-folders alert.
    QCoro::Task<> rescanWatchedFolders(bool reportUnavailable);
    QCoro::Task<> clearForLibraryReset();

    // Connects the mount watcher (volumes coming back); once. Not owned.
    void startFileAccessObservers(MountWatcher* mounts);
    // Payloads of the unreachable-track and recorded-play notices: {"trackID", "title",
    // "alert"} and {"trackID", "lastPlayedAt"}. Wrong or missing keys are ignored.
    void handleTrackUnreachable(const QVariantMap& info);
    void handlePlayRecorded(const QVariantMap& info);
    void handleVolumeDidMount(const QString& volumePath);
    QCoro::Task<> markTrackUnreachable(QString trackId, QString title, bool alert);
    void applyRecordedPlay(const QString& trackId, const std::optional<QString>& lastPlayedAt);
    // Puts the unreachable tracks below `volumePath` back into service.
    QCoro::Task<> recoverTracksOnVolume(QString volumePath);
    // Points the track at `path`; none on success, else the text for the user.
    QCoro::Task<std::optional<QString>> relinkTrack(QString trackId, QString path);

Q_SIGNALS:
    void watchedFoldersChanged();
    void findingNewFilesChanged();
    void watchAlertChanged();
    // An import ended and the tracks were reloaded.
    void importFinishedPosted();

private:
    void setFindingNewFiles(bool finding);
    QCoro::Task<> awaitImportRun(quint64 run);
    ImportRescanState m_importState;

public:
    // ===== end of imports, rescans and reachability =====

    // ===== label queries (library_view_model_labels.cpp) =====

    // The artists and remixers of the tracks whose label folds like `name` (not trimmed), each
    // once without regard to letter case, sorted case-insensitively.
    QStringList artistsForLabel(const QString& name) const;
    qint64 trackCountForLabel(const QString& name) const;
    // The completed live tracks of the labels named, matched as the label profiles match them.
    std::vector<labels::FitTrack> analysedTracksOfLabels(const QStringList& names) const;
    // Every label's fit score for the listed track, best first (equal totals keep the order of
    // `labels`), negative or undefined totals dropped. Scored on a worker thread; the strictness
    // is read once. None for an id that is not listed or when `cancel` is cancelled before the
    // scores arrive; an empty list is a ranking of no labels.
    QCoro::Task<std::optional<std::vector<labels::FitScore>>> rankLabelsByFit(
        QString trackId, std::vector<labels::Label> labels, CancelToken cancel = {});
    // The same with labels the caller keeps: nothing is copied on the GUI thread.
    QCoro::Task<std::optional<std::vector<labels::FitScore>>> rankLabelsByFit(
        QString trackId, std::shared_ptr<const std::vector<labels::Label>> labels, CancelToken cancel = {});
    const LabelQueries& labelQueries() const { return *m_labelQueries; }

    // ===== end of label queries =====

    // ===== library-wide jobs (library_view_model_backfill.cpp) =====
    // Each reports its progress in statusOverride(), one track at a time, and ends with a
    // summary that stays for the services' end pause.

    // Reads the track's file's tags again and stores them with the label enrichment, in one
    // write; the track's artwork file is replaced only once the row is stored. True when the
    // tags were read and stored; false (nothing logged, the row and its published entry as they
    // were) for a track that is not listed, a file that cannot be reached or read, and a failed
    // write. "autoExtractMixType" stored as false keeps the stored mix type. A file that holds
    // other content than the row describes (replaced since its analysis) also gives the row its
    // size, partial hash and length, and the track is analysed again; on the same content the
    // analysis and the file's facts stay as they are.
    QCoro::Task<bool> reExtractTrackMetadata(QString trackId);
    // Computes and stores the waveform peaks of every live track that has a bookmark and none.
    QCoro::Task<> computeMissingWaveforms();
    // reExtractTrackMetadata() over the published tracks as listed at the start.
    QCoro::Task<> reExtractAllMetadata();
    // Replaces the services of these jobs (the real ones until then).
    void setBulkTaskServices(BulkTaskServices services) { m_bulkTasks = std::move(services); }

private:
    const BulkTaskServices& bulkTaskServices();
    std::optional<BulkTaskServices> m_bulkTasks;
    QThreadPool m_bulkTaskThread;  // the jobs' blocking calls, one at a time

public:
    // ===== end of library-wide jobs =====

    // --- for tests and shutdown ---

    // Operations started and not yet finished.
    int operationsInFlight() const { return m_operationsInFlight; }
    // The thread the analysis runs its blocking work on.
    QThreadPool& analysisThread() { return m_analysisThread; }

Q_SIGNALS:
    void tagsChanged();
    void playlistsChanged();
    void statusOverrideChanged();
    void analysisInFlightChanged(bool inFlight);
    void didInitialLoadChanged();
    void reachabilityAlertChanged();
    // The library changed wholesale (Recently Deleted emptied, analysis cancelled): views
    // reload their data.
    void libraryResetPosted();
    // A prune of orphan labels that a lock had kept out deleted labels: the label store
    // reloads.
    void orphanLabelsPruned();
    // ===== library edits: signals =====
    // ===== end of library edits: signals =====

protected:
    // Counts one running operation for operationsInFlight().
    class OperationScope {
    public:
        explicit OperationScope(LibraryViewModel& model) : m_model(model)
        {
            ++m_model.m_operationsInFlight;
        }
        ~OperationScope() { --m_model.m_operationsInFlight; }
        OperationScope(const OperationScope&) = delete;
        OperationScope& operator=(const OperationScope&) = delete;

    private:
        LibraryViewModel& m_model;
    };

    // Runs fn(db) in a read or a write of the pool, off the GUI thread, and continues on it.
    template <class F>
    auto readDb(F fn)
    {
        return awaitOn(this, m_environment.pool->readAsync(std::move(fn)));
    }
    template <class F>
    auto writeDb(F fn)
    {
        return awaitOn(this, m_environment.pool->writeAsync(std::move(fn)));
    }

    // The track's title in the published list, else its id, for log lines.
    QString displayName(const QString& trackId) const;
    void publishTracks(PreparedTracks live, PreparedTracks trashed);
    void setAnalysisInFlight(bool inFlight);

    const LibraryEnvironment& environment() const { return m_environment; }

    // ===== library edits: helpers =====
    // Runs `sql` with `leading`, the current time and the track id bound, then applies `patch`
    // and the time to the published entry; a failure is logged with `stage`.
    QCoro::Task<> patchTrack(QString stage, QString trackId, const char* sql, std::vector<storage::DbValue> leading,
                             std::function<void(storage::Track&)> patch);
    // Applies `patch` and `updatedAt` to the listed track with that id, if any.
    void patchListedTrack(const QString& trackId, const QString& updatedAt,
                          const std::function<void(storage::Track&)>& patch);
    // The same for many tracks, live or in Recently Deleted: one change per list.
    void patchListedTracks(const QStringList& trackIds, const QString& updatedAt,
                           const std::function<void(storage::Track&)>& patch);
    // Keeps in the session store's missing-files prompt only the tracks still listed.
    void shortenMissingFilesPrompt();
    // ===== end of library edits: helpers =====

private:
    QCoro::Task<void> runAnalysisFailure(QString trackId, AnalysisRunError error,
                                         storage::Track track);
    QCoro::Task<void> completeAnalysis(storage::Track track, AnalysisPipelineResult result);
    QCoro::Task<void> finishGuardFailure(QString trackId, MeasuredFile measured,
                                         import::BookmarkError error);
    // A run whose file changed while it was read: its outcome is dropped, the row goes back to
    // pending and the track waits until its file stands still.
    QCoro::Task<void> dropChangedRun(storage::Track track);
    // Whether the queue passes over this pending track for now: its file (at `path`) was
    // changing at its last look. Once its wait is over the file is looked at again.
    QCoro::Task<bool> isHeldBack(QString trackId, QString path);
    // Holds the track back for the quiet time of the analysis services; the queue is woken
    // when it is over.
    void holdBackChangingFile(const QString& trackId, std::optional<import::FileVersion> seen);

    LibraryEnvironment m_environment;
    analysis::AnalysisWorker* m_worker = nullptr;
    QThreadPool m_analysisThread;
    int m_operationsInFlight = 0;

    TrackList* m_tracks;
    TrackList* m_trashedTracks;
    LabelQueries* m_labelQueries;  // a child; reads m_tracks
    std::vector<storage::Tag> m_allTags;
    QHash<QString, QSet<QString>> m_trackTagMap;
    std::vector<int> m_tagUseCounts;
    std::vector<storage::Playlist> m_allPlaylists;
    QHash<QString, QStringList> m_playlistTrackMap;
    std::optional<QString> m_statusOverride;
    bool m_isAnalysisInFlight = false;
    bool m_didInitialLoad = false;
    std::optional<ReachabilityAlert> m_reachabilityAlert;

    // ===== library edits: state =====
    EditHooks m_editHooks;
    // ===== end of library edits: state =====

    // Tracks whose analysis ended while a lock kept its outcome from being stored: their rows
    // may still say running.
    QSet<QString> m_unsettledAnalyses;
    // The crash recovery of the launch, while a lock keeps it from being written.
    std::optional<InterruptedAnalyses> m_unsettledRecovery;
    // Tracks whose analysis was dropped because their file changed while it was read. Each is
    // taken again once two looks at its file, the quiet time apart, see the same version, so a
    // file written for minutes is neither analysed in a loop nor counted as a failure. Kept in
    // memory only: after a restart the pending track is analysed, and held back again if its
    // file is still changing.
    struct ChangingFile {
        std::optional<import::FileVersion> seen;  // at the last look; none before the first
        QDeadlineTimer due;                       // when to look again
    };
    QHash<QString, ChangingFile> m_changingFiles;
    // The loads that a lock kept out, waiting to run again.
    enum class LockedOutLoad { Tags, MetadataBackfill, OrphanLabelPrune };
    storage::LockedOutRetry* m_lockedOut = nullptr;
    // Logs a failed load (once while a lock keeps it out) and, when the lock was the cause,
    // has it run again later.
    void reportLoadFailure(LockedOutLoad load, const QString& stage, const Error& error);
    void retryLockedOutLoad(LockedOutLoad load);
    // The analysis refresh.
    QSet<QString> m_pendingAnalysisRefreshIds;
    QTimer m_analysisRefreshSleep;  // the one pending debounce; active while it sleeps
    qint64 m_analysisRefreshSleepGeneration = 0;
    bool m_analysisRefreshFlushInFlight = false;
    qint64 m_analysisRefreshGeneration = 0;
};

}  // namespace quelto::library
