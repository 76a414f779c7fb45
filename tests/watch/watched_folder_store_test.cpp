/*
 * Runs the WatchedFolderStore functions against rows written with plain SQL, so the expected
 * results don't depend on the service that normally fills the table. The functions take a database
 * connection, and the tests call them inside the pool's read or write. The first tests cover the
 * watched_folders table: order, the enabled filter, and updates and removal by id. The later ones
 * cover the index built from tracks, where paths are normalised and several rows can compete for
 * one path, and how bad column values are handled.
 */
#include "watch/watched_folder_store.h"

#include <gtest/gtest.h>

#include "support/storage_fixture.h"
#include "watch/watch_test_support.h"

namespace quelto::watch {
namespace {

using test::q;

class WatchedFolderStoreTest : public storage::StorageTest {
protected:
    // Runs the callable on a pool connection and hands back the pool's result, which the tests
    // check for success before reading the value.
    template <class F>
    auto read(F fn)
    {
        return pool().read(fn);
    }
};

TEST_F(WatchedFolderStoreTest, EnabledFoldersInTheOrderAdded)
{
    // The rows go in out of date order, with the disabled one dated between the others, so neither
    // insertion order nor a missing filter could give the expected list.
    exec(
        "INSERT INTO watched_folders (id, bookmark, display_path, added_at, last_scanned_at, "
        "enabled) VALUES "
        "('late', x'01', '/m/Late', '2026-02-01T00:00:00Z', '2026-02-02T00:00:00Z', 1),"
        "('off', x'02', '/m/Off', '2026-01-15T00:00:00Z', NULL, 0),"
        "('early', x'03', '/m/Early', '2026-01-01T00:00:00Z', NULL, 1)");
    const auto folders =
        read([](SQLite::Database& db) { return WatchedFolderStore::fetchEnabledFolders(db); });
    ASSERT_TRUE(folders.has_value());
    // The row inserted last comes first because its added_at is the earliest; a last_scanned_at of
    // NULL becomes nullopt.
    const std::vector<StoredFolder> expected{
        {WatchedFolderId{q("early")}, QByteArray("\x03"), q("/m/Early"), std::nullopt},
        {WatchedFolderId{q("late")}, QByteArray("\x01"), q("/m/Late"), q("2026-02-02T00:00:00Z")},
    };
    EXPECT_EQ(*folders, expected);

    const auto paths =
        read([](SQLite::Database& db) { return WatchedFolderStore::fetchDisplayPaths(db); });
    ASSERT_TRUE(paths.has_value());
    EXPECT_EQ(paths->size(), 3);  // disabled rows count for overlaps
    EXPECT_TRUE(paths->contains(q("/m/Off")));
}

TEST_F(WatchedFolderStoreTest, WritesTouchOnlyTheirRow)
{
    exec(
        "INSERT INTO watched_folders (id, bookmark, display_path, added_at) VALUES "
        "('A', x'01', '/m/A', '2026-01-01T00:00:00Z'), ('B', x'02', '/m/B', "
        "'2026-01-02T00:00:00Z')");
    const WatchedFolderId a{q("A")};
    ASSERT_TRUE(pool().write([&](SQLite::Database& db) {
        return WatchedFolderStore::updateFolderBookmark(db, QByteArray("new"), a);
    }));
    ASSERT_TRUE(pool().write([&](SQLite::Database& db) {
        return WatchedFolderStore::updateLastScanned(db, q("2026-03-01T00:00:00Z"), a);
    }));
    // An id that matches no row is not an error: the write succeeds and changes nothing.
    ASSERT_TRUE(pool().write([&](SQLite::Database& db) {
        return WatchedFolderStore::updateLastScanned(db, q("2026-03-01T00:00:00Z"),
                                                     WatchedFolderId{q("nobody")});
    }));
    EXPECT_EQ(
        queryText("SELECT bookmark || '|' || last_scanned_at FROM watched_folders WHERE id = 'A'"),
        "new|2026-03-01T00:00:00Z");
    // The bookmark is the unprintable byte 02, hence hex(). IFNULL is needed because joining a
    // NULL with || would make the whole text NULL.
    EXPECT_EQ(queryText("SELECT hex(bookmark) || '|' || IFNULL(last_scanned_at, '-') FROM "
                        "watched_folders WHERE id = 'B'"),
              "02|-");
    ASSERT_TRUE(pool().write(
        [&](SQLite::Database& db) { return WatchedFolderStore::removeFolder(db, a); }));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM watched_folders"), 1);
}

TEST_F(WatchedFolderStoreTest, LibraryIndex)
{
    using test::TrackRow;
    // After normalisation the five rows share three paths: "/m/./a.wav/" becomes "/m/a.wav" and
    // "/m//b.wav" becomes "/m/b.wav". They cover a removed row before a live one, two live rows,
    // and a removed row alone.
    for (const TrackRow& row : {
             TrackRow{q("removedFirst"), q("/m/a.wav"), 10, q("completed"), q("h1"), true},
             TrackRow{q("live"), q("/m/./a.wav/"), 11, q("unreachable"), q("h1")},
             TrackRow{q("liveFirst"), q("/m/b.wav"), std::nullopt, q("completed"), q("")},
             TrackRow{q("liveSecond"), q("/m//b.wav"), 5, q("completed"), std::nullopt},
             TrackRow{q("removedOnly"), q("/m/c.wav"), 7, q("failed"), q("h2"), true},
         }) {
        exec(test::insertTrackSql(row));
    }
    const auto index =
        read([](SQLite::Database& db) { return WatchedFolderStore::fetchLibraryIndex(db); });
    ASSERT_TRUE(index.has_value());

    // The table is read in insertion order: the first live row for a key wins.
    ASSERT_EQ(index->files.size(), 5u);
    // The file list keeps one entry per row, removed ones included, and holds the normalised path
    // instead of the stored spelling.
    EXPECT_EQ(index->files[1], (LibraryFile{TrackId{q("live")}, q("/m/a.wav"), false, true}));
    EXPECT_EQ(index->paths.size(), 3);
    // The removed row with size 10 is read first, but the live row with size 11 replaces it.
    EXPECT_EQ(index->paths.value(q("/m/a.wav")),
              (IndexedFile{TrackId{q("live")}, 11, false, true}));
    // With no live row for the path, the removed one stays in the index and is flagged as removed.
    // A status of "failed" does not make it unreachable.
    EXPECT_EQ(index->paths.value(q("/m/c.wav")),
              (IndexedFile{TrackId{q("removedOnly")}, 7, true, false}));
    // The second live row has a size of 5, yet the first keeps the path even though its own size
    // is unknown.
    EXPECT_EQ(index->paths.value(q("/m/b.wav")),
              (IndexedFile{TrackId{q("liveFirst")}, std::nullopt, false, false}));

    EXPECT_EQ(index->hashes.size(), 2);  // no entry for an absent or empty hash
    // Unlike paths, hashes keep every match, so the removed row and the live row are both found
    // under h1.
    EXPECT_EQ(index->hashes.value(q("h1")).size(), 2u);
    EXPECT_EQ(index->hashes.value(q("h2")),
              (std::vector<HashMatch>{{TrackId{q("removedOnly")}, q("/m/c.wav"), true, 7}}));
}

TEST_F(WatchedFolderStoreTest, AStatusThatIsNotTextDoesNotFailTheIndex)
{
    exec(test::insertTrackSql({q("odd"), q("/m/x.wav"), 1}));
    // The table holds just the row inserted above, so the update needs no WHERE clause. A NULL
    // status must read as not unreachable instead of failing the whole index.
    exec("UPDATE tracks SET analysis_status = NULL");
    const auto index =
        read([](SQLite::Database& db) { return WatchedFolderStore::fetchLibraryIndex(db); });
    ASSERT_TRUE(index.has_value());
    EXPECT_FALSE(index->paths.value(q("/m/x.wav")).unreachable);
}

TEST_F(WatchedFolderStoreTest, ANullBookmarkFailsTheFolderRead)
{
    // The table is rebuilt with a bookmark column that accepts NULL. The enabled default of 1
    // matters: it puts the bad row among those that fetchEnabledFolders reads.
    exec(
        "CREATE TABLE copy AS SELECT * FROM watched_folders; DROP TABLE watched_folders;"
        "CREATE TABLE watched_folders (id TEXT NOT NULL PRIMARY KEY, bookmark BLOB, display_path "
        "TEXT NOT NULL,"
        " added_at TEXT NOT NULL, last_scanned_at TEXT, enabled INTEGER NOT NULL DEFAULT 1);"
        "INSERT INTO watched_folders (id, bookmark, display_path, added_at) VALUES ('A', NULL, "
        "'/m', 'x')");
    const auto folders =
        read([](SQLite::Database& db) { return WatchedFolderStore::fetchEnabledFolders(db); });
    // One unreadable row fails the whole read; it is not skipped or returned with an empty
    // bookmark.
    EXPECT_FALSE(folders.has_value());
}

}  // namespace
}  // namespace quelto::watch
