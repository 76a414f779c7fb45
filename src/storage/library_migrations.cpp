/*
 * Pairs each migration body with the identifier at the same index of kMigrationIdentifiers and
 * hands the pairs to the runner, which applies them in the order they arrive. The statement
 * builders paste their arguments into the SQL text, because SQLite binds no parameters in schema
 * statements, so a name that needs quotes must come already quoted. A statement that SQLite
 * refuses throws, which fails the migration that issued it.
 */
#include "storage/library_migrations.h"

#include <string>

#include "storage/migration_bodies.h"
#include "storage/migration_runner.h"
#include "storage/schema.h"

namespace quelto::storage {

namespace migrations {

void addColumn(SQLite::Database& db, std::string_view table, std::string_view columnDefinition)
{
    // Has no "if not exists" form in SQLite: adding a column the table already has throws.
    db.exec("ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(columnDefinition));
}

void dropColumn(SQLite::Database& db, std::string_view table, std::string_view column)
{
    // SQLite refuses to drop a column that an index still uses, so such an index has to go first.
    db.exec("ALTER TABLE " + std::string(table) + " DROP COLUMN " + std::string(column));
}

void renameColumn(SQLite::Database& db, std::string_view table, std::string_view from,
                  std::string_view to)
{
    db.exec("ALTER TABLE " + std::string(table) + " RENAME COLUMN " + std::string(from) + " TO "
            + std::string(to));
}

void createIndex(SQLite::Database& db, std::string_view name, std::string_view table,
                 std::string_view columns)
{
    // An index that already has this name is kept as it is, even if it covers other columns.
    db.exec("CREATE INDEX IF NOT EXISTS " + std::string(name) + " ON " + std::string(table) + "("
            + std::string(columns) + ")");
}

}  // namespace migrations

void registerLibraryMigrations(MigrationRunner& runner)
{
    using namespace migrations;
    // In the order of kMigrationIdentifiers.
    static constexpr void (*kBodies[])(SQLite::Database&) = {
        v1Initial,
        v2Submissions,
        v3SubmissionsReleased,
        v4LabelRating,
        v5AnalysisAttempts,
        v6OwnWork,
        v7MixType,
        v8WaveformPeaks,
        v9FrequencyBands,
        v10FreqDeviation,
        v11PurgeSoftDeletedTracks,
        v12AnalysisFailureFields,
        v13BandSpectrum,
        v14DropDeadSchema,
        v15DropSubGenres,
        v16StoreId,
        v17CompositeIndexes,
        v18CustomReferenceCurves,
        v19CurveVariance,
        v20LabelCurveFk,
        v21CompositeIndexesRound2,
        v22DropLabelCurveFk,
        v23SubmissionsAcceptedReleased,
        v24SubmissionsForeignKeys,
        v25LabelTypeColumn,
        v26LabelContactFields,
        v27SubmissionLink,
        v28LabelAutoCreated,
        v29Remixers,
        v30TrackLinks,
        v31WatchedFolders,
        v32DropUnusedTrackIndexes,
        v33FreshImports,
    };
    // Catches a body without an identifier or the reverse, but not two swapped entries, which
    // would be recorded under each other's names.
    static_assert(std::size(kBodies) == kMigrationIdentifiers.size());
    for (size_t i = 0; i < kMigrationIdentifiers.size(); ++i) {
        runner.registerMigration(QString::fromLatin1(kMigrationIdentifiers[i]), kBodies[i]);
    }
}

}  // namespace quelto::storage
