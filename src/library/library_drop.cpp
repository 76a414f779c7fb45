/*
 * Sorts the paths of a drop into watched folders and one import, then carries that out on the
 * model. handleLibraryDrop runs existingFolders on a worker thread, collects the paths the library
 * already lists, and lets planLibraryDrop decide without touching the disk or the model.
 */
#include "library/library_drop.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "library/library_view_model.h"
#include "platform/context_await.h"

namespace quelto::library {

DropPlan planLibraryDrop(const QStringList& droppedPaths, const QSet<QString>& existingFolders,
                         const QSet<QString>& libraryPaths, int libraryTrackCount,
                         bool watchOnImport)
{
    DropPlan plan;
    // One decision for the whole drop: with 0 tracks and watching on, a folder /a and a file
    // /b.mp3 split into folders and importPaths; with 1 track both go to importPaths.
    plan.watchFolders = libraryTrackCount == 0 && watchOnImport;
    for (const QString& path : droppedPaths) {
        const bool isFolder = existingFolders.contains(path);
        if (!isFolder && libraryPaths.contains(path)) {
            continue;
        }
        if (isFolder && plan.watchFolders) {
            plan.folders.append(path);
        } else {
            plan.importPaths.append(path);
        }
    }
    return plan;
}

QSet<QString> existingFolders(const QStringList& paths)
{
    QSet<QString> folders;
    for (const QString& path : paths) {
        // False for a path that does not exist, so the plan treats it as a loose file.
        if (QFileInfo(path).isDir()) {
            folders.insert(path);
        }
    }
    return folders;
}

// `droppedPaths` is taken by value, so the coroutine owns it across its waits.
QCoro::Task<> handleLibraryDrop(LibraryViewModel& model, QStringList droppedPaths,
                                bool watchOnImport)
{
    if (droppedPaths.isEmpty()) {
        co_return;
    }
    // `model` is a reference and may dangle after a co_await; the QPointer turns null when the
    // model is destroyed, so it is tested after each wait.
    QPointer<LibraryViewModel> alive(&model);
    auto testing = awaitOn(&model, QtConcurrent::run([droppedPaths] {
                               return existingFolders(droppedPaths);
                           }));
    const QSet<QString> folders = co_await testing;
    if (!alive) {
        co_return;
    }
    QSet<QString> libraryPaths;
    libraryPaths.reserve(model.tracks().size());
    for (const storage::Track& track : model.tracks().tracks()) {
        libraryPaths.insert(track.filePath);
    }
    const DropPlan plan =
        planLibraryDrop(droppedPaths, folders, libraryPaths, model.tracks().size(), watchOnImport);
    for (const QString& folder : plan.folders) {
        auto adding = model.addWatchedFolder(folder);
        const std::optional<QString> refusal = co_await adding;
        if (!alive) {
            co_return;
        }
        if (refusal) {
            model.setWatchAlert(refusal);
        }
    }
    model.startImport(plan.importPaths);
}

}  // namespace quelto::library
