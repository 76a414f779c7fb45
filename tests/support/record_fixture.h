#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "storage/record_io.h"
#include "support/storage_fixture.h"
#include "storage/track_record.h"

namespace quelto::storage {

// A library database migrated to the current schema, with one connection that the record
// functions use directly (foreign keys on, as on every pool connection).
class RecordTest : public ::testing::Test {
protected:
    RecordTest();
    ~RecordTest() override;

    SQLite::Database& db() { return *m_db; }
    DatabasePool& pool() { return m_library.pool(); }
    void exec(const std::string& sql);
    // The first column of the first row as text ("NULL" for NULL), or "" when there is no row.
    std::string queryText(const std::string& sql);

    // A track with every one of its 51 fields set, heavy ones included.
    static Track fullTrack(const QString& id, const QString& path);
    // A track with only the required fields set.
    static Track bareTrack(const QString& id, const QString& path);

    // "SELECT <every column of table, with `column` replaced by ?1> FROM table WHERE rowid = 1"
    // with `value` bound, so that a test can present any stored value to a decoder.
    std::string selectWithOverride(const QStringList& columns, const char* table, const QString& column);

private:
    TempLibrary m_library;
    std::unique_ptr<SQLite::Database> m_db;
};

// Two records are the same when they write the same values.
template <class Record>
void expectSameRecord(const Record& actual, const Record& expected)
{
    const std::vector<DbValue> a = actual.encode();
    const std::vector<DbValue> e = expected.encode();
    ASSERT_EQ(a.size(), e.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(a[i] == e[i]) << "column " << Record::columns().at(static_cast<qsizetype>(i)).toStdString();
    }
}

}  // namespace quelto::storage
