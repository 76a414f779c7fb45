#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/analysis_track_source.h"
#include "app/reporting_hooks.h"
#include "library/analysis_pipeline.h"
#include "library/track_list.h"
#include "platform/context_await.h"
#include "storage/database_pool.h"
#include "storage/playlist_records.h"
#include "storage/tag_records.h"
#include "storage/track_record.h"

namespace SQLite {
class Database;
}

namespace quelto::analysis {
class AnalysisWorker;
}

namespace quelto::library {

// The alert about a track whose file cannot be reached, shown by the main window.
struct ReachabilityAlert {
    QString id;  // a fresh UUID per alert
    QString trackTitle;

    friend bool operator==(const ReachabilityAlert&, const ReachabilityAlert&) = default;
};

// What cancelling the analysis would do: live pending or running tracks that go back to
// completed (they have loudness results), become failed (tried before, or carrying user data:
// submissions, playlist entries, tags, a rating, notes) or are removed (fresh imports without
// any of that).
struct CancelAnalysisImpact {
    qint64 toRevertCompleted = 0;
    qint64 toRevertFailed = 0;
    qint64 toDelete = 0;

    qint64 total() const { return toRevertCompleted + toRevertFailed + toDelete; }
    friend bool operator==(const CancelAnalysisImpact&, const CancelAnalysisImpact&) = default;
};

// How a state write of an analysis ended.
enum class AnalysisWriteOutcome {
    Written,      // the row was found, changed and saved
    RowMissing,   // no row has that id any more; nothing written
    WriteFailed,  // the write failed; the fallback has run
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

// What the model needs from the rest of the app.
struct LibraryEnvironment {
    std::shared_ptr<storage::DatabasePool> pool;
    AnalysisServices analysisServices;
    app::ReportingHooks reporting;
    // Called with a track id whenever that track's row is re-read after an analysis change:
    // drops its cached waveform peaks and band spectrum. May be empty.
    std::function<void(const QString& trackId)> forgetCachedSound;
};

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
    QCoro::Task<> runLaunchLoads();

    QCoro::Task<> reloadTracks();
    // Fills in titles and artists (and missing BPM, key, year) from file and folder names.
    QCoro::Task<> backfillMetadata();
    QCoro::Task<> reloadTags();
    QCoro::Task<> reloadPlaylists();
    // Deletes auto-created labels that carry no user data and nothing refers to; the number
    // deleted (0 after a failure).
    QCoro::Task<qint64> pruneOrphanLabels();

    // --- crash recovery (library_view_model_recovery.cpp) ---

    // At launch, before anything reads the library: running rows left by an ended process go
    // back to pending; those stuck far beyond their time budget count as a timed-out attempt.
    QCoro::Task<> recoverInterruptedAnalyses();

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
    // Moves, replaces or appends re-read rows in the published lists.
    void applyRefreshedTracks(const std::vector<storage::Track>& rows);

    // --- the analysis of one track (library_view_model_analysis.cpp) ---

    QCoro::Task<> analyzeTrack(storage::TrackId id, CancelToken cancel) override;
    // Reads the row, applies `mutation` and saves the whole row, in one write; falls back to
    // marking the row failed when the write fails.
    QCoro::Task<AnalysisWriteOutcome> writeAnalysisState(
        QString stage, QString trackId, std::function<void(storage::Track&)> mutation);
    QCoro::Task<> markAnalysisPersistFailed(QString trackId, QString stage);

    // The complete row (all columns) with that id, deleted or not; none when there is none.
    static Result<std::optional<storage::Track>> fetchTrack(SQLite::Database& db,
                                                            const QString& trackId);

    // --- the queue's questions and queueing tracks (library_view_model_queue.cpp) ---

    QCoro::Task<Result<std::optional<storage::Track>>> fetchNextPendingTrack() override;
    QCoro::Task<Result<qint64>> countPendingTracks() override;
    QCoro::Task<Result<std::optional<QString>>> fetchAnalysisStatus(storage::TrackId id) override;

    // Sets every live track that has not finished analysis to pending; the number counted.
    QCoro::Task<qint64> enqueueUnanalysedTracks();
    // Puts one listed track back in the queue with its attempts and failure cleared.
    QCoro::Task<> requeueTrackForAnalysis(QString trackId);
    // Inside a write: the row back to pending, attempts 0, failure cleared; results stay.
    static Result<void> resetTrackForReanalysis(SQLite::Database& db, const QString& trackId,
                                                const QString& now);

    // --- cancelling analysis (library_view_model_cancel.cpp) ---

    QCoro::Task<CancelAnalysisImpact> fetchCancelAnalysisImpact();
    QCoro::Task<> cancelAnalysis();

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
    void publishTracks(std::vector<storage::Track> live, std::vector<storage::Track> trashed);
    void setAnalysisInFlight(bool inFlight);

    const LibraryEnvironment& environment() const { return m_environment; }

private:
    QCoro::Task<void> runAnalysisFailure(QString trackId, AnalysisRunError error,
                                         storage::Track track);
    QCoro::Task<void> completeAnalysis(storage::Track track, AnalysisPipelineResult result);
    QCoro::Task<void> finishGuardFailure(QString trackId, import::BookmarkError error);

    LibraryEnvironment m_environment;
    analysis::AnalysisWorker* m_worker = nullptr;
    QThreadPool m_analysisThread;
    int m_operationsInFlight = 0;

    TrackList* m_tracks;
    TrackList* m_trashedTracks;
    std::vector<storage::Tag> m_allTags;
    QHash<QString, QSet<QString>> m_trackTagMap;
    std::vector<storage::Playlist> m_allPlaylists;
    QHash<QString, QStringList> m_playlistTrackMap;
    std::optional<QString> m_statusOverride;
    bool m_isAnalysisInFlight = false;
    bool m_didInitialLoad = false;
    std::optional<ReachabilityAlert> m_reachabilityAlert;

    // The analysis refresh.
    QSet<QString> m_pendingAnalysisRefreshIds;
    QTimer m_analysisRefreshSleep;  // the one pending debounce; active while it sleeps
    qint64 m_analysisRefreshSleepGeneration = 0;
    bool m_analysisRefreshFlushInFlight = false;
    qint64 m_analysisRefreshGeneration = 0;
};

}  // namespace quelto::library
