#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "support/log_capture.h"

// Test helpers for code that works on the library database.
//
//   class MyStoreTest : public quelto::storage::StorageTest {};
//   TEST_F(MyStoreTest, Something) {
//       exec("INSERT INTO tags (id, name, created_at) VALUES ('T1', 'dub', '2026-01-01T00:00:00Z')");
//       MyStore store(pool());
//       ...
//   }
//
// Each test gets its own library in a temporary folder, set up exactly as at launch: folders,
// pool, all the migrations. Nothing is shared between tests.
namespace quelto::storage {

// A library in a fresh temporary folder, migrated to the current schema on construction
// (a failure there fails the current test).
class TempLibrary {
public:
    TempLibrary();

    DatabaseManager& manager() { return *m_manager; }
    DatabasePool& pool() { return *m_manager->pool(); }
    std::shared_ptr<DatabasePool> sharedPool() { return m_manager->pool(); }
    QString folder() const { return m_dir.path(); }

    // Runs SQL (one or more statements) in a write transaction; a failure fails the test.
    void exec(const std::string& sql);
    // The first column of the first row of a query, as text ("" for NULL or no row).
    std::string queryText(const std::string& sql);
    qint64 queryInt(const std::string& sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseManager> m_manager;
};

// A gtest fixture holding a TempLibrary.
class StorageTest : public ::testing::Test {
protected:
    DatabasePool& pool() { return library.pool(); }
    void exec(const std::string& sql) { library.exec(sql); }
    std::string queryText(const std::string& sql) { return library.queryText(sql); }
    qint64 queryInt(const std::string& sql) { return library.queryInt(sql); }

    TempLibrary library;
};

// Opens a pool on path and applies the library migrations up to and including upTo, to build
// the database an older build left behind. Fails the test on error (and returns null).
std::shared_ptr<DatabasePool> openPoolMigratedTo(const QString& path, const QString& upTo);

// A readable description of the schema: every table with its columns (order, declared type,
// NOT NULL, default, primary-key position), foreign keys, UNIQUE/PRIMARY KEY indexes with
// their columns and collations, and every other index with its columns or expression and
// WHERE clause; then triggers and views. Two databases with equal descriptions have the same
// schema for every reader and writer. The migrations table is left out.
std::string describeSchema(SQLite::Database& db);

// The log capture lives in support/log_capture.h; storage tests name it from here.
using testing_support::LogCapture;

// Drops the calling thread's power to override file permissions while it exists, so that
// permission failures can be tested when the tests run as root. Does nothing otherwise.
class WithoutFileOverride {
public:
    WithoutFileOverride();
    ~WithoutFileOverride();
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    bool m_dropped = false;
};

}  // namespace quelto::storage
