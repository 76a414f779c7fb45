#include "support/record_fixture.h"

#include <SQLiteCpp/Statement.h>

namespace quelto::storage {
namespace {

// INTERIM: the final schema of the six record tables (and the parts of labels they need),
// until the migrations are available to the tests.
const char* const kInterimSchema = R"SQL(
CREATE TABLE tracks (id TEXT PRIMARY KEY, file_path TEXT NOT NULL UNIQUE, file_bookmark BLOB,
  file_size INTEGER, file_hash TEXT, title TEXT, artist TEXT, album TEXT, label TEXT, genre TEXT,
  year INTEGER, bpm DOUBLE, musical_key TEXT, duration_seconds DOUBLE, track_number INTEGER,
  artwork_path TEXT, star_rating INTEGER DEFAULT 0, notes TEXT, play_count INTEGER DEFAULT 0,
  last_played_at TEXT, analysis_status TEXT DEFAULT 'pending', lufs_integrated DOUBLE,
  lufs_range DOUBLE, true_peak DOUBLE, crest_factor DOUBLE, rms_level DOUBLE,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL, deleted_at TEXT,
  analysis_attempts INTEGER NOT NULL DEFAULT 0, is_own_work INTEGER NOT NULL DEFAULT 0,
  mix_type TEXT, waveform_peaks BLOB, band_low REAL, band_mid REAL, band_high REAL,
  dev_low REAL, dev_mid REAL, dev_high REAL, analysis_failure_reason TEXT,
  analysis_failed_at TEXT, band_spectrum TEXT, store_id TEXT, remixers TEXT,
  soundcloud_url TEXT, spotify_url TEXT, bandcamp_url TEXT, beatport_url TEXT,
  youtube_url TEXT, apple_music_url TEXT, other_url TEXT);
CREATE TABLE labels (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE, created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL, deleted_at TEXT);
CREATE TABLE submissions (id TEXT PRIMARY KEY,
  track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  label_id TEXT NOT NULL REFERENCES labels(id) ON DELETE RESTRICT,
  status TEXT NOT NULL DEFAULT 'draft', submitted_at TEXT, response_at TEXT, response_text TEXT,
  notes TEXT, accepted_at TEXT, release_date TEXT, created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL, deleted_at TEXT, submission_link TEXT);
CREATE TABLE tags (id TEXT PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  created_at TEXT NOT NULL);
CREATE TABLE track_tags (track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  tag_id TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE, PRIMARY KEY (track_id, tag_id));
CREATE TABLE playlists (id TEXT PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL,
  parent_id TEXT REFERENCES playlists(id) ON DELETE CASCADE,
  sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
  deleted_at TEXT);
CREATE TABLE playlist_tracks (
  playlist_id TEXT NOT NULL REFERENCES playlists(id) ON DELETE CASCADE,
  track_id TEXT NOT NULL REFERENCES tracks(id) ON DELETE CASCADE,
  position INTEGER NOT NULL, added_at TEXT NOT NULL, PRIMARY KEY (playlist_id, track_id));
)SQL";

}  // namespace

RecordTest::RecordTest()
    : m_db(std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE))
{
    m_db->exec("PRAGMA foreign_keys = ON");
    m_db->exec(kInterimSchema);
}

RecordTest::~RecordTest() = default;

void RecordTest::exec(const std::string& sql)
{
    try {
        m_db->exec(sql);
    } catch (const std::exception& e) {
        ADD_FAILURE() << sql << ": " << e.what();
    }
}

std::string RecordTest::queryText(const std::string& sql)
{
    try {
        SQLite::Statement query(*m_db, sql);
        if (!query.executeStep()) {
            return {};
        }
        return query.getColumn(0).isNull() ? std::string("NULL") : query.getColumn(0).getString();
    } catch (const std::exception& e) {
        ADD_FAILURE() << sql << ": " << e.what();
        return {};
    }
}

std::string RecordTest::selectWithOverride(const QStringList& columns, const char* table, const QString& column)
{
    QStringList list;
    for (const QString& name : columns) {
        list << (name == column ? QStringLiteral("?1 AS %1").arg(name) : name);
    }
    return QStringLiteral("SELECT %1 FROM %2 WHERE rowid = 1")
        .arg(list.join(QStringLiteral(", ")), QLatin1String(table))
        .toStdString();
}

Track RecordTest::bareTrack(const QString& id, const QString& path)
{
    Track t;
    t.id = TrackId{id};
    t.filePath = path;
    t.createdAt = QStringLiteral("2026-01-02T03:04:05Z");
    t.updatedAt = QStringLiteral("2026-01-02T03:04:06Z");
    return t;
}

Track RecordTest::fullTrack(const QString& id, const QString& path)
{
    Track t = bareTrack(id, path);
    t.fileBookmark = QByteArray("{\"v\":1,\"path\":\"x\"}\0tail", 24);
    t.fileSize = 12'345'678'901;
    t.fileHash = QStringLiteral("ab12cd");
    t.title = QStringLiteral("Nachtzug (Jane Roe Remix)");
    t.artist = QStringLiteral("Ölfabrik & Ünal");
    t.album = QStringLiteral("Album");
    t.label = QStringLiteral("ÉLAN Records");
    t.genre = QStringLiteral("House, Deep House");
    t.year = 2024;
    t.bpm = 127.5;
    t.musicalKey = QStringLiteral("E♭m");
    t.durationSeconds = 385.25;
    t.trackNumber = 7;
    t.artworkPath = QStringLiteral("artwork/") + id + QStringLiteral(".jpg");
    t.starRating = 4;
    t.notes = QStringLiteral("line one\nline two");
    t.playCount = 12;
    t.lastPlayedAt = QStringLiteral("2026-02-03T04:05:06Z");
    t.analysisStatus = analysis::AnalysisStatus::Completed;
    t.analysisAttempts = 2;
    t.isOwnWork = true;
    t.mixType = QStringLiteral("Remix");
    t.remixers = QStringLiteral("Jane Roe");
    t.waveformPeaks = QByteArray("\x00\x7f\xff\x10", 4);
    t.bandLow = 0.25;
    t.bandMid = 0.5;
    t.bandHigh = 0.125;
    t.devLow = -1.5;
    t.devMid = 0.0;
    t.devHigh = 2.75;
    t.bandSpectrum = QStringLiteral("[1,2,3,4,5,6,7,8,9,10.5]");
    t.storeId = QStringLiteral("12345678");
    t.soundcloudURL = QStringLiteral("https://soundcloud.example/t");
    t.spotifyURL = QStringLiteral("https://spotify.example/t");
    t.bandcampURL = QStringLiteral("https://bandcamp.example/t");
    t.beatportURL = QStringLiteral("https://beatport.example/t");
    t.youtubeURL = QStringLiteral("https://youtube.example/t");
    t.appleMusicURL = QStringLiteral("https://music.apple.example/t");
    t.otherURL = QStringLiteral("https://other.example/t");
    t.lufsIntegrated = -8.4;
    t.lufsRange = 5.1;
    t.truePeak = -0.3;
    t.crestFactor = 9.9;
    t.rmsLevel = -11.2;
    t.analysisFailureReason = QStringLiteral("earlier failure");
    t.analysisFailedAt = QStringLiteral("2026-01-05T00:00:00Z");
    t.deletedAt = QStringLiteral("2026-03-01T00:00:00Z");
    return t;
}

}  // namespace quelto::storage
