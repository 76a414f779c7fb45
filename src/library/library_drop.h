#pragma once

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QStringList>

namespace quelto::library {

class LibraryViewModel;

// What a drop of files and folders on the Library tab does. Candidates are the dropped paths
// less the files the library lists already (an existing folder is always a candidate; paths
// compare exactly). On a library without tracks, with watch-on-import on, each candidate
// folder becomes a watched folder and only the loose files are imported; otherwise every
// candidate is imported, in drop order, by one import.
struct DropPlan {
    bool watchFolders = false;
    QStringList folders;      // to watch, in drop order
    QStringList importPaths;  // to import once, in drop order

    friend bool operator==(const DropPlan&, const DropPlan&) = default;
};

DropPlan planLibraryDrop(const QStringList& droppedPaths, const QSet<QString>& existingFolders,
                         const QSet<QString>& libraryPaths, int libraryTrackCount,
                         bool watchOnImport);

// The existing folders among `paths`. Touches the disk: call it off the GUI thread.
QSet<QString> existingFolders(const QStringList& paths);

// Runs a drop on the model: the folder test off the GUI thread, then the plan. Each folder is
// added (with its list reload and rescan) before the next; a folder that cannot be watched puts
// its message in the model's watch alert and the others still go on.
QCoro::Task<> handleLibraryDrop(LibraryViewModel& model, QStringList droppedPaths,
                                bool watchOnImport);

}  // namespace quelto::library
