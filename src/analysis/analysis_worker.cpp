/*
 * Runs the analysis queue as one coroutine loop that fetches the oldest pending track, has the
 * library analyse it, records the outcome and goes back for the next. start() creates the loop,
 * and stop() ends it and waits until it is done. setLibrary(), resume() and wake() cut its sleep
 * short, while pause() sets a flag the loop reads between tracks. AnalysisRunStats gathers
 * durations and outcomes for the time left and the session's counts. The loop and the public calls
 * change the same figures, and stateChanged tells listeners to read them again.
 */
#include "analysis/analysis_worker.h"

#include <QFileInfo>
#include <numeric>

#include "values/analysis_status.h"
#include "analysis/loudness_service.h"
#include "platform/logger.h"
#include "platform/context_await.h"
#include "platform/preferences.h"

namespace quelto::analysis {

namespace {

const QString kCategory = QStringLiteral("analysis");

double secondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

// --- AnalysisRunStats ---

void AnalysisRunStats::recordDuration(double seconds)
{
    // Written as a negation so that NaN is refused too. Zero, which analyseOne() passes when no
    // start time is set, leaves the average alone.
    if (!(seconds > 0)) {
        return;
    }
    m_durations.push_back(seconds);
    if (m_durations.size() > kDurationWindow) {
        m_durations.pop_front();
    }
    // Summed afresh over the window instead of adjusted, so rounding errors do not build up.
    m_average =
        std::accumulate(m_durations.begin(), m_durations.end(), 0.0) / double(m_durations.size());
}

void AnalysisRunStats::recordOutcome(bool completed)
{
    m_outcomes.push_back(completed);
    if (m_outcomes.size() > kOutcomeWindow) {
        m_outcomes.pop_front();
    }
    // The rate is first computed once the window is full, so a few early failures do not move it.
    // The session counters below are not limited to the window.
    if (m_outcomes.size() == kOutcomeWindow) {
        const auto failures = std::count(m_outcomes.begin(), m_outcomes.end(), false);
        m_failureRate = double(failures) / double(kOutcomeWindow);
    }
    if (completed) {
        ++m_completed;
    } else {
        ++m_failed;
    }
}

// Durations and their average stay, so the next session can estimate its time left from the speed
// already measured.
void AnalysisRunStats::resetSession()
{
    m_completed = 0;
    m_failed = 0;
    m_outcomes.clear();
    m_failureRate = 0;
}

std::optional<double> AnalysisRunStats::eta(double averageSeconds, qint64 pendingCount,
                                            double elapsedSeconds)
{
    if (!(averageSeconds > 0) || pendingCount <= 0) {
        return std::nullopt;
    }
    // An average of 10 s, 3 pending and 4 s elapsed give 30 + 6 = 36 s. A track that overruns the
    // average adds 0, not a negative amount.
    const double remainder = std::max(averageSeconds - elapsedSeconds, 0.0);
    return double(pendingCount) * averageSeconds + remainder;
}

// --- AnalysisWorker ---

// One run of the loop: its stop flag, the cancel of the track in progress, the wait it sleeps
// in and the event of its end. A child of the worker, so a loop never outlives it.
class AnalysisWorker::Loop : public QObject {
public:
    explicit Loop(QObject* parent) : QObject(parent), wait(this), ended(this) {}

