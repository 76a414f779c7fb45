#include "platform/file_manager.h"

#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QTimer>

#include "platform/logger.h"

namespace quelto {

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kShowItems = QStringLiteral("ShowItems");
const QString kStageOpenFolder = QStringLiteral("reveal_open_folder");

QDBusConnection busOf(const FileManagerRoute& route)
{
    return route.bus ? route.bus() : QDBusConnection::sessionBus();
}

// The file manager could not show the file: its folder opens instead.
void openFolderOf(const QString& filePath, const FileManagerRoute& route, const QString& why)
{
    const QFileInfo file(filePath);
    Logger::app().notice(QStringLiteral("The file manager did not show %1 (%2); opening its folder")
                             .arg(file.fileName(), why));
    openFolderInFileManager(file.absolutePath(), route);
}

}  // namespace

void openFolderInFileManager(const QString& folderPath, const FileManagerRoute& route)
{
    const QUrl folder = QUrl::fromLocalFile(folderPath);
    const bool opened = route.openFolder ? route.openFolder(folder) : QDesktopServices::openUrl(folder);
    if (!opened) {
        Logger::app().logError(
            kStageOpenFolder,
            Error{QStringLiteral("file_manager"), 0,
                  QStringLiteral("No application opened the folder %1")
                      .arg(QFileInfo(folderPath).fileName())});
    }
}

void showInFileManager(const QString& filePath, const FileManagerRoute& route)
{
    QDBusConnection bus = busOf(route);
    // A call on a bus that is not connected never finishes.
    if (!bus.isConnected()) {
        openFolderOf(filePath, route, QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, kShowItems);
    call << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
    const int limitMs = static_cast<int>(route.answerLimit.count());
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, limitMs), QCoreApplication::instance());
    // The call's own timeout ends a call that goes unanswered on a live bus; the timer also ends
    // one that a connection lost meanwhile never finishes. Whichever ends it first decides; an
    // answer that comes after the folder opened changes nothing.
    auto* limit = new QTimer(watcher);
    limit->setSingleShot(true);
    auto settled = std::make_shared<bool>(false);
    auto settle = [watcher, limit, settled, filePath, route](const std::optional<QString>& failure) {
        if (*settled) {
            return;
        }
        *settled = true;
        limit->stop();
        watcher->deleteLater();
        if (failure) {
            openFolderOf(filePath, route, *failure);
        }
    };
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, settle] {
        if (!watcher->isError()) {
            settle(std::nullopt);
            return;
        }
        const QDBusError error = watcher->error();
        settle(error.message().isEmpty() ? error.name() : error.message());
    });
    QObject::connect(limit, &QTimer::timeout, watcher,
                     [settle] { settle(QStringLiteral("no answer in time")); });
    limit->start(route.answerLimit);
}

}  // namespace quelto
