/*
 * Writes the outcome of a bookmark resolution to the tracks table: the repaired bookmark, or the
 * return of an unreachable track to pending. The two methods do not call each other; both bind
 * their values in the order of the question marks in the header's SQL, counted from 1.
 */
#include "import/bookmark_store.h"

#include <SQLiteCpp/Statement.h>

#include "platform/logger.h"
#include "import/file_access_texts.h"
#include "platform/values.h"
#include "storage/database_pool.h"

namespace quelto::import {

void BookmarkStore::persistRefreshedBookmark(storage::DatabasePool& pool, const QString& trackId,
                                             const QByteArray& bookmark)
{
    const auto written = pool.write([&](SQLite::Database& db) {
        SQLite::Statement update(db, kPersistSql);
        update.bind(1, bookmark.constData(), static_cast<int>(bookmark.size()));
        update.bind(2, isoNow().toStdString());
        update.bind(3, trackId.toStdString());
        update.exec();
    });
    if (!written) {
        Logger::bookmarks().logError(QStringLiteral("bookmark_persist"), written.error());
        // Without this return the success line below would be logged for a failed write.
        return;
    }
    Logger::bookmarks().info(texts::kLogRefreshedBookmark.toString().arg(trackId));
}

void BookmarkStore::clearUnreachableStatus(storage::DatabasePool& pool, const QString& trackId)
{
    const auto written = pool.write([&](SQLite::Database& db) {
        // The statement itself tests the status, so no earlier read can go out of date.
        SQLite::Statement update(db, kClearUnreachableSql);
        update.bind(1, isoNow().toStdString());
        update.bind(2, trackId.toStdString());
        update.exec();
    });
    if (!written) {
        Logger::bookmarks().logError(QStringLiteral("unreachable_clear"), written.error());
    }
}

}  // namespace quelto::import
