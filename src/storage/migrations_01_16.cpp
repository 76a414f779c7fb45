// Migrations v1 to v16: the first tables and their early extensions. They write no log lines.

#include <string>

#include <SQLiteCpp/Statement.h>

#include "storage/migration_bodies.h"

namespace quelto::storage::migrations {

// Lays down the base schema. With IF NOT EXISTS, a table that is already there keeps its own
// shape, so columns missing from it are not added here. Later migrations build on these exact
// table and column names, so a change to this text would reach new libraries but not those that
// have v1 recorded.
void v1Initial(SQLite::Database& db)
{
    // file_path is unique over all rows, soft-deleted ones included: a track with deleted_at set
    // still occupies its path until the row itself goes. The label column is plain text and no
    // reference to labels, which is why v28 has to match the two by name.
    db.exec(
        "CREATE TABLE IF NOT EXISTS tracks ("
        "id TEXT PRIMARY KEY, "
        "file_path TEXT NOT NULL UNIQUE, "
        "file_bookmark BLOB, "
        "file_size INTEGER, "
        "file_hash TEXT, "
        "title TEXT, "
        "artist TEXT, "
        "album TEXT, "
        "label TEXT, "
        "genre TEXT, "
        "year INTEGER, "
        "bpm DOUBLE, "
        "musical_key TEXT, "
        "duration_seconds DOUBLE, "
        "track_number INTEGER, "
        "artwork_path TEXT, "
        "star_rating INTEGER DEFAULT 0, "
        "notes TEXT, "
        "play_count INTEGER DEFAULT 0, "
        "last_played_at TEXT, "
        "analysis_status TEXT DEFAULT 'pending', "
        "lufs_integrated DOUBLE, "
        "lufs_range DOUBLE, "
        "true_peak DOUBLE, "
        "crest_factor DOUBLE, "
        "rms_level DOUBLE, "
        "created_at TEXT NOT NULL, "
        "updated_at TEXT NOT NULL, "
        "deleted_at TEXT)");
    // Label names are unique by exact bytes, so "Foo" and "foo" can both exist here, unlike the
    // names in tags.
    db.exec(
        "CREATE TABLE IF NOT EXISTS labels ("
        "id TEXT PRIMARY KEY, "
        "name TEXT NOT NULL UNIQUE, "
        "genres TEXT, "
        "sub_genres TEXT, "
        "styles TEXT, "
        "tempo_low INTEGER, "
        "tempo_high INTEGER, "
        "contact_email TEXT, "
        "label_owner TEXT, "
        "demo_submission TEXT, "
        "fit_score INTEGER, "
        "label_size INTEGER, "
        "difficulty_signing INTEGER, "
        "priority TEXT, "
        "submission_status TEXT DEFAULT 'not_contacted', "
        "contacted_at TEXT, "
        "replied_at TEXT, "
        "signed_at TEXT, "
        "notes TEXT, "
        "created_at TEXT NOT NULL, "
        "updated_at TEXT NOT NULL, "
        "deleted_at TEXT)");
    db.exec(
        "CREATE TABLE IF NOT EXISTS label_reference_releases ("
        "id TEXT PRIMARY KEY, "
        "label_id TEXT NOT NULL REFERENCES labels(id) ON DELETE CASCADE, "
        "url TEXT NOT NULL, "
        "notes TEXT, "
        "created_at TEXT NOT NULL)");
    // SQL parameters cannot stand for a table name, so the two fixed names are joined into the
    // text. UNIQUE lets an artist appear once per label in each table.
    for (const char* table : {"label_common_artists", "label_common_supporters"}) {
        db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + table
                + " ("
                  "id TEXT PRIMARY KEY, "
                  "label_id TEXT NOT NULL REFERENCES labels(id) ON DELETE CASCADE, "
                  "artist_name TEXT NOT NULL, "
                  "UNIQUE (label_id, artist_name))");
    }
    // NOCASE also governs the UNIQUE check: "House" and "house" collide. It folds ASCII letters
    // only, so names differing in the case of an accented letter stay distinct.
    db.exec(
        "CREATE TABLE IF NOT EXISTS tags ("
        "id TEXT PRIMARY KEY, "
        "name TEXT NOT NULL UNIQUE COLLATE NOCASE, "
        "created_at TEXT NOT NULL)");
    db.exec(
        "CREATE TABLE IF NOT EXISTS track_tags ("
        "track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE, "
        "tag_id TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE, "
        "PRIMARY KEY (track_id, tag_id))");
    // parent_id points back into the same table, so with foreign keys on, deleting a parent row
    // deletes its whole subtree. Setting deleted_at is an ordinary update and cascades to nothing.
    db.exec(
        "CREATE TABLE IF NOT EXISTS playlists ("
        "id TEXT PRIMARY KEY, "
        "name TEXT NOT NULL, "
        "kind TEXT NOT NULL, "
        "parent_id TEXT REFERENCES playlists(id) ON DELETE CASCADE, "
        "rule_json TEXT, "
        "sort_order INTEGER NOT NULL DEFAULT 0, "
        "created_at TEXT NOT NULL, "
        "updated_at TEXT NOT NULL, "
        "deleted_at TEXT)");
    // The key is the pair, so a track can be in a playlist once. position carries no unique
    // constraint, so two entries may share a number, for instance halfway through a reorder.
    db.exec(
        "CREATE TABLE IF NOT EXISTS playlist_tracks ("
        "playlist_id TEXT NOT NULL REFERENCES playlists(id) ON DELETE CASCADE, "
        "track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE, "
        "position INTEGER NOT NULL, "
        "added_at TEXT NOT NULL, "
        "PRIMARY KEY (playlist_id, track_id))");
    db.exec(
        "CREATE TABLE IF NOT EXISTS analysis_queue ("
        "id TEXT PRIMARY KEY, "
        "track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE, "
        "priority INTEGER DEFAULT 0, "
        "attempts INTEGER DEFAULT 0, "
        "last_attempt_at TEXT, "
        "last_error TEXT, "
        "created_at TEXT NOT NULL)");
    // A comparison can use this index only if it is made with NOCASE too; a plain label = ?
    // compares bytes and passes it by.
    db.exec("CREATE INDEX IF NOT EXISTS tracks_label ON tracks(label COLLATE NOCASE)");
    db.exec("CREATE INDEX IF NOT EXISTS tracks_artist ON tracks(artist)");
    db.exec("CREATE INDEX IF NOT EXISTS tracks_genre ON tracks(genre)");
    db.exec("CREATE INDEX IF NOT EXISTS tracks_year ON tracks(year)");
    db.exec("CREATE INDEX IF NOT EXISTS tracks_analysis_status ON tracks(analysis_status)");
    db.exec("CREATE INDEX IF NOT EXISTS tracks_deleted_at ON tracks(deleted_at)");
    // Finds the children of one parent already in sort_order, without a separate sort.
    db.exec("CREATE INDEX IF NOT EXISTS playlists_parent_sort ON playlists(parent_id, sort_order)");
    // The primary key of track_tags begins with track_id, so looking up the tracks of a tag needs
    // an index of its own.
    db.exec("CREATE INDEX IF NOT EXISTS track_tags_tag_id ON track_tags(tag_id)");
}

