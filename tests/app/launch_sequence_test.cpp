/*
 * Runs LaunchSequence against FakeShellModels, which records the name of each step it is asked
 * for, and compares that record with one expected order. Holding a step in the fake freezes the
 * launch at that point, so a test can look at what has run, then release or cancel the step and
 * watch what follows. Steps advance through the event loop, which is why the tests wait on signals
 * or conditions.
 */
#include "app/launch_sequence.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "support/fake_shell_models.h"
#include "support/log_capture.h"

namespace quelto::app {
namespace {

using testing_support::FakeShellModels;
using testing_support::LogCapture;

// The entries must match the strings the fake records, including the argument in the last one,
// which pins the launch rescan to false. Tests for a frozen launch take a prefix of this list, so
// reordering the first two entries changes what they expect.
const QStringList kLaunchOrder{
    QStringLiteral("recoverInterruptedAnalyses"),
    QStringLiteral("reloadTracks"),
    QStringLiteral("backfillMetadata"),
    QStringLiteral("reloadTags"),
    QStringLiteral("reloadPlaylists"),
    QStringLiteral("pruneOrphanLabels"),
    QStringLiteral("loadLabels"),
    QStringLiteral("backfillLabelsFromTracks"),
    QStringLiteral("loadSubmissions"),
    QStringLiteral("startAnalysisWorker"),
    QStringLiteral("startFileAccessObservers"),
    QStringLiteral("loadWatchedFolders"),
    QStringLiteral("rescanWatchedFolders(false)"),
};

class LaunchSequenceTest : public testing::Test {
protected:
    // The spy is connected before start() so that a finish emitted during start() is counted. The
    // count is checked first because wait() only notices signals that arrive after it is called,
    // and would otherwise time out after 5000 ms.
    bool runToEnd(LaunchSequence& launch)
    {
        QSignalSpy finished(&launch, &LaunchSequence::finished);
        launch.start();
        return finished.count() > 0 || finished.wait(5000);
    }

    // GoogleTest builds a new fixture for each test, so recorded calls and held steps do not leak
    // between tests.
    FakeShellModels models;
};

TEST_F(LaunchSequenceTest, RunsEveryStepInOrderWithTheLaunchScan)
{
    LaunchSequence launch(models);
    QSignalSpy steps(&launch, &LaunchSequence::stepStarted);
    ASSERT_TRUE(runToEnd(launch));
    EXPECT_EQ(models.calls, kLaunchOrder);
    // One stepStarted signal is expected per recorded call, with the step as its first argument.
    EXPECT_EQ(steps.count(), kLaunchOrder.size());
    EXPECT_EQ(steps.first().at(0).value<LaunchStep>(), LaunchStep::RecoverInterruptedAnalyses);
    EXPECT_EQ(steps.last().at(0).value<LaunchStep>(), LaunchStep::RescanWatchedFolders);
    EXPECT_TRUE(launch.isFinished());
}

TEST_F(LaunchSequenceTest, EachStepWaitsForTheOneBefore)
{
    models.hold(QStringLiteral("reloadTracks"));
    LaunchSequence launch(models);
    QSignalSpy finished(&launch, &LaunchSequence::finished);
    launch.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return models.calls.size() >= 2; }, 5000));
    // Gives the event loop 50 ms in which a wrongly started third step could be recorded; checking
    // at once would prove little.
    QTest::qWait(50);
    // A held step is already in the record, so the prefix of two is recoverInterruptedAnalyses and
    // the still pending reloadTracks.
    EXPECT_EQ(models.calls, kLaunchOrder.mid(0, 2)) << "the metadata backfill waits for the load";

    models.release(QStringLiteral("reloadTracks"));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(models.calls, kLaunchOrder);
}

