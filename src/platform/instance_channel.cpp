#include "platform/instance_channel.h"

#include <sys/un.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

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
    const QString beside = QDir(libraryFolder).filePath(QStringLiteral(".quelto.socket"));
    // sun_path holds the path with its terminating NUL.
    if (QFile::encodeName(beside).size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        return beside;
    }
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

InstanceChannel::InstanceChannel(QString libraryFolder, QObject* parent)
    : QObject(parent), m_path(socketPath(libraryFolder))
{
}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen()
{
    if (isListening()) {
        return true;
    }
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_path);
    if (!server->listen(m_path)) {
        Logger::app().notice(
            QStringLiteral("Later launches cannot reach this window: %1").arg(server->errorString()));
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    return true;
}

bool InstanceChannel::isListening() const { return m_server != nullptr && m_server->isListening(); }

void InstanceChannel::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        if (socket->bytesAvailable() > 0) {
            readRequest(socket);
        }
    }
}

void InstanceChannel::readRequest(QLocalSocket* socket)
{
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
    Q_EMIT raiseRequested();
}

}  // namespace quelto
