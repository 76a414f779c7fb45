#pragma once

#include <QByteArray>
#include <QString>

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::import {

// The two writes that follow a bookmark resolution. Each is one write transaction of the pool
// and blocks its caller until done (run it off the GUI thread); neither fails to its caller: a
// database error is reported through Logger::bookmarks().logError() with the stage
// "bookmark_persist" or "unreachable_clear".
class BookmarkStore {
public:
    // Stores a refreshed bookmark. An id without a row changes nothing and still logs success.
    static void persistRefreshedBookmark(storage::DatabasePool& pool, const QString& trackId,
                                         const QByteArray& bookmark);

    // Puts a track that is `unreachable` back to `pending`, clearing its failure; a track in any
    // other state is left alone, updated_at included. analysis_attempts is kept.
    static void clearUnreachableStatus(storage::DatabasePool& pool, const QString& trackId);

    static constexpr const char* kPersistSql =
        "UPDATE tracks SET file_bookmark = ?, updated_at = ? WHERE id = ?";
    static constexpr const char* kClearUnreachableSql =
        "UPDATE tracks\n"
        "SET analysis_status = 'pending',\n"
        "    analysis_failure_reason = NULL,\n"
        "    analysis_failed_at = NULL,\n"
        "    updated_at = ?\n"
        "WHERE id = ? AND analysis_status = 'unreachable'";
};

}  // namespace quelto::import
