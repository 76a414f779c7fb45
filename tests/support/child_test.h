#pragma once

#include <chrono>

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

namespace quelto::testing_support {

// This test binary started again to run one of its own tests as a second process. The child
// test skips itself unless a variable that only its parent sets is in its environment; it
// talks back through lines on its standard output.
class ChildTest {
public:
    // `environment`: variables set (a null value removes the variable) on top of this process's.
    ChildTest(QString testName, QMap<QString, QString> environment);
    ~ChildTest();  // kills the child if it still runs
    ChildTest(const ChildTest&) = delete;
    ChildTest& operator=(const ChildTest&) = delete;

    bool start();
    // Waits until the child's output holds `marker`; false when it ended or the time ran out
    // first.
    bool waitForOutput(const QByteArray& marker,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Waits for the child to end by itself.
    bool waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Ends the child at once (SIGKILL), as a crash would, and reaps it.
    void kill();

    // Standard output and error so far.
    QByteArray output();
    qint64 pid() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

private:
    QString m_testName;
    QMap<QString, QString> m_environment;
    QProcess m_process;
    QByteArray m_output;
};

}  // namespace quelto::testing_support
