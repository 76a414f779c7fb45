// Migrations v17 to v32. Unlike the earlier ones they log their progress on the database log;
// lines are written inside the runner's transaction, so they can appear for a migration that
// is rolled back afterwards.

#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Statement.h>

#include "platform/logger.h"
#include "values/remixer_extraction.h"
#include "storage/migration_bodies.h"
#include "storage/sql_helpers.h"

namespace quelto::storage::migrations {

namespace {

void logInfo(const QString& line)
{
    Logger::database().info(line);
}

// Returns the first column of the first row, and 0 when the query yields no row.
qint64 countOf(SQLite::Database& db, const char* sql)
{
    SQLite::Statement query(db, sql);
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

}  // namespace

// Column order decides what these indexes serve: (genre, label, bpm) helps a search on genre, or
// on genre and label with a bpm range, but not one on label alone. v32 drops the first two again,
// while the status index stays.
void v17CompositeIndexes(SQLite::Database& db)
{
    logInfo(QStringLiteral("v17_composite_indexes: creating composite indexes"));
    db.exec("CREATE INDEX IF NOT EXISTS idx_tracks_genre_label_bpm ON tracks(genre, label, bpm)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_tracks_key_bpm ON tracks(musical_key, bpm)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_tracks_status_deleted ON tracks(analysis_status, deleted_at)");
    // Exists since v2 and is left as it is.
    db.exec("CREATE INDEX IF NOT EXISTS idx_submissions_status ON submissions(status)");
    logInfo(QStringLiteral("v17_composite_indexes: done"));
}

void v18CustomReferenceCurves(SQLite::Database& db)
{
    logInfo(QStringLiteral("v18_custom_reference_curves: creating table"));
    // There is no IF NOT EXISTS, so a table of this name that is already present fails the
    // migration instead of being adopted.
    db.exec(
        "CREATE TABLE custom_reference_curves ("
        "id TEXT PRIMARY KEY, "
        "name TEXT NOT NULL, "
        "spectrum_json TEXT NOT NULL, "
        "source_track_count INTEGER NOT NULL, "
        "created_at TEXT NOT NULL)");
    // Uniqueness is on the lowered name, so "Warm" and "warm" cannot both be stored. SQLite's
    // built-in LOWER changes ASCII letters only.
    db.exec("CREATE UNIQUE INDEX idx_custom_curves_name ON custom_reference_curves(LOWER(name))");
    logInfo(QStringLiteral("v18_custom_reference_curves: done"));
}

void v19CurveVariance(SQLite::Database& db)
{
    logInfo(QStringLiteral("v19_curve_variance: adding variance_json column"));
    // Curves saved before this migration keep NULL here, so a reader has to cope with a curve that
    // has no variance.
    addColumn(db, "custom_reference_curves", "variance_json TEXT");
    logInfo(QStringLiteral("v19_curve_variance: done"));
}

void v20LabelCurveFk(SQLite::Database& db)
{
    logInfo(QStringLiteral("v20_label_curve_fk: adding custom_reference_curve_id to labels"));
    // Deleting a curve clears the reference and keeps the label. A column added with REFERENCES
    // must default to NULL when foreign keys are on, and this one does.
    db.exec(
        "ALTER TABLE labels ADD COLUMN custom_reference_curve_id TEXT "
        "REFERENCES custom_reference_curves(id) ON DELETE SET NULL");
    // A partial index: labels without a curve take no space in it. It has to go before the column
    // can, as v22 does.
    db.exec(
        "CREATE INDEX idx_labels_custom_curve ON labels(custom_reference_curve_id) "
        "WHERE custom_reference_curve_id IS NOT NULL");
    logInfo(QStringLiteral("v20_label_curve_fk: done"));
}

void v21CompositeIndexesRound2(SQLite::Database& db)
{
    logInfo(QStringLiteral("v21_composite_indexes_round_2: creating indexes"));
    // Leaves out tracks without a hash. A lookup by file_hash = ? can still use it, since equality
    // already rules out NULL.
    db.exec("CREATE INDEX IF NOT EXISTS idx_tracks_file_hash ON tracks(file_hash) WHERE file_hash IS NOT NULL");
    // Serves queries that write LOWER(name) and also require deleted_at IS NULL; without both,
    // SQLite cannot choose it. It is not unique, so it does not stop two live labels from
    // differing only in case.
    db.exec("CREATE INDEX IF NOT EXISTS idx_labels_lower_name_alive ON labels(LOWER(name)) WHERE deleted_at IS NULL");
    // Extends v17's (analysis_status, deleted_at) index, so rows of one status and deletion state
    // come out in order of creation.
    db.exec("CREATE INDEX IF NOT EXISTS idx_tracks_status_deleted_created ON tracks(analysis_status, deleted_at, created_at)");
    // The primary key begins with playlist_id, so finding the entries of a track, as the cascade
    // from tracks must, needs this index.
    db.exec("CREATE INDEX IF NOT EXISTS idx_playlist_tracks_track_id ON playlist_tracks(track_id)");
    logInfo(QStringLiteral("v21_composite_indexes_round_2: done"));
}

void v22DropLabelCurveFk(SQLite::Database& db)
{
    logInfo(QStringLiteral("v22_drop_label_curve_fk: removing dead V20 column"));
    // The index goes first because SQLite refuses to drop a column that an index still uses.
    db.exec("DROP INDEX IF EXISTS idx_labels_custom_curve");
    dropColumn(db, "labels", "custom_reference_curve_id");
    logInfo(QStringLiteral("v22_drop_label_curve_fk: done"));
}

void v23SubmissionsAcceptedReleased(SQLite::Database& db)
{
    logInfo(QStringLiteral("v23_submissions_accepted_released: renaming released_at -> "
                           "accepted_at and adding release_date"));
    // The rename keeps the stored times under the new name, and release_date then starts as NULL
    // everywhere. v24 copies both columns by these names, so it depends on this step.
    renameColumn(db, "submissions", "released_at", "accepted_at");
    addColumn(db, "submissions", "release_date TEXT");
    logInfo(QStringLiteral("v23_submissions_accepted_released: done"));
}

// SQLite cannot add a foreign key to an existing column, so the table is rebuilt: remove orphans,
// create the new table, copy, drop the old one, rename, and index again. This works within the
// runner's transaction, so a failure at any step leaves the old table in place.
void v24SubmissionsForeignKeys(SQLite::Database& db)
{
    // Soft-deleted tracks still count as present, because a foreign key looks only at whether the
    // row exists.
    const qint64 missingTrack = countOf(
        db, "SELECT COUNT(*) FROM submissions s WHERE NOT EXISTS "
            "(SELECT 1 FROM tracks t WHERE t.id = s.track_id)");
    const qint64 missingLabel = countOf(
        db, "SELECT COUNT(*) FROM submissions s WHERE NOT EXISTS "
            "(SELECT 1 FROM labels l WHERE l.id = s.label_id)");
    // Orphans must go before the copy: the foreign-key check that closes the migration would
    // report them in the new table and fail it. The two counts overlap, so a single submission
    // lacking both track and label is logged as 1 + 1 although one row is deleted.
    if (missingTrack > 0 || missingLabel > 0) {
        Logger::database().notice(
            QStringLiteral("v24_submissions_foreign_keys: dropping %1 submissions with missing "
                           "track + %2 with missing label before FK enforcement")
                .arg(missingTrack)
                .arg(missingLabel));
        db.exec(
            "DELETE FROM submissions WHERE NOT EXISTS (SELECT 1 FROM tracks t WHERE t.id = "
            "submissions.track_id) OR NOT EXISTS (SELECT 1 FROM labels l WHERE l.id = "
            "submissions.label_id)");
    }
    // The two references behave differently on purpose of the schema: deleting a track takes its
    // submissions along, while deleting a label that still has submissions is refused.
    db.exec(
        "CREATE TABLE submissions_new ("
        "id TEXT PRIMARY KEY, "
        "track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE, "
        "label_id TEXT NOT NULL REFERENCES labels(id) ON DELETE RESTRICT, "
        "status TEXT NOT NULL DEFAULT 'draft', "
        "submitted_at TEXT, "
        "response_at TEXT, "
        "response_text TEXT, "
        "notes TEXT, "
        "accepted_at TEXT, "
        "release_date TEXT, "
        "created_at TEXT NOT NULL, "
        "updated_at TEXT NOT NULL, "
        "deleted_at TEXT)");
    // Both column lists are spelled out because the orders differ. In the old table accepted_at
    // and release_date were appended after deleted_at, while here they precede created_at, so
    // SELECT * would put values into the wrong columns.
    db.exec(
        "INSERT INTO submissions_new (id, track_id, label_id, status, submitted_at, response_at, "
        "response_text, notes, accepted_at, release_date, created_at, updated_at, deleted_at) "
        "SELECT id, track_id, label_id, status, submitted_at, response_at, response_text, notes, "
        "accepted_at, release_date, created_at, updated_at, deleted_at FROM submissions");
    // The old table must go before the rename, since its name has to be free. Its indexes vanish
    // with it and are created again below.
    db.exec("DROP TABLE submissions");
    db.exec("ALTER TABLE submissions_new RENAME TO submissions");
    createIndex(db, "idx_submissions_track_id", "submissions", "track_id");
    createIndex(db, "idx_submissions_label_id", "submissions", "label_id");
    createIndex(db, "idx_submissions_status", "submissions", "status");
    createIndex(db, "idx_submissions_deleted_at", "submissions", "deleted_at");
    logInfo(QStringLiteral("v24_submissions_foreign_keys: done"));
}

// The integers in label_size are discarded, not converted: label_type starts as NULL for every
// label.
void v25LabelTypeColumn(SQLite::Database& db)
{
    logInfo(QStringLiteral("v25_label_type_column: dropping label_size, adding label_type"));
    dropColumn(db, "labels", "label_size");
    addColumn(db, "labels", "label_type TEXT");
    logInfo(QStringLiteral("v25_label_type_column: done"));
}

void v26LabelContactFields(SQLite::Database& db)
{
    logInfo(QStringLiteral("v26_label_contact_fields: renaming + adding columns"));
    // Renaming keeps the stored contact details. The backfill in v28 reads these columns under
    // their new names.
    renameColumn(db, "labels", "contact_email", "submission_email");
    renameColumn(db, "labels", "demo_submission", "submission_url");
    addColumn(db, "labels", "location TEXT");
    addColumn(db, "labels", "website_url TEXT");
    addColumn(db, "labels", "ar_name TEXT");
    logInfo(QStringLiteral("v26_label_contact_fields: done"));
}

void v27SubmissionLink(SQLite::Database& db)
{
    logInfo(QStringLiteral("v27_submission_link: adding column"));
    addColumn(db, "submissions", "submission_link TEXT");
    logInfo(QStringLiteral("v27_submission_link: done"));
}

// Adds the flag and then sets it on labels that look created only as a by-product. Blank fields
// count as empty, so notes of two spaces pass, but a rating of 1 keeps the flag at 0. Track labels
// are compared trimmed and lowered, so " Foo " on a live track protects the label "foo". A
// soft-deleted track protects nothing, while a submission does even when soft-deleted, as its
// deleted_at is not tested.
void v28LabelAutoCreated(SQLite::Database& db)
{
    logInfo(QStringLiteral("v28_label_auto_created: adding column"));
    addColumn(db, "labels", "auto_created INTEGER NOT NULL DEFAULT 0");
    logInfo(QStringLiteral("v28_label_auto_created: backfilling bare-orphan rows"));
    // A live label with no details of its own that no live track and no submission names.
    // TRIM without a second argument removes spaces only.
    db.exec(
        "UPDATE labels SET auto_created = 1 WHERE deleted_at IS NULL "
        "AND (submission_email IS NULL OR TRIM(submission_email) = '') "
        "AND (submission_url IS NULL OR TRIM(submission_url) = '') "
        "AND (label_owner IS NULL OR TRIM(label_owner) = '') "
        "AND (ar_name IS NULL OR TRIM(ar_name) = '') "
        "AND (location IS NULL OR TRIM(location) = '') "
        "AND (website_url IS NULL OR TRIM(website_url) = '') "
        "AND (notes IS NULL OR TRIM(notes) = '') "
        "AND rating = 0 AND contacted_at IS NULL AND replied_at IS NULL AND signed_at IS NULL "
        "AND label_type IS NULL "
        "AND NOT EXISTS ( SELECT 1 FROM tracks WHERE tracks.deleted_at IS NULL "
        "AND tracks.label IS NOT NULL AND LOWER(TRIM(tracks.label)) = LOWER(TRIM(labels.name)) ) "
        "AND NOT EXISTS ( SELECT 1 FROM submissions WHERE submissions.label_id = labels.id )");
    logInfo(QStringLiteral("v28_label_auto_created: done"));
}

// Fills the new column from the titles of live tracks. A title that yields no names leaves
// remixers NULL, and soft-deleted tracks are not looked at.
void v29Remixers(SQLite::Database& db)
{
    using import::RemixerExtractor;
    logInfo(QStringLiteral("v29_remixers: adding column"));
    addColumn(db, "tracks", "remixers TEXT");

    // Every row is read before the first update.
    struct Row {
        // Optional because SQLite lets a TEXT PRIMARY KEY hold NULL unless NOT NULL is declared,
        // and tracks does not declare it.
        std::optional<QString> id;
        std::optional<QString> title;
    };
    // Holding the rows in memory keeps the SELECT from walking a table that is being changed under
    // it. The cost is one id and title per live track.
    std::vector<Row> rows;
    SQLite::Statement query(db, "SELECT id, title FROM tracks WHERE deleted_at IS NULL");
    while (query.executeStep()) {
        rows.push_back(Row{optionalText(query.getColumn(0)), optionalText(query.getColumn(1))});
    }

    qint64 updated = 0;
    // Prepared once and run again for each row that has names.
    SQLite::Statement update(db, "UPDATE tracks SET remixers = ? WHERE id = ?");
    for (const Row& row : rows) {
        // A row without an id cannot be addressed; no writer produces one.
        if (!row.id || !row.title) {
            continue;
        }
        const std::optional<QString> part = RemixerExtractor::parenthesisedPart(*row.title);
        if (!part) {
            continue;
        }
        const QStringList names = RemixerExtractor::candidateNames(part);
        if (names.isEmpty()) {
            continue;
        }
        const std::optional<QString> joined = RemixerExtractor::joinDistinct(names);
        if (!joined) {
            continue;
        }
        bindText(update, 1, *joined);
        bindText(update, 2, *row.id);
        update.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next row would fail without this. Old bindings survive a reset, but both are overwritten
        // each time.
        update.reset();
        ++updated;
    }
    // Counts the tracks that received names, not the tracks examined.
    logInfo(QStringLiteral("v29_remixers: backfilled %1 rows").arg(updated));
}

// Writes no closing line, and neither does v31, so a missing "done" in the log does not mean that
// they failed.
void v30TrackLinks(SQLite::Database& db)
{
    logInfo(QStringLiteral("v30_track_links: adding columns"));
    for (const char* column : {"soundcloud_url", "spotify_url", "bandcamp_url", "beatport_url",
                               "youtube_url", "apple_music_url", "other_url"}) {
        // Turns each name into a column definition, such as "other_url TEXT". All seven are
        // nullable.
        addColumn(db, "tracks", std::string(column) + " TEXT");
    }
}

void v31WatchedFolders(SQLite::Database& db)
{
    logInfo(QStringLiteral("v31_watched_folders: creating table"));
    // NOT NULL is stated beside PRIMARY KEY because SQLite would otherwise accept a NULL id. A
    // folder added without a value for enabled is enabled.
    db.exec(
        "CREATE TABLE watched_folders ("
        "id TEXT NOT NULL PRIMARY KEY, "
        "bookmark BLOB NOT NULL, "
        "display_path TEXT NOT NULL, "
        "added_at TEXT NOT NULL, "
        "last_scanned_at TEXT, "
        "enabled INTEGER NOT NULL DEFAULT 1)");
}

// Undoes two of the three track indexes of v17; the single-column index on genre from v1 remains.
// IF EXISTS lets the migration pass where an index is already gone.
void v32DropUnusedTrackIndexes(SQLite::Database& db)
{
    logInfo(QStringLiteral("v32_drop_unused_track_indexes: dropping unused filter indexes"));
    db.exec("DROP INDEX IF EXISTS idx_tracks_genre_label_bpm");
    db.exec("DROP INDEX IF EXISTS idx_tracks_key_bpm");
    logInfo(QStringLiteral("v32_drop_unused_track_indexes: done"));
}

}  // namespace quelto::storage::migrations
