/*
 * Moves values between C++ records and SQLite rows. Writing binds DbValue lists to generated
 * INSERT and UPDATE statements. Reading goes from runQuery() to forEachRow(), which gives the
 * callback one RowDecoder per row; the decoder finds its cells through a ResultColumns and may
 * share repeated strings through a SharedTexts, both kept for the whole run. A decoder notes its
 * first error and goes on with defaults, and forEachRow() checks for it after each row. Exceptions
 * from the database become error results, so callers of these functions get a Result.
 */
#include "storage/record_io.h"

#include <algorithm>
#include <cmath>

#include <QStringDecoder>

#include <sys/mman.h>
#include <unistd.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "storage/sql_helpers.h"
#include "storage/storage_error.h"


namespace quelto::storage {
namespace {

QString typeName(int sqliteType)
{
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return QStringLiteral("an integer");
    case SQLITE_FLOAT:
        return QStringLiteral("a real");
    case SQLITE_TEXT:
        return QStringLiteral("a text");
    case SQLITE_BLOB:
        return QStringLiteral("bytes");
    default:
        return QStringLiteral("NULL");
    }
}

// Returns nothing for malformed bytes, where QString::fromUtf8() would put replacement characters.
// Stateless makes a sequence cut off at the end an error as well. The conversion happens on
// assignment to the QString, so hasError() means something only after that. Zero bytes give an
// empty text.
std::optional<QString> strictUtf8(const char* data, int size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(data, size));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// The text of a TEXT value, shared through `shared` when there is one.
QString storedText(const SQLite::Column& value, SharedTexts* shared)
{
    // Text first, then its length: the order SQLite asks for to avoid a conversion.
    const char* data = value.getText();
    const int size = value.getBytes();
    return shared ? shared->text(data, size) : QString::fromUtf8(data, size);
}

}  // namespace

// Maps the pages of a large buffer ahead of use. It is purely a matter of speed: the contents are
// unchanged, and a refusal by the kernel is not reported.
void prepareLargeBuffer(void* data, size_t bytes)
{
    // 4 MiB; smaller buffers are left alone.
    constexpr size_t kLarge = size_t{4} << 20;
    if (data == nullptr || bytes < kLarge) {
        return;
    }
    // Whole pages inside the buffer only: advice never reaches memory the buffer does not own.
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Rounds the start up and the end down to page boundaries, which works because a page size is
    // a power of two. With 4096-byte pages, a start of 0x1001 becomes 0x2000 and an end of
    // 0x401001 becomes 0x401000.
    const auto begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= begin) {
        return;
    }
    (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The pages are mapped a slice at a time: the kernel holds the process's memory map for
    // the whole of one call, and every other thread that grows its heap meanwhile waits for it.
    // Over tens of megabytes of fresh memory that held the window for 150 ms at launch; a
    // slice of one huge page lets such a thread in within a few milliseconds.
    constexpr uintptr_t kSlice = uintptr_t{2} << 20;
    for (uintptr_t at = begin; at < end;) {
        // Ends each slice on a 2 MiB boundary, so the first may be shorter: from 0x201000 the next
        // stop is 0x400000, then 0x600000. The minimum cuts the last slice at the end of the
        // buffer.
        const uintptr_t next = std::min(end, (at + kSlice) & ~(kSlice - 1));
        if (::madvise(reinterpret_cast<void*>(at), next - at, MADV_POPULATE_WRITE) != 0) {
            return;  // not offered here: the pages come as they are first written
        }
        at = next;
    }
}

Error recordError(RecordErrorCode code, const QString& message)
{
    return Error{kRecordDomain, static_cast<int>(code), message, false};
}

bool isRecordError(const Error& error, RecordErrorCode code)
{
    // Both parts are compared because the same number may be used by another error domain.
    return error.domain == kRecordDomain && error.code == static_cast<int>(code);
}

// Binds by the type held in the variant. index counts from 1, as SQLite's parameters do.
void bindValue(SQLite::Statement& statement, int index, const DbValue& value)
{
    // Lends its address to empty blobs; they are bound with length 0, so its value is not stored.
    static const char kEmpty = 0;
    if (std::holds_alternative<std::monostate>(value)) {
        statement.bind(index);
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        // qint64 is long long, which on 64-bit Linux is a different type from int64_t; the cast
        // selects the matching overload.
        statement.bind(index, static_cast<int64_t>(*integer));
    } else if (const auto* real = std::get_if<double>(&value)) {
        statement.bind(index, *real);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        bindText(statement, index, *text);
    } else if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        // A null pointer would bind NULL; an empty blob needs a real one.
        statement.bind(index, bytes->isEmpty() ? static_cast<const void*>(&kEmpty) : bytes->constData(),
                       static_cast<int>(bytes->size()));
    }
}

