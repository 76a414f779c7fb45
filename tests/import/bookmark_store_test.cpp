/*
 * Checks the database side of bookmarks: saving refreshed bytes on a track, and putting an
 * unreachable track back to pending. Each test starts with five rows, one per analysis status,
 * calls the store on the fixture's pool and then reads the columns back with SQL. Neither call
 * reports a result to its caller, so success and failure are seen through the rows and the log.
 */
#include "import/bookmark_store.h"

#include <gtest/gtest.h>

#include "support/storage_fixture.h"

namespace quelto::import {
namespace {

const QString kCategory = QStringLiteral("bookmarks");
// Old enough that a row the store has written to can't still hold it. A changed `updated_at`
// therefore means the row was touched.
const std::string kOldTime = "2020-01-01T00:00:00Z";
const char* const kStatuses[] = {"pending", "running", "completed", "failed", "unreachable"};

// One track per analysis status, each named after its status, with a failure on record.
class BookmarkStoreTest : public storage::StorageTest {
protected:
    void SetUp() override
    {
        for (const char* status : kStatuses) {
            exec(std::string("INSERT INTO tracks (id, file_path, created_at, updated_at,"
                             " analysis_status, analysis_failure_reason, analysis_failed_at,"
                             " analysis_attempts) VALUES ('") +
                 status + "', '/music/" + status + ".wav', '" + kOldTime + "', '" + kOldTime +
                 "', '" + status + "', 'gone', '" + kOldTime + "', 2)");
        }
    }

    std::string column(const char* id, const char* name)
    {
        // SQL null is turned into the text 'NULL', so that a cleared column can be compared as a
        // string.
        return queryText(std::string("SELECT IFNULL(") + name +
                         ", 'NULL') FROM tracks WHERE id = '" + id + "'");
    }
};

TEST_F(BookmarkStoreTest, PersistsTheBookmarkBytes)
{
    storage::LogCapture log;
    // The explicit length 18 counts 13 bytes of JSON, one zero byte and "tail". Without it the
    // array would end at the zero byte, and the test couldn't show that the bytes after it are
    // stored.
    const QByteArray bookmark("{\"version\":1}\0tail", 18);
    BookmarkStore::persistRefreshedBookmark(pool(), QStringLiteral("pending"), bookmark);
    EXPECT_EQ(queryText("SELECT hex(file_bookmark) FROM tracks WHERE id = 'pending'"),
              bookmark.toHex().toUpper().toStdString());
    EXPECT_NE(column("pending", "updated_at"), kOldTime);

    // An unknown id changes nothing and still says it refreshed.
    BookmarkStore::persistRefreshedBookmark(pool(), QStringLiteral("nobody"), bookmark);
    EXPECT_EQ(log.messages(kCategory),
              (QStringList{QStringLiteral("Refreshed bookmark for track pending"),
                           QStringLiteral("Refreshed bookmark for track nobody")}));
}

TEST_F(BookmarkStoreTest, ClearsOnlyUnreachableTracks)
{
    // The call is made for each row whatever its status, so the condition on "unreachable" has to
    // lie in the store itself.
    for (const char* id : kStatuses) {
        BookmarkStore::clearUnreachableStatus(pool(), QString::fromLatin1(id));
    }
    EXPECT_EQ(column("unreachable", "analysis_status"), "pending");
    EXPECT_EQ(column("unreachable", "analysis_failure_reason"), "NULL");
    EXPECT_EQ(column("unreachable", "analysis_failed_at"), "NULL");
    // Clearing removes the failure's reason and time but keeps the number of attempts.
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
    storage::LogCapture log;
    // With the table gone both statements fail. The calls must still return normally and leave one
    // line each, whose prefix tells which operation failed.
    exec("DROP TABLE tracks");
    BookmarkStore::persistRefreshedBookmark(pool(), QStringLiteral("x"), "b");
    BookmarkStore::clearUnreachableStatus(pool(), QStringLiteral("x"));
    const QStringList lines = log.messages(kCategory);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("bookmark_persist: ")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("unreachable_clear: ")));
}

}  // namespace
}  // namespace quelto::import
