/*
 * Checks that deleting the local library is refused while another live process has it open, and
 * works once that process is gone. The fixture starts a child process on a temporary folder and
 * hashes the folder's contents. Each refused reset must then leave those hashes unchanged.
 * Refusals are provoked both through DatabaseManager directly and through DatabaseBootstrap, which
 * turns them into its Failed state.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/recovery_texts.h"
#include "storage/storage_error.h"
#include "support/library_holder.h"
#include "support/storage_fixture.h"

namespace quelto::storage {
namespace {

using State = DatabaseBootstrap::State;
using testing_support::contentHashes;
using testing_support::LibraryHolder;

// A library that another live QUELTO process (a child of this test) has open, with a tag row
// and an artwork file in it.
class LibraryHeldElsewhere : public testing::Test {
protected:
    // The hashes are taken only after the holder has started, so they include the files it has
    // open. Requiring the named entries keeps a later comparison from passing merely because both
    // maps are empty.
    void SetUp() override
    {
        ASSERT_TRUE(holder.start()) << holder.output().toStdString();
        before = contentHashes(folder);
        for (const char* entry : {"library.sqlite", "library.sqlite-wal", "library.sqlite-shm",
                                  "artwork/T1.jpg", ".quelto.lock"}) {
            ASSERT_TRUE(before.contains(QString::fromLatin1(entry))) << entry;
        }
    }

    // The hook keeps a pointer to the fixture, so the returned bootstrap must not outlive the test
    // body.
    std::unique_ptr<DatabaseBootstrap> makeBootstrap(DatabaseManager& manager)
    {
        DatabaseBootstrap::Hooks hooks;
        hooks.capture = [this](const Error&, const QMap<QString, QString>& extras) {
            captured.append(extras.value(QStringLiteral("stage")));
        };
        return std::make_unique<DatabaseBootstrap>(manager, hooks);
    }

    static void expectRefusal(const Error& error)
    {
        EXPECT_EQ(error.domain, kSqliteDomain);
        EXPECT_EQ(primarySqliteCode(error), kSqliteBusy);
        EXPECT_EQ(error.message, texts::kLibraryInUseReset);
        EXPECT_TRUE(error.message.endsWith(QStringLiteral("Quit the other QUELTO window first.")));
    }

    // Members are built in this order and destroyed in reverse: folder needs dir, holder needs
    // folder, and holder goes away before the temporary directory is removed.
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("quelto"));
    LibraryHolder holder{folder};
    QMap<QString, QByteArray> before;
    QStringList captured;
};

TEST_F(LibraryHeldElsewhere, NoResetDeletesItWhoeverAsks)
{
    {
        SCOPED_TRACE("the manager's deletion itself");
        LogCapture log;
        DatabaseManager manager(folder);
        const Result<void> deleted = manager.deleteLocalStorage();
        ASSERT_FALSE(deleted);
        expectRefusal(deleted.error());
        EXPECT_FALSE(manager.holdsLibrary());
        EXPECT_FALSE(log.messages(QStringLiteral("database"), QStringLiteral("Local storage kept")).isEmpty());
        EXPECT_TRUE(log.messages(QStringLiteral("database"), QStringLiteral("Local storage deleted")).isEmpty());
        EXPECT_EQ(contentHashes(folder), before);
    }
    {
        SCOPED_TRACE("the bootstrap, after the open it refused");
        DatabaseManager manager(folder);
        auto bootstrap = makeBootstrap(manager);
        bootstrap->setup();
        ASSERT_EQ(bootstrap->state(), State::Failed);
        EXPECT_EQ(primarySqliteCode(*bootstrap->error()), kSqliteBusy);
        EXPECT_FALSE(manager.pool());
        // Drops whatever the failed setup reported, so the emptiness check below speaks of the
        // reset alone.
        captured.clear();

        LogCapture log;
        bootstrap->resetLocalLibrary();
        ASSERT_EQ(bootstrap->state(), State::Failed);
        expectRefusal(*bootstrap->error());
        // The log capture began after setup, so exact equality means the reset wrote this one line
        // and nothing else under "app".
        EXPECT_EQ(log.messages(QStringLiteral("app")),
                  QStringList{QStringLiteral("Reset failed: %1").arg(texts::kLibraryInUseReset)});
        EXPECT_TRUE(captured.isEmpty());
        EXPECT_EQ(contentHashes(folder), before);
    }
    {
        SCOPED_TRACE("the bootstrap, before any open");
        DatabaseManager manager(folder);
        auto bootstrap = makeBootstrap(manager);
        bootstrap->resetLocalLibrary();
        ASSERT_EQ(bootstrap->state(), State::Failed);
        expectRefusal(*bootstrap->error());
        EXPECT_EQ(contentHashes(folder), before);
    }
}

TEST_F(LibraryHeldElsewhere, ALockLeftByAProcessThatIsGoneBlocksNothing)
{
    // The lock file must still exist after the kill; otherwise the test would show only that a
    // folder without a lock can be reset.
    holder.kill();
    ASSERT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral(".quelto.lock"))));

    DatabaseManager manager(folder);
    auto bootstrap = makeBootstrap(manager);
    bootstrap->resetLocalLibrary();

    ASSERT_EQ(bootstrap->state(), State::Ready);
    EXPECT_TRUE(manager.holdsLibrary());
    const auto tags = manager.pool()->read(
        [](SQLite::Database& db) { return db.execAndGet("SELECT COUNT(*) FROM tags").getInt(); });
    // A failed read gives -1, so it cannot pass for the zero rows expected in the newly created
    // library.
    EXPECT_EQ(tags.value_or(-1), 0);
    EXPECT_TRUE(QDir(manager.artworkFolder()).isEmpty());
}

}  // namespace
}  // namespace quelto::storage
