/*
 * Checks how a second launch asks the running instance, over a local socket derived from the
 * library folder, to raise its window. InstanceChannel listens and emits raiseRequested, while
 * requestRaise is the asking side and returns whether it got an answer. The tests put a live
 * channel, no socket, a dead socket or a silent server at that path, and also send the channel
 * requests it must refuse.
 */
#include "platform/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <cstring>
#include <thread>

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Asks for a raise from another thread while this one runs the event loop that answers.
bool raiseFromAnotherThread(const QString& folder)
{
    // The request runs on a pool thread while qWaitFor keeps this thread's events going.
    QFuture<bool> asked = QtConcurrent::run([folder] { return InstanceChannel::requestRaise(folder); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.isFinished(); }, 10000));
    // result() would block on an unfinished future, so isFinished() is tested first.
    return asked.isFinished() && asked.result();
}

// A socket file with nobody behind it, as a process killed while listening leaves it.
void leaveDeadSocket(const QString& path)
{
    // bind() creates the socket file and close() does not remove it. With no listener behind it, a
    // connection is refused.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // The path must be shorter than sun_path; the zeroed struct then supplies its terminator.
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

class InstanceChannelTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from `dir`, which therefore has to be declared first.
    QString folder = dir.path();
};

TEST_F(InstanceChannelTest, TheSocketLiesBesideTheLockUnlessThatPathIsTooLong)
{
    EXPECT_EQ(InstanceChannel::socketPath(folder), QDir(folder).filePath(QStringLiteral(".quelto.socket")));

    // The 120 letters alone exceed the 108 bytes that a Unix socket address has for its path on
    // Linux, so another place must be chosen.
    const QString deep = folder + QStringLiteral("/") + QString(120, QLatin1Char('d'));
    const QString path = InstanceChannel::socketPath(deep);
    EXPECT_FALSE(path.startsWith(deep));
    EXPECT_LT(QFile::encodeName(path).size(), 108);
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("quelto-")));
    EXPECT_EQ(InstanceChannel::socketPath(deep), path) << "every launch finds the same socket";
    EXPECT_NE(InstanceChannel::socketPath(deep + QStringLiteral("2")), path);
}

TEST_F(InstanceChannelTest, ARaiseIsAnsweredAndAnnounced)
{
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.listen());
    EXPECT_TRUE(channel.listen()) << "listening twice is no failure";
    QSignalSpy raised(&channel, &InstanceChannel::raiseRequested);

    EXPECT_TRUE(raiseFromAnotherThread(folder));
    // The signal may have come during the request already, and wait() only sees a new one, so the
    // count is looked at first.
    EXPECT_TRUE(raised.count() == 1 || raised.wait(2000));
    EXPECT_TRUE(raiseFromAnotherThread(folder));
    EXPECT_TRUE(raised.count() == 2 || raised.wait(2000));
}

TEST_F(InstanceChannelTest, ARaiseIsAnsweredWhileThisThreadIsBusy)
{
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.listen());
    QSignalSpy raised(&channel, &InstanceChannel::raiseRequested);

    // This thread runs no event loop until the request has its answer (or has given up), as
    // during a long launch step.
    bool answered = false;
    std::thread launch([&] { answered = InstanceChannel::requestRaise(folder, 2000ms); });
    // join() blocks without running events, so the answer cannot depend on this thread's event
    // loop. The signal is delivered only once wait() runs it.
    launch.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(raised.count(), 0) << "announced when this thread is free again";
    EXPECT_TRUE(raised.wait(2000));
}

TEST_F(InstanceChannelTest, NobodyListeningMeansNoHandOver)
{
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(InstanceChannel::requestRaise(folder));
    leaveDeadSocket(InstanceChannel::socketPath(folder));
    EXPECT_FALSE(InstanceChannel::requestRaise(folder));
    EXPECT_LT(elapsed.elapsed(), 1000) << "a launch with nothing to find starts at once";

    // The next holder of the library replaces the dead socket.
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.listen());
    EXPECT_TRUE(raiseFromAnotherThread(folder));
}

TEST_F(InstanceChannelTest, AListenerThatNeverAnswersIsGivenUpAfterTheTimeout)
{
    // Listening, but its event loop never runs: a hung process.
    QLocalServer hung;
    // The system accepts the connection on the listening socket's behalf, so the request gets
    // through and then waits for a reply that never comes.
    ASSERT_TRUE(hung.listen(InstanceChannel::socketPath(folder)));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(InstanceChannel::requestRaise(folder, 300ms));
    // The bound is 50 ms under the timeout, to leave room for coarse timers.
    EXPECT_GE(elapsed.elapsed(), 250);
    EXPECT_LT(elapsed.elapsed(), 3000);
}

TEST_F(InstanceChannelTest, AnythingButARaiseRequestIsCutOff)
{
    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.listen());
    QSignalSpy raised(&channel, &InstanceChannel::raiseRequested);

    // One request is a complete line with the wrong content, the other 200 bytes that never end in
    // a newline; both must get the connection closed without an "ok".
    for (const QByteArray& request : {QByteArray("open /etc/passwd\n"), QByteArray(200, 'r')}) {
        SCOPED_TRACE(request.left(20).toStdString());
        QLocalSocket socket;
        socket.connectToServer(channel.path());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(request);
        socket.flush();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
        EXPECT_FALSE(socket.readAll().contains("ok"));
    }
    EXPECT_EQ(raised.count(), 0);
}

}  // namespace
}  // namespace quelto
