/*
 * Builds statements whose marker count depends on a list's length, and moves text between Qt
 * strings and SQLite as UTF-8. execForIdChunks joins the two: it makes one marker per id of a
 * chunk, then binds that chunk from index 1.
 */
#include "storage/sql_helpers.h"

namespace quelto::storage {

std::string placeholders(qsizetype count)
{
    std::string out;
    // Three characters per marker is enough: three markers make "?, ?, ?", 8 characters or fewer.
    out.reserve(static_cast<size_t>(count) * 3);
    for (qsizetype i = 0; i < count; ++i) {
        out += i == 0 ? "?" : ", ?";
    }
    return out;
}

void bindText(SQLite::Statement& statement, int index, const QString& value)
{
    statement.bind(index, value.toStdString());
}

void bindText(SQLite::Statement& statement, int index, const std::optional<QString>& value)
{
    if (value) {
        bindText(statement, index, *value);
    } else {
        statement.bind(index);
    }
}

void bindTexts(SQLite::Statement& statement, const QStringList& values, int firstIndex)
{
    int index = firstIndex;
    for (const QString& value : values) {
        bindText(statement, index++, value);
    }
}

std::optional<QString> optionalText(const SQLite::Column& column)
{
    // The test has to come first, since text() turns NULL into an empty string and the difference
    // would be lost.
    if (column.isNull()) {
        return std::nullopt;
    }
    return text(column);
}

QString text(const SQLite::Column& column)
{
    // Passing the byte count keeps text that follows an embedded NUL.
    return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
}

int execForIdChunks(SQLite::Database& db, std::string_view sqlTemplate, const QStringList& ids)
{
    static constexpr std::string_view kToken = "{ids}";
    const size_t at = sqlTemplate.find(kToken);
    Q_ASSERT(at != std::string_view::npos);
    int changed = 0;
    // With 1,200 ids this runs three statements, for 500, 500 and 200 ids, and adds up their
    // counts.
    forEachIdChunk(ids, [&](const QStringList& chunk) {
        std::string sql(sqlTemplate.substr(0, at));
        sql += placeholders(chunk.size());
        sql += sqlTemplate.substr(at + kToken.size());
        SQLite::Statement statement(db, sql);
        bindTexts(statement, chunk);
        changed += statement.exec();
    });
    return changed;
}

}  // namespace quelto::storage