TEST_F(LaunchSequenceTest, AFailedStepDoesNotStopTheOnesAfterIt)
{
    models.hold(QStringLiteral("loadLabels"));
    LaunchSequence launch(models);
    QSignalSpy finished(&launch, &LaunchSequence::finished);
    launch.start();
    // The launch has to reach loadLabels before the cancel, so that a step in progress is what
    // fails.
    ASSERT_TRUE(QTest::qWaitFor([&] { return models.isHeld(QStringLiteral("loadLabels")); }));
    models.cancel(QStringLiteral("loadLabels"));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(models.calls, kLaunchOrder);
}

TEST_F(LaunchSequenceTest, RunsOncePerProcess)
{
    LaunchSequence launch(models);
    ASSERT_TRUE(runToEnd(launch));
    EXPECT_FALSE(launch.start()) << "a second main window content starts nothing";
    // Lets any work queued by the refused start() run, so that a repeated step would show up in
    // the record.
    QTest::qWait(20);
    EXPECT_EQ(models.calls, kLaunchOrder);
}

TEST_F(LaunchSequenceTest, ASecondStartWhileRunningStartsNothing)
{
    models.hold(QStringLiteral("reloadTags"));
    LaunchSequence launch(models);
    QSignalSpy finished(&launch, &LaunchSequence::finished);
    EXPECT_TRUE(launch.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return models.isHeld(QStringLiteral("reloadTags")); }));
    EXPECT_FALSE(launch.start());
    models.release(QStringLiteral("reloadTags"));
    ASSERT_TRUE(finished.wait(5000));
    // An exact match also rules out duplicates: a second run beside the first would have recorded
    // steps twice.
    EXPECT_EQ(models.calls, kLaunchOrder);
}

// The launch ends where it stands when the sequence goes away, or when it is stopped on
// quitting with the window still there: no later step starts (the analysis queue's among them).
TEST_F(LaunchSequenceTest, StopsWhenTheSequenceGoesAwayOrIsStopped)
{
    for (const bool goesAway : {true, false}) {
        SCOPED_TRACE(goesAway ? "goes away" : "stopped");
        // Each round gets its own models, so the second starts with an empty record and a fresh
        // hold.
        FakeShellModels held;
        held.hold(QStringLiteral("reloadTracks"));
        auto launch = std::make_unique<LaunchSequence>(held);
        QSignalSpy finished(launch.get(), &LaunchSequence::finished);
        launch->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.isHeld(QStringLiteral("reloadTracks")); }));
        if (goesAway) {
            launch.reset();
        } else {
            launch->stop();
        }
        // The release comes after the destruction or stop, so the pending step completes when
        // nobody may continue from it. The record must stay at two calls, and finished must not be
        // emitted.
        held.release(QStringLiteral("reloadTracks"));
        QTest::qWait(50);
        EXPECT_EQ(held.calls, kLaunchOrder.mid(0, 2));
        EXPECT_EQ(finished.count(), 0);
    }
}

TEST_F(LaunchSequenceTest, LogsPrunedOrphanLabelsOnlyWhenSomeWereRemoved)
{
    // Counts the messages starting with "Pruned" and checks the level and full text of each on the
    // way. The text contains the number 3, so it has to change along with the prunedLabels value
    // set below.
    const auto prunedLines = [](const LogCapture& log) {
        int count = 0;
        for (const auto& [level, message] : log.entries(QStringLiteral("database"))) {
            if (message.startsWith(QStringLiteral("Pruned"))) {
                EXPECT_EQ(level, QStringLiteral("info"));
                EXPECT_EQ(message, QStringLiteral("Pruned 3 orphan label(s) at launch"));
                ++count;
            }
        }
        return count;
    };
    {
        LogCapture log;
        models.prunedLabels = 0;
        LaunchSequence launch(models);
        ASSERT_TRUE(runToEnd(launch));
        EXPECT_EQ(prunedLines(log), 0);
    }
    {
        LogCapture log;
        models.prunedLabels = 3;
        // A new sequence is needed for the second round, because one that has finished refuses to
        // start again.
        LaunchSequence launch(models);
        ASSERT_TRUE(runToEnd(launch));
        EXPECT_EQ(prunedLines(log), 1);
    }
}

}  // namespace
}  // namespace quelto::app
