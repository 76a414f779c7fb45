/*
 * Runs DatabaseManager on real folders: opening and migrating a library, deleting it, and the
 * static artwork helpers. The tests prepare files, call setup or deleteLocalStorage, and then
 * check the result, the pool and what is left on disk. The pool marks how far things got: a failed
 * open leaves none, a failed migration keeps one, and a deletion drops it. Tests that take away
 * write permission give it back before their first check, so that the temporary folder can be
 * cleaned up.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Statement.h>

#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/migration_runner.h"
#include "storage/schema.h"
#include "storage/storage_error.h"
#include "support/storage_fixture.h"

namespace quelto::storage {
namespace {

// True only when every byte was accepted, so an empty array succeeds with 0 == 0 and leaves an
// empty file. An existing file is truncated. The parent folder must exist, as QFile does not
// create it.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class DatabaseManagerTest : public testing::Test {
protected:
    // A library folder two levels below a folder that does not exist yet.
    QString libraryFolder() const { return m_dir.filePath(QStringLiteral("data/share/quelto")); }
    QString entry(const QString& name) const { return QDir(libraryFolder()).filePath(name); }

    // Removed with its contents after each test, as every test gets a fixture of its own.
    QTemporaryDir m_dir;
};

TEST_F(DatabaseManagerTest, FirstLaunchCreatesTheFoldersAndMigratesAnEmptyLibrary)
{
    LogCapture log;
    DatabaseManager manager(libraryFolder());
    EXPECT_EQ(manager.databasePath(), entry(QStringLiteral("library.sqlite")));
    EXPECT_FALSE(QFile::exists(libraryFolder()));  // asking for the path creates nothing

    ASSERT_TRUE(manager.setup());
    EXPECT_TRUE(QFileInfo(entry(QStringLiteral("artwork"))).isDir());
    ASSERT_TRUE(manager.pool());
    EXPECT_EQ(manager.databasePath(), entry(QStringLiteral("library.sqlite")));
    EXPECT_EQ(manager.artworkFolder(), entry(QStringLiteral("artwork")));
    auto applied = MigrationRunner::appliedIdentifiers(*manager.pool());
    ASSERT_TRUE(applied);
    // Compared with the list of identifiers instead of a number, so adding a migration needs no
    // change here. The cast avoids comparing signed with unsigned.
    EXPECT_EQ(applied->size(), qsizetype(kMigrationIdentifiers.size()));

    const QStringList lines = log.messages(QStringLiteral("database"));
    ASSERT_FALSE(lines.isEmpty());
    // The first line must carry the private marker in place of the path, which is checked from
    // both sides: the marker is there and the folder is not.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Database opened at <private:")));
    EXPECT_FALSE(lines.first().contains(libraryFolder()));  // the path stays private
    EXPECT_EQ(lines.last(), QStringLiteral("Migrations complete"));
}

TEST_F(DatabaseManagerTest, ReopeningAMigratedLibraryRunsNoMigration)
{
    { DatabaseManager first(libraryFolder()); ASSERT_TRUE(first.setup()); }
    // Created once the first manager is gone, so that only the reopening is recorded.
    LogCapture log;
    DatabaseManager manager(libraryFolder());
    ASSERT_TRUE(manager.setup());
    const QStringList lines = log.messages(QStringLiteral("database"));
    // The opening line and the closing one; nothing in between leaves no room for a line about a
    // migration being run.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.last(), QStringLiteral("Migrations complete"));
}

TEST_F(DatabaseManagerTest, AFileThatIsNotADatabaseFailsTheOpenAndKeepsNoPool)
{
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    // 4096 bytes without the SQLite header, so the file is refused as no database.
    ASSERT_TRUE(writeFile(entry(QStringLiteral("library.sqlite")), QByteArray(4096, 'x')));
    DatabaseManager manager(libraryFolder());
    auto failed = manager.setup();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().domain, kSqliteDomain);
    EXPECT_EQ(primarySqliteCode(failed.error()), 26);  // SQLITE_NOTADB
    EXPECT_FALSE(manager.pool());
}

TEST_F(DatabaseManagerTest, AFailedMigrationKeepsThePoolAndARetryReplacesIt)
{
    // A library left at v30 with a table in the way of v31.
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    {
        // Builds a library that stops at the named migration. The block closes this pool before
        // the manager opens the same file.
        auto old = openPoolMigratedTo(entry(QStringLiteral("library.sqlite")), QStringLiteral("v30_track_links"));
        ASSERT_TRUE(old);
        // The name is one that v31 needs, so that migration fails on a table that already exists.
        ASSERT_TRUE(old->write([](SQLite::Database& db) { db.exec("CREATE TABLE watched_folders (id TEXT)"); }));
    }
    DatabaseManager manager(libraryFolder());
    ASSERT_FALSE(manager.setup());
    const auto failedPool = manager.pool();
    ASSERT_TRUE(failedPool);
    // The 30 earlier migrations stay recorded; the failed v31 is not among them.
    EXPECT_EQ(MigrationRunner::appliedIdentifiers(*failedPool)->size(), 30);

    // The kept pool is still usable, and here it removes the obstacle itself.
    ASSERT_TRUE(failedPool->write([](SQLite::Database& db) { db.exec("DROP TABLE watched_folders"); }));
    ASSERT_TRUE(manager.setup());
    // A retry opens a new pool and does not go on with the one from the failed attempt.
    EXPECT_NE(manager.pool(), failedPool);
    EXPECT_EQ(MigrationRunner::appliedIdentifiers(*manager.pool())->size(),
              qsizetype(kMigrationIdentifiers.size()));
}

TEST_F(DatabaseManagerTest, DeleteLocalStorageRemovesOnlyTheLibraryEntries)
{
    DatabaseManager manager(libraryFolder());
    ASSERT_TRUE(manager.setup());
    // One file inside the artwork folder and one the manager does not know, to show that the
    // folder goes with its contents while a stranger stays.
    ASSERT_TRUE(writeFile(entry(QStringLiteral("artwork/T1.jpg")), "jpg"));
    ASSERT_TRUE(writeFile(entry(QStringLiteral("keep.txt")), "mine"));

    LogCapture log;
    ASSERT_TRUE(manager.deleteLocalStorage());
    EXPECT_FALSE(manager.pool());
    // The -wal and -shm files belong to the database: an old log left beside a new library file
    // would not match it.
    for (const char* gone : {"library.sqlite", "library.sqlite-wal", "library.sqlite-shm", "artwork"}) {
        EXPECT_FALSE(QFile::exists(entry(QString::fromLatin1(gone)))) << gone;
    }
    EXPECT_TRUE(QFile::exists(entry(QStringLiteral("keep.txt"))));
    EXPECT_TRUE(log.messages(QStringLiteral("database")).contains(QStringLiteral("Local storage deleted")));

    // Only the database file present: the missing entries are no error.
    ASSERT_TRUE(writeFile(entry(QStringLiteral("library.sqlite")), ""));
    // Also shows that a deletion works with no pool open, since the first one dropped it.
    EXPECT_TRUE(manager.deleteLocalStorage());
    EXPECT_FALSE(QFile::exists(entry(QStringLiteral("library.sqlite"))));
}

TEST_F(DatabaseManagerTest, DeleteLocalStorageStopsAtTheFirstFailedRemoval)
{
    // A -wal entry that cannot be removed: a folder holding a file in a read-only folder.
    const QString locked = entry(QStringLiteral("library.sqlite-wal/locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(writeFile(locked + QStringLiteral("/file"), "x"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The entries around the blocked one must exist beforehand, or the checks below could not tell
    // a removed entry from one that was never there.
    ASSERT_TRUE(writeFile(entry(QStringLiteral("library.sqlite")), ""));
    ASSERT_TRUE(writeFile(entry(QStringLiteral("library.sqlite-shm")), ""));
    ASSERT_TRUE(QDir().mkpath(entry(QStringLiteral("artwork"))));

    DatabaseManager manager(libraryFolder());
    Result<void> deleted;
    {
        // Covers only the deletion, the one call that has to run into the missing write
        // permission.
        WithoutFileOverride asUser;
        deleted = manager.deleteLocalStorage();
    }
    // Comes before the first ASSERT, which would return and leave a folder that the temporary
    // directory may be unable to delete.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().domain, kFileDomain);
    EXPECT_EQ(deleted.error().code, static_cast<int>(FileErrorCode::PermissionDenied));
    // Shows the order of removal: the database file is gone, the -wal entry fails, and so -shm and
    // artwork are never reached.
    EXPECT_FALSE(QFile::exists(entry(QStringLiteral("library.sqlite"))));
    EXPECT_TRUE(QFile::exists(entry(QStringLiteral("library.sqlite-shm"))));
    EXPECT_TRUE(QFileInfo(entry(QStringLiteral("artwork"))).isDir());
}

TEST_F(DatabaseManagerTest, ArtworkFilesAndFolder)
{
    const QString artwork = m_dir.filePath(QStringLiteral("artwork"));
    ASSERT_TRUE(QDir().mkpath(artwork));
    ASSERT_TRUE(writeFile(artwork + QStringLiteral("/A.jpg"), "a"));
    ASSERT_TRUE(writeFile(artwork + QStringLiteral("/B.jpg"), "b"));
    ASSERT_TRUE(writeFile(m_dir.filePath(QStringLiteral("outside.jpg")), "o"));

    // Three kinds of id: A names A.jpg and is deleted, MISSING has no file and is passed over, and
    // ../outside would reach outside.jpg if it were simply joined to the folder.
    DatabaseManager::deleteArtworkFiles({QStringLiteral("A"), QStringLiteral("MISSING"), QStringLiteral("../outside")},
                                        artwork);
    EXPECT_FALSE(QFile::exists(artwork + QStringLiteral("/A.jpg")));
    EXPECT_TRUE(QFile::exists(artwork + QStringLiteral("/B.jpg")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("outside.jpg"))));  // ids are no paths

    // B.jpg is still there, so this call has to empty an existing folder; the one further down has
    // to create a missing one.
    DatabaseManager::recreateArtworkFolder(artwork);
    EXPECT_TRUE(QDir(artwork).isEmpty());
    ASSERT_TRUE(QDir(artwork).removeRecursively());
    DatabaseManager::recreateArtworkFolder(artwork);
    EXPECT_TRUE(QFileInfo(artwork).isDir());
}

}  // namespace
}  // namespace quelto::storage
