/*
 * Carries a one-line request and its one-line answer over a local socket whose path both sides
 * derive from the library folder. The asking side blocks on the socket, with one deadline across
 * connecting, writing and reading. The answering side runs a Listener on a thread started by
 * listen(), which waits for the outcome of that attempt before it returns. A valid request is
 * acknowledged on that thread and then queued to the channel's own thread as raiseRequested(). The
 * destructor ends the loop and joins the thread.
 */
#include "platform/instance_channel.h"

#include <sys/un.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <functional>
#include <future>

#include "platform/logger.h"

namespace quelto {

namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr char kAcknowledgement[] = "ok\n";
// Longer than any request we understand: a peer that sends more is not a QUELTO launch.
constexpr qsizetype kMaxRequestBytes = 64;

int remainingMs(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
}

}  // namespace

QString InstanceChannel::socketPath(const QString& libraryFolder)
{
    // The limit counts encoded bytes, not characters, and the strict comparison leaves room for
    // the NUL: where sun_path has 108 bytes, as on Linux, a path of 107 still fits and one of 108
    // does not.
    const QString beside = QDir(libraryFolder).filePath(QStringLiteral(".quelto.socket"));
    // sun_path holds the path with its terminating NUL.
    if (QFile::encodeName(beside).size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        return beside;
    }
    // Cleaning the path first gives "/a/./b" and "/a/b" the same digest, so both launches meet at
    // one socket. Sixteen hex digits keep the name short.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(libraryFolder)),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("quelto-%1.socket").arg(QString::fromLatin1(digest)));
}

bool InstanceChannel::requestRaise(const QString& libraryFolder, std::chrono::milliseconds timeout)
{
    // One deadline serves all the steps: if connecting takes 1000 of 3000 ms, 2000 are left for
    // the write and the answer together.
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    socket.connectToServer(socketPath(libraryFolder));
    if (!socket.waitForConnected(remainingMs(deadline))) {
        return false;  // nobody listens, or a socket file left by a process that is gone
    }
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(remainingMs(deadline))) {
        return false;
    }
    QByteArray answer;
    // A stream socket may deliver the answer in pieces, "o" and then "k\n", so reading goes on
    // until the newline.
    while (!answer.contains('\n')) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline))) {
            return false;
        }
        answer += socket.read(kMaxRequestBytes);
        if (answer.size() > kMaxRequestBytes) {
            return false;
        }
    }
    return answer == kAcknowledgement;
}

// The server and its connections; made, used and destroyed on the channel's thread.
class InstanceChannel::Listener {
public:
    explicit Listener(std::function<void()> raised) : m_raised(std::move(raised)) {}

    bool listen(const QString& path)
    {
        // Must come before listen(), which applies the access option as it creates the socket.
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        // Listening fails on a path that already exists, so a leftover file has to go first.
        QLocalServer::removeServer(path);
        if (!m_server.listen(path)) {
            Logger::app().notice(QStringLiteral("Later launches cannot reach this window: %1")
                                     .arg(m_server.errorString()));
            return false;
        }
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] { accept(); });
        return true;
    }

private:
    void accept()
    {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [this, socket] { readRequest(socket); });
            // Bytes that arrived before the connection above was made may bring no further
            // readyRead, so they are read here.
            if (socket->bytesAvailable() > 0) {
                readRequest(socket);
            }
        }
    }

    void readRequest(QLocalSocket* socket)
    {
        // An unfinished line stays buffered until the next readyRead, up to the size limit.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxRequestBytes) {
                socket->abort();
                socket->deleteLater();
            }
            return;
        }
        const QByteArray request = socket->readLine(kMaxRequestBytes + 1);
        if (request != kRaiseRequest) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        socket->write(kAcknowledgement);
        socket->flush();
        socket->disconnectFromServer();
        m_raised();
    }

    QLocalServer m_server;
    std::function<void()> m_raised;
};

InstanceChannel::InstanceChannel(QString libraryFolder, QObject* parent)
    : QObject(parent), m_path(socketPath(libraryFolder))
{
}

InstanceChannel::~InstanceChannel()
{
    if (m_thread) {
        m_thread->quit();  // ends the listener's loop; it closes the server on its way out
        m_thread->wait();
    }
}

bool InstanceChannel::listen()
{
    if (m_listening) {
        return true;
    }
    // The old thread must have finished before its object is destroyed.
    if (m_thread) {
        m_thread->wait();  // an earlier attempt that failed has ended
        m_thread.reset();
    }
    std::promise<bool> listening;
    std::future<bool> answer = listening.get_future();
    QPointer<InstanceChannel> channel(this);
    m_thread.reset(QThread::create([path = m_path, channel, &listening] {
        // Built inside the thread function, so that the server and its sockets belong to this
        // thread and its event loop.
        Listener listener([channel] {
            QMetaObject::invokeMethod(
                channel, [channel] { Q_EMIT channel->raiseRequested(); }, Qt::QueuedConnection);
        });
        const bool ok = listener.listen(path);
        // Releases the caller blocked in get(); the promise lives on that caller's stack, so
        // nothing after this line may touch it.
        listening.set_value(ok);
        if (ok) {
            QEventLoop loop;
            loop.exec();  // until the channel quits the thread
        }
    }));
    m_thread->setObjectName(QStringLiteral("quelto-instance-channel"));
    m_thread->start();
    m_listening = answer.get();
    return m_listening;
}

bool InstanceChannel::isListening() const { return m_listening; }

}  // namespace quelto