void bindValues(SQLite::Statement& statement, const std::vector<DbValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        bindValue(statement, static_cast<int>(i + 1), values[i]);
    }
}

// Maps each result column name to its position once per statement. When a join yields the same
// name twice, as with two columns called id, the first position is kept.
ResultColumns::ResultColumns(const SQLite::Statement& statement) : m_statement(statement)
{
    const int count = statement.getColumnCount();
    for (int i = 0; i < count; ++i) {
        const QByteArray name(statement.getColumnName(i));
        if (!m_positions.contains(name)) {
            m_positions.insert(name, i);
        }
    }
}

// Remembers the answer by the ordinal of the call within a row, since a decoder normally asks for
// the same columns in the same order each time. Names are compared by address, so callers must
// pass strings that stay put and unchanged, such as literals. A different address at the same
// ordinal costs a hash lookup and replaces the entry.
int ResultColumns::position(const char* column, size_t callIndex) const
{
    if (callIndex < m_byCall.size() && m_byCall[callIndex].first == column) {
        return m_byCall[callIndex].second;
    }
    const int found = m_positions.value(QByteArray::fromRawData(column, qstrlen(column)), -1);
    // The first row appends entries 0, 1, 2 and so on; later rows find them. An ordinal beyond the
    // next free one is answered but not remembered. A missing column is remembered as -1 too.
    if (callIndex < m_byCall.size()) {
        m_byCall[callIndex] = {column, found};
    } else if (callIndex == m_byCall.size()) {
        m_byCall.emplace_back(column, found);
    }
    return found;
}

// The accessors are made on the first row and used again for later ones, as each reads whatever
// row the statement is on. position must be a valid index; valueOf() turns away -1 beforehand.
const SQLite::Column& ResultColumns::value(int position) const
{
    if (m_values.empty()) {
        // The statement hands out column accessors only while it is on a row.
        const int count = m_statement.getColumnCount();
        m_values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            m_values.push_back(m_statement.getColumn(i));
        }
    }
    return m_values[static_cast<size_t>(position)];
}

// Returns one shared QString for equal bytes, so an artist name on 500 rows needs a single buffer.
// The lookup key borrows the bytes, and a hit therefore copies nothing.
QString SharedTexts::text(const char* data, int size)
{
    const QByteArray key = QByteArray::fromRawData(data, size);
    const auto found = m_texts.constFind(key);
    if (found != m_texts.cend()) {
        return found.value();
    }
    QString text = QString::fromUtf8(data, size);
    // When the table is full, texts already in it are still shared and new ones are decoded each
    // time, which bounds the memory it can take.
    if (m_texts.size() < kCapacity) {
        // The stored key is a deep copy, because SQLite's buffer is valid only until the statement
        // moves on.
        m_texts.insert(QByteArray(data, size), text);
    }
    return text;
}

RowDecoder::RowDecoder(const SQLite::Statement& statement, const ResultColumns& columns,
                       const char* table, SharedTexts* sharedTexts)
    : m_statement(statement), m_columns(columns), m_table(table), m_sharedTexts(sharedTexts)
{
}

// Keeps the first error and ignores later ones, so the message names the column where the trouble
// began, for example "playlists.name is NULL".
void RowDecoder::failWith(RecordErrorCode code, const char* column, const QString& what)
{
    if (!m_error) {
        m_error = recordError(code, QStringLiteral("%1.%2 %3")
                                        .arg(QLatin1String(m_table), QLatin1String(column), what));
    }
}

void RowDecoder::failKind(const char* column, int type, const char* expected)
{
    failWith(RecordErrorCode::UnreadableValue, column,
             QStringLiteral("holds %1 where %2 is expected").arg(typeName(type), QLatin1String(expected)));
}

// Finds the cell and applies the presence rule. Required fails on a missing column and on NULL,
// Selected fails on a missing column only, and Optional accepts both. An empty Cell comes back in
// all those cases, so callers learn of a failure from the error and not from the cell.
RowDecoder::Cell RowDecoder::valueOf(const char* column, Presence presence)
{
    // The counter advances even when the column is missing, which keeps the ordinals the same from
    // row to row.
    const int position = m_columns.position(column, m_calls++);
    if (position < 0) {
        if (presence != Presence::Optional) {
            failWith(RecordErrorCode::MissingColumn, column, QStringLiteral("is not among the selected columns"));
        }
        return {};
    }
    const SQLite::Column& value = m_columns.value(position);
    const int type = value.getType();
    if (type == SQLITE_NULL) {
        if (presence == Presence::Required) {
            failWith(RecordErrorCode::NullInRequiredColumn, column, QStringLiteral("is NULL"));
        }
        return {};
    }
    return Cell{&value, type};
}

