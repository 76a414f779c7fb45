#include "library/library_queries.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "storage/sql_helpers.h"

namespace quelto::library {

qint64 queryCount(SQLite::Database& db, const char* sql,
                  const std::vector<storage::DbValue>& parameters)
{
    SQLite::Statement statement(db, sql);
    storage::bindValues(statement, parameters);
    if (!statement.executeStep() || statement.getColumn(0).isNull()) {
        return 0;
    }
    return statement.getColumn(0).getInt64();
}

int execute(SQLite::Database& db, const char* sql, const std::vector<storage::DbValue>& parameters)
{
    SQLite::Statement statement(db, sql);
    storage::bindValues(statement, parameters);
    return statement.exec();
}

int executeForIdChunks(SQLite::Database& db, const char* sqlPrefix,
                       const std::vector<storage::DbValue>& leading, const QStringList& ids)
{
    int changed = 0;
    storage::forEachIdChunk(ids, [&](const QStringList& chunk) {
        const std::string sql = sqlPrefix + storage::placeholders(chunk.size()) + ')';
        std::vector<storage::DbValue> values = leading;
        for (const QString& id : chunk) {
            values.emplace_back(id);
        }
        changed += execute(db, sql.c_str(), values);
    });
    return changed;
}

}  // namespace quelto::library
