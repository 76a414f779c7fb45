#include <gtest/gtest.h>
#include <unistd.h>

#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/app_context.h"
#include "platform/instance_channel.h"
#include "storage/database_bootstrap.h"
#include "support/child_test.h"

namespace quelto::app {
namespace {

constexpr auto kRoleVariable = "QUELTO_TEST_LAUNCH_ROLE";

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool hasRole(const char* role) { return qEnvironmentVariable(kRoleVariable) == QLatin1String(role); }

// Run only as children of SecondLaunch. The first launch: the services main() builds, on the
// default places under the HOME the parent chose, with the library opened as the window opens
// it; then it waits, telling of each raise request.
TEST(SecondLaunchChild, FirstLaunch)
{
    if (!hasRole("first")) {
        GTEST_SKIP() << "runs only as a child of SecondLaunch";
    }
    AppContext::Options options = AppContext::defaultOptions();
    options.crashReporting.installCrashHandler = false;
    AppContext context(std::move(options));
    QObject::connect(&context.instanceChannel(), &InstanceChannel::raiseRequested,
                     [] { say("RAISE REQUESTED"); });
    context.bootstrap().setup();
    ASSERT_EQ(context.bootstrap().state(), storage::DatabaseBootstrap::State::Ready);
    say("RUNNING");
    (void)QTest::qWaitFor([] { return ::getppid() == 1; }, 120000);  // until killed
}

// The second launch: what main() does before anything else.
TEST(SecondLaunchChild, SecondLaunch)
{
    if (!hasRole("second")) {
        GTEST_SKIP() << "runs only as a child of SecondLaunch";
    }
    if (AppContext::handOverToRunningInstance(AppContext::defaultOptions())) {
        say("HANDED OVER");
        return;  // and the process ends with 0
    }
    ADD_FAILURE() << "no running QUELTO answered";
}

class SecondLaunch : public testing::Test {
protected:
    // Both processes on one temporary HOME, with nothing else pointing elsewhere.
    QMap<QString, QString> environment(const char* role) const
    {
        QMap<QString, QString> variables{{QString::fromLatin1(kRoleVariable), QString::fromLatin1(role)},
                                         {QStringLiteral("HOME"), home.path()}};
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            variables.insert(QString::fromLatin1(name), QString());
        }
        return variables;
    }

    void expectHandOver(testing_support::ChildTest& first)
    {
        testing_support::ChildTest second(QStringLiteral("SecondLaunchChild.SecondLaunch"),
                                          environment("second"));
        ASSERT_TRUE(second.start());
        ASSERT_TRUE(second.waitForExit()) << second.output().toStdString();
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.output().toStdString();
        EXPECT_TRUE(second.output().contains("HANDED OVER"));
        EXPECT_TRUE(first.waitForOutput("RAISE REQUESTED", std::chrono::seconds(10)))
            << first.output().toStdString();
    }

    QTemporaryDir home;
};

TEST_F(SecondLaunch, RaisesTheRunningWindowAndEnds)
{
    testing_support::ChildTest first(QStringLiteral("SecondLaunchChild.FirstLaunch"), environment("first"));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput("RUNNING")) << first.output().toStdString();
    expectHandOver(first);

    // After a crash of the first, the next launch opens the library itself (the lock and the
    // socket it left behind are taken over) and is the one that later launches find.
    first.kill();
    testing_support::ChildTest next(QStringLiteral("SecondLaunchChild.FirstLaunch"), environment("first"));
    ASSERT_TRUE(next.start());
    ASSERT_TRUE(next.waitForOutput("RUNNING")) << next.output().toStdString();
    expectHandOver(next);
}

}  // namespace
}  // namespace quelto::app
