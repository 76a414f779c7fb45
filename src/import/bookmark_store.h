#pragma once

#include <QByteArray>
#include <QString>

namespace SQLite {
class Database;
}

namespace quelto::import {

// The two writes that follow a bookmark resolution, on the pool's writer connection. Each runs
// in its own transaction, never fails to its caller, and reports a database error through
// Logger::bookmarks().logError() with its stage ("bookmark_persist", "unreachable_clear").
class BookmarkStore {
public:
    // Stores a refreshed bookmark. An id without a row changes nothing and still logs success.
    static void persistRefreshedBookmark(SQLite::Database& writer, const QString& trackId,
                                         const QByteArray& bookmark);

    // Puts a track that is `unreachable` back to `pending`, clearing its failure; a track in any
    // other state is left alone, updated_at included.
    static void clearUnreachableStatus(SQLite::Database& writer, const QString& trackId);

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
