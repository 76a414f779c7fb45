/*
 * Adds, lists and removes watched folders through a WatchedFolderService that uses a test database
 * and real folders in a temporary directory, then checks both the returned values and the rows
 * left in watched_folders. The fixture makes the folders, builds services around an environment
 * and unwraps their listings. Services built in one test share the database pool and one advancing
 * clock, so the listing order follows the order of the additions. A folder must exist on disk
 * before it is added, because a path that can't be bookmarked is refused.
 */
#include "watch/watched_folder_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/storage_fixture.h"
#include "watch/watch_test_support.h"

namespace quelto::watch {
namespace {

using test::q;

// GoogleTest builds a new fixture for each test, so every test starts with its own temporary
// directory and with a clock that begins again at kNow.
class WatchedFolderServiceTest : public storage::StorageTest {
protected:
    QString folder(const char* relative)
    {
        const QString path = m_disk.filePath(q(relative));
        QDir().mkpath(path);
        return path;
    }
    WatchedFolderService service(WatchEnvironment environment = test::testEnvironment())
    {
        // Folders are listed in the order added: each addition gets a later time.
        environment.now = m_clock;
        return WatchedFolderService(library.sharedPool(), nullptr, std::move(environment));
    }
    // A failed load is recorded as a test failure and turned into an empty list, so callers assert
    // the size before they index into the result.
    std::vector<WatchedFolderItem> listed(const WatchedFolderService& s)
    {
        auto items = s.loadFolders();
        EXPECT_TRUE(items.has_value());
        return items.value_or(std::vector<WatchedFolderItem>{});
    }

    QTemporaryDir m_disk;
    // Copies of this function share one counter, so a second service built in the same test
    // continues the sequence: kNow, then kNow plus one second, and so on.
    std::function<QDateTime()> m_clock = test::advancingClock();
};

TEST_F(WatchedFolderServiceTest, AddListAndRemove)
{
    const WatchedFolderService s = service();
    const QString first = folder("Music/Promos");
    const QString second = folder("Stems");
    // The slash added here must not reach the stored display path, which is compared with the
    // plain path below.
    const auto a = s.addFolder(first + q("/"));
    ASSERT_TRUE(a.has_value()) << a.error().message.toStdString();
    const auto b = s.addFolder(second);
    ASSERT_TRUE(b.has_value());

    EXPECT_EQ(queryText("SELECT display_path FROM watched_folders WHERE id = '" +
                        a->value.toStdString() + "'"),
              first.toStdString());
    // The first clock reading adds zero seconds, so the first folder is stamped with exactly kNow.
    EXPECT_EQ(queryText("SELECT added_at || '|' || enabled FROM watched_folders WHERE id = '" +
                        a->value.toStdString() + "'"),
              test::kNowText.toStdString() + "|1");

    std::vector<WatchedFolderItem> items = listed(s);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (WatchedFolderItem{*a, first, std::nullopt, true}));
    EXPECT_EQ(items[1].id, *b);

    // Removal takes a connection rather than a service, so it runs inside the pool's write call.
    ASSERT_TRUE(pool().write(
        [&](SQLite::Database& db) { return WatchedFolderService::removeFolder(db, *a); }));
    items = listed(s);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, *b);
}

TEST_F(WatchedFolderServiceTest, OverlapsAreRefusedAndNothingIsWritten)
{
    const WatchedFolderService s = service();
    const QString promos = folder("Music/Promos");
    // The candidates below exist on disk, so their refusal comes from the overlap and not from a
    // missing folder.
    folder("Music/Promos/2024");
    folder("Music/promos");
    ASSERT_TRUE(s.addFolder(promos).has_value());

    const struct {
        const char* relative;
        const char* message;
    } cases[] = {
        {"Music/Promos", "This folder is already watched."},
        {"Music/Promos/2024", "This folder is already watched (inside Promos)."},
        {"Music", "This folder already contains a watched folder (Promos)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        const auto added = s.addFolder(m_disk.filePath(q(c.relative)));
        ASSERT_FALSE(added.has_value());
        EXPECT_TRUE(isWatchFolderError(added.error()));
        EXPECT_EQ(added.error().message, q(c.message));
    }
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM watched_folders"), 1);

    // Letter case makes another folder on Linux.
    EXPECT_TRUE(s.addFolder(m_disk.filePath(q("Music/promos"))).has_value());
}

TEST_F(WatchedFolderServiceTest, AFolderThatCannotBeBookmarkedIsABookmarkError)
{
    const auto added = service().addFolder(m_disk.filePath(q("does-not-exist")));
    ASSERT_FALSE(added.has_value());
    EXPECT_FALSE(isWatchFolderError(added.error()));
    EXPECT_EQ(added.error().domain, q("bookmark"));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM watched_folders"), 0);
}

TEST_F(WatchedFolderServiceTest, AvailabilityOfListedFolders)
{
    const WatchedFolderService s = service();
    const QString kept = folder("Kept");
    const QString deleted = folder("Deleted");
    const QString replaced = folder("Replaced");
    // Added in this order, the folders take positions 0 to 2 of the listing.
    for (const QString& path : {kept, deleted, replaced}) {
        ASSERT_TRUE(s.addFolder(path).has_value());
    }
    ASSERT_TRUE(QDir(deleted).removeRecursively());
    ASSERT_TRUE(QDir(replaced).removeRecursively());
    // The path exists again but as a plain file, which must not count as an available folder.
    test::writeFileAt(replaced, "not a folder");
    // The 2030 date sorts this row after the three stamped from kNow in 2026, so it is items[3].
    // Its bookmark leads to no folder, yet the row is still listed with its stored path.
    exec(
        "INSERT INTO watched_folders (id, bookmark, display_path, added_at) VALUES "
        "('junk', x'00', '/media/nobody/Gone/Music', '2030-01-01T00:00:00Z')");

    const std::vector<WatchedFolderItem> items = listed(s);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].available);
    EXPECT_FALSE(items[1].available);
    EXPECT_FALSE(items[2].available);
    EXPECT_FALSE(items[3].available);
    EXPECT_EQ(items[3].displayPath, q("/media/nobody/Gone/Music"));
}

TEST_F(WatchedFolderServiceTest, AFolderThatDoesNotAnswerIsUnavailableAtTheDeadline)
{
    const QString hung = folder("Hung");
    const QString fine = folder("Fine");
    // Both folders are added with an environment that does not block, so the gate is met only by
    // the listing.
    ASSERT_TRUE(service().addFolder(hung).has_value());
    ASSERT_TRUE(service().addFolder(fine).has_value());

    const test::Gate gate;
    WatchEnvironment environment = test::testEnvironment();
    // The deadline is far below the gate's own 20 second limit, so the listing has to give up on
    // the hung folder by itself.
    environment.folderDeadline = std::chrono::milliseconds(200);
    const auto realIdentify = environment.identify;
    // Capturing by value gives the lambda its own path and a Gate copy sharing the same state, so
    // a call that is still blocked does not depend on this test's locals.
    environment.identify = [=](const QString& path) {
        if (path.startsWith(hung)) {
            gate.wait();
        }
        return realIdentify(path);
    };
    const std::vector<WatchedFolderItem> items = listed(service(environment));
    // Opened only after the listing has returned, and before the assertion, which would leave the
    // test on failure with the call still blocked.
    gate.open();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].available);
    EXPECT_TRUE(items[1].available);
}

}  // namespace
}  // namespace quelto::watch
