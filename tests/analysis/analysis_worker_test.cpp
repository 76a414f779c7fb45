/*
 * Drives a real AnalysisWorker against a fake library on the test's own thread, then checks
 * AnalysisRunStats by itself. In the fake, a run takes its track off the queue only when it ends
 * with a status other than pending. The worker's coroutines share the thread with the tests, so
 * these use waitUntil, which turns the event loop, both to wait for a state and to give the worker
 * time to do something it should not. The fixture stops a worker that is still running at the end
 * of a test.
 */
#include "analysis/analysis_worker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <deque>
#include <map>

#include "platform/context_await.h"
#include "platform/preferences.h"
#include "support/storage_fixture.h"

namespace quelto::analysis {
namespace {

// A library that hands out tracks from a list and ends each as told, optionally holding a
// track until release().
class FakeLibrary : public QObject, public AnalysisTrackSource {
public:
    // The front stays in place while its track runs, so a run left pending is handed out again by
    // the next fetch.
    std::deque<storage::Track> pending;
    std::map<QString, QString> endings;  // id -> status the run leaves; "completed" by default
    std::map<QString, QString> statuses;
    QStringList analysed;
    bool holdTracks = false;
    // Runs of a track whose outcome the library could not store: the row stays pending, and
    // the library says so until its next fetch puts things right.
    std::map<QString, int> unsettledRuns;
    bool unstored = false;
    // Fetches that fail, as a database that cannot be read.
    int fetchErrors = 0;
    WakeableWait gate{this};
    bool running = false;

    void add(const QString& id, std::optional<QString> title = std::nullopt,
             std::optional<double> duration = {})
    {
        storage::Track t;
        t.id = storage::TrackId{id};
        t.filePath = QStringLiteral("/music/folder/%1.flac").arg(id);
        t.title = title;
        t.durationSeconds = duration;
        pending.push_back(t);
    }
    void release() { gate.wake(); }

    QCoro::Task<Result<std::optional<storage::Track>>> fetchNextPendingTrack() override
    {
        // A failing fetch returns before unstored is cleared, so an outcome that was not stored is
        // still reported until a fetch works.
        if (fetchErrors > 0) {
            --fetchErrors;
            co_return fail(QStringLiteral("sqlite"), 5, QStringLiteral("database is locked"));
        }
        unstored = false;
        if (pending.empty()) {
            co_return std::optional<storage::Track>();
        }
        co_return std::optional<storage::Track>(pending.front());
    }
    QCoro::Task<Result<qint64>> countPendingTracks() override { co_return qint64(pending.size()); }
    bool hasUnstoredOutcomes() const override { return unstored; }
    QCoro::Task<Result<std::optional<QString>>> fetchAnalysisStatus(storage::TrackId id) override
    {
        const auto found = statuses.find(id.value);
        co_return found == statuses.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    // Plays one run: after the optional hold it ends as cancelled, as not stored, or with the
    // status asked for, tested in that order. Only the last can take the track off the queue.
    QCoro::Task<> analyzeTrack(storage::TrackId id, CancelToken cancel) override
    {
        running = true;
        analysed << id.value;
        if (holdTracks) {
            // The wait has no time limit, so a cancel has to open the gate itself; without this,
            // stop() on a held track would not finish.
            CancelRegistration wakeOnCancel = cancel.onCancel([this] { gate.wake(); });
            co_await gate.wait(WakeableWait::kForever);
        }
        running = false;
        if (cancel.isCancelled()) {
            statuses[id.value] = QStringLiteral("pending");
            co_return;
        }
        // operator[] adds a 0 for an id not listed, which fails the condition and leads on to the
        // normal ending.
        if (int& unsettled = unsettledRuns[id.value]; unsettled > 0) {
            --unsettled;
            statuses[id.value] = QStringLiteral("pending");
            unstored = true;
            co_return;
        }
        const auto ending = endings.find(id.value);
        const QString status =
            ending == endings.end() ? QStringLiteral("completed") : ending->second;
        statuses[id.value] = status;
        // The track just run is still at the front, since add() appends at the back. The empty
        // check keeps pop_front off an empty deque, where it is undefined.
        if (status != QStringLiteral("pending") && !pending.empty()) {
            pending.pop_front();
        }
    }
};

// Runs the event loop until done() holds or the time is up, and returns which it was. done() is
// tried first, so a condition that already holds returns without processing events. With a
// predicate that returns false, this is a pause of the given length during which the worker keeps
// running.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class AnalysisWorkerTest : public ::testing::Test {
protected:
    AnalysisWorkerTest()
    {
        hooks.breadcrumb = [this](const QString&, const QString& message, Severity,
                                  const Extras& data) {
            breadcrumbs.push_back({message, data});
        };
        worker = std::make_unique<AnalysisWorker>(preferences, hooks);
        worker->setLibrary(&library);
    }
    // A test may end with its worker still running, so it is stopped while the library and the
    // breadcrumb list its loop uses still exist.
    ~AnalysisWorkerTest() override
    {
        if (worker->isRunning()) {
            QCoro::waitFor(worker->stop());
        }
    }
    void stop() { QCoro::waitFor(worker->stop()); }
    int breadcrumbCount(const QString& message) const
    {
        return int(std::count_if(breadcrumbs.begin(), breadcrumbs.end(),
                                 [&](const auto& b) { return b.first == message; }));
    }

