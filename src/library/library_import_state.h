#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "import/import_session_store.h"
#include "watch/watched_folder_service.h"
#include "watch/watched_folder_store.h"

namespace quelto {
class AsyncEvent;
class MountWatcher;
class Preferences;
}  // namespace quelto

namespace quelto::import {
class ImportService;
class ImportSessionStore;
}  // namespace quelto::import

namespace quelto::library {

// What the library model needs for imports and watched folders. The service and the store are
// the composition root's one instances; the model is the one caller of the service's
// requestImport().
struct ImportLinks {
    import::ImportService* importService = nullptr;  // lives on a worker thread of its own
    import::ImportSessionStore* sessions = nullptr;  // GUI thread
    std::optional<watch::WatchedFolderService> watchedFolders;
    const Preferences* preferences = nullptr;
    QString artworkFolder;  // "artwork" beside the database
};

// The model's state for imports, rescans and file reachability.
struct ImportRescanState {
    ImportLinks links;

    std::vector<watch::WatchedFolderItem> watchedFolders;
    bool isFindingNewFiles = false;
    std::optional<QString> watchAlert;

    // One scan at a time; requests made meanwhile collapse into one follow-up run; a reset
    // raises the epoch, and a scan that started under another epoch is discarded.
    bool watchScanRunning = false;
    bool watchScanAgain = false;
    qint64 watchScanEpoch = 0;

    // Import runs are counted in request order: the service runs them one after another and
    // reports each end, so the n-th end belongs to the n-th request.
    quint64 importRunsRequested = 0;
    quint64 importRunsEnded = 0;
    std::map<quint64, AsyncEvent*> importRunEnds;  // runs whose end someone awaits
    // The import task: the running importURLs started by startImport, and its end.
    quint64 importTask = 0;  // the task's number, 0 for none
    quint64 nextImportTask = 0;
    std::map<quint64, AsyncEvent*> importTaskEnds;

    QMetaObject::Connection importFinishedConnection;

    bool didStartFileAccessObservers = false;
};

}  // namespace quelto::library
