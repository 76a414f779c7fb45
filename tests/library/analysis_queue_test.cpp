/*
 * Runs the library model and the analysis worker together against a database, with the analysis
 * itself replaced by a scriptable fake. Tests insert track rows, then start, wake or pause the
 * worker or call the model's enqueue and requeue operations, and check row statuses, session
 * counters and signals. A trigger set up before each test logs status changes, so a state as brief
 * as "running" can still be checked once the run is over. Where the worker runs freely, a test
 * must first wait for the queue to go idle, because rows change outside the test's own control
 * flow.
 */
#include <QSignalSpy>

#include "analysis/analysis_worker.h"
#include "library/library_view_model.h"
#include "support/library_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisError;
using analysis::AnalysisStatus;
using storage::Track;

// The library model and the analysis queue together, with every change of a track's analysis
// status recorded by a trigger.
class AnalysisQueue : public LibraryModelTest {
protected:
    void SetUp() override
    {
        exec("CREATE TABLE status_log (track_id TEXT, status TEXT)");
        // IS NOT compares NULLs as well and drops updates that write the same status again. The
        // trigger fires on updates only, so the status a row is inserted with is never logged: a
        // track inserted as pending and run once leaves just "running completed".
        exec(
            "CREATE TRIGGER log_status AFTER UPDATE OF analysis_status ON tracks "
            "WHEN NEW.analysis_status IS NOT OLD.analysis_status "
            "BEGIN INSERT INTO status_log VALUES (NEW.id, NEW.analysis_status); END");
    }
    // The inner query sorts by rowid, which is the order of logging, before group_concat joins the
    // statuses with spaces. The id goes into the SQL as written, so pass plain ids without quotes.
    std::string transitions(const char* id)
    {
        return queryText(
            std::string(
                "SELECT group_concat(status, ' ') FROM (SELECT status FROM status_log WHERE "
                "track_id = '") +
            id + "' ORDER BY rowid)");
    }
    Track pending(const QString& id)
    {
        return insertTrack(id, AnalysisStatus::Pending,
                           [](Track& t) { t.fileBookmark = QByteArray("b"); });
    }
    // Waits for both halves: no row left pending or running, and no model operation still under
    // way after the last row was written. Failed rows count as done. A paused queue that still
    // holds a pending row does not become idle, so resume it before calling this.
    bool queueIdle()
    {
        return waitUntil([&] {
            return queryInt(
                       "SELECT COUNT(*) FROM tracks WHERE analysis_status IN "
                       "('pending','running')") == 0 &&
                   model->operationsInFlight() == 0;
        });
    }
};

