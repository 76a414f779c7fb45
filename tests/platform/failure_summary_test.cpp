#include <thread>

#include <QMap>

#include <gtest/gtest.h>

#include "support/child_test.h"

// The test binaries repeat every failure after their last test (installed by their mains).
namespace quelto::testing_support {
namespace {

constexpr auto kChildVariable = "QUELTO_TEST_FAILURE_SUMMARY_CHILD";

TEST(FailureSummaryChild, FailsOnThisThreadAndAnother)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable)) {
        GTEST_SKIP() << "runs only as the child of FailureSummary.RepeatsEveryFailureAtTheEnd";
    }
    ADD_FAILURE() << "first failure";
    std::thread([] { ADD_FAILURE() << "second failure, from a worker"; }).join();
}

// Both failures come back after the last test, with the test's name; the run ends (a failure
// used to be recorded under gtest's own lock, which the listener took again).
TEST(FailureSummary, RepeatsEveryFailureAtTheEnd)
{
    ChildTest child(QStringLiteral("FailureSummaryChild.FailsOnThisThreadAndAnother"),
                    {{QString::fromLatin1(kChildVariable), QStringLiteral("1")}});
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.waitForExit(std::chrono::seconds(60))) << "the child hangs";
    EXPECT_NE(child.exitCode(), 0);
    const QString output = QString::fromUtf8(child.output());
    EXPECT_TRUE(output.contains(QStringLiteral("[  FAILED  ] 2 failure(s) in this run:")))
        << output.toStdString();
    const qsizetype summary = output.indexOf(QStringLiteral("failure(s) in this run:"));
    const QString tail = output.mid(summary);
    EXPECT_TRUE(tail.contains(
        QStringLiteral("FailureSummaryChild.FailsOnThisThreadAndAnother at ")));
    EXPECT_TRUE(tail.contains(QStringLiteral("first failure")));
    EXPECT_TRUE(tail.contains(QStringLiteral("second failure, from a worker")));
}

}  // namespace
}  // namespace quelto::testing_support
