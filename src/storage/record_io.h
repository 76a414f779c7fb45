#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <SQLiteCpp/Column.h>

#include "platform/result.h"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

// Mapping between stored rows and the value records of the library database. Rows are read by
// column name whatever the order of the selected columns; optional fields read as absent when
// NULL or not selected; a required field that is missing or NULL fails the whole fetch with a
// typed error. Values are always bound; only constant table and column names go into SQL text.
namespace quelto::storage {

// Errors of row decoding and record writes, told apart from engine errors by Error::domain.
inline const QString kRecordDomain = QStringLiteral("record");

enum class RecordErrorCode : int {
    MissingColumn = 1,        // a required column is not among the selected columns
    NullInRequiredColumn = 2,
    UnreadableValue = 3,      // e.g. a text where an integer is expected
    NotFound = 4,             // an update named a row that does not exist
};

Error recordError(RecordErrorCode code, const QString& message);
bool isRecordError(const Error& error, RecordErrorCode code);

// A value as records write it and statements bind it: NULL, integer, real, text or bytes.
using DbValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

template <class T>
DbValue toDbValue(const std::optional<T>& value)
{
    return value ? DbValue(*value) : DbValue();
}

// Binds `value` to the 1-based parameter `index`. Present but empty bytes bind as an empty
// blob, not as NULL.
void bindValue(SQLite::Statement& statement, int index, const DbValue& value);
// Binds `values` to parameters 1..n.
void bindValues(SQLite::Statement& statement, const std::vector<DbValue>& values);

// The positions of one statement's result columns by name. Decoding a row asks for the same
// names in the same order every time, so positions are remembered per call order and each
// further row costs a pointer comparison per field, not a hash lookup.
class ResultColumns {
public:
    explicit ResultColumns(const SQLite::Statement& statement);

    // -1 when the statement does not select the column. `column` must outlive this object
    // (decoders pass string literals).
    int position(const char* column, size_t callIndex) const;
    // The accessor of the current row's value at `position` (0 <= position < column count).
    // Made once per statement, so a row's fields are read without copying statement handles.
    // Only while the statement is on a row.
    const SQLite::Column& value(int position) const;

private:
    const SQLite::Statement& m_statement;
    QHash<QByteArray, int> m_positions;
    mutable std::vector<std::pair<const char*, int>> m_byCall;
    mutable std::vector<SQLite::Column> m_values;
};

// Equal texts of one fetch sharing one string: a library of 50,000 tracks names a few hundred
// artists, labels and genres, so sharing them saves most of the strings and their allocations.
// Bounded: after kCapacity distinct texts, further ones are decoded on their own.
class SharedTexts {
public:
    static constexpr qsizetype kCapacity = 20'000;

    // The text of the UTF-8 bytes `data` (not validated, as QString::fromUtf8 reads them).
    QString text(const char* data, int size);

private:
    QHash<QByteArray, QString> m_texts;
};

// Reads the fields of one row. Getters never throw: the first failure is kept in error() and
// the getter returns an empty value, so a record's decode function reads straight through.
class RowDecoder {
public:
    // `sharedTexts` (may be null) backs repeatedText(); it must outlive the decoder.
    RowDecoder(const SQLite::Statement& statement, const ResultColumns& columns, const char* table,
               SharedTexts* sharedTexts = nullptr);

    QString text(const char* column);
    std::optional<QString> optionalText(const char* column);
    // optionalText() for columns whose values repeat across rows (artist, label, genre...):
    // within one fetch, equal values share one string.
    std::optional<QString> repeatedText(const char* column);
    qint64 integer(const char* column);
    std::optional<qint64> optionalInteger(const char* column);
    std::optional<double> optionalReal(const char* column);
    std::optional<QByteArray> optionalBytes(const char* column);
    // Any non-zero number is true.
    bool boolean(const char* column);
    // For stored enumerations, which read unknown values as their first case: the column must
    // be selected, but NULL, numbers and bytes that are not UTF-8 give nullopt, never an error.
    std::optional<QString> lenientText(const char* column);

    const std::optional<Error>& error() const { return m_error; }

private:
    // Optional: absent when not selected or NULL. Selected: must be selected, may be NULL.
    // Required: must be selected and not NULL.
    enum class Presence { Optional, Selected, Required };

    // A selected, non-NULL value and its storage class (SQLITE_INTEGER ... SQLITE_BLOB).
    struct Cell {
        const SQLite::Column* value = nullptr;
        int type = 0;
        explicit operator bool() const { return value != nullptr; }
    };

    Cell valueOf(const char* column, Presence presence);
    std::optional<QString> textOf(const Cell& cell, const char* column, SharedTexts* shared = nullptr);
    std::optional<qint64> integerOf(const Cell& cell, const char* column);
    void failKind(const char* column, int type, const char* expected);
    void failWith(RecordErrorCode code, const char* column, const QString& what);

