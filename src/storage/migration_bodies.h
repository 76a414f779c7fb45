#pragma once

#include <string_view>

#include <SQLiteCpp/Database.h>

// The bodies of the library's schema migrations, one function each, registered in order by
// registerLibraryMigrations(). Each runs inside the runner's transaction with foreign keys
// off and throws to fail its migration. Released bodies never change: a database records that
// it ran them.
namespace quelto::storage::migrations {

// Statement builders for the changes the bodies describe column by column.
void addColumn(SQLite::Database& db, std::string_view table, std::string_view columnDefinition);
void dropColumn(SQLite::Database& db, std::string_view table, std::string_view column);
void renameColumn(SQLite::Database& db, std::string_view table, std::string_view from,
                  std::string_view to);
void createIndex(SQLite::Database& db, std::string_view name, std::string_view table,
                 std::string_view columns);

void v1Initial(SQLite::Database& db);
void v2Submissions(SQLite::Database& db);
void v3SubmissionsReleased(SQLite::Database& db);
void v4LabelRating(SQLite::Database& db);
void v5AnalysisAttempts(SQLite::Database& db);
void v6OwnWork(SQLite::Database& db);
void v7MixType(SQLite::Database& db);
void v8WaveformPeaks(SQLite::Database& db);
void v9FrequencyBands(SQLite::Database& db);
void v10FreqDeviation(SQLite::Database& db);
void v11PurgeSoftDeletedTracks(SQLite::Database& db);
void v12AnalysisFailureFields(SQLite::Database& db);
void v13BandSpectrum(SQLite::Database& db);
void v14DropDeadSchema(SQLite::Database& db);
void v15DropSubGenres(SQLite::Database& db);
void v16StoreId(SQLite::Database& db);
void v17CompositeIndexes(SQLite::Database& db);
void v18CustomReferenceCurves(SQLite::Database& db);
void v19CurveVariance(SQLite::Database& db);
void v20LabelCurveFk(SQLite::Database& db);
void v21CompositeIndexesRound2(SQLite::Database& db);
void v22DropLabelCurveFk(SQLite::Database& db);
void v23SubmissionsAcceptedReleased(SQLite::Database& db);
void v24SubmissionsForeignKeys(SQLite::Database& db);
void v25LabelTypeColumn(SQLite::Database& db);
void v26LabelContactFields(SQLite::Database& db);
void v27SubmissionLink(SQLite::Database& db);
void v28LabelAutoCreated(SQLite::Database& db);
void v29Remixers(SQLite::Database& db);
void v30TrackLinks(SQLite::Database& db);
void v31WatchedFolders(SQLite::Database& db);
void v32DropUnusedTrackIndexes(SQLite::Database& db);
void v33FreshImports(SQLite::Database& db);

}  // namespace quelto::storage::migrations
