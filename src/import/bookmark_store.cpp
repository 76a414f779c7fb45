#include "import/bookmark_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "app/logger.h"
#include "import/file_access_texts.h"
#include "platform/values.h"

namespace quelto::import {

namespace {

// Runs one UPDATE in its own transaction; a database error is logged under `stage`.
template <class Bind>
bool runUpdate(SQLite::Database& writer, const char* sql, const QString& stage, Bind bind)
{
    try {
        SQLite::Transaction transaction(writer);
        SQLite::Statement update(writer, sql);
        bind(update);
        update.exec();
        transaction.commit();
        return true;
    } catch (const SQLite::Exception& e) {
        Logger::bookmarks().logError(
            stage, Error{QStringLiteral("database"), e.getErrorCode(), QString::fromUtf8(e.what()), false});
        return false;
    }
}

}  // namespace

void BookmarkStore::persistRefreshedBookmark(SQLite::Database& writer, const QString& trackId,
                                             const QByteArray& bookmark)
{
    const bool stored = runUpdate(writer, kPersistSql, QStringLiteral("bookmark_persist"),
                                  [&](SQLite::Statement& update) {
                                      update.bind(1, bookmark.constData(), static_cast<int>(bookmark.size()));
                                      update.bind(2, isoNow().toStdString());
                                      update.bind(3, trackId.toStdString());
                                  });
    if (stored) {
        Logger::bookmarks().info(texts::kLogRefreshedBookmark.toString().arg(trackId));
    }
}

void BookmarkStore::clearUnreachableStatus(SQLite::Database& writer, const QString& trackId)
{
    runUpdate(writer, kClearUnreachableSql, QStringLiteral("unreachable_clear"),
              [&](SQLite::Statement& update) {
                  update.bind(1, isoNow().toStdString());
                  update.bind(2, trackId.toStdString());
              });
}

}  // namespace quelto::import