TEST_F(AnalysisQueue, EveryPendingTrackIsRunThenCompletedAndListed)
{
    await(model->reloadTracks());
    pending(QStringLiteral("a"));
    pending(QStringLiteral("b"));
    pending(QStringLiteral("c"));
    // The flag resets the worker's session figures when it turns on. Settling it before start()
    // keeps that reset out of the run whose completions are counted below.
    await(model->refreshAnalysisInFlight());

    worker().start();
    ASSERT_TRUE(queueIdle());

    for (const char* id : {"a", "b", "c"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(transitions(id), "running completed");
    }
    // Refreshes asked for while other tracks are in flight are held back by a debounce, so the
    // list and the flag can lag behind the rows and have to be polled.
    EXPECT_TRUE(
        waitUntil([&] { return model->tracks().size() == 3 && !model->isAnalysisInFlight(); }));
    EXPECT_EQ(worker().sessionCompletedCount(), 3);
}

TEST_F(AnalysisQueue, AnIdleQueueLooksForWorkWithoutTellingThePanelAgain)
{
    pending(QStringLiteral("a"));
    worker().start();
    ASSERT_TRUE(queueIdle());
    // Lets late signals of the first run arrive before the spy is attached, or they would be
    // counted as changes made by the idle queue.
    settle(std::chrono::milliseconds(200));

    QSignalSpy changes(&worker(), &analysis::AnalysisWorker::stateChanged);
    for (int i = 0; i < 3; ++i) {
        worker().wake();  // each wake makes the idle loop look for work once
        settle(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(worker().isActive());

    pending(QStringLiteral("b"));  // real work still starts the panel moving
    worker().wake();
    ASSERT_TRUE(queueIdle());
    // Only some movement is required; how many state changes one run makes is left open.
    EXPECT_GT(changes.count(), 0);
    EXPECT_EQ(statusOf(QStringLiteral("b")), "completed");
}

TEST_F(AnalysisQueue, ABadRowIsRetriedToItsCapWithoutHoldingTheQueue)
{
    pending(QStringLiteral("bad"));
    pending(QStringLiteral("good"));
    // Fails by path, so the bad row fails on each attempt while the good one gets a full result
    // from the same hook.
    fake->loudness =
        [](const QString& path,
           const CancelToken&) -> Result<analysis::AnalysisOutcome, analysis::LoudnessError> {
        if (path.contains(QStringLiteral("bad"))) {
            return fail(analysis::LoudnessError(
                AnalysisError::ffmpegFailed(1, QStringLiteral("Invalid data found"))));
        }
        return FakeAnalysis::fullOutcome();
    };
    await(
        model
            ->reloadTracks());  // as at launch: the in-flight flag is known before the queue starts
    worker().start();
    ASSERT_TRUE(queueIdle());

    // The first two failures put the row back to pending and the third ends it as failed, which
    // gives three "running" entries for three attempts.
    EXPECT_EQ(transitions("bad"), "running pending running pending running failed");
    const auto bad = readTrack(QStringLiteral("bad"));
    EXPECT_EQ(bad->analysisAttempts, 3);
    EXPECT_EQ(bad->analysisFailureReason, QStringLiteral("ffmpeg exit 1: Invalid data found"));
    EXPECT_EQ(statusOf(QStringLiteral("good")), "completed");
    // Failed attempts are counted, not failed tracks: the one bad row adds 3, the good row adds 1
    // to the completed count.
    EXPECT_EQ(worker().sessionFailedCount(), 3);
    EXPECT_EQ(worker().sessionCompletedCount(), 1);
}

TEST_F(AnalysisQueue, PauseHoldsAfterTheCurrentTrackAndResumeGoesOn)
{
    pending(QStringLiteral("a"));
    pending(QStringLiteral("b"));
    // The hook runs on a different thread from the worker object's. The blocking call returns only
    // after pause() has run on the worker's thread, so the pause is in force before this track
    // finishes. Called from the worker's own thread, it would deadlock.
    fake->loudness =
        [this](const QString&,
               const CancelToken&) -> Result<analysis::AnalysisOutcome, analysis::LoudnessError> {
        // Pause from inside the first run, as a user would while it is analysed.
        QMetaObject::invokeMethod(
            analysisWorker.get(), [this] { analysisWorker->pause(); },
            Qt::BlockingQueuedConnection);
        return FakeAnalysis::fullOutcome();
    };
    worker().start();
    ASSERT_TRUE(waitUntil([&] { return statusOf(QStringLiteral("a")) == "completed"; }));
    // Removed while the queue is holding, so that the run of "b" after resume() does not pause the
    // queue again.
    fake->loudness = nullptr;
    settle(std::chrono::milliseconds(300));
    EXPECT_EQ(statusOf(QStringLiteral("b")), "pending");
    EXPECT_TRUE(worker().isPaused());

    worker().resume();
    ASSERT_TRUE(queueIdle());
    EXPECT_EQ(statusOf(QStringLiteral("b")), "completed");
}

TEST_F(AnalysisQueue, EnqueueingSetsEveryUnfinishedLiveTrackPending)
{
    for (const char* id : {"p1", "p2", "p3"}) {
        insertTrack(QString::fromLatin1(id), AnalysisStatus::Pending);
    }
    insertTrack(QStringLiteral("r"), AnalysisStatus::Running);
    insertTrack(QStringLiteral("f1"), AnalysisStatus::Failed);
    insertTrack(QStringLiteral("f2"), AnalysisStatus::Failed);
    insertTrack(QStringLiteral("binned"), AnalysisStatus::Running,
                [](Track& t) { t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z"); });

    // The result is the number of live tracks now pending, not of rows changed: p1, p2 and p3 were
    // pending already and r moves back from running, which makes 4. Failed and deleted tracks are
    // left out.
    EXPECT_EQ(await(model->enqueueUnanalysedTracks()), 4);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE analysis_status = 'pending'"), 4);
    EXPECT_EQ(statusOf(QStringLiteral("f1")), "failed");
    EXPECT_EQ(statusOf(QStringLiteral("binned")), "running");
    EXPECT_TRUE(model->didInitialLoad());  // it reloaded
}

TEST_F(AnalysisQueue, AFailedEnqueueCountsNothingAndLogsItsStage)
{
    insertTrack(QStringLiteral("p"), AnalysisStatus::Pending);
    insertTrack(QStringLiteral("r"), AnalysisStatus::Running);
    // Aborts any update of the table. One row is already pending, yet the result must be 0,
    // because a failed write reports no count at all.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    storage::LogCapture log;

    EXPECT_EQ(await(model->enqueueUnanalysedTracks()), 0);
    EXPECT_EQ(statusOf(QStringLiteral("r")), "running");
    EXPECT_EQ(
        log.messages(QStringLiteral("database")).filter(QStringLiteral("enqueue_unanalysed")).size(),
        1);
}

TEST_F(AnalysisQueue, EnqueueingAnEmptyLibraryStillReloads)
{
    QSignalSpy resets(&model->tracks(), &TrackList::modelReset);
    EXPECT_EQ(await(model->enqueueUnanalysedTracks()), 0);
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(AnalysisQueue, RequeueingAFailedTrackClearsItsFailureAndNudgesTheQueue)
{
    insertTrack(QStringLiteral("f"), AnalysisStatus::Failed, [](Track& t) {
        t.analysisAttempts = 3;
        t.analysisFailureReason = QStringLiteral("ffmpeg binary missing");
        t.analysisFailedAt = QStringLiteral("2026-01-05T00:00:00Z");
        t.lufsIntegrated = -10;
    });
    insertTrack(QStringLiteral("binned"), AnalysisStatus::Failed,
                [](Track& t) { t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z"); });
    await(model->reloadTracks());
    analysis::AnalysisWorker& queue = worker();
    queue.pause();  // keep the track pending to look at it

    // A deleted track must be neither changed nor allowed to start the worker, which is not
    // running up to this point.
    await(model->requeueTrackForAnalysis(QStringLiteral("binned")));
    EXPECT_FALSE(queue.isRunning());
    EXPECT_EQ(statusOf(QStringLiteral("binned")), "failed");

    await(model->requeueTrackForAnalysis(QStringLiteral("f")));
    const auto row = readTrack(QStringLiteral("f"));
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Pending);
    EXPECT_EQ(row->analysisAttempts, 0);
    EXPECT_FALSE(row->analysisFailureReason.has_value());
    EXPECT_FALSE(row->analysisFailedAt.has_value());
    EXPECT_EQ(row->lufsIntegrated, -10.0);
    const Track* listed = model->tracks().find(QStringLiteral("f"));
    ASSERT_NE(listed, nullptr);  // still shown, with its old figures, while it waits
    EXPECT_EQ(listed->analysisStatus, AnalysisStatus::Pending);
    EXPECT_EQ(queue.pendingCount(), 1);
    // Running and paused are separate states: the requeue starts the worker, while the earlier
    // pause keeps it from taking the track.
    EXPECT_TRUE(queue.isRunning());
}

}  // namespace
}  // namespace quelto::library::test