    bool cancelled = false;
    // Shared by the tracks of this loop; a later start() makes a new Loop and with it a token that
    // is not cancelled.
    CancelToken analysisCancel;
    WakeableWait wait;
    AsyncEvent ended;
};

AnalysisWorker::AnalysisWorker(Preferences& preferences, ReportingHooks reporting,
                               QObject* parent, Clock clock)
    : QObject(parent),
      m_preferences(preferences),
      m_reporting(std::move(reporting)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
    m_elapsedTimer.setInterval(kElapsedTick);
    connect(&m_elapsedTimer, &QTimer::timeout, this, [this] {
        // A tick refreshes the elapsed time first, because updateEta() reads it.
        if (m_currentTrackStart) {
            m_elapsedSeconds = secondsBetween(*m_currentTrackStart, m_clock());
            updateEta();
            Q_EMIT stateChanged();
        }
    });
}

AnalysisWorker::~AnalysisWorker()
{
    // The composition root stops the loop first; a loop still running is dropped with us.
    if (m_loop) {
        m_loop->cancelled = true;
        m_loop->analysisCancel.cancel();
    }
}

void AnalysisWorker::setLibrary(AnalysisTrackSource* library)
{
    m_library = library;
    // The source must also be a QObject: library() hands out the pointer just while
    // m_libraryObject is set, and gives null otherwise.
    m_libraryObject = dynamic_cast<QObject*>(library);
    Q_ASSERT(!library || m_libraryObject);
    wake();
}

AnalysisTrackSource* AnalysisWorker::library() const
{
    return m_libraryObject ? m_library : nullptr;
}

void AnalysisWorker::start()
{
    // At most one loop runs: a second start() merely wakes the one there is.
    if (m_loop) {
        m_loop->wait.wake();
        return;
    }
    // Clears the stored flag but not m_isPaused, so a loop started while paused goes to the paused
    // branch.
    if (m_preferences.boolValue(QString::fromLatin1(kPausedSettingKey)) == true) {
        m_preferences.setValue(QString::fromLatin1(kPausedSettingKey), false);
    }
    m_loop = new Loop(this);
    // A QCoro task starts at once and runs on after its Task object is gone. runLoop() therefore
    // runs up to its first suspension before start() returns.
    QCoro::Task<> running = runLoop(m_loop);
    Q_UNUSED(running);  // the loop runs on; stop() waits for its end
}

void AnalysisWorker::wake()
{
    if (m_loop) {
        m_loop->wait.wake();
    }
}

void AnalysisWorker::addPending(qint64 count)
{
    // Adjusts the shown figure ahead of the loop, whose next count from the library replaces it.
    // It does not wake the loop; that takes wake().
    m_pendingCount += count;
    Q_EMIT stateChanged();
}

void AnalysisWorker::pause()
{
    if (m_isPaused) {
        return;
    }
    m_isPaused = true;
    // The size of the run at this moment, for example 10 completed + 2 failed + 28 pending = 40,
    // against which later additions are measured.
    m_pausedTotalSnapshot =
        m_stats.sessionCompletedCount() + m_stats.sessionFailedCount() + m_pendingCount;
    Logger::analysis().info(QStringLiteral("Analysis paused by user"));
    Q_EMIT stateChanged();
}

void AnalysisWorker::resume()
{
    if (!m_isPaused) {
        return;
    }
    // Cleared before wake(), since the woken loop would otherwise find the queue still paused and
    // sleep again.
    m_isPaused = false;
    m_pausedTotalSnapshot.reset();
    m_preferences.setValue(QString::fromLatin1(kPausedSettingKey), false);
    Logger::analysis().info(QStringLiteral("Analysis resumed by user"));
    Q_EMIT stateChanged();
    wake();
}

QCoro::Task<> AnalysisWorker::stop()
{
    // The flag and the cancel come before the wake, so the loop sees them when it resumes. The
    // Loop object may go only after ended is set, which is the last use runLoop() makes of it.
    if (Loop* loop = std::exchange(m_loop, nullptr)) {
        loop->cancelled = true;
        loop->analysisCancel.cancel();
        loop->wait.wake();
        co_await loop->ended.wait();
        loop->deleteLater();
    }
    // Zeroed after the loop has ended, because a track in progress still writes to these figures
    // on its way out.
    m_isActive = false;
    m_pendingCount = 0;
    clearBatchFigures();
    m_stats.resetSession();
    m_pausedTotalSnapshot.reset();  // a figure of the session just zeroed
    stopElapsedTimer();
    Q_EMIT stateChanged();
}

void AnalysisWorker::resetSessionStats()
{
    m_stats.resetSession();
    m_batchTotal = 0;
    m_pausedTotalSnapshot.reset();
    Q_EMIT stateChanged();
}

void AnalysisWorker::setPendingCount(qint64 count)
{
    // The recounts while paused come through here, so an unchanged count must not send a signal
    // each time.
    if (m_pendingCount != count) {
        m_pendingCount = count;
        Q_EMIT stateChanged();
    }
}

QCoro::Task<> AnalysisWorker::runLoop(Loop* loop)
{
    // The flag is tested here and nowhere else in the loop, so a stop takes effect once the
    // current wait or track is over. The library is looked up anew each turn because it can be
    // replaced or gone after a suspension.
    while (!loop->cancelled) {
        AnalysisTrackSource* source = library();
        if (!source) {
            co_await loop->wait.wait(WakeableWait::kForever);
            continue;
        }
        if (m_isPaused) {
            // The card counts what waits while paused as it does while running: the count is
            // read at every wake (an import, a retry, a cancel) and, while anything waits or a
            // batch was paused midway, once a second (a removal wakes nobody).
            const Result<qint64> count = co_await source->countPendingTracks();
            setPendingCount(count.value_or(0));
            co_await loop->wait.wait(m_isActive || m_pendingCount > 0 ? kPausedRecount
                                                                      : WakeableWait::kForever);
            continue;
        }

        Result<std::optional<storage::Track>> next = co_await source->fetchNextPendingTrack();
        if (!next) {
            // The library could not be read, or could not put back a track whose outcome it
            // could not store: the work is still there, later.
            co_await backOff(loop);
            continue;
        }
        if (!next->has_value()) {
            m_backOff = {};
            enterIdle();
            co_await loop->wait.wait(kIdleRecheck);
            continue;
        }
        // Counted before the analysis, while the fetched track is still pending, so the figure
        // normally includes it.
        const Result<qint64> count = co_await source->countPendingTracks();
        co_await analyseOne(loop, source, std::move(**next), count.value_or(0));
        if (const AnalysisTrackSource* after = library(); after && after->hasUnstoredOutcomes()) {
            co_await backOff(loop);
            continue;
        }
        m_backOff = {};
        co_await loop->wait.wait(kBetweenTracks);
    }
    loop->ended.set();
}

QCoro::Task<> AnalysisWorker::backOff(Loop* loop)
{
    // A zero m_backOff marks a new streak of trouble. The wait then doubles, first, twice, four
    // times, up to the longest, and the error is logged once per streak; runLoop() sets it back to
    // zero after a normal turn or an empty queue.
    const bool first = m_backOff.count() == 0;
    m_backOff = first ? kFirstBackOff : std::min(m_backOff * 2, kLongestBackOff);
    if (first) {
        Logger::analysis().error(
            QStringLiteral("Analysis waits: the library cannot be read or written now; the "
                           "queue tries again, less often each time"));
    }
    co_await loop->wait.wait(m_backOff);
}

void AnalysisWorker::enterIdle()
{
    // Rechecked every few seconds while idle: tell the panel only when something changed.
    bool changed = false;
    if (m_pendingCount != 0) {
        m_pendingCount = 0;
        changed = true;
    }
    // True just on the first idle check after a batch, so the log line and breadcrumb appear once.
    // Their counts are the session's, which going idle does not reset.
    if (m_isActive) {
        m_isActive = false;
        changed = true;
        Logger::analysis().info(QStringLiteral("Analysis idle"));
        m_reporting.leaveBreadcrumb(
            kCategory, QStringLiteral("Analysis batch ended"), Severity::Info,
            {{QStringLiteral("completed"), QString::number(m_stats.sessionCompletedCount())},
             {QStringLiteral("failed"), QString::number(m_stats.sessionFailedCount())}});
    }
    if (clearBatchFigures()) {
        changed = true;
    }
    if (changed) {
        Q_EMIT stateChanged();
    }
}

bool AnalysisWorker::clearBatchFigures()
{
    // Must be read before the resets; enterIdle() uses the answer to decide whether to signal.
    const bool hadAny = m_batchTotal != 0 || m_currentTrackTitle || m_currentTrackPath ||
                        m_currentTrackTimeoutSeconds || m_etaSeconds;
    m_batchTotal = 0;
    m_currentTrackTitle.reset();
    m_currentTrackPath.reset();
    m_currentTrackTimeoutSeconds.reset();
    m_etaSeconds.reset();
    return hadAny;
}

void AnalysisWorker::beginTrack(const storage::Track& track, qint64 pending)
{
    setPendingCount(pending);
    // Holds for the first track of a batch alone, so m_batchTotal keeps the count from the start
    // while m_pendingCount follows each track.
    if (!m_isActive) {
        m_isActive = true;
        m_batchTotal = pending;
        Logger::analysis().info(
            QStringLiteral("Analysis batch started, %1 tracks pending").arg(pending));
        m_reporting.leaveBreadcrumb(kCategory, QStringLiteral("Analysis batch started"),
                                    Severity::Info,
                                    {{QStringLiteral("queued"), QString::number(pending)}});
    }
    const QString title = track.title.value_or(track.id.value);
    m_currentTrackTitle = title;
    // Despite the member's name this is the file name without its folder.
    m_currentTrackPath = QFileInfo(track.filePath).fileName();
    m_currentTrackTimeoutSeconds = loudnessBudgetSeconds(track.durationSeconds);
    startElapsedTimer();
    Q_EMIT stateChanged();
    Logger::analysis().debug(QStringLiteral("Analysing %1").arg(title));
}

QCoro::Task<> AnalysisWorker::analyseOne(Loop* loop, AnalysisTrackSource* source,
                                         storage::Track track, qint64 pending)
{
    beginTrack(track, pending);
    co_await source->analyzeTrack(track.id, loop->analysisCancel);

    // Taken before stopElapsedTimer(), which clears the start time.
    const double seconds =
        m_currentTrackStart ? secondsBetween(*m_currentTrackStart, m_clock()) : 0.0;
    stopElapsedTimer();
    if (source->hasUnstoredOutcomes() || source->isSetAside(track.id)) {
        // No outcome was stored, or the run was set aside because the file changed under it:
        // the track runs again later, and this run counts as neither done nor failed.
        Q_EMIT stateChanged();
        co_return;
    }
    co_await recordOutcome(source, track.id, seconds);
}

QCoro::Task<> AnalysisWorker::recordOutcome(AnalysisTrackSource* source, storage::TrackId id,
                                            double seconds)
{
    m_stats.recordDuration(seconds);
    // analyzeTrack() returns no result, so the outcome is read back from the stored status. A
    // failed read, a missing row and NULL count as failed, like any text other than that of
    // Completed.
    const Result<std::optional<QString>> status = co_await source->fetchAnalysisStatus(id);
    const bool completed = status && *status == analysisStatusText(AnalysisStatus::Completed);
    m_stats.recordOutcome(completed);
    updateEta();
    // Sent after the counts and the estimate are updated, so a listener to either signal reads
    // figures that include this track.
    Q_EMIT stateChanged();
    Q_EMIT trackFinished(id.value, completed);
}

void AnalysisWorker::updateEta()
{
    // With no positive average or nothing pending, eta() gives no value and this clears the
    // earlier estimate.
    m_etaSeconds = AnalysisRunStats::eta(m_stats.rollingAverageSecondsPerTrack(), m_pendingCount,
                                         m_elapsedSeconds);
}

void AnalysisWorker::startElapsedTimer()
{
    m_elapsedTimer.stop();
    m_currentTrackStart = m_clock();
    m_elapsedSeconds = 0;
    m_elapsedTimer.start();
}

void AnalysisWorker::stopElapsedTimer()
{
    m_elapsedTimer.stop();
    m_currentTrackStart.reset();
    m_elapsedSeconds = 0;
}

}  // namespace quelto::analysis