void v2Submissions(SQLite::Database& db)
{
    // This first form has no foreign keys; v24 rebuilds the table with them.
    db.exec(
        "CREATE TABLE IF NOT EXISTS submissions ("
        "id TEXT PRIMARY KEY, "
        "track_id TEXT NOT NULL, "
        "label_id TEXT NOT NULL, "
        "status TEXT NOT NULL DEFAULT 'draft', "
        "submitted_at TEXT, "
        "response_at TEXT, "
        "response_text TEXT, "
        "notes TEXT, "
        "created_at TEXT NOT NULL, "
        "updated_at TEXT NOT NULL, "
        "deleted_at TEXT)");
    // These four index names come back in v24, which must create them again after replacing the
    // table.
    createIndex(db, "idx_submissions_track_id", "submissions", "track_id");
    createIndex(db, "idx_submissions_label_id", "submissions", "label_id");
    createIndex(db, "idx_submissions_status", "submissions", "status");
    createIndex(db, "idx_submissions_deleted_at", "submissions", "deleted_at");
}

void v3SubmissionsReleased(SQLite::Database& db)
{
    // Has no default, so existing submissions read NULL. v23 renames this column to accepted_at.
    addColumn(db, "submissions", "released_at TEXT");
}

void v4LabelRating(SQLite::Database& db)
{
    // SQLite accepts a NOT NULL column on an existing table only with a non-NULL default; existing
    // labels read 0, the value v28 takes as unrated.
    db.exec("ALTER TABLE labels ADD COLUMN rating INTEGER NOT NULL DEFAULT 0");
}

