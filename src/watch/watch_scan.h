#pragma once

#include <memory>

#include "watch/watch_environment.h"
#include "watch/watch_scan_plan.h"

namespace quelto {
class Preferences;
}

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::watch {

// One scan of the watched folders against the library.
//
// 1. Reads the enabled folders and the library index (a failure of either ends the scan with an
//    empty plan and one log line: comparing the disk with an unreadable library would offer
//    every file as new).
// 2. Folder pass, one folder at a time: resolves its bookmark (a repaired one is stored),
//    checks that it is a folder on a mounted volume and lists it, all under the folder deadline;
//    a folder that fails any of these, or does not answer in time, is unavailable. A listed
//    folder gets its scan time, and each local audio file in it is checked against the index
//    at once: sizes are stored, tracks found again are re-queued, changed files re-analysed, and
//    files unknown by path are hashed as candidates.
// 3. Candidates: a file whose content (hash and size) belongs to a track that is gone from a
//    scanned folder relinks that track; known content is dropped; new content is probed and
//    kept when it is audio of at least the minimum duration.
// 4. Missing: live tracks under a scanned folder whose file was not met, and tracks outside the
//    watched folders whose file is gone, are followed by bookmark before they are marked
//    missing. Tracks on an external volume that is not mounted, and tracks in subfolders that
//    could not be read, are left alone; a folder whose top cannot be read is unavailable.
//
// Blocking; never fails; runs on the calling thread apart from the bounded lookups.
class WatchScan {
public:
    static WatchScanPlan run(const std::shared_ptr<storage::DatabasePool>& pool,
                             const Preferences* preferences, const WatchEnvironment& environment);
};

}  // namespace quelto::watch