    const SQLite::Statement& m_statement;
    const ResultColumns& m_columns;
    const char* m_table;
    SharedTexts* m_sharedTexts;
    size_t m_calls = 0;
    std::optional<Error> m_error;
};

// Steps `statement` (prepared and bound by the caller) to its end and hands each row to
// `decodeRow`. An engine failure or a row that fails to decode fails the whole run.
Result<void> forEachRow(SQLite::Statement& statement, const char* table,
                        const std::function<void(RowDecoder&)>& decodeRow);

// Records provide: kTable, columns() (every column in field order), encode() (their values in
// that order) and decode(RowDecoder&); large ones also decodeInto(RowDecoder&, Record&), which
// fills a default-constructed record in place.

// Prepares a freshly allocated buffer of `bytes` that is about to be filled: a list of 50,000
// records spans tens of megabytes, and taking its pages one fault at a time cost more than
// decoding the rows. Large buffers get huge pages where the system offers them, and their pages
// are mapped ahead, a huge page's worth per call so that no other thread waits long for the
// process's memory map. Advice only: the buffer works the same when the system declines.
void prepareLargeBuffer(void* data, size_t bytes);

// Gathers decoded records into a vector. A caller that knows about how many rows will come
// passes that number: growing a vector of large records by doubling moves them again and
// again, which made a 20 000-track list load several times slower.
template <class Record>
class RecordCollector {
public:
    explicit RecordCollector(qint64 expectedRows = 0)
    {
        m_records.reserve(static_cast<size_t>(std::max<qint64>(expectedRows, 0)));
        prepareLargeBuffer(m_records.data(), m_records.capacity() * sizeof(Record));
    }

    void operator()(RowDecoder& row)
    {
        // Large records decode straight into their place in the vector: no temporary to move.
        if constexpr (requires(Record& record) { Record::decodeInto(row, record); }) {
            Record::decodeInto(row, m_records.emplace_back());
        } else {
            m_records.push_back(Record::decode(row));
        }
    }
    std::vector<Record> take() { return std::move(m_records); }

private:
    std::vector<Record> m_records;
};

template <class Record>
Result<std::vector<Record>> fetchRecords(SQLite::Statement& statement)
{
    RecordCollector<Record> rows;
    Result<void> run = forEachRow(statement, Record::kTable, std::ref(rows));
    if (!run) {
        return fail(run.error());
    }
    return rows.take();
}

// Prepares `sql`, binds `parameters` to ?1..?n and hands each result row to `decodeRow`, as
// forEachRow does. `sql` is constant text of the caller's; values only ever go in parameters.
Result<void> runQuery(SQLite::Database& db, const QString& sql, const std::vector<DbValue>& parameters,
                      const char* table, const std::function<void(RowDecoder&)>& decodeRow);

template <class Record>
Result<std::vector<Record>> queryRecords(SQLite::Database& db, const QString& sql,
                                         const std::vector<DbValue>& parameters = {},
                                         qint64 expectedRows = 0)
{
    RecordCollector<Record> rows(expectedRows);
    Result<void> run = runQuery(db, sql, parameters, Record::kTable, std::ref(rows));
    if (!run) {
        return fail(run.error());
    }
    return rows.take();
}

// Every row of the record's table, all columns, in no particular order.
template <class Record>
Result<std::vector<Record>> fetchAllRecords(SQLite::Database& db)
{
    return queryRecords<Record>(db, QStringLiteral("SELECT * FROM %1").arg(QLatin1String(Record::kTable)));
}

// The row whose `keyColumn` equals `key`, all columns; nullopt when there is none.
template <class Record>
Result<std::optional<Record>> fetchRecordByKey(SQLite::Database& db, const char* keyColumn,
                                               const QString& key)
{
    Result<std::vector<Record>> rows = queryRecords<Record>(
        db,
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ? LIMIT 1").arg(QLatin1String(Record::kTable), QLatin1String(keyColumn)),
        {key});
    if (!rows) {
        return fail(rows.error());
    }
    if (rows->empty()) {
        return std::optional<Record>();
    }
    return std::optional<Record>(std::move(rows->front()));
}

// "INSERT INTO table (columns...) VALUES (?...)" with every value bound.
Result<void> insertRow(SQLite::Database& db, const char* table, const QStringList& columns,
                       const std::vector<DbValue>& values);

// Writes every column but the first of the row whose first column equals values[0];
// NotFound when there is no such row.
Result<void> updateRowByFirstColumn(SQLite::Database& db, const char* table,
                                    const QStringList& columns, const std::vector<DbValue>& values);

template <class Record>
Result<void> insertRecord(SQLite::Database& db, const Record& record)
{
    return insertRow(db, Record::kTable, Record::columns(), record.encode());
}

template <class Record>
Result<void> updateRecord(SQLite::Database& db, const Record& record)
{
    return updateRowByFirstColumn(db, Record::kTable, Record::columns(), record.encode());
}

// Runs `work`, turning any exception escaping it (engine errors included) into an Error.
Result<void> catchDatabaseErrors(const std::function<void()>& work);

}  // namespace quelto::storage
