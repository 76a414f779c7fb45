// Migrations from v33 on: the schema changes of this program's own. Like v17 to v32 they log
// their progress on the database log.

#include "platform/logger.h"
#include "storage/migration_bodies.h"

namespace quelto::storage::migrations {

// Tracks that were imported and never listed. Cancelling analysis removes such a track (it
// holds nothing the user made), while a track that was ever completed, failed or unreachable
// is kept, however its status and attempts were reset since (Retry Analysis, a relink, a
// drive's return). The marker is set when a row is inserted waiting for its first analysis and
// cleared by the first change that lists the track: any status but pending or running, or a
// move to Recently Deleted. The triggers keep it whichever path writes the row; a track row that goes away
// takes its marker with it.
//
// Rows already in the library get no marker: an unfinished one may be an old track queued
// again, so it is kept by a cancel rather than removed.
void v33FreshImports(SQLite::Database& db)
{
    Logger::database().info(QStringLiteral("v33_fresh_imports: creating table and triggers"));
    db.exec(
        "CREATE TABLE fresh_imports ("
        "track_id TEXT NOT NULL PRIMARY KEY REFERENCES tracks(id) ON DELETE CASCADE)");
    db.exec(
        "CREATE TRIGGER fresh_import_inserted AFTER INSERT ON tracks\n"
        "WHEN NEW.analysis_status IN ('pending', 'running')\n"
        "  AND NEW.deleted_at IS NULL\n"
        "  AND NEW.lufs_integrated IS NULL\n"
        "  AND NEW.analysis_attempts = 0\n"
        "BEGIN\n"
        "  INSERT OR IGNORE INTO fresh_imports (track_id) VALUES (NEW.id);\n"
        "END");
    db.exec(
        "CREATE TRIGGER fresh_import_listed AFTER UPDATE OF analysis_status, deleted_at ON tracks\n"
        "WHEN NEW.analysis_status NOT IN ('pending', 'running')\n"
        "  OR NEW.deleted_at IS NOT NULL\n"
        "BEGIN\n"
        "  DELETE FROM fresh_imports WHERE track_id = NEW.id;\n"
        "END");
}

}  // namespace quelto::storage::migrations
