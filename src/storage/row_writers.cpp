/*
 * Saves a record into its existing row when the table may lack some of the record's columns.
 * persistExistingColumns asks tableColumns for the live schema, drops the name and value pairs
 * without a column, and moves the id pair to the front for the shared update helper. Direct
 * queries run inside catchDatabaseErrors, so an SQLite exception comes back as a failed Result.
 */
#include "storage/row_writers.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QSet>

namespace quelto::library {

using storage::DbValue;

// A table that does not exist gives an empty list, not an exception. persistExistingColumns then
// keeps only the id, and its probe SELECT fails with the engine's error.
QStringList tableColumns(SQLite::Database& db, const char* table)
{
    // table_info takes no bound parameter; the table-valued form does.
    SQLite::Statement statement(db, "SELECT name FROM pragma_table_info(?)");
    statement.bind(1, table);
    QStringList names;
    while (statement.executeStep()) {
        names << QString::fromUtf8(statement.getColumn(0).getText());
    }
    return names;
}

Result<void> persistExistingColumns(SQLite::Database& db, const char* table,
                                    const QStringList& columns, const std::vector<DbValue>& values)
{
    Q_ASSERT(columns.size() == static_cast<qsizetype>(values.size()));
    const qsizetype idIndex = columns.indexOf(QStringLiteral("id"));
    Q_ASSERT(idIndex >= 0);

    QSet<QString> existing;
    Result<void> schema = storage::catchDatabaseErrors([&] {
        const QStringList names = tableColumns(db, table);
        existing = QSet<QString>(names.begin(), names.end());
    });
    // Going on with an empty set would make every column look absent, and the call could succeed
    // without writing anything.
    if (!schema) {
        return schema;
    }

    // The update takes its key from the first column. With columns name, id, rating and a table
    // without rating, kept becomes id, name, and keptValues follows the same order.
    QStringList kept{columns.at(idIndex)};
    std::vector<DbValue> keptValues{values[static_cast<size_t>(idIndex)]};
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i != idIndex && existing.contains(columns.at(i))) {
            kept << columns.at(i);
            keptValues.push_back(values[static_cast<size_t>(i)]);
        }
    }
    // An UPDATE with an empty SET list is not valid SQL, so this case cannot go to the helper
    // below.
    if (kept.size() == 1) {
        // Nothing to set: still tell a missing row from a present one.
        bool found = false;
        Result<void> probe = storage::catchDatabaseErrors([&] {
            SQLite::Statement statement(db, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?")
                                                .arg(QLatin1String(table))
                                                .toStdString());
            storage::bindValue(statement, 1, keptValues.front());
            found = statement.executeStep();
        });
        if (!probe) {
            return probe;
        }
        if (!found) {
            return fail(storage::recordError(
                storage::RecordErrorCode::NotFound,
                QStringLiteral("No row of %1 has the id").arg(QLatin1String(table))));
        }
        return {};
    }
    return storage::updateRowByFirstColumn(db, table, kept, keptValues);
}

}  // namespace quelto::library
