/*
 * Pins the library's database schema and the behaviour that follows from it. One test compares a
 * text description of a new library with the expected listing. The others insert rows with raw SQL
 * and watch what SQLite does with cascades, refused writes, name uniqueness and column defaults.
 * They bypass the record classes, so what they prove holds for any code that writes to these
 * tables.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "storage/storage_error.h"
#include "support/storage_fixture.h"

namespace quelto::storage {
namespace {

// The library schema after the last migration, written out table by table (columns in
// physical order, then foreign keys, then indexes, each sorted by text).
constexpr const char* kExpectedSchema = R"(table custom_reference_curves
  id TEXT PK1
  name TEXT NOT NULL
  spectrum_json TEXT NOT NULL
  source_track_count INTEGER NOT NULL
  created_at TEXT NOT NULL
  variance_json TEXT
  index idx_custom_curves_name UNIQUE (LOWER(name))
  primary key (id)
table fresh_imports
  track_id TEXT NOT NULL PK1
  fk track_id -> tracks(id) ON DELETE CASCADE ON UPDATE NO ACTION
  primary key (track_id)
table label_common_artists
  id TEXT PK1
  label_id TEXT NOT NULL
  artist_name TEXT NOT NULL
  fk label_id -> labels(id) ON DELETE CASCADE ON UPDATE NO ACTION
  primary key (id)
  unique (label_id, artist_name)
table labels
  id TEXT PK1
  name TEXT NOT NULL
  genres TEXT
  styles TEXT
  tempo_low INTEGER
  tempo_high INTEGER
  submission_email TEXT
  label_owner TEXT
  submission_url TEXT
  fit_score INTEGER
  difficulty_signing INTEGER
  priority TEXT
  submission_status TEXT DEFAULT 'not_contacted'
  contacted_at TEXT
  replied_at TEXT
  signed_at TEXT
  notes TEXT
  created_at TEXT NOT NULL
  updated_at TEXT NOT NULL
  deleted_at TEXT
  rating INTEGER NOT NULL DEFAULT 0
  label_type TEXT
  location TEXT
  website_url TEXT
  ar_name TEXT
  auto_created INTEGER NOT NULL DEFAULT 0
  index idx_labels_lower_name_alive (LOWER(name) WHERE deleted_at IS NULL)
  primary key (id)
  unique (name)
table playlist_tracks
  playlist_id TEXT NOT NULL PK1
  track_id TEXT NOT NULL PK2
  position INTEGER NOT NULL
  added_at TEXT NOT NULL
  fk playlist_id -> playlists(id) ON DELETE CASCADE ON UPDATE NO ACTION
  fk track_id -> tracks(id) ON DELETE CASCADE ON UPDATE NO ACTION
  index idx_playlist_tracks_track_id (track_id)
  primary key (playlist_id, track_id)
table playlists
  id TEXT PK1
  name TEXT NOT NULL
  kind TEXT NOT NULL
  parent_id TEXT
  sort_order INTEGER NOT NULL DEFAULT 0
  created_at TEXT NOT NULL
  updated_at TEXT NOT NULL
  deleted_at TEXT
  fk parent_id -> playlists(id) ON DELETE CASCADE ON UPDATE NO ACTION
  index playlists_parent_sort (parent_id, sort_order)
  primary key (id)
table submissions
  id TEXT PK1
  track_id TEXT NOT NULL
  label_id TEXT NOT NULL
  status TEXT NOT NULL DEFAULT 'draft'
  submitted_at TEXT
  response_at TEXT
  response_text TEXT
  notes TEXT
  accepted_at TEXT
  release_date TEXT
  created_at TEXT NOT NULL
  updated_at TEXT NOT NULL
  deleted_at TEXT
  submission_link TEXT
  fk label_id -> labels(id) ON DELETE RESTRICT ON UPDATE NO ACTION
  fk track_id -> tracks(id) ON DELETE CASCADE ON UPDATE NO ACTION
  index idx_submissions_deleted_at (deleted_at)
  index idx_submissions_label_id (label_id)
  index idx_submissions_status (status)
  index idx_submissions_track_id (track_id)
  primary key (id)
table tags
  id TEXT PK1
  name TEXT NOT NULL
  created_at TEXT NOT NULL
  primary key (id)
  unique (name COLLATE NOCASE)
table track_tags
  track_id TEXT NOT NULL PK1
  tag_id TEXT NOT NULL PK2
  fk tag_id -> tags(id) ON DELETE CASCADE ON UPDATE NO ACTION
  fk track_id -> tracks(id) ON DELETE CASCADE ON UPDATE NO ACTION
  index track_tags_tag_id (tag_id)
  primary key (track_id, tag_id)
table tracks
  id TEXT PK1
  file_path TEXT NOT NULL
  file_bookmark BLOB
  file_size INTEGER
  file_hash TEXT
  title TEXT
  artist TEXT
  album TEXT
  label TEXT
  genre TEXT
  year INTEGER
  bpm DOUBLE
  musical_key TEXT
  duration_seconds DOUBLE
  track_number INTEGER
  artwork_path TEXT
  star_rating INTEGER DEFAULT 0
  notes TEXT
  play_count INTEGER DEFAULT 0
  last_played_at TEXT
  analysis_status TEXT DEFAULT 'pending'
  lufs_integrated DOUBLE
  lufs_range DOUBLE
  true_peak DOUBLE
  crest_factor DOUBLE
  rms_level DOUBLE
  created_at TEXT NOT NULL
  updated_at TEXT NOT NULL
  deleted_at TEXT
  analysis_attempts INTEGER NOT NULL DEFAULT 0
  is_own_work INTEGER NOT NULL DEFAULT 0
  mix_type TEXT
  waveform_peaks BLOB
  band_low REAL
  band_mid REAL
  band_high REAL
  dev_low REAL
  dev_mid REAL
  dev_high REAL
  analysis_failure_reason TEXT
  analysis_failed_at TEXT
  band_spectrum TEXT
  store_id TEXT
  remixers TEXT
  soundcloud_url TEXT
  spotify_url TEXT
  bandcamp_url TEXT
  beatport_url TEXT
  youtube_url TEXT
  apple_music_url TEXT
  other_url TEXT
  index idx_tracks_file_hash (file_hash WHERE file_hash IS NOT NULL)
  index idx_tracks_status_deleted (analysis_status, deleted_at)
  index idx_tracks_status_deleted_created (analysis_status, deleted_at, created_at)
  index tracks_analysis_status (analysis_status)
  index tracks_artist (artist)
  index tracks_deleted_at (deleted_at)
  index tracks_genre (genre)
  index tracks_label (label COLLATE NOCASE)
  index tracks_year (year)
  primary key (id)
  unique (file_path)
table watched_folders
  id TEXT NOT NULL PK1
  bookmark BLOB NOT NULL
  display_path TEXT NOT NULL
  added_at TEXT NOT NULL
  last_scanned_at TEXT
  enabled INTEGER NOT NULL DEFAULT 1
  primary key (id)
trigger fresh_import_inserted
trigger fresh_import_listed
)";

// Adds two helpers to the storage fixture: one reports why a write was refused, the other creates
// the smallest track the schema accepts, which most tests here need as a parent row.
class SchemaTest : public StorageTest {
protected:
    // The extended SQLite code a write fails with; 0 when it succeeds.
    int writeError(const std::string& sql)
    {
        // SQLiteCpp's exec throws when a statement fails. The pool's write turns that into a
        // failed result, whose error carries the code the tests compare. Zero cannot be confused
        // with a failure, as it is SQLite's own code for success.
        auto done = pool().write([&](SQLite::Database& db) { db.exec(sql); });
        return done ? 0 : done.error().code;
    }

    void seedTrack(const std::string& id)
    {
        // Gives only the NOT NULL columns that lack a default, so the rest show what the schema
        // fills in. The path follows from the id, T1 becoming /m/T1.wav, which keeps paths unique
        // as long as ids are. The id is placed in the SQL text as it is and must not contain a
        // single quote.
        exec("INSERT INTO tracks (id, file_path, created_at, updated_at) VALUES ('" + id + "', '/m/"
             + id + ".wav', 'c', 'u')");
    }
};

TEST_F(SchemaTest, FreshLibraryHasTheDocumentedSchema)
{
    // In the listing, PK1 and PK2 give a column's place in the primary key: playlist_tracks marks
    // playlist_id PK1 and track_id PK2, matching "primary key (playlist_id, track_id)". Some id
    // columns lack NOT NULL because SQLite does not imply it for a TEXT primary key. Triggers are
    // listed by name alone.
    auto schema = pool().read([](SQLite::Database& db) { return describeSchema(db); });
    ASSERT_TRUE(schema);
    // An exact text comparison, so spacing, order and the final line break count. A deliberate
    // schema change has to be made in the expected listing too, at the place the sorting gives it.
    EXPECT_EQ(*schema, kExpectedSchema);
}

TEST_F(SchemaTest, DeletingATrackRemovesEverythingThatNamesIt)
{
    // T2 is the control: its links must survive when T1 is deleted, which shows that the cascade
    // is limited to the deleted track.
    seedTrack("T1");
    seedTrack("T2");
    // Parents come before the rows that name them, since foreign keys are checked as each
    // statement runs. The inserts into track_tags and playlist_tracks name no columns and so
    // depend on the physical order: ('P1', 'T1', 0, 'a') is playlist, track, position, added_at.
    exec("INSERT INTO tags (id, name, created_at) VALUES ('G1', 'dub', 'c');"
         "INSERT INTO track_tags VALUES ('T1', 'G1'), ('T2', 'G1');"
         "INSERT INTO playlists (id, name, kind, created_at, updated_at) VALUES ('P1', 'p', 'manual', 'c', 'u');"
         "INSERT INTO playlist_tracks VALUES ('P1', 'T1', 0, 'a'), ('P1', 'T2', 1, 'a');"
         "INSERT INTO labels (id, name, created_at, updated_at) VALUES ('L1', 'Label', 'c', 'u');"
         "INSERT INTO submissions (id, track_id, label_id, created_at, updated_at) VALUES ('S1', 'T1', 'L1', 'c', 'u')");

    // One statement has to clear three tables through ON DELETE CASCADE. SQLite applies such rules
    // only on a connection with foreign keys switched on, so this also depends on how the pool
    // opens its connections.
    exec("DELETE FROM tracks WHERE id = 'T1'");

    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags WHERE track_id = 'T1'"), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlist_tracks WHERE track_id = 'T1'"), 0);
    // S1 was the only submission, so the whole table must be empty.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM submissions"), 0);
    // The remaining row is T2's, here and in playlist_tracks.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlist_tracks"), 1);
}

TEST_F(SchemaTest, TagAndPlaylistDeletesCascade)
{
    seedTrack("T1");
    // Builds a chain three playlists deep, P1 over P2 over P3, with the track only in the deepest
    // one. Each parent must exist before its child is inserted.
    exec("INSERT INTO tags (id, name, created_at) VALUES ('G1', 'dub', 'c');"
         "INSERT INTO track_tags VALUES ('T1', 'G1');"
         "INSERT INTO playlists (id, name, kind, created_at, updated_at) VALUES ('P1', 'root', 'folder', 'c', 'u');"
         "INSERT INTO playlists (id, name, kind, parent_id, created_at, updated_at) VALUES ('P2', 'child', 'folder', 'P1', 'c', 'u');"
         "INSERT INTO playlists (id, name, kind, parent_id, created_at, updated_at) VALUES ('P3', 'grandchild', 'manual', 'P2', 'c', 'u');"
         "INSERT INTO playlist_tracks VALUES ('P3', 'T1', 0, 'a')");

    exec("DELETE FROM tags WHERE id = 'G1'");
    // Deleting the root has to travel P1, P2, P3 and then the playlist_tracks row, so the cascade
    // is tested through the self-reference and on into another table.
    exec("DELETE FROM playlists WHERE id = 'P1'");

    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlists"), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlist_tracks"), 0);
    // Cascades run from parent to child only: losing its tag and playlist must not remove the
    // track.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 1);
}

TEST_F(SchemaTest, ConstraintsRefuseWhatTheSchemaForbids)
{
    seedTrack("T1");
    // One existing row for each rule to collide with. S1 carries a deleted_at value, yet to the
    // foreign key it is an ordinary row that still holds on to L1.
    exec("INSERT INTO labels (id, name, created_at, updated_at) VALUES ('L1', 'Label', 'c', 'u');"
         "INSERT INTO submissions (id, track_id, label_id, created_at, updated_at, deleted_at) "
         "VALUES ('S1', 'T1', 'L1', 'c', 'u', 'd');"
         "INSERT INTO tags (id, name, created_at) VALUES ('G1', 'Dub', 'c');"
         "INSERT INTO custom_reference_curves (id, name, spectrum_json, source_track_count, created_at) "
         "VALUES ('C1', 'Warm', '[]', 1, 'c')");

    // A write that must fail, with the extended code expected from it.
    struct Case {
        const char* name;
        std::string sql;
        int code;
    };
    // The extended codes share the primary code 19 (constraint) and add the kind in the higher
    // bits: 2067 is 19 + 8 * 256 and 787 is 19 + 3 * 256. Comparing the full number shows that the
    // intended rule refused the write and not some other constraint. The last case omits
    // updated_at, which has no default.
    const Case cases[] = {
        {"duplicate file path",
         "INSERT INTO tracks (id, file_path, created_at, updated_at) VALUES ('T2', '/m/T1.wav', 'c', 'u')",
         2067},  // SQLITE_CONSTRAINT_UNIQUE
        {"tag name differing in ASCII case", "INSERT INTO tags (id, name, created_at) VALUES ('G2', 'DUB', 'c')",
         2067},
        {"curve name differing in case",
         "INSERT INTO custom_reference_curves (id, name, spectrum_json, source_track_count, created_at) "
         "VALUES ('C2', 'WARM', '[]', 1, 'c')",
         2067},
        {"submission naming a missing track",
         "INSERT INTO submissions (id, track_id, label_id, created_at, updated_at) VALUES ('S2', 'nope', 'L1', 'c', 'u')",
         787},  // SQLITE_CONSTRAINT_FOREIGNKEY
        // SQLite reports an ON DELETE RESTRICT refusal as SQLITE_CONSTRAINT_TRIGGER.
        {"label still named by a soft-deleted submission", "DELETE FROM labels WHERE id = 'L1'", 1811},
        {"missing NOT NULL value", "INSERT INTO tracks (id, file_path, created_at) VALUES ('T3', '/m/T3', 'c')",
         1299},  // SQLITE_CONSTRAINT_NOTNULL
    };
    // The cases share one database. A refused statement changes nothing, so no case affects the
    // next; a case that succeeded would return 0 and fail here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeError(c.sql), c.code);
    }
    // The refused delete must have left L1 in place.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 1);
}

TEST_F(SchemaTest, LabelNamesAreUniqueOnlyExactly)
{
    // Unlike tags (NOCASE) and curves (a unique index on LOWER(name)), labels compare names byte
    // for byte. The index on LOWER(name) for labels is not unique: it can speed up a lookup but
    // does not stop a second spelling.
    exec("INSERT INTO labels (id, name, created_at, updated_at) VALUES ('L1', 'Anjuna', 'c', 'u');"
         "INSERT INTO labels (id, name, created_at, updated_at) VALUES ('L2', 'ANJUNA', 'c', 'u')");
    // Lookups by lower-cased name can therefore match several live labels, and callers must be
    // ready for more than one.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE LOWER(name) = 'anjuna' AND deleted_at IS NULL"), 2);
}

TEST_F(SchemaTest, MinimalRowsGetTheirDefaults)
{
    seedTrack("T1");
    // Joining with || also guards against a missing default, because one NULL operand makes the
    // whole result NULL. The last part is a condition, giving 1 when the three optional columns
    // are NULL.
    EXPECT_EQ(queryText("SELECT star_rating || '|' || play_count || '|' || analysis_status || '|' || "
                        "analysis_attempts || '|' || is_own_work || '|' || "
                        "(remixers IS NULL AND bpm IS NULL AND file_bookmark IS NULL) FROM tracks"),
              "0|0|pending|0|0|1");
    // The one-byte blob x'00' is there to satisfy NOT NULL on bookmark; enabled is left out so
    // that its default of 1 applies.
    exec("INSERT INTO watched_folders (id, bookmark, display_path, added_at) VALUES ('W1', x'00', '/m', 'a')");
    EXPECT_EQ(queryInt("SELECT enabled FROM watched_folders"), 1);
}

}  // namespace
}  // namespace quelto::storage