// Accepts TEXT, and a BLOB if its bytes are valid UTF-8. Numbers are an error and are not
// converted to text.
std::optional<QString> RowDecoder::textOf(const Cell& cell, const char* column, SharedTexts* shared)
{
    if (cell.type == SQLITE_TEXT) {
        return storedText(*cell.value, shared);
    }
    if (cell.type == SQLITE_BLOB) {
        const void* data = cell.value->getBlob();
        if (std::optional<QString> text = strictUtf8(static_cast<const char*>(data), cell.value->getBytes())) {
            return text;
        }
        failWith(RecordErrorCode::UnreadableValue, column, QStringLiteral("holds bytes that are not UTF-8 text"));
        return std::nullopt;
    }
    failKind(column, cell.type, "a text");
    return std::nullopt;
}

std::optional<qint64> RowDecoder::integerOf(const Cell& cell, const char* column)
{
    if (cell.type == SQLITE_INTEGER) {
        return cell.value->getInt64();
    }
    if (cell.type == SQLITE_FLOAT) {
        // A real reads as an integer only when it is one exactly.
        const double real = cell.value->getDouble();
        // The bounds are -2^63, which fits in a qint64, and 2^63, which does not, hence >= and <.
        // Outside them the cast would be undefined. So 3.0 reads as 3, while 3.5, infinity and
        // 1e19 fall through to the error.
        if (std::isfinite(real) && std::trunc(real) == real && real >= -9.2233720368547758e18
            && real < 9.2233720368547758e18) {
            return static_cast<qint64>(real);
        }
    }
    failKind(column, cell.type, "an integer");
    return std::nullopt;
}

// On failure it returns an empty string, which looks like a stored empty text; error() tells the
// two apart.
QString RowDecoder::text(const char* column)
{
    const Cell cell = valueOf(column, Presence::Required);
    return cell ? textOf(cell, column).value_or(QString()) : QString();
}

// Nothing is returned for a missing column, for NULL and for an unreadable value, but only the
// last of these records an error.
std::optional<QString> RowDecoder::optionalText(const char* column)
{
    const Cell cell = valueOf(column, Presence::Optional);
    return cell ? textOf(cell, column) : std::nullopt;
}

// Works as optionalText() does but shares equal TEXT values, which pays for columns where many
// rows repeat a few values.
std::optional<QString> RowDecoder::repeatedText(const char* column)
{
    const Cell cell = valueOf(column, Presence::Optional);
    return cell ? textOf(cell, column, m_sharedTexts) : std::nullopt;
}

qint64 RowDecoder::integer(const char* column)
{
    const Cell cell = valueOf(column, Presence::Required);
    return cell ? integerOf(cell, column).value_or(0) : 0;
}

std::optional<qint64> RowDecoder::optionalInteger(const char* column)
{
    const Cell cell = valueOf(column, Presence::Optional);
    return cell ? integerOf(cell, column) : std::nullopt;
}

// Integers are accepted because SQLite can hand back a whole number as one; beyond 2^53 the
// conversion may round.
std::optional<double> RowDecoder::optionalReal(const char* column)
{
    const Cell cell = valueOf(column, Presence::Optional);
    if (!cell) {
        return std::nullopt;
    }
    if (cell.type == SQLITE_INTEGER) {
        return static_cast<double>(cell.value->getInt64());
    }
    if (cell.type == SQLITE_FLOAT) {
        return cell.value->getDouble();
    }
    failKind(column, cell.type, "a real");
    return std::nullopt;
}

// Copies the bytes, so the result outlives the current row. TEXT is taken as its raw bytes without
// checking them.
std::optional<QByteArray> RowDecoder::optionalBytes(const char* column)
{
    const Cell cell = valueOf(column, Presence::Optional);
    if (!cell) {
        return std::nullopt;
    }
    if (cell.type == SQLITE_BLOB) {
        const void* data = cell.value->getBlob();
        return QByteArray(static_cast<const char*>(data), cell.value->getBytes());
    }
    if (cell.type == SQLITE_TEXT) {
        const char* data = cell.value->getText();
        return QByteArray(data, cell.value->getBytes());
    }
    failKind(column, cell.type, "bytes");
    return std::nullopt;
}

// Any non-zero number is true, 0.5 included. NULL and non-numeric values record an error and
// return false.
bool RowDecoder::boolean(const char* column)
{
    const Cell cell = valueOf(column, Presence::Required);
    if (!cell) {
        return false;
    }
    if (cell.type == SQLITE_INTEGER) {
        return cell.value->getInt64() != 0;
    }
    if (cell.type == SQLITE_FLOAT) {
        return cell.value->getDouble() != 0.0;
    }
    failKind(column, cell.type, "a Boolean");
    return false;
}