    // Order matters: preferences takes its file path from dir, and worker, declared last, is
    // destroyed before the library it was given.
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("settings.json"))};
    ReportingHooks hooks;
    std::vector<std::pair<QString, Extras>> breadcrumbs;
    FakeLibrary library;
    std::unique_ptr<AnalysisWorker> worker;
};

// Unreachable counts as a failure, so a, b and c give 2 completed and 1 failed. The session counts
// outlast the batch, while batchTotal is back at 0 once the queue is idle.
TEST_F(AnalysisWorkerTest, WorksThroughEveryPendingTrackAndCountsTheOutcomes)
{
    library.add(QStringLiteral("a"));
    library.add(QStringLiteral("b"));
    library.add(QStringLiteral("c"));
    library.endings[QStringLiteral("b")] = QStringLiteral("unreachable");
    storage::LogCapture log;

    worker->start();
    worker->start();  // one loop only
    ASSERT_TRUE(waitUntil([&] { return library.pending.empty() && !worker->isActive(); }));

    EXPECT_EQ(library.analysed,
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(worker->sessionCompletedCount(), 2);
    EXPECT_EQ(worker->sessionFailedCount(), 1);
    EXPECT_EQ(worker->pendingCount(), 0);
    EXPECT_EQ(worker->batchTotal(), 0);
    EXPECT_FALSE(worker->currentTrackTitle().has_value());
    EXPECT_EQ(breadcrumbCount(QStringLiteral("Analysis batch started")), 1);
    EXPECT_EQ(breadcrumbs.front().second.value(QStringLiteral("queued")), QStringLiteral("3"));
    EXPECT_EQ(breadcrumbCount(QStringLiteral("Analysis batch ended")), 1);
    const QStringList lines = log.messages(QStringLiteral("analysis"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Analysis batch started, 3 tracks pending")));
    EXPECT_EQ(lines.count(QStringLiteral("Analysis idle")), 1);
}

// When the library cannot read its queue or store a track's outcome (another process holds
// the database), the queue waits longer each time instead of taking the same track again at
// once, says so once, and stays under way meanwhile.
TEST_F(AnalysisWorkerTest, BacksOffWhileTheLibraryCannotReadOrStore)
{
    // The expected course is: failed fetch, first back-off, a without a stored outcome, second
    // back-off, then a again and b.
    library.add(QStringLiteral("a"));
    library.add(QStringLiteral("b"));
    library.fetchErrors = 1;
    library.unsettledRuns[QStringLiteral("a")] = 1;
    storage::LogCapture log;

    const auto started = std::chrono::steady_clock::now();
    worker->start();
    bool idleMeanwhile = false;
    const auto watch = [&] {
        idleMeanwhile = idleMeanwhile || (library.analysed.size() > 0 && !library.pending.empty() &&
                                          !worker->isActive());
    };
    // The predicate never holds, so this spends the full 500 ms. The check after it needs
    // kFirstBackOff to be longer than that.
    waitUntil([&] { watch(); return false; }, 500);
    EXPECT_TRUE(library.analysed.isEmpty()) << "a failed read is not retried at once";
    ASSERT_TRUE(waitUntil([&] { watch(); return library.analysed.size() == 1; }));
    waitUntil([&] { watch(); return false; }, 500);
    EXPECT_EQ(library.analysed.size(), 1) << "an outcome not stored is not retried at once";
    ASSERT_TRUE(waitUntil(
        [&] {
            watch();
            return library.pending.empty() && !worker->isActive();
        },
        10000));
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              AnalysisWorker::kFirstBackOff * 3);  // one back-off, then one twice as long
    EXPECT_FALSE(idleMeanwhile);
    EXPECT_EQ(library.analysed,
              (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(worker->sessionCompletedCount(), 2);
    EXPECT_EQ(worker->sessionFailedCount(), 0) << "a run whose outcome was not stored is none";
    EXPECT_EQ(log.messages(QStringLiteral("analysis"), QStringLiteral("waits")).size(), 1);
}

TEST_F(AnalysisWorkerTest, AnIdleQueueWakesForNewWork)
{
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return !worker->isActive(); }));
    // Gives the loop time to settle into its idle wait, so that the wake has a wait to end.
    waitUntil([] { return false; }, 100);

    library.add(QStringLiteral("late"));
    worker->wake();
    // Well within the idle recheck: the wake-up, not the fallback, found it.
    EXPECT_TRUE(waitUntil([&] { return library.pending.empty(); }, 2000));
}

TEST_F(AnalysisWorkerTest, ShowsTheCurrentTrackAndItsTimeLimit)
{
    library.holdTracks = true;
    library.add(QStringLiteral("untitled"));
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return library.running; }));
    // Without a title of its own the track shows as "untitled", and the path is cut to its last
    // part. With no duration the limit is 600 seconds; the 310-second track below gets 46.
    EXPECT_EQ(worker->currentTrackTitle(), QStringLiteral("untitled"));
    EXPECT_EQ(worker->currentTrackPath(), QStringLiteral("untitled.flac"));
    EXPECT_EQ(worker->currentTrackTimeoutSeconds(), 600);
    EXPECT_TRUE(worker->isActive());
    EXPECT_EQ(worker->batchTotal(), 1);
    library.release();
    // The fake clears running before it takes the track off the queue, so once the queue is empty
    // the next wait on running can only see the new track, which is held as well.
    ASSERT_TRUE(waitUntil([&] { return library.pending.empty(); }));

    library.add(QStringLiteral("long"), QStringLiteral("Long Title"), 310.0);
    worker->wake();
    ASSERT_TRUE(waitUntil([&] { return library.running; }));
    EXPECT_EQ(worker->currentTrackTitle(), QStringLiteral("Long Title"));
    EXPECT_EQ(worker->currentTrackTimeoutSeconds(), 46);
    library.release();
}

