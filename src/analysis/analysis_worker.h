#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>

#include "analysis/analysis_track_source.h"
#include "platform/reporting_hooks.h"
#include "platform/cancel_token.h"

namespace quelto {
class Preferences;
}

namespace quelto::analysis {

// The running figures of the analysis queue: the rolling time per track, the failure rate of
// the last outcomes and the session counters. Kept apart so their rules hold without a queue.
class AnalysisRunStats {
public:
    static constexpr std::size_t kDurationWindow = 10;
    static constexpr std::size_t kOutcomeWindow = 20;

    // A duration above 0 joins the window of the last ten; others change nothing.
    void recordDuration(double seconds);
    // Counts one finished track; the rate follows only while the window holds twenty.
    void recordOutcome(bool completed);
    // Zeroes the counters and the failure window; the durations stay.
    void resetSession();

    double rollingAverageSecondsPerTrack() const { return m_average; }
    double recentFailureRate() const { return m_failureRate; }
    qint64 sessionCompletedCount() const { return m_completed; }
    qint64 sessionFailedCount() const { return m_failed; }

    // pending × average plus what the average leaves of the current track; none without an
    // average or without pending tracks.
    static std::optional<double> eta(double averageSeconds, qint64 pendingCount,
                                     double elapsedSeconds);

private:
    std::deque<double> m_durations;
    std::deque<bool> m_outcomes;
    double m_average = 0;
    double m_failureRate = 0;
    qint64 m_completed = 0;
    qint64 m_failed = 0;
};

// The analysis queue: takes the oldest pending track from the library, has the library analyse
// it, notes how it ended and takes the next, one at a time, for as long as it runs. Lives on
// the GUI thread; the composition root owns the one instance and hands it to the library.
//
// While idle it costs nothing: it waits to be woken (start(), wake(), the library telling it
// that tracks are in flight) and looks for work by itself only every kIdleRecheck, for rows that
// some other writer set pending without a word. Paused, it waits for resume() and takes no
// track, but keeps its pending count: read again at each wake, and once a second while
// anything waits or a batch was paused midway. The one-second timer of the elapsed time runs
// only while a track is analysed.
//
// The figures the analysis panel shows change together; stateChanged() follows each change.
class AnalysisWorker : public QObject {
    Q_OBJECT
public:
    static constexpr auto kPausedSettingKey = "analysisWorker.isPaused";
    static constexpr std::chrono::milliseconds kIdleRecheck{5000};
    static constexpr std::chrono::milliseconds kPausedRecount{1000};
    static constexpr std::chrono::milliseconds kBetweenTracks{50};
    static constexpr std::chrono::milliseconds kElapsedTick{1000};
    // While the library can neither be read nor store an outcome, the waits between attempts:
    // the first, then twice as long each time, at most the longest.
    static constexpr std::chrono::milliseconds kFirstBackOff{1000};
    static constexpr std::chrono::milliseconds kLongestBackOff{30000};

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    AnalysisWorker(Preferences& preferences, ReportingHooks reporting,
                   QObject* parent = nullptr, Clock clock = {});
    ~AnalysisWorker() override;

    // The library the queue works for; held weakly (it must be a QObject). Wakes the loop.
    void setLibrary(AnalysisTrackSource* library);

    // Starts the loop unless it runs; clears a stored pause flag. A running loop is woken.
    void start();
    // Holds the queue after the current track.
    void pause();
    void resume();
    // Stops the loop: the current track is cancelled (the library puts it back to pending and
    // its outcome is still counted); finishes when the loop has ended. The pause stays; the
    // session figures (and the count at the pause) are zeroed.
    QCoro::Task<> stop();
    // Zeroes the session figures (a new analysis session begins); the loop is not touched.
    void resetSessionStats();
    // Work may have been queued: an idle loop looks at once.
    void wake();
    // Callers that queue tracks add them here before start().
    void addPending(qint64 count);

    bool isRunning() const { return m_loop != nullptr; }

    qint64 pendingCount() const { return m_pendingCount; }
    qint64 batchTotal() const { return m_batchTotal; }
    bool isActive() const { return m_isActive; }
    const std::optional<QString>& currentTrackTitle() const { return m_currentTrackTitle; }
    const std::optional<QString>& currentTrackPath() const { return m_currentTrackPath; }
    double currentTrackElapsedSeconds() const { return m_elapsedSeconds; }
    std::optional<int> currentTrackTimeoutSeconds() const { return m_currentTrackTimeoutSeconds; }
    double rollingAverageSecondsPerTrack() const { return m_stats.rollingAverageSecondsPerTrack(); }
    double recentFailureRate() const { return m_stats.recentFailureRate(); }
    qint64 sessionCompletedCount() const { return m_stats.sessionCompletedCount(); }
    qint64 sessionFailedCount() const { return m_stats.sessionFailedCount(); }
    std::optional<double> etaSeconds() const { return m_etaSeconds; }
    bool isPaused() const { return m_isPaused; }
    std::optional<qint64> pausedTotalSnapshot() const { return m_pausedTotalSnapshot; }

Q_SIGNALS:
    void stateChanged();
    // One track's analysis ended; `completed` tells whether its row reads "completed".
    void trackFinished(const QString& trackId, bool completed);

private:
    class Loop;

    QCoro::Task<> runLoop(Loop* loop);
    // Waits the next back-off; the first of a run of them is logged.
    QCoro::Task<> backOff(Loop* loop);
    QCoro::Task<> analyseOne(Loop* loop, AnalysisTrackSource* library, storage::Track track,
                             qint64 pending);
    QCoro::Task<> recordOutcome(AnalysisTrackSource* library, storage::TrackId id, double seconds);
    void beginTrack(const storage::Track& track, qint64 pending);
    void enterIdle();
    // Forgets the batch size, the current track and the estimate; true when any was set.
    bool clearBatchFigures();
    void updateEta();
    void startElapsedTimer();
    void stopElapsedTimer();
    AnalysisTrackSource* library() const;
    void setPendingCount(qint64 count);

    Preferences& m_preferences;
    ReportingHooks m_reporting;
    Clock m_clock;

    AnalysisTrackSource* m_library = nullptr;
    QPointer<QObject> m_libraryObject;
    Loop* m_loop = nullptr;  // child; the running loop

    qint64 m_pendingCount = 0;
    qint64 m_batchTotal = 0;
    bool m_isActive = false;
    std::optional<QString> m_currentTrackTitle;
    std::optional<QString> m_currentTrackPath;
    double m_elapsedSeconds = 0;
    std::optional<int> m_currentTrackTimeoutSeconds;
    std::optional<double> m_etaSeconds;
    bool m_isPaused = false;
    std::optional<qint64> m_pausedTotalSnapshot;
    AnalysisRunStats m_stats;
    std::chrono::milliseconds m_backOff{0};  // the last back-off; 0 while work goes through
    std::optional<std::chrono::steady_clock::time_point> m_currentTrackStart;
    QTimer m_elapsedTimer;
};

}  // namespace quelto::analysis
