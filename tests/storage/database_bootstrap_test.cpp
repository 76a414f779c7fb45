/*
 * Runs DatabaseBootstrap over real files in a temporary folder and checks its states, errors, log
 * lines, reset and reveal calls. Every test builds a DatabaseManager first and a bootstrap on top
 * of it, since the bootstrap works through a reference to the manager. Hooks from the fixture
 * write what the bootstrap reports or reveals into lists, which the tests compare along with file
 * bytes and folder listings. A LogCapture is created just before the step whose lines matter, so
 * that earlier output stays out of the counts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include "platform/version.h"
#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/storage_error.h"
#include "support/storage_fixture.h"

namespace quelto::storage {
namespace {

using State = DatabaseBootstrap::State;

// One call of the capture hook, copied so that a test can check the error and its extras after
// setup has returned.
struct Capture {
    Error error;
    QMap<QString, QString> extras;
};

// A file that cannot be opened reads as empty, so a before and after comparison proves something
// only for a file that had bytes at the start.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder's entries apart from the instance lock, which the bootstrap holds while it lives.
QStringList entriesOf(const QString& folder)
{
    // Hidden entries are listed so that a leftover dot file would show too, and sorting by name
    // lets two listings be compared with ==.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                               QDir::Name);
    names.removeAll(QStringLiteral(".quelto.lock"));
    return names;
}

class DatabaseBootstrapTest : public testing::Test {
protected:
    // The folder itself is not created here, so a test that does not make it starts like a first
    // launch.
    QString folder() const { return m_dir.filePath(QStringLiteral("quelto")); }
    QString entry(const QString& name) const { return QDir(folder()).filePath(name); }

    // The hooks hold this, so the bootstrap must not outlive the fixture. Returning a unique_ptr
    // lets a test end one instance while another goes on.
    std::unique_ptr<DatabaseBootstrap> makeBootstrap(DatabaseManager& manager)
    {
        DatabaseBootstrap::Hooks hooks;
        hooks.capture = [this](const Error& error, const QMap<QString, QString>& extras) {
            captures.append(Capture{error, extras});
        };
        hooks.revealFile = [this](const QString& path) { revealed.append(QStringLiteral("file:") + path); };
        hooks.openFolder = [this](const QString& path) { revealed.append(QStringLiteral("folder:") + path); };
        return std::make_unique<DatabaseBootstrap>(manager, hooks);
    }

    // Fills the database file with 8192 bytes of 'x', which lack the SQLite header. The artwork
    // folder is made as well, so that a setup creating it cannot change the listing compared
    // later. An ASSERT in here leaves only this helper, not the calling test.
    void writeGarbageDatabase()
    {
        ASSERT_TRUE(QDir().mkpath(entry(QStringLiteral("artwork"))));
        QFile file(entry(QStringLiteral("library.sqlite")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }

    // Deletes the folder and its contents when the fixture goes, which is after the managers and
    // bootstraps local to a test body are gone.
    QTemporaryDir m_dir;
    QList<Capture> captures;
    // Calls in order, with a prefix telling which of the two hooks was called.
    QStringList revealed;
};

TEST_F(DatabaseBootstrapTest, FirstLaunchEndsReadyWithTheLaunchLine)
{
    LogCapture log;
    DatabaseManager manager(folder());
    auto bootstrap = makeBootstrap(manager);
    EXPECT_EQ(bootstrap->state(), State::Loading);
    QSignalSpy changes(bootstrap.get(), &DatabaseBootstrap::stateChanged);

    bootstrap->setup();

    EXPECT_EQ(bootstrap->state(), State::Ready);
    // The state was Loading already, yet setup announces it again: two signals, Loading and then
    // Ready, not one.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).at(0).value<State>(), State::Loading);
    EXPECT_EQ(changes.at(1).at(0).value<State>(), State::Ready);
    EXPECT_TRUE(log.messages(QStringLiteral("app")).contains(
        QStringLiteral("QUELTO %1 launched").arg(appVersionString())));
    EXPECT_TRUE(captures.isEmpty());
}

TEST_F(DatabaseBootstrapTest, AFileThatIsNotADatabaseFailsAndStaysUntouched)
{
    writeGarbageDatabase();
    const QByteArray before = readFile(entry(QStringLiteral("library.sqlite")));
    // Listed before the manager and bootstrap exist, so whatever they leave behind counts as a
    // difference.
    const QStringList entriesBefore = entriesOf(folder());
    LogCapture log;
    DatabaseManager manager(folder());
    auto bootstrap = makeBootstrap(manager);

    bootstrap->setup();

    ASSERT_EQ(bootstrap->state(), State::Failed);
    ASSERT_TRUE(bootstrap->error());
    EXPECT_EQ(bootstrap->error()->domain, kSqliteDomain);
    // 26 is SQLITE_NOTADB.
    EXPECT_EQ(primarySqliteCode(*bootstrap->error()), 26);
    EXPECT_TRUE(log.messages(QStringLiteral("app")).contains(
        QStringLiteral("Database setup failed: %1").arg(bootstrap->error()->description())));
    // One failed setup gives exactly one report, and its extras hold the stage and nothing else.
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(captures[0].extras, (QMap<QString, QString>{{QStringLiteral("stage"), QStringLiteral("db_migration")}}));
    EXPECT_EQ(readFile(entry(QStringLiteral("library.sqlite"))), before);
    EXPECT_EQ(entriesOf(folder()), entriesBefore);

    // Retry once the cause is gone.
    ASSERT_TRUE(QFile::remove(entry(QStringLiteral("library.sqlite"))));
    // The same bootstrap recovers from Failed; a successful setup also clears the stored error.
    bootstrap->setup();
    EXPECT_EQ(bootstrap->state(), State::Ready);
    EXPECT_FALSE(bootstrap->error());
}

TEST_F(DatabaseBootstrapTest, ADatabaseLockedByAnotherConnectionFailsAsBusy)
{
    ASSERT_TRUE(QDir().mkpath(entry(QStringLiteral("artwork"))));
    SQLite::Database other(entry(QStringLiteral("library.sqlite")).toStdString(),
                           SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    other.exec("CREATE TABLE elsewhere (x INTEGER); INSERT INTO elsewhere VALUES (1)");
    // The new file still uses a rollback journal, where an exclusive transaction keeps out readers
    // as well as writers, so setup cannot even read the schema.
    other.exec("BEGIN EXCLUSIVE");
    other.exec("INSERT INTO elsewhere VALUES (2)");
    const QByteArray before = readFile(entry(QStringLiteral("library.sqlite")));

    DatabaseManager manager(folder());
    auto bootstrap = makeBootstrap(manager);
    bootstrap->setup();

    ASSERT_EQ(bootstrap->state(), State::Failed);
    EXPECT_EQ(primarySqliteCode(*bootstrap->error()), 5);  // SQLITE_BUSY, at once
    EXPECT_EQ(readFile(entry(QStringLiteral("library.sqlite"))), before);
    // Opening a library turns on the write-ahead log; a -wal file here would mean the failed setup
    // had got that far in someone else's database.
    EXPECT_FALSE(QFile::exists(entry(QStringLiteral("library.sqlite-wal"))));
    other.exec("ROLLBACK");
}

TEST_F(DatabaseBootstrapTest, AnUnreadableLibraryFolderFailsWithAPermissionError)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::Permissions()));
    DatabaseManager manager(folder());
    auto bootstrap = makeBootstrap(manager);
    {
        // Held only around the call that has to be refused. Permission bits alone do not stop a
        // process running as root.
        WithoutFileOverride asUser;
        bootstrap->setup();
    }
    // Done before the checks, because a failed ASSERT returns at once and the folder would stay
    // closed, and because the emptiness check below needs a folder it can list.
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_EQ(bootstrap->state(), State::Failed);
    EXPECT_EQ(bootstrap->error()->domain, kFileDomain);
    EXPECT_EQ(bootstrap->error()->code, static_cast<int>(FileErrorCode::PermissionDenied));
    EXPECT_EQ(captures.size(), 1);
    EXPECT_TRUE(QDir(folder()).isEmpty());
}

TEST_F(DatabaseBootstrapTest, ASecondInstanceOnTheSameLibraryIsRefused)
{
    // On the heap, so that the first instance can be ended in the middle of the test.
    auto firstManager = std::make_unique<DatabaseManager>(folder());
    auto first = makeBootstrap(*firstManager);
    first->setup();
    ASSERT_EQ(first->state(), State::Ready);

    DatabaseManager secondManager(folder());
    auto second = makeBootstrap(secondManager);
    second->setup();
    ASSERT_EQ(second->state(), State::Failed);
    EXPECT_EQ(second->error()->domain, kSqliteDomain);
    EXPECT_EQ(primarySqliteCode(*second->error()), 5);
    // The code is the same as for a database locked by another connection, so the message is what
    // tells the two cases apart.
    EXPECT_TRUE(second->error()->message.contains(QStringLiteral("another QUELTO process")));
    EXPECT_FALSE(secondManager.pool());  // it never opened the database

    // Nor does its reset touch the library the first one has open.
    const QByteArray database = readFile(entry(QStringLiteral("library.sqlite")));
    // A reset has to meet the same refusal before it deletes anything.
    second->resetLocalLibrary();
    ASSERT_EQ(second->state(), State::Failed);
    EXPECT_EQ(primarySqliteCode(*second->error()), 5);
    EXPECT_EQ(readFile(entry(QStringLiteral("library.sqlite"))), database);
    // The first instance is still using this log. It can hold committed changes that are not in
    // the main file yet, so deleting it could lose them.
    EXPECT_TRUE(QFile::exists(entry(QStringLiteral("library.sqlite-wal"))));
    EXPECT_TRUE(QDir(entry(QStringLiteral("artwork"))).exists());
    EXPECT_TRUE(first->error() == std::nullopt && firstManager->pool());

    // The bootstrap goes before the manager it refers to. Its end releases the instance lock, and
    // the second bootstrap can then succeed without being rebuilt.
    first.reset();  // the first instance quits
    firstManager.reset();
    second->setup();
    EXPECT_EQ(second->state(), State::Ready);
}

TEST_F(DatabaseBootstrapTest, ResetStartsAnEmptyLibrary)
{
    DatabaseManager manager(folder());
    auto bootstrap = makeBootstrap(manager);
    bootstrap->setup();
    // A row and an artwork file give the reset something to remove in both places.
    ASSERT_TRUE(manager.pool()->write([](SQLite::Database& db) {
        db.exec("INSERT INTO tags (id, name, created_at) VALUES ('G', 'dub', 'c')");
    }));
    QFile art(entry(QStringLiteral("artwork/T.jpg")));
    ASSERT_TRUE(art.open(QIODevice::WriteOnly));
    art.close();

    // Starts after the first setup, so that setup's launch line is not counted below.
    LogCapture log;
    bootstrap->resetLocalLibrary();

    ASSERT_EQ(bootstrap->state(), State::Ready);
    // The pool is asked for again, since the reset deleted the storage behind the earlier one.
    auto tags = manager.pool()->read([](SQLite::Database& db) { return db.execAndGet("SELECT COUNT(*) FROM tags").getInt(); });
    // The fallback of -1 keeps a failed read from passing as an empty table.
    EXPECT_EQ(tags.value_or(-1), 0);
    EXPECT_TRUE(QDir(entry(QStringLiteral("artwork"))).isEmpty());
    const QStringList database = log.messages(QStringLiteral("database"));
    const QStringList app = log.messages(QStringLiteral("app"));
    EXPECT_TRUE(database.contains(QStringLiteral("Local storage deleted")));
    EXPECT_EQ(app.size(), 1);  // the launch line, written after the deletion
}

TEST_F(DatabaseBootstrapTest, AFailedResetIsNotReportedAndRunsNoSetup)
{
    writeGarbageDatabase();
    // A folder takes the place of the -wal file. Its subfolder loses write permission further
    // down, so the file inside cannot be unlinked and the reset fails at this entry.
    const QString locked = entry(QStringLiteral("library.sqlite-wal/locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile inner(locked + QStringLiteral("/file"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    DatabaseManager manager(folder());
    auto bootstrap = makeBootstrap(manager);
    bootstrap->setup();
    ASSERT_EQ(bootstrap->state(), State::Failed);
    // The failed setup made its own report; clearing it leaves only what the reset might add.
    captures.clear();

    LogCapture log;
    {
        WithoutFileOverride asUser;
        bootstrap->resetLocalLibrary();
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_EQ(bootstrap->state(), State::Failed);
    EXPECT_EQ(bootstrap->error()->domain, kFileDomain);
    EXPECT_TRUE(captures.isEmpty());
    // Comparing the whole list also rules out a launch line or a second setup failure, either of
    // which would show that a setup ran after the failed reset.
    EXPECT_EQ(log.messages(QStringLiteral("app")),
              QStringList{QStringLiteral("Reset failed: %1").arg(bootstrap->error()->description())});
    EXPECT_FALSE(QFile::exists(entry(QStringLiteral("library.sqlite"))));  // no new database either
}

TEST_F(DatabaseBootstrapTest, RevealSelectsTheFileOrOpensItsFolder)
{
    DatabaseManager manager(folder());
    auto bootstrap = makeBootstrap(manager);
    // No database file exists before setup, so the folder is opened; the same call after setup
    // selects the file.
    bootstrap->revealDatabaseFile();
    bootstrap->setup();
    bootstrap->revealDatabaseFile();
    EXPECT_EQ(revealed, (QStringList{QStringLiteral("folder:") + folder(),
                                     QStringLiteral("file:") + entry(QStringLiteral("library.sqlite"))}));
}

TEST_F(DatabaseBootstrapTest, ASetupAskedForDuringASetupIsIgnored)
{
    DatabaseManager manager(folder());
    auto bootstrap = makeBootstrap(manager);
    int nested = 0;
    // Connected without a context object, so the lambda runs inside the emit, while the outer
    // setup is still on the stack.
    QObject::connect(bootstrap.get(), &DatabaseBootstrap::stateChanged, [&](State state) {
        if (state == State::Loading) {
            ++nested;
            bootstrap->setup();
        }
    });
    bootstrap->setup();
    // A nested setup that really ran would announce Loading again and raise this count above 1.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(bootstrap->state(), State::Ready);
}

}  // namespace
}  // namespace quelto::storage