TEST_F(AnalysisWorkerTest, PauseHoldsTheQueueAfterTheCurrentTrack)
{
    library.holdTracks = true;
    library.add(QStringLiteral("a"));
    library.add(QStringLiteral("b"));
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return library.running; }));

    worker->pause();
    EXPECT_EQ(worker->pausedTotalSnapshot(), 2);  // 0 completed + 0 failed + 2 pending
    library.release();
    ASSERT_TRUE(waitUntil([&] { return worker->sessionCompletedCount() == 1; }));
    // Time in which a worker that ignored the pause would take b.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(library.analysed, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(worker->isActive());  // a paused batch stays active
    EXPECT_EQ(worker->pendingCount(), 1);

    // Must come before resume(), or b would be held and the queue would not empty.
    library.holdTracks = false;
    storage::LogCapture log;
    worker->resume();
    worker->resume();  // no-op
    EXPECT_FALSE(worker->pausedTotalSnapshot().has_value());
    ASSERT_TRUE(waitUntil([&] { return library.pending.empty(); }));
    EXPECT_EQ(
        log.messages(QStringLiteral("analysis")).count(QStringLiteral("Analysis resumed by user")),
        1);
    EXPECT_EQ(preferences.boolValue(QString::fromLatin1(AnalysisWorker::kPausedSettingKey)), false);
}

TEST_F(AnalysisWorkerTest, StopCancelsTheCurrentTrackAndKeepsThePause)
{
    library.holdTracks = true;
    library.add(QStringLiteral("a"));
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return library.running; }));
    worker->pause();
    // The cancel opens the gate and the track ends as pending without leaving the queue, which is
    // why it can run again after the resume below.
    stop();

    EXPECT_FALSE(worker->isRunning());
    EXPECT_EQ(library.statuses[QStringLiteral("a")], QStringLiteral("pending"));
    EXPECT_TRUE(worker->isPaused());
    EXPECT_FALSE(worker->isActive());
    EXPECT_EQ(worker->sessionFailedCount(), 0);  // stop zeroes the session

    // A new loop while paused takes nothing until resumed.
    library.holdTracks = false;
    worker->start();
    EXPECT_TRUE(worker->isRunning());
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(library.analysed.size(), 1);
    worker->resume();
    EXPECT_TRUE(waitUntil([&] { return library.pending.empty(); }));
}

