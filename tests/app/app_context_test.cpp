#include "app/app_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <SQLiteCpp/Statement.h>

#include "app/launch_sequence.h"
#include "app/shell_models.h"
#include "import/import_minimum_duration.h"
#include "import/import_service.h"
#include "import/staging.h"
#include "platform/ffmpeg_locator.h"
#include "platform/preferences.h"
#include "settings/maintenance_runs.h"
#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "support/crash_options.h"
#include "support/fake_executable.h"
#include "support/generated_audio.h"
#include "support/scoped_environment.h"
#include "support/tag_fixtures.h"

namespace quelto::app {
namespace {

using test::ScopedEnvironment;

class AppContextTest : public testing::Test {
protected:
    AppContext::Options options()
    {
        const CrashReporterOptions crash =
            testing_support::testCrashOptions(dir.filePath(QStringLiteral("crashes")));
        return {dir.filePath(QStringLiteral("settings.json")),
                dir.filePath(QStringLiteral("quelto")), temp.path(), crash,
                UpdaterController::Options{}};
    }

    static void touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    QTemporaryDir temp;
};

TEST_F(AppContextTest, BuildsEverythingIdleUntilTheWindowAsks)
{
    AppContext context(options());
    EXPECT_EQ(context.bootstrap().state(), storage::DatabaseBootstrap::State::Loading);
    EXPECT_FALSE(context.launch().hasStarted());
    EXPECT_FALSE(context.models().isBound());
    EXPECT_FALSE(context.updater().hasFeed());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("quelto"))).exists())
        << "the library opens when the window shows, not before";
}

TEST_F(AppContextTest, StartRemovesOnlyLeftoverStagingCopies)
{
    touch(temp.filePath(QStringLiteral("quelto_staging_0A1B.flac")));
    touch(temp.filePath(QStringLiteral("quelto_staging_FFFF")));
    touch(temp.filePath(QStringLiteral("someone-else.wav")));
    const QDir own(import::StagingCopies::privateFolder(temp.path()));
    ASSERT_TRUE(own.mkpath(QStringLiteral(".")));
    touch(own.filePath(QStringLiteral("quelto_staging_C0DE.wav")));
    AppContext context(options());
    context.start();
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("someone-else.wav")});
    EXPECT_TRUE(own.entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(context.crashReporter().isEnabled()) << "never under the test runner";
    context.start();  // a second start does nothing more
}

TEST_F(AppContextTest, RepairRunsWorkOnTheOpenLibraryAndEndWithTheContext)
{
    auto context = std::make_unique<AppContext>(options());
    settings::MaintenanceRunner& runs = context->maintenance();
    // Before the library opens a run reports the failure instead of touching anything.
    runs.start(settings::MaintenanceRun::MixTypes);
    QTRY_VERIFY(!runs.state(settings::MaintenanceRun::MixTypes).running);
    EXPECT_EQ(runs.state(settings::MaintenanceRun::MixTypes).status, QStringLiteral("Error – see the log for details."));

    context->bootstrap().setup();
    ASSERT_EQ(context->bootstrap().state(), storage::DatabaseBootstrap::State::Ready);
    runs.start(settings::MaintenanceRun::Durations);
    QTRY_VERIFY(!runs.state(settings::MaintenanceRun::Durations).running);
    EXPECT_EQ(runs.state(settings::MaintenanceRun::Durations).status, QStringLiteral("No tracks need recomputing."));
    runs.start(settings::MaintenanceRun::LabelGenres);
    context.reset();  // quitting with a run queued or under way waits only for the track in work
}

// Quitting while a long statement runs, a read and a write, as a launch step on a big library
// does: both are stopped, and the quit fits in two seconds.
TEST_F(AppContextTest, QuitStopsLongStatementsInsteadOfWaitingForThem)
{
    auto context = std::make_unique<AppContext>(options());
    context->bootstrap().setup();
    ASSERT_EQ(context->bootstrap().state(), storage::DatabaseBootstrap::State::Ready);
    std::shared_ptr<storage::DatabasePool> pool = context->database().pool();
    ASSERT_TRUE(pool);
    // Tens of seconds of counting, whatever the machine.
    static constexpr const char* kLongCount =
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 300000000) "
        "SELECT COUNT(*) FROM n";
    std::atomic<int> running = 0;
    const auto count = [&running](SQLite::Database& db) -> Result<qint64> {
        ++running;
        SQLite::Statement statement(db, kLongCount);
        statement.executeStep();
        return statement.getColumn(0).getInt64();
    };
    QFuture<Result<qint64>> read = pool->readAsync(count);
    QFuture<Result<qint64>> write = pool->writeAsync(count);
    QDeadlineTimer deadline(20000);
    while (running < 2 && !deadline.hasExpired()) {
        QThread::msleep(10);
    }
    ASSERT_EQ(running, 2);
    QThread::msleep(100);  // inside the statements

    QElapsedTimer quitting;
    quitting.start();
    context.reset();
    const auto finished = [&] { return read.isFinished() && write.isFinished(); };
    QDeadlineTimer stopped(10000);
    while (!finished() && !stopped.hasExpired()) {
        QThread::msleep(10);
    }
    EXPECT_TRUE(finished()) << "the statements ran on after the quit";
    // Whatever the outcome, the test does not wait out the counting.
    for (QDeadlineTimer rescue(60000); !finished() && !rescue.hasExpired();) {
        pool->interrupt();
        QThread::msleep(10);
    }
    pool.reset();
    EXPECT_LT(quitting.elapsed(), 2000);
    ASSERT_TRUE(finished());
    EXPECT_FALSE(read.result()) << "the read reports its interruption, not a count";
    EXPECT_FALSE(write.result());
}