// A value of the wrong type or with invalid UTF-8 gives nothing and records no error, so one odd
// value does not fail the row. Leaving the column out of the query is still an error.
std::optional<QString> RowDecoder::lenientText(const char* column)
{
    const Cell cell = valueOf(column, Presence::Selected);
    if (!cell) {
        return std::nullopt;
    }
    if (cell.type == SQLITE_TEXT) {
        // A stored enumeration has a handful of values: share them like repeated texts.
        return storedText(*cell.value, m_sharedTexts);
    }
    if (cell.type == SQLITE_BLOB) {
        const void* data = cell.value->getBlob();
        return strictUtf8(static_cast<const char*>(data), cell.value->getBytes());
    }
    return std::nullopt;
}

// Turns exceptions derived from std::exception, SQLite::Exception among them, into an error
// result. Anything else thrown passes through.
Result<void> catchDatabaseErrors(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& exception) {
        return fail(errorFromException(exception));
    }
    return {};
}

// Steps the statement to its end or to the first bad row. The callback has already run for that
// row when its error is seen, so whatever it collected must be dropped if this function fails.
// Exceptions thrown by the callback are turned into errors as well.
Result<void> forEachRow(SQLite::Statement& statement, const char* table,
                        const std::function<void(RowDecoder&)>& decodeRow)
{
    std::optional<Error> decodeError;
    Result<void> run = catchDatabaseErrors([&] {
        const ResultColumns columns(statement);
        SharedTexts sharedTexts;
        // The error is tested before stepping, so no further row is fetched after a bad one.
        while (!decodeError && statement.executeStep()) {
            RowDecoder row(statement, columns, table, &sharedTexts);
            decodeRow(row);
            decodeError = row.error();
        }
    });
    if (!run) {
        return run;
    }
    if (decodeError) {
        return fail(*decodeError);
    }
    return {};
}

Result<void> runQuery(SQLite::Database& db, const QString& sql, const std::vector<DbValue>& parameters,
                      const char* table, const std::function<void(RowDecoder&)>& decodeRow)
{
    // Held in an optional because preparing can throw and must happen inside the guarded block,
    // while the statement has to live on for the rows.
    std::optional<SQLite::Statement> statement;
    Result<void> prepared = catchDatabaseErrors([&] {
        statement.emplace(db, sql.toStdString());
        bindValues(*statement, parameters);
    });
    if (!prepared) {
        return prepared;
    }
    return forEachRow(*statement, table, decodeRow);
}

// Names are written into the SQL, since SQLite binds values only; table and columns must therefore
// come from the program and not from data. values must match columns one for one, which the
// assertion checks in debug builds.
Result<void> insertRow(SQLite::Database& db, const char* table, const QStringList& columns,
                       const std::vector<DbValue>& values)
{
    Q_ASSERT(columns.size() == static_cast<qsizetype>(values.size()));
    return catchDatabaseErrors([&] {
        SQLite::Statement statement(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                            .arg(QLatin1String(table), columns.join(QStringLiteral(", ")),
                                                 QString::fromStdString(placeholders(columns.size())))
                                            .toStdString());
        bindValues(statement, values);
        statement.exec();
    });
}

// Treats the first column as the key and sets the others. Columns id, name, kind give "SET name =
// ?, kind = ? WHERE id = ?". At least two columns are needed, or the SET list would be empty.
Result<void> updateRowByFirstColumn(SQLite::Database& db, const char* table,
                                    const QStringList& columns, const std::vector<DbValue>& values)
{
    Q_ASSERT(columns.size() == static_cast<qsizetype>(values.size()) && columns.size() >= 2);
    QStringList assignments;
    for (qsizetype i = 1; i < columns.size(); ++i) {
        assignments << columns.at(i) + QStringLiteral(" = ?");
    }
    int changed = 0;
    Result<void> run = catchDatabaseErrors([&] {
        SQLite::Statement statement(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                            .arg(QLatin1String(table), assignments.join(QStringLiteral(", ")),
                                                 columns.first())
                                            .toStdString());
        // The key is written last in the SQL, so the values shift: for three columns, values[1]
        // and values[2] go to parameters 1 and 2, and values[0] goes to parameter 3.
        for (size_t i = 1; i < values.size(); ++i) {
            bindValue(statement, static_cast<int>(i), values[i]);
        }
        bindValue(statement, static_cast<int>(values.size()), values.front());
        changed = statement.exec();
    });
    if (!run) {
        return run;
    }
    // SQLite counts matched rows even if their contents stay the same, so 0 means that no row has
    // this key. A key that is not text shows as empty in the message.
    if (changed == 0) {
        const auto* key = std::get_if<QString>(&values.front());
        return fail(recordError(RecordErrorCode::NotFound,
                                QStringLiteral("No row of %1 has %2 = %3")
                                    .arg(QLatin1String(table), columns.first(), key ? *key : QString())));
    }
    return {};
}

}  // namespace quelto::storage
