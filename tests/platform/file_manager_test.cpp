/*
 * Checks that showInFileManager asks a file manager over D-Bus to show a file, and opens the
 * file's folder instead when there is no bus, no service, an error or no answer in time.
 * PrivateBus runs a dbus-daemon, FakeFileManager answers on it, and the fixture's route() supplies
 * the caller's connection, the time limit and an openFolder that only records. A test on the bus
 * serves the fake before it makes the call, then runs the event loop so that the reply or the
 * limit can take effect. It judges the result by `opened`, the fake's calls and the log.
 */
#include "platform/file_manager.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/log_capture.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing_support::LogCapture;

// No test creates these paths. kFolder has to stay the parent of kFile, since it is the folder the
// fallback is expected to open.
const QString kFile = QStringLiteral("/music/Crate/Night Drive.wav");
const QUrl kFolder = QUrl::fromLocalFile(QStringLiteral("/music/Crate"));

// A private session bus: a dbus-daemon of this test's own, with no services to start, so no
// file manager of the machine's answers on it.
class PrivateBus {
public:
    // Each early return leaves m_address empty, which is how isRunning() learns that the start
    // failed.
    PrivateBus()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        // %1 becomes the temporary directory, so the daemon puts its socket there. The policy lets
        // any connection own any name, which serve() needs to claim the file manager's.
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                       "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        m_daemon.setStandardInputFile(QProcess::nullDevice());
        // With --nofork the daemon stays this QProcess's own child, so the destructor's kill()
        // reaches it. With --print-address it writes the address it listens on to standard output,
        // read below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000)) {
            return;
        }
        // The address may arrive in pieces, so this waits for a whole line. It ends as well when 5
        // s bring no new output or the daemon exits; with nothing read, the address stays empty.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    // Qt keeps a named connection until it is disconnected by name. The tests reuse "file-manager"
    // and "caller", so one left behind would be handed to the next test, still tied to a dead
    // daemon.
    ~PrivateBus()
    {
        for (const QString& name : m_connections) {
            QDBusConnection::disconnectFromBus(name);
        }
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    bool isRunning() const { return !m_address.isEmpty(); }

    // A new connection to the bus, named `name` in this process.
    QDBusConnection connect(const QString& name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// The file manager's ShowItems on a bus: it answers each call, answers with an error, or holds
// its answer until the test sends it.
class FakeFileManager final : public QDBusVirtualObject {
public:
    // Held sends nothing at all, so the caller is left waiting until its own limit.
    enum class Answer { Shown, Error, Held };

    explicit FakeFileManager(Answer answer) : m_answer(answer) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt that the message was dealt with. On false Qt would send an error
    // reply itself, and a Held call would look like a failed one.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::lock_guard lock(m_mutex);
        m_calls << message;
        if (m_answer == Answer::Shown) {
            connection.send(message.createReply());
        } else if (m_answer == Answer::Error) {
            connection.send(
                message.createErrorReply(QDBusError::Failed, QStringLiteral("no window")));
        }
        return true;
    }

    // Returns a copy made under the lock, so a test can read it, or build a late reply from it,
    // while further messages arrive.
    QList<QDBusMessage> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    const Answer m_answer;
    mutable std::mutex m_mutex;
    QList<QDBusMessage> m_calls;
};

class ShowInFileManager : public testing::Test {
protected:
    // The openFolder closure writes to this fixture and reads folderOpens when it is called, so
    // the fixture must outlive the route.
    FileManagerRoute route(std::function<QDBusConnection()> connection,
                           std::chrono::milliseconds limit)
    {
        FileManagerRoute r;
        r.bus = std::move(connection);
        r.openFolder = [this](const QUrl& folder) {
            opened << folder;
            return folderOpens;
        };
        r.answerLimit = limit;
        return r;
    }

    // A file manager on a private bus that answers as asked.
    bool serve(FakeFileManager& manager)
    {
        // The object is registered before the service name is claimed: a caller that finds the
        // name also finds the object behind it. The connection outlives this local handle, because
        // Qt holds it by name.
        QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
        return service.isConnected() &&
               service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                             &manager) &&
               service.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }

    std::function<QDBusConnection()> caller()
    {
        // Connects now, not when the route asks; each call of the returned function hands out the
        // same connection.
        QDBusConnection connection = bus.connect(QStringLiteral("caller"));
        return [connection] { return connection; };
    }

    // Holds each folder handed to openFolder, even when folderOpens makes that call report
    // failure.
    QList<QUrl> opened;
    bool folderOpens = true;
    PrivateBus bus;
};

