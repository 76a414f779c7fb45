#include <gtest/gtest.h>
#include <unistd.h>

#include <QObject>
#include <QThread>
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
constexpr auto kBusyVariable = "QUELTO_TEST_BUSY";
// Longer than a second launch waits for an answer.
constexpr unsigned long kBusyMs = 8000;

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
//
// QUELTO_TEST_BUSY set: the GUI thread stays busy for a while without running its event loop,
// either while the database opens ("setup", as migrating a big library does) or just after
// ("step", as a long launch step does), saying "BUSY" first.
TEST(SecondLaunchChild, FirstLaunch)
{
    if (!hasRole("first")) {
        GTEST_SKIP() << "runs only as a child of SecondLaunch";
    }
    const QString busy = qEnvironmentVariable(kBusyVariable);
    const auto keepBusy = [] {
        say("BUSY");
        QThread::msleep(kBusyMs);
    };
    AppContext::Options options = AppContext::defaultOptions();
    options.crashReporting.installCrashHandler = false;
    AppContext context(std::move(options));
    QObject::connect(&context.instanceChannel(), &InstanceChannel::raiseRequested,
                     [] { say("RAISE REQUESTED"); });
    if (busy == QLatin1String("setup")) {
        QObject::connect(&context.bootstrap(), &storage::DatabaseBootstrap::libraryClaimed, keepBusy);
    }
    context.bootstrap().setup();
    ASSERT_EQ(context.bootstrap().state(), storage::DatabaseBootstrap::State::Ready);
    if (busy == QLatin1String("step")) {
        keepBusy();
    }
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
    QMap<QString, QString> environment(const char* role, const char* busy = "") const
    {
        QMap<QString, QString> variables{{QString::fromLatin1(kRoleVariable), QString::fromLatin1(role)},
                                         {QString::fromLatin1(kBusyVariable), QString::fromLatin1(busy)},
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

// A second launch while the first is busy on its GUI thread, opening the database or in a long
// launch step, is answered at once and ends; the first raises its window once it is free.
class SecondLaunchWhileBusy : public SecondLaunch, public testing::WithParamInterface<const char*> {};

TEST_P(SecondLaunchWhileBusy, IsHandedOverAtOnce)
{
    testing_support::ChildTest first(QStringLiteral("SecondLaunchChild.FirstLaunch"),
                                     environment("first", GetParam()));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitForOutput("BUSY")) << first.output().toStdString();
    testing_support::ChildTest second(QStringLiteral("SecondLaunchChild.SecondLaunch"),
                                      environment("second"));
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.waitForExit()) << second.output().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.output().toStdString();
    EXPECT_TRUE(second.output().contains("HANDED OVER"));
    EXPECT_FALSE(first.output().contains("RUNNING")) << "the first was still busy";
    EXPECT_TRUE(first.waitForOutput("RAISE REQUESTED", std::chrono::seconds(20)))
        << first.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, SecondLaunchWhileBusy, testing::Values("setup", "step"));

}  // namespace
}  // namespace quelto::app
