/*
 * Gives record tests a direct SQLite connection to a freshly migrated library, along with sample
 * tracks and SQL helpers. SQL errors are caught and recorded as test failures, so the helpers
 * themselves do not throw them and the test runs on. The sample tracks carry values that a
 * careless encoder or decoder would damage, such as embedded zero bytes, non-ASCII text and a size
 * beyond 32 bits.
 */
#include "support/record_fixture.h"

#include <SQLiteCpp/Statement.h>

namespace quelto::storage {

RecordTest::RecordTest()
{
    // A connection of our own on the migrated library; the pool stays idle meanwhile.
    m_db = std::make_unique<SQLite::Database>(m_library.pool().path().toStdString(), SQLite::OPEN_READWRITE);
    // SQLite keeps this setting per connection, so it has to be made again on this one.
    m_db->exec("PRAGMA foreign_keys = ON");
}

// Members go in reverse order of declaration, so m_db closes its connection before m_library
// deletes the folder under it.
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
        // NULL comes back as the word NULL, which keeps it apart from an empty string; a stored
        // text "NULL" looks the same.
        return query.getColumn(0).isNull() ? std::string("NULL") : query.getColumn(0).getString();
    } catch (const std::exception& e) {
        ADD_FAILURE() << sql << ": " << e.what();
        return {};
    }
}

std::string RecordTest::selectWithOverride(const QStringList& columns, const char* table, const QString& column)
{
    // Only the SQL text is built here; the caller binds ?1. With columns id and title, table
    // tracks and column title, it gives "SELECT id, ?1 AS title FROM tracks WHERE rowid = 1". A
    // column that is not in the list leaves no ?1 to bind.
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
    // The two times differ by one second, so swapped columns show up in a comparison.
    t.createdAt = QStringLiteral("2026-01-02T03:04:05Z");
    t.updatedAt = QStringLiteral("2026-01-02T03:04:06Z");
    return t;
}

Track RecordTest::fullTrack(const QString& id, const QString& path)
{
    Track t = bareTrack(id, path);
    // The length is explicit because the text holds a zero byte: 18 bytes of JSON, the zero, 4
    // letters and the literal's own terminator make 24.
    t.fileBookmark = QByteArray("{\"v\":1,\"path\":\"x\"}\0tail", 24);
    // Larger than 4,294,967,295, so a size cut to 32 bits would not survive the round trip.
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
    // Without the length, the leading zero byte would make this an empty array.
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
