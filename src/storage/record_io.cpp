#include "storage/record_io.h"

#include <cmath>

#include <QStringDecoder>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "storage/sql_helpers.h"
#include "storage/storage_error.h"


namespace quelto::storage {
namespace {

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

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

std::optional<QString> strictUtf8(const char* data, int size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(data, size));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

Error recordError(RecordErrorCode code, const QString& message)
{
    return Error{kRecordDomain, static_cast<int>(code), message, false};
}

bool isRecordError(const Error& error, RecordErrorCode code)
{
    return error.domain == kRecordDomain && error.code == static_cast<int>(code);
}

void bindValue(SQLite::Statement& statement, int index, const DbValue& value)
{
    static const char kEmpty = 0;
    if (std::holds_alternative<std::monostate>(value)) {
        statement.bind(index);
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
        statement.bind(index, static_cast<int64_t>(*integer));
    } else if (const auto* real = std::get_if<double>(&value)) {
        statement.bind(index, *real);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        statement.bind(index, utf8(*text));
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

ResultColumns::ResultColumns(const SQLite::Statement& statement)
{
    const int count = statement.getColumnCount();
    for (int i = 0; i < count; ++i) {
        const QByteArray name(statement.getColumnName(i));
        if (!m_positions.contains(name)) {
            m_positions.insert(name, i);
        }
    }
}

int ResultColumns::position(const char* column, size_t callIndex) const
{
    if (callIndex < m_byCall.size() && m_byCall[callIndex].first == column) {
        return m_byCall[callIndex].second;
    }
    const int found = m_positions.value(QByteArray::fromRawData(column, qstrlen(column)), -1);
    if (callIndex < m_byCall.size()) {
        m_byCall[callIndex] = {column, found};
    } else if (callIndex == m_byCall.size()) {
        m_byCall.emplace_back(column, found);
    }
    return found;
}

RowDecoder::RowDecoder(const SQLite::Statement& statement, const ResultColumns& columns,
                       const char* table)
    : m_statement(statement), m_columns(columns), m_table(table)
{
}

void RowDecoder::failWith(RecordErrorCode code, const char* column, const QString& what)
{
    if (!m_error) {
        m_error = recordError(code, QStringLiteral("%1.%2 %3")
                                        .arg(QLatin1String(m_table), QLatin1String(column), what));
    }
}

void RowDecoder::failKind(const char* column, const SQLite::Column& value, const char* expected)
{
    failWith(RecordErrorCode::UnreadableValue, column,
             QStringLiteral("holds %1 where %2 is expected").arg(typeName(value.getType()), QLatin1String(expected)));
}

std::optional<SQLite::Column> RowDecoder::valueOf(const char* column, Presence presence)
{
    const int position = m_columns.position(column, m_calls++);
    if (position < 0) {
        if (presence != Presence::Optional) {
            failWith(RecordErrorCode::MissingColumn, column, QStringLiteral("is not among the selected columns"));
        }
        return std::nullopt;
    }
    SQLite::Column value = m_statement.getColumn(position);
    if (value.isNull()) {
        if (presence == Presence::Required) {
            failWith(RecordErrorCode::NullInRequiredColumn, column, QStringLiteral("is NULL"));
        }
        return std::nullopt;
    }
    return value;
}

std::optional<QString> RowDecoder::textOf(const SQLite::Column& value, const char* column)
{
    if (value.getType() == SQLITE_TEXT) {
        return QString::fromUtf8(value.getText(), value.getBytes());
    }
    if (value.getType() == SQLITE_BLOB) {
        if (std::optional<QString> text = strictUtf8(static_cast<const char*>(value.getBlob()), value.getBytes())) {
            return text;
        }
        failWith(RecordErrorCode::UnreadableValue, column, QStringLiteral("holds bytes that are not UTF-8 text"));
        return std::nullopt;
    }
    failKind(column, value, "a text");
    return std::nullopt;
}

std::optional<qint64> RowDecoder::integerOf(const SQLite::Column& value, const char* column)
{
    if (value.getType() == SQLITE_INTEGER) {
        return value.getInt64();
    }
    if (value.getType() == SQLITE_FLOAT) {
        // A real reads as an integer only when it is one exactly.
        const double real = value.getDouble();
        if (std::isfinite(real) && std::trunc(real) == real && real >= -9.2233720368547758e18
            && real < 9.2233720368547758e18) {
            return static_cast<qint64>(real);
        }
    }
    failKind(column, value, "an integer");
    return std::nullopt;
}

QString RowDecoder::text(const char* column)
{
    const std::optional<SQLite::Column> value = valueOf(column, Presence::Required);
    return value ? textOf(*value, column).value_or(QString()) : QString();
}

std::optional<QString> RowDecoder::optionalText(const char* column)
{
    const std::optional<SQLite::Column> value = valueOf(column, Presence::Optional);
    return value ? textOf(*value, column) : std::nullopt;
}

qint64 RowDecoder::integer(const char* column)
{
    const std::optional<SQLite::Column> value = valueOf(column, Presence::Required);
    return value ? integerOf(*value, column).value_or(0) : 0;
}

std::optional<qint64> RowDecoder::optionalInteger(const char* column)
{
    const std::optional<SQLite::Column> value = valueOf(column, Presence::Optional);
    return value ? integerOf(*value, column) : std::nullopt;
}

std::optional<double> RowDecoder::optionalReal(const char* column)
{
    const std::optional<SQLite::Column> value = valueOf(column, Presence::Optional);
    if (!value) {
        return std::nullopt;
    }
    if (value->getType() == SQLITE_INTEGER) {
        return static_cast<double>(value->getInt64());
    }
    if (value->getType() == SQLITE_FLOAT) {
        return value->getDouble();
    }
    failKind(column, *value, "a real");
    return std::nullopt;
}

std::optional<QByteArray> RowDecoder::optionalBytes(const char* column)
{
    const std::optional<SQLite::Column> value = valueOf(column, Presence::Optional);
    if (!value) {
        return std::nullopt;
    }
    if (value->getType() == SQLITE_BLOB) {
        return QByteArray(static_cast<const char*>(value->getBlob()), value->getBytes());
    }
    if (value->getType() == SQLITE_TEXT) {
        return QByteArray(value->getText(), value->getBytes());
    }
    failKind(column, *value, "bytes");
    return std::nullopt;
}

bool RowDecoder::boolean(const char* column)
{
    const std::optional<SQLite::Column> value = valueOf(column, Presence::Required);
    if (!value) {
        return false;
    }
    if (value->getType() == SQLITE_INTEGER) {
        return value->getInt64() != 0;
    }
    if (value->getType() == SQLITE_FLOAT) {
        return value->getDouble() != 0.0;
    }
    failKind(column, *value, "a Boolean");
    return false;
}

std::optional<QString> RowDecoder::lenientText(const char* column)
{
    const std::optional<SQLite::Column> value = valueOf(column, Presence::Selected);
    if (!value) {
        return std::nullopt;
    }
    if (value->getType() == SQLITE_TEXT) {
        return QString::fromUtf8(value->getText(), value->getBytes());
    }
    if (value->getType() == SQLITE_BLOB) {
        return strictUtf8(static_cast<const char*>(value->getBlob()), value->getBytes());
    }
    return std::nullopt;
}

Result<void> catchDatabaseErrors(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& exception) {
        return fail(errorFromException(exception));
    }
    return {};
}

Result<void> forEachRow(SQLite::Statement& statement, const char* table,
                        const std::function<void(RowDecoder&)>& decodeRow)
{
    std::optional<Error> decodeError;
    Result<void> run = catchDatabaseErrors([&] {
        const ResultColumns columns(statement);
        while (!decodeError && statement.executeStep()) {
            RowDecoder row(statement, columns, table);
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
        for (size_t i = 1; i < values.size(); ++i) {
            bindValue(statement, static_cast<int>(i), values[i]);
        }
        bindValue(statement, static_cast<int>(values.size()), values.front());
        changed = statement.exec();
    });
    if (!run) {
        return run;
    }
    if (changed == 0) {
        const auto* key = std::get_if<QString>(&values.front());
        return fail(recordError(RecordErrorCode::NotFound,
                                QStringLiteral("No row of %1 has %2 = %3")
                                    .arg(QLatin1String(table), columns.first(), key ? *key : QString())));
    }
    return {};
}

}  // namespace quelto::storage
