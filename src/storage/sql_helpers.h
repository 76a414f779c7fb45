#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// Small helpers for writing statements with bound values. Values always go through bind
// calls, never into the SQL text; long id lists are split into chunks of at most
// kMaxIdsPerStatement, each its own statement, all inside the caller's one transaction.
namespace quelto::storage {

inline constexpr qsizetype kMaxIdsPerStatement = 500;

// "?, ?, ?" with count markers.
std::string placeholders(qsizetype count);

inline std::string toSql(const QString& text) { return text.toStdString(); }

// Binds text as UTF-8 (copied by SQLite).
void bindText(SQLite::Statement& statement, int index, const QString& value);
// Binds NULL for an absent value.
void bindText(SQLite::Statement& statement, int index, const std::optional<QString>& value);
// Binds values to consecutive markers starting at firstIndex (1-based).
void bindTexts(SQLite::Statement& statement, const QStringList& values, int firstIndex = 1);

// NULL reads as absent; anything else as its text.
std::optional<QString> optionalText(const SQLite::Column& column);
QString text(const SQLite::Column& column);

// Calls fn(chunk) with consecutive slices of ids, each at most chunkSize long, in order.
// Nothing is called for an empty list.
template <class F>
void forEachIdChunk(const QStringList& ids, F&& fn, qsizetype chunkSize = kMaxIdsPerStatement)
{
    for (qsizetype start = 0; start < ids.size(); start += chunkSize) {
        fn(ids.mid(start, chunkSize));
    }
}

// Runs sqlTemplate once per chunk of ids, with "{ids}" in it replaced by the chunk's markers
// and the ids bound to them, e.g. "DELETE FROM tracks WHERE id IN ({ids})". Returns the
// total number of rows changed. Throws SQLite::Exception; run it inside a transaction.
int execForIdChunks(SQLite::Database& db, std::string_view sqlTemplate, const QStringList& ids);

}  // namespace quelto::storage