TEST_F(ShowInFileManager, WithoutASessionBusTheFolderOpensAtOnce)
{
    QTemporaryDir nowhere;
    // The directory is empty, so there is no socket at this path and the connection fails.
    const QDBusConnection disconnected = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("no-bus")),
        QStringLiteral("no-bus"));
    ASSERT_FALSE(disconnected.isConnected());
    LogCapture log;

    showInFileManager(kFile, route([disconnected] { return disconnected; }, 3s));

    // No event loop has run since the call, so the folder must have been opened before
    // showInFileManager returned, without waiting for the 3 s limit.
    EXPECT_EQ(opened, QList<QUrl>{kFolder});
    EXPECT_EQ(log.messages(QStringLiteral("app"), QStringLiteral("Night Drive.wav")),
              QStringList{QStringLiteral(
                  "The file manager did not show Night Drive.wav (no session bus); opening its "
                  "folder")});
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

// On a live bus: the file manager is absent, fails the call, or answers. The limit is long
// enough that only a missing answer reaches it.
struct AnswerCase {
    const char* name;
    std::optional<FakeFileManager::Answer> answer;  // none: nothing serves FileManager1
    bool folderOpens;
};

class ShowInFileManagerOnABus : public ShowInFileManager,
                                public testing::WithParamInterface<AnswerCase> {};

TEST_P(ShowInFileManagerOnABus, TheFolderOpensExactlyWhenTheFileManagerDidNotShowTheFile)
{
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    // Without an answer in the case, the fake is built but never served, and the value chosen here
    // has no effect.
    FakeFileManager manager(GetParam().answer.value_or(FakeFileManager::Answer::Shown));
    if (GetParam().answer) {
        ASSERT_TRUE(serve(manager));
    }
    constexpr auto kLimit = 1500ms;
    showInFileManager(kFile, route(caller(), kLimit));

    if (GetParam().folderOpens) {
        // The wait ends at 1000 ms, before the 1500 ms limit, so a folder seen here was opened by
        // the error and not by the timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 1000))
            << "the failure, not the limit, opens the folder";
    } else {
        // Waits 2000 ms in all, 500 ms past the limit, so that a timeout still armed after a good
        // answer would show up as an opened folder.
        QTest::qWait(kLimit.count() + 500);
    }
    EXPECT_EQ(opened, GetParam().folderOpens ? QList<QUrl>{kFolder} : QList<QUrl>{});
    if (GetParam().answer) {
        const QList<QDBusMessage> calls = manager.calls();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls.front().member(), QStringLiteral("ShowItems"));
        // value(0) gives an invalid variant when the call has no arguments, so the comparison
        // fails instead of reading past the end.
        EXPECT_EQ(calls.front().arguments().value(0).toStringList(),
                  QStringList{QUrl::fromLocalFile(kFile).toString()});
    }
}

const AnswerCase kAnswerCases[] = {
    {"NoFileManager", std::nullopt, true},
    {"FailedCall", FakeFileManager::Answer::Error, true},
    {"Shown", FakeFileManager::Answer::Shown, false},
};

// The case name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Answers, ShowInFileManagerOnABus, testing::ValuesIn(kAnswerCases),
                         [](const testing::TestParamInfo<AnswerCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(ShowInFileManager, NoAnswerInTimeOpensTheFolderOnceEvenWhenTheAnswerComesLate)
{
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon did not start";
    FakeFileManager manager(FakeFileManager::Answer::Held);
    ASSERT_TRUE(serve(manager));
    LogCapture log;

    showInFileManager(kFile, route(caller(), 300ms));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QList<QUrl>{kFolder});
    EXPECT_EQ(log.messages(QStringLiteral("app"), QStringLiteral("opening its folder")).size(), 1);

    // The file manager wakes up and answers after all.
    ASSERT_EQ(manager.calls().size(), 1);
    // Looks up by name the connection that serve() opened, so the late reply comes from the same
    // peer the call went to.
    QDBusConnection service(QStringLiteral("file-manager"));
    ASSERT_TRUE(service.send(manager.calls().front().createReply()));
    // Gives the late reply time to arrive; a second entry in `opened` would mean it was still
    // acted upon.
    QTest::qWait(500);
    EXPECT_EQ(opened, QList<QUrl>{kFolder});
}

TEST_F(ShowInFileManager, AFolderThatCannotOpenIsLoggedAsAnError)
{
    folderOpens = false;
    LogCapture log;

    // No connection was ever made under this name, so the handle is disconnected and the fallback
    // runs at once. The folder is recorded before the refusal is returned, hence the entry in
    // `opened`.
    showInFileManager(kFile, route([] { return QDBusConnection(QStringLiteral("no-such")); }, 3s));

    EXPECT_EQ(opened, QList<QUrl>{kFolder});
    EXPECT_EQ(log.levelOf(QStringLiteral("app"),
                          QStringLiteral("reveal_open_folder: No application opened the folder "
                                         "Crate")),
              QStringLiteral("error"));
}

}  // namespace
}  // namespace quelto
