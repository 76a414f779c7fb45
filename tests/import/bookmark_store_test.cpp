#include "import/bookmark_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace quelto::import {
namespace {

const QString kCategory = QStringLiteral("bookmarks");
constexpr char kOldTime[] = "2020-01-01T00:00:00Z";

// Only the columns these writes touch.
class BookmarkStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_db.exec("CREATE TABLE tracks (id TEXT PRIMARY KEY, file_bookmark BLOB, updated_at TEXT,"
                  " analysis_status TEXT, analysis_failure_reason TEXT, analysis_failed_at TEXT,"
                  " analysis_attempts INTEGER)");
        for (const char* status : {"pending", "running", "completed", "failed", "unreachable"}) {
            SQLite::Statement insert(m_db, "INSERT INTO tracks VALUES (?, NULL, ?, ?, 'gone', ?, 2)");
            insert.bind(1, status);
            insert.bind(2, kOldTime);
            insert.bind(3, status);
            insert.bind(4, kOldTime);
            insert.exec();
        }
    }

    std::string column(const char* id, const char* name)
    {
        SQLite::Statement query(m_db, std::string("SELECT IFNULL(") + name
                                          + ", 'NULL') FROM tracks WHERE id = ?");
        query.bind(1, id);
        return query.executeStep() ? query.getColumn(0).getString() : std::string("no row");
    }

    SQLite::Database m_db{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
};

TEST_F(BookmarkStoreTest, PersistsTheBookmarkBytes)
{
    test::LogCapture log;
    const QByteArray bookmark("{\"version\":1}\0tail", 18);
    BookmarkStore::persistRefreshedBookmark(m_db, QStringLiteral("pending"), bookmark);
    SQLite::Statement query(m_db, "SELECT file_bookmark, updated_at FROM tracks WHERE id = 'pending'");
    ASSERT_TRUE(query.executeStep());
    const SQLite::Column blob = query.getColumn(0);
    EXPECT_EQ(QByteArray(static_cast<const char*>(blob.getBlob()), blob.getBytes()), bookmark);
    EXPECT_NE(query.getColumn(1).getString(), kOldTime);

    // An unknown id changes nothing and still says it refreshed.
    BookmarkStore::persistRefreshedBookmark(m_db, QStringLiteral("nobody"), bookmark);
    EXPECT_EQ(log.messages(kCategory, QStringLiteral("Refreshed bookmark for track ")).size(), 2);
}

TEST_F(BookmarkStoreTest, ClearsOnlyUnreachableTracks)
{
    for (const char* id : {"pending", "running", "completed", "failed", "unreachable"}) {
        BookmarkStore::clearUnreachableStatus(m_db, QString::fromLatin1(id));
    }
    EXPECT_EQ(column("unreachable", "analysis_status"), "pending");
    EXPECT_EQ(column("unreachable", "analysis_failure_reason"), "NULL");
    EXPECT_EQ(column("unreachable", "analysis_failed_at"), "NULL");
    EXPECT_EQ(column("unreachable", "analysis_attempts"), "2");
    EXPECT_NE(column("unreachable", "updated_at"), kOldTime);
    for (const char* id : {"pending", "running", "completed", "failed"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(column(id, "analysis_status"), id);
        EXPECT_EQ(column(id, "updated_at"), kOldTime);
        EXPECT_EQ(column(id, "analysis_failure_reason"), "gone");
    }
}

TEST_F(BookmarkStoreTest, DatabaseErrorsAreLoggedNotThrown)
{
    test::LogCapture log;
    m_db.exec("DROP TABLE tracks");
    BookmarkStore::persistRefreshedBookmark(m_db, QStringLiteral("x"), "b");
    BookmarkStore::clearUnreachableStatus(m_db, QStringLiteral("x"));
    EXPECT_EQ(log.messages(kCategory, QStringLiteral("bookmark_persist: ")).size(), 1);
    EXPECT_EQ(log.messages(kCategory, QStringLiteral("unreachable_clear: ")).size(), 1);
    EXPECT_TRUE(log.messages(kCategory, QStringLiteral("Refreshed")).isEmpty());
}

}  // namespace
}  // namespace quelto::import
