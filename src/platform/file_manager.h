#pragma once

#include <chrono>
#include <functional>

#include <QDBusConnection>
#include <QString>
#include <QUrl>

namespace quelto {

// How long the file manager may take to answer a reveal before the file's folder opens instead.
// A running file manager answers in milliseconds and one that D-Bus starts for the call in a
// second or two on an ordinary desktop; three seconds leaves room for a slow start, yet a
// window that opens then still reads as the answer to the click.
inline constexpr std::chrono::milliseconds kFileManagerAnswerLimit{3000};

// Where a reveal goes. The defaults are the desktop's: the session bus, and the desktop's
// handler for folder URLs; tests give their own.
struct FileManagerRoute {
    // The bus the freedesktop FileManager1 ShowItems call goes over.
    std::function<QDBusConnection()> bus;
    // Opens a folder; false when nothing could open it.
    std::function<bool(const QUrl& folder)> openFolder;
    std::chrono::milliseconds answerLimit = kFileManagerAnswerLimit;
};

// Shows a file selected in the desktop's file manager (the freedesktop FileManager1 ShowItems
// call). When that cannot work (no session bus, no file manager on it, a failed call, no answer
// within the route's limit), the file's folder opens instead, once, and the log says why; a
// folder that cannot be opened either is logged as an error. Returns at once: nothing waits for
// the file manager on the caller's thread. Call on the GUI thread.
void showInFileManager(const QString& filePath, const FileManagerRoute& route = {});

// Opens a folder with the route's folder handler; a failure is logged as an error. Call on the
// GUI thread.
void openFolderInFileManager(const QString& folderPath, const FileManagerRoute& route = {});

}  // namespace quelto
