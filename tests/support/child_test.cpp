/*
 * Starts this binary again, filtered to one test, and gathers what it prints. start() comes first;
 * the waits, kill() and output() then drain the pipe into the same m_output, so text read by one
 * call is still there for the next.
 */
#include "support/child_test.h"

#include <csignal>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>

namespace quelto::testing_support {

ChildTest::ChildTest(QString testName, QMap<QString, QString> environment)
    : m_testName(std::move(testName)), m_environment(std::move(environment))
{
}

ChildTest::~ChildTest()
{
    if (m_process.state() != QProcess::NotRunning) {
        kill();
    }
}

bool ChildTest::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child runs its one test, whatever shard the parent is.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it) {
        // Null removes the variable, while an empty but non-null string sets it to empty.
        if (it.value().isNull()) {
            environment.remove(it.key());
        } else {
            environment.insert(it.key(), it.value());
        }
    }
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + m_testName});
    return m_process.waitForStarted();
}

bool ChildTest::waitForOutput(const QByteArray& marker, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Reading before the state check finds a marker printed just before the child ended;
        // searching the whole buffer finds one split over two reads.
        m_output += m_process.readAll();
        if (m_output.contains(marker)) {
            return true;
        }
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            return false;
        }
        // Waits 200 ms at most, so the deadline and the child's state are checked again even when
        // it prints nothing.
        m_process.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
    }
}

bool ChildTest::waitForExit(std::chrono::milliseconds timeout)
{
    // waitForFinished() returns false for a process that has already ended, hence the state check
    // first.
    const bool ended = m_process.state() == QProcess::NotRunning ||
                       m_process.waitForFinished(static_cast<int>(timeout.count()));
    m_output += m_process.readAll();
    return ended;
}

void ChildTest::kill()
{
    // Without a running child processId() is 0, and signalling pid 0 would hit this process's own
    // group.
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
    m_process.waitForFinished(30000);
    m_output += m_process.readAll();
}

QByteArray ChildTest::output()
{
    m_output += m_process.readAll();
    return m_output;
}

}  // namespace quelto::testing_support