TEST_F(AppContextTest, QuitDuringAnImportEndsTheFfmpegRunAndDoesNotWaitForIt)
{
    const QString flac = test::generateSine(temp.path(), QStringLiteral("slow.flac"), 2.0);
    ASSERT_FALSE(flac.isEmpty());
    // The tag run says it started, then takes a minute (the read's own limit is 30 s).
    const QString started = dir.filePath(QStringLiteral("ffmpeg-started"));
    const QString fake = test::writeScript(
        dir.path(), QStringLiteral("ffmpeg"),
        QStringLiteral("echo $$ > '%1'\nexec sleep 60").arg(started));
    const ScopedEnvironment useFake(FfmpegLocator::kOverrideVariable, QFile::encodeName(fake));

    auto context = std::make_unique<AppContext>(options());
    context->preferences().setValue(import::kMinimumDurationKey.toString(), QStringLiteral("off"));
    context->bootstrap().setup();
    ASSERT_EQ(context->bootstrap().state(), storage::DatabaseBootstrap::State::Ready);
    context->importService().requestImport({flac}, context->database().artworkFolder());
    QDeadlineTimer deadline(20000);
    while (QFileInfo(started).size() == 0 && !deadline.hasExpired()) {
        QThread::msleep(10);
    }
    const bool ranFfmpeg = QFileInfo(started).size() > 0;
    QElapsedTimer quitting;
    quitting.start();
    context.reset();
    const qint64 quitMs = quitting.elapsed();

    ASSERT_TRUE(ranFfmpeg) << "the import never reached its tag run";
    EXPECT_LT(quitMs, 2000);
    const pid_t child = QString::fromLatin1(test::readFile(started)).trimmed().toInt();
    ASSERT_GT(child, 0);
    EXPECT_EQ(::kill(child, 0), -1) << "the ffmpeg run outlived the application";
}

// Quitting while the analysis queue measures a track, with the window still there: once
// shutDown() returns, the process may end without freeing anything (main() ends it with
// std::_Exit). The measurement's ffmpeg has ended, the track is back in the queue and a write
// handed over before the quit has committed, all as another connection reads the file.
TEST_F(AppContextTest, ShutDownLeavesNoChildAndEveryWriteCommittedBeforeTheProcessEnds)
{
    const QString flac = test::generateSine(temp.path(), QStringLiteral("measured.flac"), 2.0);
    ASSERT_FALSE(flac.isEmpty());
    const QString ffmpeg = FfmpegLocator::locate().value_or(QString());
    ASSERT_FALSE(ffmpeg.isEmpty());
    // The loudness measurement says it started, then takes a minute; every other run is ffmpeg's.
    const QString started = dir.filePath(QStringLiteral("measurement-started"));
    const QString fake = test::writeScript(
        dir.path(), QStringLiteral("ffmpeg"),
        QStringLiteral("case \"$*\" in *ebur128*) echo $$ > '%1'; exec sleep 60;; esac\n"
                       "exec '%2' \"$@\"")
            .arg(started, ffmpeg));
    const ScopedEnvironment useFake(FfmpegLocator::kOverrideVariable, QFile::encodeName(fake));

    auto context = std::make_unique<AppContext>(options());
    context->preferences().setValue(import::kMinimumDurationKey.toString(), QStringLiteral("off"));
    context->bootstrap().setup();
    ASSERT_EQ(context->bootstrap().state(), storage::DatabaseBootstrap::State::Ready);
    std::shared_ptr<storage::DatabasePool> pool = context->database().pool();
    QSignalSpy imported(&context->importService(), &import::ImportService::importFinished);
    context->importService().requestImport({flac}, context->database().artworkFolder());
    ASSERT_TRUE(imported.wait(30000));
    context->models().startAnalysisWorker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(started).size() > 0; }, 30000))
        << "the analysis never reached its measurement";
    const pid_t child = QString::fromLatin1(test::readFile(started)).trimmed().toInt();
    ASSERT_GT(child, 0);
    // Handed over just before the quit, behind a write that holds the writer a moment.
    auto holding = pool->writeAsync([](SQLite::Database&) { QThread::msleep(300); });
    auto kept = pool->writeAsync(
        [](SQLite::Database& db) { db.exec("UPDATE tracks SET notes = 'kept'"); });

    context->shutDown();

    EXPECT_EQ(::kill(child, 0), -1) << "the measurement's ffmpeg outlived the quit";
    EXPECT_TRUE(holding.isFinished() && kept.isFinished());
    SQLite::Database file(context->database().databasePath().toStdString(),
                          SQLite::OPEN_READONLY);
    SQLite::Statement row(file, "SELECT analysis_status, notes FROM tracks");
    ASSERT_TRUE(row.executeStep());
    EXPECT_EQ(row.getColumn(0).getString(), "pending") << "the abandoned track waits again";
    EXPECT_EQ(row.getColumn(1).getString(), "kept");
    context.reset();  // freeing after the shutdown stops nothing twice
}

}  // namespace
}  // namespace quelto::app
