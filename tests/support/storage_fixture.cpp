#include "support/storage_fixture.h"

#include "support/number_text.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <SQLiteCpp/Statement.h>

#include "platform/bounded_async_work.h"
#include "storage/library_migrations.h"
#include "storage/migration_runner.h"

namespace quelto::storage {

namespace {

// A library migrated once per test process; each TempLibrary starts from a copy of its file,
// which spares every test the migrations.
QString templateDatabaseFile()
{
    static const QString file = [] {
        // Static because the file must outlive this lambda: a local QTemporaryDir would delete the
        // template on return.
        static QTemporaryDir dir;
        // The manager's end closes the last connection, which folds the log into the file.
        DatabaseManager manager(dir.filePath(QStringLiteral("quelto")));
        auto ready = manager.setup();
        EXPECT_TRUE(ready) << ready.error().message.toStdString();
        return manager.databasePath();
    }();
    return file;
}

}  // namespace

TempLibrary::TempLibrary()
{
    EXPECT_TRUE(m_dir.isValid());
    const QString folder = m_dir.filePath(QStringLiteral("quelto"));
    // QFile::copy() neither creates folders nor overwrites a file, so the folder comes first, and
    // the copy must be in place before the manager opens it.
    QDir().mkpath(folder);
    EXPECT_TRUE(QFile::copy(templateDatabaseFile(), QDir(folder).filePath(QStringLiteral("library.sqlite"))));
    // m_manager is declared after m_dir, so it is destroyed before the folder is deleted.
    m_manager = std::make_unique<DatabaseManager>(folder);
    auto ready = m_manager->setup();
    EXPECT_TRUE(ready) << ready.error().message.toStdString();
}

void TempLibrary::exec(const std::string& sql)
{
    auto done = pool().write([&](SQLite::Database& db) { db.exec(sql); });
    // ASSERT_TRUE returns from this helper only; the calling test goes on with the failure
    // recorded. The streamed text is evaluated only on failure, so error() is not called on a
    // success.
    ASSERT_TRUE(done) << sql << ": " << done.error().message.toStdString();
}

std::string TempLibrary::queryText(const std::string& sql)
{
    auto value = pool().read([&](SQLite::Database& db) {
        SQLite::Statement query(db, sql);
        return query.executeStep() ? query.getColumn(0).getString() : std::string();
    });
    EXPECT_TRUE(value) << sql << ": " << value.error().message.toStdString();
    return value.value_or(std::string());
}

qint64 TempLibrary::queryInt(const std::string& sql)
{
    // A result of 0 can mean a stored zero, NULL, no row or a failed query; only the failed query
    // also fails the test.
    auto value = pool().read([&](SQLite::Database& db) -> qint64 {
        SQLite::Statement query(db, sql);
        return query.executeStep() ? query.getColumn(0).getInt64() : 0;
    });
    EXPECT_TRUE(value) << sql << ": " << value.error().message.toStdString();
    return value.value_or(0);
}

std::shared_ptr<DatabasePool> openPoolMigratedTo(const QString& path, const QString& upTo)
{
    // Opened directly, because DatabaseManager::setup() would bring the file to the current schema
    // instead of stopping at upTo.
    auto pool = DatabasePool::open(path);
    EXPECT_TRUE(pool);
    if (!pool) {
        return nullptr;
    }
    MigrationRunner runner;
    registerLibraryMigrations(runner);
    auto migrated = runner.migrate(**pool, upTo);
    EXPECT_TRUE(migrated) << migrated.error().message.toStdString();
    // Reached after a failed migration too: the test is then marked failed, but the pool is still
    // returned.
    return *pool;
}

namespace {

std::string textOf(const SQLite::Column& column)
{
    return column.isNull() ? std::string("NULL") : column.getString();
}

std::vector<std::string> names(SQLite::Database& db, const std::string& sql)
{
    std::vector<std::string> out;
    SQLite::Statement query(db, sql);
    while (query.executeStep()) {
        out.push_back(query.getColumn(0).getString());
    }
    return out;
}

// "LOWER(name)" and "deleted_at IS NULL" out of "CREATE INDEX x ON t(LOWER(name)) WHERE ...".
std::pair<std::string, std::string> expressionAndWhere(const std::string& sql)
{
    // The first group is greedy, so it runs past the inner parenthesis of LOWER(name) to the last
    // one that WHERE or the end of the text can follow. Empty SQL does not match, and both parts
    // come back empty.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\bON\s+\S+?\s*\((.*)\)(?:\s+WHERE\s+(.*))?$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto match = pattern.match(QString::fromStdString(sql));
    // simplified() folds line breaks and runs of spaces, so the same index written over several
    // lines compares equal.
    return {match.captured(1).simplified().toStdString(),
            match.captured(2).simplified().toStdString()};
}

std::string describeIndex(SQLite::Database& db, const std::string& index, const std::string& sql)
{
    std::string columns;
    bool hasExpression = false;
    SQLite::Statement info(db, "PRAGMA index_xinfo(\"" + index + "\")");
    while (info.executeStep()) {
        // index_xinfo also lists the columns SQLite appends to find the table row; they have key 0
        // and are not part of the declared index.
        if (info.getColumn("key").getInt() == 0) {
            continue;
        }
        // A cid of -2 marks an expression, which has no column name. One such entry is enough for
        // the whole list to be taken from the SQL text below.
        if (info.getColumn("cid").getInt() == -2) {
            hasExpression = true;
            continue;
        }
        columns += columns.empty() ? "" : ", ";
        columns += info.getColumn("name").getString();
        const std::string collation = info.getColumn("coll").getString();
        // BINARY is SQLite's default, so only a different collation is written out.
        if (collation != "BINARY") {
            columns += " COLLATE " + collation;
        }
    }
    // Expressions and WHERE clauses exist only in the index's SQL text.
    const auto [expression, where] = expressionAndWhere(sql);
    std::string out = hasExpression ? expression : columns;
    if (!where.empty()) {
        out += " WHERE " + where;
    }
    return out;
}

}  // namespace

std::string describeSchema(SQLite::Database& db)
{
    std::string out;
    // The underscore is escaped because LIKE takes a bare one as any character, which would also
    // drop a table named sqlitex.
    const auto tables = names(db,
                              "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                              "LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> 'grdb_migrations' ORDER BY name");
    for (const std::string& table : tables) {
        out += "table " + table + "\n";
        SQLite::Statement columns(db, "PRAGMA table_info(\"" + table + "\")");
        while (columns.executeStep()) {
            out += "  " + columns.getColumn("name").getString() + " " + columns.getColumn("type").getString();
            if (columns.getColumn("notnull").getInt() != 0) {
                out += " NOT NULL";
            }
            if (!columns.getColumn("dflt_value").isNull()) {
                out += " DEFAULT " + columns.getColumn("dflt_value").getString();
            }
            // pk is the column's place in the primary key, counted from 1, and 0 outside it: a key
            // on (a, b) gives PK1 and PK2.
            if (const int pk = columns.getColumn("pk").getInt(); pk > 0) {
                out += " PK" + quelto::testing_support::num(pk);
            }
            out += "\n";
        }
        // Constraints in a stable order: SQLite numbers foreign keys and names constraint
        // indexes by position, which a rebuilt table may change.
        std::vector<std::string> keyLines;
        SQLite::Statement keys(db, "PRAGMA foreign_key_list(\"" + table + "\")");
        while (keys.executeStep()) {
            // The referenced column is NULL when the key was declared as REFERENCES t without a
            // column, which textOf() turns into a visible word.
            keyLines.push_back("  fk " + keys.getColumn("from").getString() + " -> "
                               + keys.getColumn("table").getString() + "("
                               + textOf(keys.getColumn("to")) + ") ON DELETE "
                               + keys.getColumn("on_delete").getString() + " ON UPDATE "
                               + keys.getColumn("on_update").getString() + "\n");
        }
        std::sort(keyLines.begin(), keyLines.end());
        for (const std::string& line : keyLines) {
            out += line;
        }
        std::vector<std::string> indexLines;
        SQLite::Statement indexes(db, "PRAGMA index_list(\"" + table + "\")");
        while (indexes.executeStep()) {
            const std::string name = indexes.getColumn("name").getString();
            const std::string origin = indexes.getColumn("origin").getString();
            const bool unique = indexes.getColumn("unique").getInt() != 0;
            SQLite::Statement sqlQuery(db, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?");
            sqlQuery.bind(1, name);
            // Indexes that SQLite makes for PRIMARY KEY and UNIQUE constraints have NULL here, so
            // they are described by their columns alone.
            const std::string sql = sqlQuery.executeStep() && !sqlQuery.getColumn(0).isNull()
                                        ? sqlQuery.getColumn(0).getString()
                                        : std::string();
            // Origin c means CREATE INDEX. Only those show their name, since constraint indexes
            // get generated ones; a unique index i on name reads "index i UNIQUE (name)".
            const std::string label = origin == "c" ? "index " + name : origin == "pk" ? "primary key" : "unique";
            indexLines.push_back("  " + label + (origin == "c" && unique ? " UNIQUE" : "") + " ("
                                 + describeIndex(db, name, sql) + ")\n");
        }
        std::sort(indexLines.begin(), indexLines.end());
        for (const std::string& line : indexLines) {
            out += line;
        }
    }
    // Triggers and views are listed by type and name only, so a change in their bodies does not
    // show.
    for (const std::string& other :
         names(db, "SELECT type || ' ' || name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY name")) {
        out += other + "\n";
    }
    return out;
}

namespace {

// Switches three file capabilities in the calling thread's effective set. The raw system calls act
// on this thread alone; other running threads keep what they have.
bool setEffectiveFileCapabilities(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    // These capabilities are numbers 1, 2 and 3, so the mask is 2 + 4 + 8 = 14 and fits the first
    // 32-bit block; the second is written back as read.
    const quint32 mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    // The permitted set stays untouched, which is what allows the bits to be raised again later.
    // Raising is limited to permitted bits, because the kernel refuses others.
    data[0].effective = on ? (data[0].effective | (data[0].permitted & mask))
                           : (data[0].effective & ~mask);
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

WithoutFileOverride::WithoutFileOverride()
{
    // Without root as the effective user nothing is dropped, and the destructor then has nothing
    // to restore.
    if (geteuid() == 0) {
        // Worker threads kept from earlier work still hold the override: let them go, so the
        // work started from here runs on new threads that take this thread's credentials.
        EXPECT_TRUE(import::retireWorkerThreads(std::chrono::seconds(10)));
        m_dropped = setEffectiveFileCapabilities(false);
        EXPECT_TRUE(m_dropped) << "could not drop file capabilities";
    }
}

WithoutFileOverride::~WithoutFileOverride()
{
    // Restores only what the constructor really dropped. The object must be destroyed on the
    // thread that made it, as capabilities belong to a thread.
    if (m_dropped) {
        // Threads made without the override must not serve later tests.
        import::retireWorkerThreads(std::chrono::seconds(10));
        setEffectiveFileCapabilities(true);
    }
}

}  // namespace quelto::storage
