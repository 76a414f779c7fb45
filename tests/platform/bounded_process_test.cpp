#include "platform/bounded_process.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "support/child_test.h"
#include "support/fake_executable.h"
#include "support/storage_fixture.h"

namespace quelto::import {
namespace {

using namespace std::chrono_literals;
using Ending = BoundedProcessResult::Ending;

const QString kCategory = QStringLiteral("analysis");

class BoundedProcessTest : public testing::Test {
protected:
    QString script(const QString& body)
    {
        return test::writeScript(m_dir.path(), QStringLiteral("fake-ffmpeg-%1").arg(m_count++),
                                 body);
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

// Children that end by themselves: the ending, the status and the complete output.
struct EndingCase {
    const char* name;
    const char* body;
    Ending ending;
    int exitCode;
    const char* standardOutput;
    qsizetype standardErrorSize;
};

const EndingCase kEndingCases[] = {
    {"PrintsAndSucceeds", "echo out; echo err >&2", Ending::Success, 0, "out\n", 4},
    {"ExitsNonZero", "echo partial; echo oops >&2; exit 1", Ending::Failed, 1, "partial\n", 5},
    {"KilledBySignal", "kill -9 $$", Ending::Failed, 128 + 9, "", 0},
    // Standard input is /dev/null: cat ends at once instead of waiting for input.
    {"StdinIsAtEndOfFile", "cat; echo done", Ending::Success, 0, "done\n", 0},
};

class BoundedProcessEnding : public BoundedProcessTest,
                             public testing::WithParamInterface<EndingCase> {};

TEST_P(BoundedProcessEnding, ReportsHowTheChildEnded)
{
    const EndingCase& c = GetParam();
    const auto result = BoundedProcess::run(script(QString::fromUtf8(c.body)), {}, 10s, 1s);
    ASSERT_TRUE(result.has_value()) << result.error().message.toStdString();
    EXPECT_EQ(result->ending, c.ending);
    EXPECT_EQ(result->exitCode, c.exitCode);
    EXPECT_EQ(result->standardOutput, QByteArray(c.standardOutput));
    EXPECT_EQ(result->standardError.size(), c.standardErrorSize);
}

std::string endingName(const testing::TestParamInfo<EndingCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Children, BoundedProcessEnding, testing::ValuesIn(kEndingCases),
                         endingName);

TEST_F(BoundedProcessTest, DrainsBothPipesBeyondTheirBuffers)
{
    // Each write is far larger than a pipe buffer; without concurrent draining the child would
    // block on the first one for ever.
    const QString path =
        script(QStringLiteral("head -c 300000 /dev/zero\n"
                              "head -c 400000 /dev/zero >&2\n"
                              "head -c 300000 /dev/zero\n"));
    const auto result = BoundedProcess::run(path, {}, 10s, 1s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ending, Ending::Success);
    EXPECT_EQ(result->standardOutput.size(), 600000);
    EXPECT_EQ(result->standardError.size(), 400000);
}

TEST_F(BoundedProcessTest, KeepsEveryLineOfManySmallWritesInOrder)
{
    // Like ffmpeg's log: a line per write, both pipes interleaved, so reads meet partial
    // batches and pipes that are empty for a moment.
    const QString path = script(QStringLiteral(
        "i=0; while [ $i -lt 3000 ]; do echo \"frame $i\" >&2; echo \"o$i\"; i=$((i+1)); done"));
    const auto result = BoundedProcess::run(path, {}, 30s, 1s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ending, Ending::Success);
    QByteArray expectedOut;
    QByteArray expectedErr;
    for (int i = 0; i < 3000; ++i) {
        expectedOut += 'o' + QByteArray::number(i) + '\n';
        expectedErr += "frame " + QByteArray::number(i) + '\n';
    }
    EXPECT_EQ(result->standardOutput, expectedOut);
    EXPECT_EQ(result->standardError, expectedErr);
}

TEST_F(BoundedProcessTest, PassesArgumentsWithoutAShell)
{
    const QStringList arguments{QStringLiteral("-i"), QStringLiteral("file:/tmp/a b;rm -rf x.flac"),
                                QStringLiteral("$HOME"), QStringLiteral("'quoted' \"twice\""),
                                QString()};
    const auto result = BoundedProcess::run(
        script(QStringLiteral("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done")), arguments, 10s,
        1s);
    ASSERT_TRUE(result.has_value());
    QByteArray expected;
    for (const QString& a : arguments) {
        expected += '[' + a.toUtf8() + "]\n";
    }
    EXPECT_EQ(result->standardOutput, expected);
}

// The child starts on a stack we map for it and unmap once it has exec'd. Whatever the child
// marked on that stack must not outlive it: the next mapping of the same size usually lands on
// the same addresses, and a thread stack or buffer there would then be taken for a corrupt one.
TEST_F(BoundedProcessTest, LeavesTheChildsStackClean)
{
    constexpr std::size_t kBytes = 64 * 1024;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(BoundedProcess::run(script(QStringLiteral("exit 0")), {}, 10s, 1s).has_value());
        void* region = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        ASSERT_NE(region, MAP_FAILED);
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(__asan_region_is_poisoned(region, kBytes), nullptr) << "after run " << run;
#endif
        std::memset(region, 0xab, kBytes);
        ::munmap(region, kBytes);
    }
}

TEST_F(BoundedProcessTest, MissingExecutableFailsToLaunchWithoutLogging)
{
    storage::LogCapture log;
    const auto result =
        BoundedProcess::run(m_dir.filePath(QStringLiteral("no-such-ffmpeg")), {}, 10s, 1s);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, ENOENT);
    EXPECT_FALSE(result.error().cancellation);
    EXPECT_TRUE(result.error().message.contains(QStringLiteral("no-such-ffmpeg")));
    EXPECT_TRUE(log.messages(kCategory).filter(QStringLiteral("BoundedProcess")).isEmpty());
}

// Children that overstay: whatever happens during the escalation, the run reports TimedOut with
// the output that arrived, after one log line for the time limit and one more for SIGKILL.
struct EscalationCase {
    const char* name;
    const char* body;
    std::chrono::milliseconds timeout;
    std::chrono::milliseconds killGrace;
    const char* standardOutput;
    QStringList logLines;
};

const EscalationCase kEscalationCases[] = {
    // The shell's `sleep` gets SIGTERM too: it is in the child's process group.
    {"EndsOnTerm",
     "echo started; sleep 30",
     300ms,
     5s,
     "started\n",
     {QStringLiteral("BoundedProcess: fake-ffmpeg-0 exceeded 0.300000s budget — escalating")}},
    {"IgnoresTerm",
     "trap '' TERM; echo stubborn; while :; do sleep 1; done",
     200ms,
     200ms,
     "stubborn\n",
     {QStringLiteral("BoundedProcess: fake-ffmpeg-0 exceeded 0.200000s budget — escalating"),
      QStringLiteral("BoundedProcess: SIGTERM ignored after 0.200000s — sending SIGKILL to pid ")}},
    // Exit status 0 during the grace does not turn the run into a success.
    {"ExitsZeroDuringTheGrace",
     "trap 'exit 0' TERM; sleep 30 & wait",
     200ms,
     5s,
     "",
     {QStringLiteral("BoundedProcess: fake-ffmpeg-0 exceeded 0.200000s budget — escalating")}},
};

class BoundedProcessEscalation : public BoundedProcessTest,
                                 public testing::WithParamInterface<EscalationCase> {};

TEST_P(BoundedProcessEscalation, TimesOutWithPartialOutput)
{
    const EscalationCase& c = GetParam();
    storage::LogCapture log;
    const auto result =
        BoundedProcess::run(script(QString::fromUtf8(c.body)), {}, c.timeout, c.killGrace);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ending, Ending::TimedOut);
    EXPECT_EQ(result->standardOutput, QByteArray(c.standardOutput));
    const QStringList lines = log.messages(kCategory).filter(QStringLiteral("BoundedProcess"));
    ASSERT_EQ(lines.size(), c.logLines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines.at(i).startsWith(c.logLines.at(i))) << lines.at(i).toStdString();
    }
}

