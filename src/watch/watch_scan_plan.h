#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "storage/record_ids.h"

namespace quelto::watch {

// What a watched-folder scan found, for the library to act on.
struct WatchScanPlan {
    // Audio files new to the library (content unknown, long enough), in the order found.
    QStringList newFilePaths;
    // Tracks whose file changed and went back to analysis.
    int reanalyzedCount = 0;
    // Display paths of every enabled folder, scanned or not, in stored order.
    QStringList watchedPaths;
    // Display paths of the folders that were listed.
    QStringList scannedPaths;
    // Names of the folders that were missing, not folders, or did not answer in time; in
    // folder order, duplicates kept.
    QStringList unavailableNames;
    int folderCount = 0;
    // Tracks whose file is gone, already unreachable ones included.
    std::vector<storage::TrackId> missingTrackIds;
    // "3 files missing from Promos."; nullopt exactly when missingTrackIds is empty.
    std::optional<QString> missingMessage;
    // Distinct tracks found again or relinked.
    int relinkedCount = 0;
    // Every track whose row the scan changed: gone back to analysis, found again or relinked,
    // newly marked missing. Each once; the rows of the others are as they were.
    std::vector<storage::TrackId> changedTrackIds;

    bool operator==(const WatchScanPlan&) const = default;
};

}  // namespace quelto::watch
