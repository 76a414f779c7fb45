#pragma once

#include <QStringList>
#include <vector>

#include "platform/result.h"
#include "storage/record_io.h"

namespace SQLite {
class Database;
}

// Column-tolerant writers: they save a whole record into its existing row, writing only the
// columns the table has. A record field without a column (an older schema) is skipped instead
// of failing the statement; a table column the record does not carry keeps its stored value.
namespace quelto::library {

// Updates the row of `table` whose `id` equals the value of the "id" column in
// `columns`/`values`, setting every other listed column that the table has. The column list is
// read from the schema on `db` each time. Fails with the engine's error when the schema cannot
// be read or the statement fails (a constraint, say: plain UPDATE, no conflict clause), and
// with RecordErrorCode::NotFound when no row has that id, soft-deleted rows counting as rows.
// Run it inside the caller's write transaction; it opens none of its own.
[[nodiscard]] Result<void> persistExistingColumns(SQLite::Database& db, const char* table,
                                                  const QStringList& columns,
                                                  const std::vector<storage::DbValue>& values);

// The same for a record (Track, Label, Submission): its table, columns() and encode().
template <class Record>
[[nodiscard]] Result<void> persistExistingColumns(SQLite::Database& db, const Record& record)
{
    return persistExistingColumns(db, Record::kTable, Record::columns(), record.encode());
}

// The names of the columns `table` has, in schema order. Throws SQLite::Exception.
QStringList tableColumns(SQLite::Database& db, const char* table);

}  // namespace quelto::library