std::string escalationName(const testing::TestParamInfo<EscalationCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Children, BoundedProcessEscalation, testing::ValuesIn(kEscalationCases),
                         escalationName);

TEST_F(BoundedProcessTest, CancellingTerminatesAndFailsWithCancellation)
{
    storage::LogCapture log;
    // The child exits 0 on SIGTERM; the run still ends with the cancellation error.
    const QString path = script(QStringLiteral("trap 'exit 0' TERM; echo ready; sleep 30 & wait"));
    CancelToken cancel;
    std::thread canceller([cancel] {
        std::this_thread::sleep_for(100ms);
        cancel.cancel();
    });
    const auto result = BoundedProcess::run(path, {}, 20s, 5s, cancel);
    canceller.join();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().cancellation);
    EXPECT_TRUE(log.messages(kCategory).filter(QStringLiteral("BoundedProcess")).isEmpty());
}

TEST_F(BoundedProcessTest, AlreadyCancelledTokenEndsTheRunAtOnce)
{
    CancelToken cancel;
    cancel.cancel();
    const auto result =
        BoundedProcess::run(script(QStringLiteral("sleep 30")), {}, 20s, 5s, cancel);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().cancellation);
}

TEST_F(BoundedProcessTest, DescendantHoldingThePipesDoesNotHoldTheRun)
{
    // The script exits at once but leaves a background job with our stdout open.
    const QString path = script(QStringLiteral("echo parent; sleep 30 &"));
    const auto result = BoundedProcess::run(path, {}, 300ms, 1s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ending, Ending::Success);
    EXPECT_EQ(result->standardOutput, QByteArray("parent\n"));
}