// A paused queue takes no track but keeps counting what waits, as a running one does: tracks
// queued meanwhile (which wake it) at once, a removal (which wakes nobody) within a second; a
// stop, as a cancel makes one, zeroes the count taken at the pause with the session.
TEST_F(AnalysisWorkerTest, APausedQueueKeepsCountingWhatWaits)
{
    worker->start();
    worker->pause();
    ASSERT_EQ(worker->pausedTotalSnapshot(), 0);
    library.add(QStringLiteral("a"));
    library.add(QStringLiteral("b"));
    worker->wake();
    EXPECT_TRUE(waitUntil([&] { return worker->pendingCount() == 2; }));
    // Takes b off without telling the worker. Only its own periodic recount can find the change,
    // and three periods are allowed for that.
    library.pending.pop_back();
    EXPECT_TRUE(waitUntil([&] { return worker->pendingCount() == 1; },
                          int(AnalysisWorker::kPausedRecount.count()) * 3))
        << "a removal is counted without a wake";

    stop();
    EXPECT_FALSE(worker->pausedTotalSnapshot().has_value());
    EXPECT_EQ(worker->pendingCount(), 0);
    worker->start();
    EXPECT_TRUE(waitUntil([&] { return worker->pendingCount() == 1; }))
        << "the new loop counts what waits at once";
    EXPECT_TRUE(worker->isPaused());
    EXPECT_TRUE(library.analysed.isEmpty()) << "paused, it takes nothing";
    worker->resume();
    EXPECT_TRUE(waitUntil([&] { return library.pending.empty(); }));
}

TEST_F(AnalysisWorkerTest, AStoredPauseIsClearedByStart)
{
    // Only the setting says paused here; this worker was not paused itself. That differs from the
    // stop test above, where a pause made on the worker survives the next start.
    preferences.setValue(QString::fromLatin1(AnalysisWorker::kPausedSettingKey), true);
    library.add(QStringLiteral("a"));
    worker->start();
    // Read right after start() with no event processed in between, so start() itself must clear
    // the setting.
    EXPECT_EQ(preferences.boolValue(QString::fromLatin1(AnalysisWorker::kPausedSettingKey)), false);
    EXPECT_FALSE(worker->isPaused());
    EXPECT_TRUE(waitUntil([&] { return library.pending.empty(); }));
}

TEST(AnalysisRunStatsTest, TheFailureRateNeedsTwentyOutcomes)
{
    AnalysisRunStats stats;
    // 19 failures are still too few for a rate and read as 0.0; the 20th outcome, a success, makes
    // it 19 / 20.
    for (int i = 0; i < 19; ++i) {
        stats.recordOutcome(false);
    }
    EXPECT_EQ(stats.recentFailureRate(), 0.0);
    stats.recordOutcome(true);
    EXPECT_DOUBLE_EQ(stats.recentFailureRate(), 19.0 / 20.0);

    AnalysisRunStats window;
    // The first five outcomes are successes that fall out of the window. Among 5 to 24 the
    // failures are 8, 12, 16, 20 and 24, so 5 / 20 = 0.25; over all 25 it would be 0.2.
    for (int i = 0; i < 25; ++i) {
        window.recordOutcome(i < 5 || i % 4 != 0);  // of the last 20, five fail
    }
    EXPECT_DOUBLE_EQ(window.recentFailureRate(), 0.25);
    EXPECT_EQ(window.sessionCompletedCount() + window.sessionFailedCount(), 25);
    window.resetSession();
    EXPECT_EQ(window.recentFailureRate(), 0.0);
    EXPECT_EQ(window.sessionFailedCount(), 0);
}

TEST(AnalysisRunStatsTest, TheAverageCoversTheLastTenMeasuredTracks)
{
    AnalysisRunStats stats;
    stats.recordDuration(0);
    EXPECT_EQ(stats.rollingAverageSecondsPerTrack(), 0.0);
    for (int i = 1; i <= 12; ++i) {
        stats.recordDuration(i);
    }
    // The values 1 and 2 have dropped out, which leaves 75 / 10.
    EXPECT_DOUBLE_EQ(stats.rollingAverageSecondsPerTrack(), 7.5);  // 3..12
    // Unlike the failure rate, the average outlives a session reset.
    stats.resetSession();
    EXPECT_DOUBLE_EQ(stats.rollingAverageSecondsPerTrack(), 7.5);
}

TEST(AnalysisRunStatsTest, TimeLeft)
{
    // Four tracks at 30 seconds make 120, plus the 20 left of a current one that has run for 10.
    // At 45 seconds it is past the average and adds 0 rather than -15. An average of 0 or nothing
    // pending gives no estimate.
    EXPECT_EQ(AnalysisRunStats::eta(30, 4, 10), 140.0);
    EXPECT_EQ(AnalysisRunStats::eta(30, 4, 45), 120.0);
    EXPECT_FALSE(AnalysisRunStats::eta(0, 4, 0).has_value());
    EXPECT_FALSE(AnalysisRunStats::eta(30, 0, 0).has_value());
}

}  // namespace
}  // namespace quelto::analysis
