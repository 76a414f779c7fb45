/*
 * Brings a database up to date by running, in registration order, each migration whose identifier
 * it has not recorded. The whole run holds the pool's barrier, so no read or write sees a schema
 * halfway through. Each migration commits by itself together with its record, so after a failure
 * the earlier ones stay and the next run resumes at the one that failed.
 */
#include "storage/migration_runner.h"

#include <QSet>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include "storage/database_pool.h"
#include "storage/schema.h"
#include "storage/sql_helpers.h"
#include "storage/sql_transaction.h"

namespace quelto::storage {

namespace {

QStringList readIdentifiers(SQLite::Database& db)
{
    QStringList identifiers;
    // A database that was never migrated has no such table, and selecting from it would throw.
    if (!db.tableExists(kMigrationsTable)) {
        return identifiers;
    }
    SQLite::Statement query(db, std::string("SELECT identifier FROM ") + kMigrationsTable);
    while (query.executeStep()) {
        identifiers.append(text(query.getColumn(0)));
    }
    return identifiers;
}

// Throws SQLITE_CONSTRAINT_FOREIGNKEY naming the first violation, if there is one.
void checkForeignKeys(SQLite::Database& db)
{
    // Looks at the whole database, so a violation that was there before the migration fails it
    // too. Each row gives the referring table, the rowid and the table referred to.
    SQLite::Statement check(db, "PRAGMA foreign_key_check");
    if (!check.executeStep()) {
        return;
    }
    const std::string message = "FOREIGN KEY constraint violation - from "
                                + check.getColumn(0).getString() + "(rowid "
                                + check.getColumn(1).getString() + ") to "
                                + check.getColumn(2).getString();
    throw SQLite::Exception(message, kSqliteForeignKey);
}

// Foreign keys back on, whether the migration succeeded or not.
struct ForeignKeysOff {
    explicit ForeignKeysOff(SQLite::Database& database)
        : db(database)
    {
        db.exec("PRAGMA foreign_keys = OFF");
    }
    // tryExec returns an error code instead of throwing, which matters in a destructor that may
    // run while an exception unwinds.
    ~ForeignKeysOff() { db.tryExec("PRAGMA foreign_keys = ON"); }
    SQLite::Database& db;
};

}  // namespace

void MigrationRunner::registerMigration(QString identifier, Body body)
{
    m_migrations.push_back(Migration{std::move(identifier), std::move(body)});
}

Result<void> MigrationRunner::migrate(DatabasePool& pool, const QString& upTo) const
{
    return pool.barrier([this, &upTo](SQLite::Database& db) { migrateOn(db, upTo); });
}

void MigrationRunner::migrateOn(SQLite::Database& db, const QString& upTo) const
{
    db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kMigrationsTable
            + " (identifier TEXT NOT NULL PRIMARY KEY)");
    const QStringList recorded = readIdentifiers(db);
    const QSet<QString> applied(recorded.cbegin(), recorded.cend());
    for (const Migration& migration : m_migrations) {
        if (!applied.contains(migration.identifier)) {
            ForeignKeysOff foreignKeysOff(db);
            SqlTransaction transaction(db, TransactionKind::Immediate);
            migration.body(db);
            SQLite::Statement record(
                db, std::string("INSERT INTO ") + kMigrationsTable + " (identifier) VALUES (?)");
            bindText(record, 1, migration.identifier);
            record.exec();
            // Enforcement was off while the body ran, so this is the last chance to roll back
            // dangling references.
            checkForeignKeys(db);
            transaction.commit();
        }
        // Tested for migrations already applied as well, so the run stops at upTo either way; an
        // upTo that matches none runs them all.
        if (migration.identifier == upTo) {
            return;
        }
    }
}

Result<QStringList> MigrationRunner::appliedIdentifiers(DatabasePool& pool)
{
    return pool.read([](SQLite::Database& db) { return readIdentifiers(db); });
}

}  // namespace quelto::storage
