/*
 * Writes a whole track into its stored row while tolerating a table that lacks some of the
 * record's columns. The table's real column names are read first, the encoded track is filtered
 * against them, and the remaining columns and values go to the shared update helper.
 */
#include "library/track_row_writer_interim.h"

#include <QSet>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "storage/record_io.h"
#include "storage/track_record.h"

namespace quelto::library {

Result<void> saveTrackRow(SQLite::Database& db, const storage::Track& track)
{
    QSet<QString> existing;
    Result<void> schema = storage::catchDatabaseErrors([&] {
        SQLite::Statement statement(db, "SELECT name FROM pragma_table_info('tracks')");
        while (statement.executeStep()) {
            existing.insert(QString::fromUtf8(statement.getColumn(0).getText()));
        }
    });
    if (!schema) {
        return schema;
    }
    const QStringList& columns = storage::Track::columns();
    const std::vector<storage::DbValue> values = track.encode();
    Q_ASSERT(columns.first() == QStringLiteral("id"));
    // The update finds its row by the first column, so id goes in without a lookup. Both lists
    // then grow together to keep each value beside its column.
    QStringList kept{columns.first()};
    std::vector<storage::DbValue> keptValues{values.front()};
    for (qsizetype i = 1; i < columns.size(); ++i) {
        if (existing.contains(columns.at(i))) {
            kept << columns.at(i);
            keptValues.push_back(values[static_cast<size_t>(i)]);
        }
    }
    return storage::updateRowByFirstColumn(db, storage::Track::kTable, kept, keptValues);
}

}  // namespace quelto::library
