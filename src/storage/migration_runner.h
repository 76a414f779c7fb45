#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include <SQLiteCpp/Database.h>

#include "platform/result.h"

namespace quelto::storage {

class DatabasePool;

// Applies named schema migrations once each, in registration order, and records every applied
// identifier in the table grdb_migrations (identifier TEXT NOT NULL PRIMARY KEY). Identifiers
// found there that are not registered (written by another build) are ignored and kept.
//
// Each pending migration runs with foreign keys off, in its own immediate transaction: body,
// then the identifier's row, then "PRAGMA foreign_key_check" over the whole database (a
// reported row fails the migration with SQLITE_CONSTRAINT_FOREIGNKEY), then COMMIT. Foreign
// keys are switched on again whatever happened. A failure rolls that migration back whole and
// stops: the earlier ones stay applied, so the next run resumes with the failed one.
// The run holds the pool's barrier, so no read or write runs meanwhile.
class MigrationRunner {
public:
    // A body throws (SQLite::Exception or another std::exception) to fail its migration.
    using Body = std::function<void(SQLite::Database&)>;
    struct Migration {
        QString identifier;
        Body body;
    };

    void registerMigration(QString identifier, Body body);
    const std::vector<Migration>& migrations() const { return m_migrations; }

    // Applies every pending migration; with upTo, stops after the one of that identifier.
    [[nodiscard]] Result<void> migrate(DatabasePool& pool, const QString& upTo = {}) const;

    // The identifiers recorded in the database, in table order; empty without the table.
    [[nodiscard]] static Result<QStringList> appliedIdentifiers(DatabasePool& pool);

private:
    void migrateOn(SQLite::Database& db, const QString& upTo) const;

    std::vector<Migration> m_migrations;
};

}  // namespace quelto::storage
