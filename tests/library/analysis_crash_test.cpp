/*
 * Checks that a track whose analysis is cut off by SIGKILL is recovered at the next launch. The
 * test program plays both parts: the parent test fills a library and starts its own executable
 * again, filtered to the child test, with the library folder in an environment variable. The child
 * runs the queue until its measurement prints a marker and hangs; the parent sees the marker,
 * kills it, and then runs the launch loads and the queue on the same library.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>

#include "analysis/analysis_worker.h"
#include "library/library_view_model.h"
#include "storage/database_manager.h"
#include "support/library_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// Carries the library folder and also switches the child test on; an ordinary run of the whole
// suite skips it.
constexpr auto kChildLibraryVariable = "QUELTO_TEST_CRASH_LIBRARY";
constexpr auto kRunningMarker = "ANALYSIS RUNNING";

// Run only as the child of the test below: opens the library it is given, starts the queue on
// it with a loudness measurement that never ends, says so once the track is marked running,
// and waits to be killed.
TEST(LibraryCrashChild, AnalysesUntilKilled)
{
    const QString folder = qEnvironmentVariable(kChildLibraryVariable);
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of AnalysisCrash";
    }
    storage::DatabaseManager manager(folder);
    ASSERT_TRUE(manager.setup());

    auto fake = std::make_shared<FakeAnalysis>();
    fake->loudness =
        [](const QString&,
           const CancelToken&) -> Result<analysis::AnalysisOutcome, analysis::LoudnessError> {
        // stdout is a pipe here and so fully buffered: without the flush the marker would stay in
        // the child and the parent would wait in vain.
        std::fputs(kRunningMarker, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        // pause() returns after a handled signal, so it is called again.
        for (;;) {
            ::pause();  // until SIGKILL
        }
    };
    LibraryEnvironment environment;
    environment.pool = manager.pool();
    environment.analysisServices = fake->services(fake);
    LibraryViewModel model(std::move(environment));
    QTemporaryDir settings;
    // Kept in a temporary folder, away from the user's own settings.
    Preferences preferences(settings.filePath(QStringLiteral("settings.json")));
    analysis::AnalysisWorker worker(preferences, ReportingHooks());
    // Model and worker must know each other before the queue starts.
    worker.setLibrary(&model);
    model.setAnalysisWorker(&worker);
    worker.start();
    // The condition never holds: this only keeps events running, for longer than the 60 seconds
    // the parent waits for the marker.
    LibraryModelTest::waitUntil([] { return false; }, std::chrono::seconds(120));
    ADD_FAILURE() << "the parent did not kill this process";
}

class AnalysisCrash : public LibraryModelTest {};

TEST_F(AnalysisCrash, AProcessKilledMidAnalysisIsRecoveredAtTheNextLaunch)
{
    insertTrack(QStringLiteral("victim"), AnalysisStatus::Pending, [](Track& t) {
        t.fileBookmark = QByteArray("bookmark");
        t.durationSeconds = 240;
    });
    insertTrack(QStringLiteral("next"), AnalysisStatus::Pending);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildLibraryVariable),
                       library.manager().libraryFolder());
    // With sharding inherited, the one filtered test could belong to another shard, and the child
    // would end without running it.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LibraryCrashChild.AnalysesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());

    QByteArray output;
    // Output is collected because the marker may arrive in pieces. A child that exits early also
    // ends the wait, so the marker is checked again below.
    const bool running = waitUntil(
        [&] {
            output += child.readAllStandardOutput();
            return output.contains(kRunningMarker) || child.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(running && output.contains(kRunningMarker))
        << output.toStdString() << child.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // The child must be gone before the library is examined, so that nothing else still writes to
    // it.
    ASSERT_TRUE(child.waitForFinished(30000));
    // QProcess reports death by a signal as a crash, which rules out that the child ended by
    // itself.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // What the killed process left: the track still marked running.
    EXPECT_EQ(statusOf(QStringLiteral("victim")), "running");

    await(model->runLaunchLoads());
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE analysis_status = 'running'"), 0);
    EXPECT_EQ(statusOf(QStringLiteral("victim")), "pending");
    // The interrupted run does not use up one of the track's attempts.
    EXPECT_EQ(readTrack(QStringLiteral("victim"))->analysisAttempts, 0);
    EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");

    // And the queue of the next launch analyses it.
    worker().start();
    EXPECT_TRUE(waitUntil([&] { return statusOf(QStringLiteral("victim")) == "completed"; }));
}

}  // namespace
}  // namespace quelto::library::test