// The application dies outright (SIGKILL, a crash) while a child runs: the child ends with it
// instead of running on to its time limit for nobody.
constexpr auto kOrphanScriptVariable = "QUELTO_TEST_ORPHAN_SCRIPT";

// Runs only as the child of the test below: starts the script through BoundedProcess and
// waits for it far longer than the test lasts.
TEST(BoundedProcessChild, RunsALongChildUntilKilled)
{
    const QString script = qEnvironmentVariable(kOrphanScriptVariable);
    if (script.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of a test whose process is killed";
    }
    static_cast<void>(BoundedProcess::run(script, {}, 120s, 1s));
    ADD_FAILURE() << "the run ended before its process was killed";
}

// Whether `pid` is gone; a zombie nobody has reaped yet counts as gone.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

TEST_F(BoundedProcessTest, AChildEndsWhenTheApplicationIsKilled)
{
    const QString pidFile = m_dir.filePath(QStringLiteral("child.pid"));
    const QString path =
        script(QStringLiteral("echo $$ > '%1.tmp' && mv '%1.tmp' '%1'\nexec sleep 120").arg(pidFile));
    testing_support::ChildTest application(
        QStringLiteral("BoundedProcessChild.RunsALongChildUntilKilled"),
        {{QString::fromLatin1(kOrphanScriptVariable), path}});
    ASSERT_TRUE(application.start());
    QDeadlineTimer deadline(30s);
    while (!QFile::exists(pidFile) && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << application.output().toStdString();
    const qint64 child = file.readAll().trimmed().toLongLong();
    ASSERT_GT(child, 0);
    ASSERT_FALSE(processEnded(child));

    application.kill();
    deadline.setRemainingTime(10s);
    while (!processEnded(child) && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    const bool ended = processEnded(child);
    if (!ended) {
        ::kill(static_cast<pid_t>(child), SIGKILL);
    }
    EXPECT_TRUE(ended) << "the child outlived the application";
}

}  // namespace
}  // namespace quelto::import
