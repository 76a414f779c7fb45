/*
 * Runs SQL on a connection the caller supplies, with values bound instead of written into the
 * text. executeForIdChunks repeats execute over slices of an id list, and deleteOrphanLabels
 * selects its ids in C++ before deleting through it. No function here begins a transaction, so
 * several chunks succeed or fail together only if the caller's transaction encloses them.
 */
#include "library/library_queries.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QSet>

#include "labels/label_keys.h"
#include "library/library_sql.h"
#include "storage/sql_helpers.h"

namespace quelto::library {

qint64 queryCount(SQLite::Database& db, const char* sql,
                  const std::vector<storage::DbValue>& parameters)
{
    SQLite::Statement statement(db, sql);
    storage::bindValues(statement, parameters);
    // The step has to come first: a column can be read only while the statement stands on a row.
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
        // sqlPrefix must end just after the opening parenthesis of the id list; the closing one is
        // added here.
        const std::string sql = sqlPrefix + storage::placeholders(chunk.size()) + ')';
        // A fresh copy for each chunk, so the leading values take the first parameters and ids of
        // an earlier chunk do not pile up.
        std::vector<storage::DbValue> values = leading;
        for (const QString& id : chunk) {
            values.emplace_back(id);
        }
        changed += execute(db, sql.c_str(), values);
    });
    return changed;
}

int deleteOrphanLabels(SQLite::Database& db)
{
    // Declared outside the block so that it outlives the two reading statements, which are
    // finalized at the block's end, before the DELETE runs.
    QStringList orphans;
    {
        std::vector<std::pair<QString, QString>> candidates;  // id, name
        SQLite::Statement labels(db, sql::kOrphanLabelCandidates);
        while (labels.executeStep()) {
            candidates.emplace_back(storage::text(labels.getColumn(0)), storage::text(labels.getColumn(1)));
        }
        // Without candidates the pass over all tracks is skipped.
        if (candidates.empty()) {
            return 0;
        }
        // One pass over the tracks: no index serves the folded texts.
        QSet<QString> named;
        SQLite::Statement tracks(db, sql::kLiveTrackLabels);
        while (tracks.executeStep()) {
            // The local statement called labels does not hide the namespace, as a name before ::
            // is looked up among namespaces and types only.
            named.insert(labels::labelKeyTrimmed(storage::text(tracks.getColumn(0))));
        }
        for (const auto& [id, name] : candidates) {
            // Both sides use the same key, so a label whose name differs from a track's text only
            // in surrounding spaces is kept.
            if (!named.contains(labels::labelKeyTrimmed(name))) {
                orphans << id;
            }
        }
    }
    return executeForIdChunks(db, "DELETE FROM labels WHERE id IN (", {}, orphans);
}

}  // namespace quelto::library
