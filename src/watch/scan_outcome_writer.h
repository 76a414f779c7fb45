#pragma once

#include <memory>
#include <vector>

#include <QString>

#include "platform/mount_table.h"
#include "watch/watch_environment.h"
#include "watch/watch_folder_logic.h"

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::watch {

// How following a missing track's bookmark ended.
enum class BookmarkFollow {
    NotFound,      // no usable file: the track is missing
    Relinked,      // moved to the file the bookmark led to
    AtStoredPath,  // the bookmark led to the stored path itself: the file is there
    WriteFailed,   // a file was found but the relink could not be stored (logged)
};

// The track writes of a watched-folder scan. Each is one write on the pool's writer, made when
// the scan asks; none publishes anything and none fails to its caller: failures of the writes
// that report a result are logged as plain error lines on the imports logger. Bookmarks are made
// and followed against the mount snapshot given at construction. Blocking calls; any thread.
class ScanOutcomeWriter {
public:
    static constexpr const char* kFoundAgainSql =
        "UPDATE tracks\n"
        "SET analysis_status = CASE\n"
        "        WHEN waveform_peaks IS NOT NULL THEN 'completed'\n"
        "        ELSE 'pending'\n"
        "    END,\n"
        "    analysis_failure_reason = NULL,\n"
        "    analysis_failed_at = NULL,\n"
        "    analysis_attempts = CASE\n"
        "        WHEN waveform_peaks IS NOT NULL THEN analysis_attempts\n"
        "        ELSE 0\n"
        "    END,\n"
        "    updated_at = ?\n"
        "WHERE id = ?\n"
        "  AND deleted_at IS NULL\n"
        "  AND analysis_status = 'unreachable'";
    static constexpr const char* kSizeSql =
        "UPDATE tracks SET file_size = ?, updated_at = ? WHERE id = ?";
    // A track whose file changed goes back to analysis; a probed duration and a new bookmark
    // replace the stored ones only when there are any.
    static constexpr const char* kReanalyzeSql =
        "UPDATE tracks\n"
        "SET file_size = ?1,\n"
        "    duration_seconds = COALESCE(?2, duration_seconds),\n"
        "    file_bookmark = COALESCE(?3, file_bookmark),\n"
        "    analysis_status = 'pending',\n"
        "    analysis_attempts = 0,\n"
        "    analysis_failure_reason = NULL,\n"
        "    analysis_failed_at = NULL,\n"
        "    updated_at = ?4\n"
        "WHERE id = ?5";
    // A moved track takes its new path; one that was unreachable comes back as after a
    // found-again, other states stay. A file of another size than the row names (one followed
    // by its bookmark that was rewritten meanwhile) is other content than was measured: it goes
    // back to analysis as after a size change, and the run gives the row its facts.
    static constexpr const char* kRelinkSql =
        "UPDATE tracks\n"
        "SET file_path = ?1,\n"
        "    file_bookmark = COALESCE(?2, file_bookmark),\n"
        "    file_size = ?3,\n"
        "    analysis_status = CASE\n"
        "        WHEN file_size != ?3 THEN 'pending'\n"
        "        WHEN analysis_status != 'unreachable' THEN analysis_status\n"
        "        WHEN waveform_peaks IS NOT NULL THEN 'completed'\n"
        "        ELSE 'pending'\n"
        "    END,\n"
        "    analysis_attempts = CASE\n"
        "        WHEN file_size != ?3 THEN 0\n"
        "        WHEN analysis_status = 'unreachable' AND waveform_peaks IS NULL THEN 0\n"
        "        ELSE analysis_attempts\n"
        "    END,\n"
        "    analysis_failure_reason = CASE\n"
        "        WHEN file_size != ?3 OR analysis_status = 'unreachable' THEN NULL\n"
        "        ELSE analysis_failure_reason\n"
        "    END,\n"
        "    analysis_failed_at = CASE\n"
        "        WHEN file_size != ?3 OR analysis_status = 'unreachable' THEN NULL\n"
        "        ELSE analysis_failed_at\n"
        "    END,\n"
        "    updated_at = ?4\n"
        "WHERE id = ?5";
    // Followed by the markers of one chunk of ids and ")".
    static constexpr const char* kMissingSqlPrefix =
        "UPDATE tracks\n"
        "SET analysis_status = 'unreachable',\n"
        "    analysis_failure_reason = ?,\n"
        "    analysis_failed_at = ?,\n"
        "    updated_at = ?\n"
        "WHERE deleted_at IS NULL\n"
        "  AND analysis_status != 'unreachable'\n"
        "  AND id IN (";

    ScanOutcomeWriter(std::shared_ptr<storage::DatabasePool> pool, WatchEnvironment environment,
                      MountTable mounts);

    // A live unreachable track whose file is back: completed when it has waveform peaks (its
    // attempts kept), else pending with 0 attempts; the failure cleared. Others are untouched.
    // The rule of storage::Track::markFileFoundAgain.
    void markFoundAgain(const TrackId& id) const;
    // Stores the size of a track that had none.
    void recordSizeChange(const TrackId& id, qint64 size) const;
    // Probes the file, then sends the track back to analysis with its new size (and duration
    // and bookmark, when there are). True when the write succeeded; an id without a row
    // writes nothing and succeeds.
    bool reanalyzeTrack(const TrackId& id, const QString& path, qint64 size) const;
    // Points the track at `path`; a file of another size than the row names goes back to
    // analysis. True when the write succeeded; an id without a row succeeds.
    bool relinkMovedTrack(const TrackId& id, const QString& path, qint64 size) const;
    // Follows the track's stored bookmark; a regular file outside any Trash folder at another
    // path than `storedPath` relinks the track there.
    BookmarkFollow relinkByBookmark(const TrackId& id, const QString& storedPath) const;
    // Live tracks that are not yet unreachable become unreachable with the missing-file reason.
    // All ids are written in one transaction, at most storage::kMaxIdsPerStatement per
    // statement.
    void markMissing(const std::vector<TrackId>& ids) const;

private:
    std::optional<QByteArray> bookmarkFor(const QString& path) const;

    std::shared_ptr<storage::DatabasePool> m_pool;
    WatchEnvironment m_environment;
    MountTable m_mounts;
};

}  // namespace quelto::watch
