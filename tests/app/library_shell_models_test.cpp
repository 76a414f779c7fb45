#include "app/library_shell_models.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "analysis/analysis_worker.h"
#include "app/app_notifications.h"
#include "app/launch_sequence.h"
#include "import/import_session_store.h"
#include "support/library_fixture.h"

namespace quelto::app {
namespace {

using analysis::AnalysisStatus;
using library::test::LibraryModelTest;

class LibraryShellModelsTest : public LibraryModelTest {
protected:
    ~LibraryShellModelsTest() override { shell.reset(); }

    LibraryShellModels& bound()
    {
        shell->attach(library.sharedPool());
        return *shell;
    }

    bool runLaunch()
    {
        LaunchSequence launch(*shell);
        QSignalSpy finished(&launch, &LaunchSequence::finished);
        launch.start();
        return finished.wait(20000);
    }

    bool queueIdle()
    {
        return waitUntil([&] {
            return queryInt(
                       "SELECT COUNT(*) FROM tracks WHERE analysis_status IN "
                       "('pending','running')") == 0 &&
                   shell->library()->operationsInFlight() == 0;
        });
    }

    NotificationBus bus;
    import::ImportSessionStore importSession;
    std::unique_ptr<LibraryShellModels> shell = std::make_unique<LibraryShellModels>(
        bus, importSession, *preferences, reports.hooks(), fake->services(fake));
};

TEST_F(LibraryShellModelsTest, UntilTheLibraryOpensEveryStepIsIdle)
{
    EXPECT_FALSE(shell->isBound());
    ASSERT_TRUE(runLaunch());
    EXPECT_FALSE(shell->analysisWorker().isRunning());
    EXPECT_EQ(shell->notCompletedTrackCount(), 0);
    EXPECT_EQ(shell->enqueueUnanalysedTracks().result(), 0);
}

TEST_F(LibraryShellModelsTest, TheLaunchRecoversLoadsAndStartsTheAnalysis)
{
    insertTrack(QStringLiteral("own"), AnalysisStatus::Completed,
                [](storage::Track& t) { t.isOwnWork = true; });
    insertTrack(QStringLiteral("failed"), AnalysisStatus::Failed);
    // Left running by a process that ended: back to pending, then analysed.
    insertTrack(QStringLiteral("crashed"), AnalysisStatus::Running,
                [](storage::Track& t) { t.fileBookmark = QByteArray("b"); });
    exec(
        "INSERT INTO labels (id, name, auto_created, created_at, updated_at) "
        "VALUES ('L1', 'Nobody Records', 1, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");

    ASSERT_TRUE(bound().isBound());
    ASSERT_TRUE(runLaunch());
    ASSERT_TRUE(queueIdle());
    EXPECT_EQ(statusOf(QStringLiteral("crashed")), "completed");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 0) << "the orphan label was pruned";

    ASSERT_TRUE(waitUntil([&] { return shell->hasLiveTrack(QStringLiteral("crashed")); }));
    EXPECT_TRUE(shell->hasLiveTrack(QStringLiteral("own")));
    EXPECT_TRUE(shell->isOwnWorkTrack(QStringLiteral("own")));
    EXPECT_FALSE(shell->isOwnWorkTrack(QStringLiteral("failed")));
    EXPECT_FALSE(shell->hasLiveTrack(QStringLiteral("nope")));
    EXPECT_EQ(shell->notCompletedTrackCount(), 1) << "the failed track";
}

TEST_F(LibraryShellModelsTest, ForwardsTheModelsAlertsAndFlags)
{
    bound();
    QSignalSpy alerts(shell.get(), &ShellModels::reachabilityAlertChanged);
    shell->library()->setReachabilityAlert(
        library::ReachabilityAlert{QStringLiteral("1"), QStringLiteral("Night Drive")});
    EXPECT_EQ(alerts.count(), 1);
    EXPECT_EQ(shell->reachabilityAlert(), QStringLiteral("Night Drive"));
    shell->clearReachabilityAlert();
    EXPECT_FALSE(shell->reachabilityAlert());

    insertTrack(QStringLiteral("fresh"), AnalysisStatus::Pending);
    const QFuture<CancelAnalysisImpact> impact = shell->fetchCancelImpact();
    ASSERT_TRUE(waitUntil([&] { return impact.isFinished(); }));
    EXPECT_EQ(impact.result().toDelete, 1) << "a fresh import without user data";

    int resets = 0;
    QObject context;
    bus.observe(note::kResetLibrary, &context, [&resets](const UserInfo&) { ++resets; });
    const QFuture<void> cancelled = shell->cancelAnalysis();
    ASSERT_TRUE(waitUntil([&] { return cancelled.isFinished(); }));
    EXPECT_EQ(resets, 1) << "a cancelled analysis is a library reset for the windows";
}

TEST_F(LibraryShellModelsTest, ImportSheetAndScanPromptsComeFromTheImportSession)
{
    QSignalSpy sheet(shell.get(), &ShellModels::importSheetVisibilityChanged);
    QSignalSpy prompts(shell.get(), &ShellModels::watchPromptsChanged);
    importSession.setShowingImportSheet(true);
    EXPECT_TRUE(shell->isShowingImportSheet());
    ASSERT_EQ(sheet.count(), 1);
    shell->setShowingImportSheet(false);
    EXPECT_FALSE(importSession.isShowingImportSheet());

    importSession.setWatchImportPrompt(
        import::WatchImportPrompt{{}, QStringLiteral("2 new files")});
    importSession.setWatchMissingPrompt(
        import::WatchMissingPrompt{QStringLiteral("1 missing"), {}});
    EXPECT_EQ(prompts.count(), 2);
    EXPECT_EQ(shell->watchImportPromptDetail(), QStringLiteral("2 new files"));
    EXPECT_EQ(shell->watchMissingPromptMessage(), QStringLiteral("1 missing"));
}

TEST_F(LibraryShellModelsTest, AnEmptyLibraryIsKnownOnlyOnceLoaded)
{
    EXPECT_FALSE(shell->isLibraryEmpty()) << "unbound: nothing is known yet";
    bound();
    EXPECT_FALSE(shell->isLibraryEmpty()) << "not loaded yet";
    QSignalSpy changes(shell.get(), &ShellModels::tracksChanged);
    ASSERT_TRUE(runLaunch());
    EXPECT_TRUE(shell->isLibraryEmpty());
    EXPECT_GE(changes.count(), 1);
}

}  // namespace
}  // namespace quelto::app