void v5AnalysisAttempts(SQLite::Database& db)
{
    // Existing tracks start at 0. The insert trigger of v33 tests this column for 0 as one sign of
    // a first analysis.
    db.exec("ALTER TABLE tracks ADD COLUMN analysis_attempts INTEGER NOT NULL DEFAULT 0");
}

void v6OwnWork(SQLite::Database& db)
{
    db.exec("ALTER TABLE tracks ADD COLUMN is_own_work INTEGER NOT NULL DEFAULT 0");
}

void v7MixType(SQLite::Database& db)
{
    db.exec("ALTER TABLE tracks ADD COLUMN mix_type TEXT");
}

void v8WaveformPeaks(SQLite::Database& db)
{
    db.exec("ALTER TABLE tracks ADD COLUMN waveform_peaks BLOB");
}

void v9FrequencyBands(SQLite::Database& db)
{
    // ALTER TABLE adds one column per statement, hence three of them. If a later one fails, the
    // runner's rollback takes the earlier ones back too. Existing tracks read NULL in all three.
    db.exec("ALTER TABLE tracks ADD COLUMN band_low  REAL");
    db.exec("ALTER TABLE tracks ADD COLUMN band_mid  REAL");
    db.exec("ALTER TABLE tracks ADD COLUMN band_high REAL");
}

void v10FreqDeviation(SQLite::Database& db)
{
    db.exec("ALTER TABLE tracks ADD COLUMN dev_low  REAL");
    db.exec("ALTER TABLE tracks ADD COLUMN dev_mid  REAL");
    db.exec("ALTER TABLE tracks ADD COLUMN dev_high REAL");
}

// Removes soft-deleted tracks for good. Each statement picks its rows through the same subquery on
// tracks, so tracks itself has to be emptied last.
void v11PurgeSoftDeletedTracks(SQLite::Database& db)
{
    // Foreign keys are off during a migration, so no cascade runs: the referring rows go first.
    db.exec("DELETE FROM track_tags WHERE track_id IN (SELECT id FROM tracks WHERE deleted_at IS NOT NULL)");
    db.exec("DELETE FROM playlist_tracks WHERE track_id IN (SELECT id FROM tracks WHERE deleted_at IS NOT NULL)");
    // submissions declares no foreign keys at this point, so the closing check would not report
    // rows left behind here; they would stay as orphans until v24 removes them.
    db.exec("DELETE FROM submissions WHERE track_id IN (SELECT id FROM tracks WHERE deleted_at IS NOT NULL)");
    // analysis_queue refers to tracks too; a row left naming a purged track would fail the
    // foreign-key check that ends this migration, and the library would never open.
    db.exec("DELETE FROM analysis_queue WHERE track_id IN (SELECT id FROM tracks WHERE deleted_at IS NOT NULL)");
    // Once these rows are gone, the subqueries above would find nothing to match.
    db.exec("DELETE FROM tracks WHERE deleted_at IS NOT NULL");
}

void v12AnalysisFailureFields(SQLite::Database& db)
{
    addColumn(db, "tracks", "analysis_failure_reason TEXT");
    addColumn(db, "tracks", "analysis_failed_at TEXT");
}

void v13BandSpectrum(SQLite::Database& db)
{
    addColumn(db, "tracks", "band_spectrum TEXT");
}

// The drops have no IF EXISTS: a missing table throws and fails the migration. No other table
// refers to the three dropped ones, so their order is free.
void v14DropDeadSchema(SQLite::Database& db)
{
    // label_common_artists stays.
    db.exec("DROP TABLE analysis_queue");
    db.exec("DROP TABLE label_reference_releases");
    db.exec("DROP TABLE label_common_supporters");
    dropColumn(db, "playlists", "rule_json");
}

// v1 leaves an existing labels table as it finds it, so sub_genres may be absent here. In that
// case nothing is changed and the migration still counts as applied.
void v15DropSubGenres(SQLite::Database& db)
{
    // The one migration that looks before it drops.
    SQLite::Statement columns(db, "PRAGMA table_info(labels)");
    bool present = false;
    while (columns.executeStep()) {
        present = present || columns.getColumn("name").getString() == "sub_genres";
    }
    if (present) {
        dropColumn(db, "labels", "sub_genres");
    }
}

void v16StoreId(SQLite::Database& db)
{
    addColumn(db, "tracks", "store_id TEXT");
}

}  // namespace quelto::storage::migrations
