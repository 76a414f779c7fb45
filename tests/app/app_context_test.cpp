#include "app/app_context.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/launch_sequence.h"
#include "app/shell_models.h"
#include "storage/database_bootstrap.h"

namespace quelto::app {
namespace {

class AppContextTest : public testing::Test {
protected:
    AppContext::Options options()
    {
        CrashReporterOptions crash;
        crash.crashDirectory = dir.filePath(QStringLiteral("crashes"));
        crash.underTestRunner = true;
        crash.installCrashHandler = false;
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
    AppContext context(options());
    context.start();
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("someone-else.wav")});
    EXPECT_FALSE(context.crashReporter().isEnabled()) << "never under the test runner";
    context.start();  // a second start does nothing more
}

}  // namespace
}  // namespace quelto::app
