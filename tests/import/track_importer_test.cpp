/*
 * Runs audio files through TrackImporter and checks the outcome together with the track row, its
 * label, its links and its artwork. A typical test writes a file, imports it, edits the stored row
 * with SQL to set up a state such as deleted or failed, then imports again. What the second import
 * does depends on whether the content matches a known track, whether that track is deleted, and
 * which row holds the path. The SQL edits must come after the first import, since they work on the
 * row it creates.
 */
#include "import/track_importer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "settings/artist_profile.h"
#include "settings/keys.h"
#include "support/generated_audio.h"
#include "support/import_fixture.h"
#include "support/number_text.h"
#include "support/storage_fixture.h"
#include "support/tag_fixtures.h"
#include "platform/values.h"

namespace quelto::import {
namespace {

using test::AudioSpec;

// Adds import and lookup helpers to the shared fixture but no state of its own: the library,
// reader, preferences and file folder used here are inherited.
class TrackImporterTest : public ImportTest {
protected:
    // Builds a new importer for each call, so one import can influence the next only through what
    // they share: the library, the artwork folder, the reader and the preferences. The optional
    // probed value is a duration in seconds, which ends up in the row when the file's own metadata
    // cannot be read.
    Result<FileImportOutcome> importOne(const QString& relative,
                                        std::optional<double> probed = std::nullopt)
    {
        const TrackImporter importer(library.sharedPool(), artworkFolder(), reader, preferences);
        return importer.importFile(filePath(relative), probed);
    }

    // ASSERT_TRUE returns from this helper only, so after a failed import the calling test still
    // runs on. The assertion comes first because the outcome may be dereferenced only on success.
    void expectImported(const QString& relative, FileImportOutcome expected)
    {
        const Result<FileImportOutcome> outcome = importOne(relative);
        ASSERT_TRUE(outcome) << outcome.error().message.toStdString();
        EXPECT_EQ(*outcome, expected);
    }

    // The column text is pasted into the SELECT, so it may be a whole SQL expression. In SQLite a
    // NULL operand turns an entire || chain into NULL, which is why callers wrap nullable columns
    // in IFNULL. The row is found by its stored path, so after a move it must be looked up under
    // the new name.
    std::string trackField(const std::string& column, const QString& relative)
    {
        return queryText("SELECT " + column + " FROM tracks WHERE file_path = '" +
                         filePath(relative).toStdString() + "'");
    }

    std::string idAt(const QString& relative) { return trackField("id", relative); }

    // Replaces the whole stored profile rather than adding to it, so an empty list removes the
    // names set before.
    void setProfileNames(const QStringList& names)
    {
        settings::ArtistProfile profile;
        profile.artistNames = names;
        preferences.setValue(settings::kArtistProfile.toString(),
                             *settings::encodeArtistProfile(profile));
    }

    // An empty label, genre or bpm leaves that tag out altogether instead of writing an empty one.
    // The frequency goes into both the tone and the title, so files made with different
    // frequencies have different content and are not taken for duplicates of each other.
    static AudioSpec tagged(const char* name, int frequency, const char* label, const char* genre,
                            const char* bpm, bool cover = false)
    {
        AudioSpec spec{QString::fromUtf8(name), frequency, 2.0, {}, cover};
        spec.tags << std::pair{QStringLiteral("title"), QStringLiteral("Song %1").arg(frequency)}
                  << std::pair{QStringLiteral("artist"), QStringLiteral("Someone")};
        if (*label) {
            spec.tags << std::pair{QStringLiteral("publisher"), QString::fromUtf8(label)};
        }
        if (*genre) {
            spec.tags << std::pair{QStringLiteral("genre"), QString::fromUtf8(genre)};
        }
        if (*bpm) {
            spec.tags << std::pair{QStringLiteral("TBPM"), QString::fromUtf8(bpm)};
        }
        return spec;
    }
};

TEST_F(TrackImporterTest, InsertsAPendingRowWithItsLabelAndArtwork)
{
    // The blanks around the label are deliberate: both the track and the new label row must hold
    // the trimmed "Deep Records".
    make({tagged("a.mp3", 440, "  Deep Records ", "House", "127", true)});
    expectImported(QStringLiteral("a.mp3"), FileImportOutcome::Inserted);

    const QString path = filePath(QStringLiteral("a.mp3"));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 1);
    // A new track starts out waiting for analysis, with no attempt counted and no rating or plays.
    EXPECT_EQ(trackField("analysis_status || '|' || analysis_attempts || '|' || star_rating || '|' "
                         "|| play_count",
                         QStringLiteral("a.mp3")),
              "pending|0|0|0");
    EXPECT_EQ(
        trackField("title || '|' || label || '|' || genre || '|' || bpm", QStringLiteral("a.mp3")),
        "Song 440|Deep Records|House|127.0");
    EXPECT_EQ(trackField("file_size", QStringLiteral("a.mp3")),
              quelto::testing_support::num(QFileInfo(path).size()));
    // SQLite yields 1 or 0 for a comparison, so the two ones mean that a bookmark was stored and
    // that both timestamps of a new row are equal.
    EXPECT_EQ(trackField("length(file_hash) || '|' || (file_bookmark IS NOT NULL) || '|' || "
                         "(created_at = updated_at)",
                         QStringLiteral("a.mp3")),
              "64|1|1");
    // Encoded audio rarely has the exact length asked for, hence the tolerance. A duration that
    // cannot be parsed becomes -1 and falls outside 1.8 to 2.2, so it fails the check.
    EXPECT_NEAR(quelto::parseDouble(QString::fromStdString(trackField("duration_seconds", QStringLiteral("a.mp3")))).value_or(-1), 2.0, 0.2);

    // The label did not exist, so the import creates it and marks it as auto-created. With a
    // single track at 127 BPM, both ends of its tempo range are 127.
    EXPECT_EQ(queryText("SELECT name || '|' || auto_created || '|' || genres || '|' || tempo_low "
                        "|| '..' || tempo_high "
                        "FROM labels"),
              "Deep Records|1|House|127..127");
    // The database and the artwork folder must agree: a row without its file, or a file without
    // its row, would make the two lists differ.
    EXPECT_EQ(artworkRows().size(), 1);
    EXPECT_EQ(artworkRows(), artworkFiles());
}

TEST_F(TrackImporterTest, SameContentAgainIsADuplicateAndChangesNothing)
{
    make({tagged("a.mp3", 440, "L", "House", "")});
    expectImported(QStringLiteral("a.mp3"), FileImportOutcome::Inserted);
    // An old timestamp is planted so that a duplicate import that touched the row would be
    // noticed; without it, two writes close together could carry the same time.
    exec("UPDATE tracks SET updated_at = '2020-01-01T00:00:00Z'");
    expectImported(QStringLiteral("a.mp3"), FileImportOutcome::Duplicate);
    // The copy lies at a path that no row holds, which shows that a duplicate is recognised by
    // content and not by its location.
    ASSERT_TRUE(
        QFile::copy(filePath(QStringLiteral("a.mp3")), filePath(QStringLiteral("copy.mp3"))));
    expectImported(QStringLiteral("copy.mp3"), FileImportOutcome::Duplicate);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 1);
    EXPECT_EQ(trackField("updated_at", QStringLiteral("a.mp3")), "2020-01-01T00:00:00Z");
}

TEST_F(TrackImporterTest, EqualHashButOtherSizeIsNotADuplicate)
{
    // Both files are at most 512 KiB, so only their first 256 KiB are hashed, and those agree.
    QByteArray head(300 * 1024, '\0');
    for (int i = 0; i < head.size(); ++i) {
        head[i] = static_cast<char>(i * 31 % 251);
    }
    // The files x and z are identical at 307200 bytes, while y carries 10240 bytes more, all of
    // them beyond the hashed part. Only the size can tell y from x.
    ASSERT_FALSE(test::writeFile(files.path(), QStringLiteral("x.mp3"), head).isEmpty());
    ASSERT_FALSE(
        test::writeFile(files.path(), QStringLiteral("y.mp3"), head + QByteArray(10 * 1024, 'y'))
            .isEmpty());
    ASSERT_FALSE(test::writeFile(files.path(), QStringLiteral("z.mp3"), head).isEmpty());
    expectImported(QStringLiteral("x.mp3"), FileImportOutcome::Inserted);
    expectImported(QStringLiteral("y.mp3"), FileImportOutcome::Inserted);
    expectImported(QStringLiteral("z.mp3"), FileImportOutcome::Duplicate);
    // One hash shared by two rows shows that the hash alone does not identify a track; code that
    // looks tracks up by content has to compare the size as well.
    EXPECT_EQ(queryInt("SELECT COUNT(DISTINCT file_hash) FROM tracks"), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 2);
}

TEST_F(TrackImporterTest, UnreadableMetadataStillImportsWithFallbackValues)
{
    // These bytes are not audio, so no tags or duration can be read from them. That must not stop
    // the import: the title stays NULL, the duration is the probed 12.5, and the size comes from
    // the file itself.
    ASSERT_FALSE(test::writeFile(files.path(), QStringLiteral("noise.mp3"), QByteArray(4096, 'n'))
                     .isEmpty());
    const Result<FileImportOutcome> outcome = importOne(QStringLiteral("noise.mp3"), 12.5);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(trackField("IFNULL(title, '-') || '|' || duration_seconds || '|' || file_size",
                         QStringLiteral("noise.mp3")),
              "-|12.5|4096");
}

TEST_F(TrackImporterTest, RevivesATrackFromRecentlyDeletedWithItsUserData)
{
    make({tagged("a.mp3", 440, "L", "House", "120", true)});
    expectImported(QStringLiteral("a.mp3"), FileImportOutcome::Inserted);
    const std::string id = idAt(QStringLiteral("a.mp3"));
    // Puts the track among the deleted ones and gives it a rating, notes, a link and analysis
    // results, each unlike what a new row would hold, so a revival that quietly inserted a new row
    // would show.
    exec(
        "UPDATE tracks SET deleted_at = '2026-01-01T00:00:00Z', star_rating = 4, notes = 'keep', "
        "play_count = 7, "
        "spotify_url = 'https://open.example/t', analysis_status = 'completed', lufs_integrated = "
        "-9.5, "
        "analysis_attempts = 1, created_at = '2025-01-01T00:00:00Z'");
    // Tag and playlist links refer to the track by id, so they survive only if the revival keeps
    // the old row and its id.
    exec("INSERT INTO tags (id, name, created_at) VALUES ('G1', 'dub', '2026-01-01T00:00:00Z')");
    exec("INSERT INTO track_tags (track_id, tag_id) VALUES ('" + id + "', 'G1')");
    exec(
        "INSERT INTO playlists (id, name, kind, created_at, updated_at) VALUES ('P1', 'p', "
        "'manual', 'x', 'x')");
    exec("INSERT INTO playlist_tracks (playlist_id, track_id, position, added_at) VALUES ('P1', '" +
         id + "', 0, 'x')");
    // The target folder has to exist before the rename, which does not create it. Moving the file
    // means that the deleted row can be found only by its content, not by its path.
    QDir(files.path()).mkpath(QStringLiteral("moved"));
    ASSERT_TRUE(
        QFile::rename(filePath(QStringLiteral("a.mp3")), filePath(QStringLiteral("moved/a2.mp3"))));

    // Capturing starts after the first import, so the log holds only what the revival writes.
    storage::LogCapture log;
    expectImported(QStringLiteral("moved/a2.mp3"), FileImportOutcome::Revived);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 1);
    EXPECT_EQ(idAt(QStringLiteral("moved/a2.mp3")), id);
    EXPECT_EQ(trackField("IFNULL(deleted_at, 'live') || '|' || star_rating || '|' || notes || '|' "
                         "|| play_count || '|' "
                         "|| spotify_url || '|' || analysis_status || '|' || lufs_integrated || "
                         "'|' || created_at",
                         QStringLiteral("moved/a2.mp3")),
              "live|4|keep|7|https://open.example/t|completed|-9.5|2025-01-01T00:00:00Z");
    // One tag link and one playlist link must be left, which makes two.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags") +
                  queryInt("SELECT COUNT(*) FROM playlist_tracks"),
              2);
    EXPECT_EQ(
        log.messages(QStringLiteral("imports"), QStringLiteral("Resurrected soft-deleted track ")),
        QStringList{QStringLiteral("Resurrected soft-deleted track %1 on re-import (a2.mp3)")
                        .arg(QString::fromStdString(id))});
    EXPECT_EQ(artworkRows(), artworkFiles());
}

// A revived row keeps its analysis, so it also keeps the BPM the analysis found when the file
// names none (the detector only fills a missing BPM: a lost one would never come back). A BPM
// the file's tags give still replaces the stored one.
TEST_F(TrackImporterTest, RevivalKeepsTheStoredBpmWhenTheFileGivesNone)
{
    // The stored BPM is pasted into the UPDATE without quotes, so "NULL" becomes an SQL NULL; the
    // "-" in the expected value is how the query shows a NULL.
    struct Case {
        const char* name;
        const char* fileBpm;
        std::string storedBpm;
        std::string revivedBpm;
    };
    const Case cases[] = {
        {"untagged.mp3", "", "140.0", "140.0"},
        {"untagged-none.mp3", "", "NULL", "-"},
        {"tagged.mp3", "126", "140.0", "126.0"},
    };
    int frequency = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // Each case needs content of its own, here 337, 374 and 411 Hz. Earlier cases leave live
        // rows behind, and a file with the same content would be a duplicate of one of them
        // instead of a revival.
        make({tagged(c.name, frequency += 37, "L", "House", c.fileBpm)});
        expectImported(name, FileImportOutcome::Inserted);
        // The path condition keeps the edit to the row of this case; without it, tracks revived by
        // earlier cases would be deleted again.
        exec("UPDATE tracks SET bpm = " + c.storedBpm +
             ", analysis_status = 'completed', deleted_at = '2026-01-01T00:00:00Z' "
             "WHERE file_path = '" + filePath(name).toStdString() + "'");
        expectImported(name, FileImportOutcome::Revived);
        EXPECT_EQ(trackField("IFNULL(bpm, '-') || '|' || analysis_status || '|' || "
                             "IFNULL(deleted_at, 'live')",
                             name),
                  c.revivedBpm + "|completed|live");
    }
}

// The revived file was just read, so a track that went to Recently Deleted as unreachable comes
// back reachable: completed with its analysis (waveform peaks), else queued for analysis with no
// attempt counted, and without the missing-file failure. Other states come back as they were.
TEST_F(TrackImporterTest, RevivalOfAnUnreachableTrackMakesItReachable)
{
    // The expected text is compared with four columns joined by bars, where "-" stands for NULL.
    struct Case {
        const char* name;
        const char* status;
        bool hasPeaks;
        std::string revived;  // status|attempts|failure reason|failed at
    };
    const Case cases[] = {
        {"missing-analysed.mp3", "unreachable", true, "completed|2|-|-"},
        {"missing-unanalysed.mp3", "unreachable", false, "pending|0|-|-"},
        {"failed.mp3", "failed", false, "failed|2|why|2026-01-03"},
        {"completed.mp3", "completed", true, "completed|2|-|-"},
        {"pending.mp3", "pending", false, "pending|2|-|-"},
    };
    int frequency = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        make({tagged(c.name, frequency += 41, "", "", "")});
        expectImported(name, FileImportOutcome::Inserted);
        // True for "unreachable" as well as "failed", so both begin with a failure reason and
        // time. The unreachable cases must lose them, while the failed case must keep them.
        const bool failed = std::string(c.status) != "completed" && std::string(c.status) != "pending";
        // Two attempts are stored in each case so that a reset can be seen: only the unreachable
        // track without peaks goes back to 0, and the others keep 2. Peaks and loudness are
        // written together, as traces of a finished analysis.
        exec(std::string("UPDATE tracks SET analysis_status = '") + c.status +
             "', analysis_attempts = 2, deleted_at = '2026-01-04T00:00:00Z'" +
             (c.hasPeaks ? ", waveform_peaks = x'4040', lufs_integrated = -9.5" : "") +
             (failed ? ", analysis_failure_reason = 'why', analysis_failed_at = '2026-01-03'" : "") +
             " WHERE file_path = '" + filePath(name).toStdString() + "'");
        QDir(files.path()).mkpath(QStringLiteral("moved"));
        const QString movedName = QStringLiteral("moved/") + name;
        ASSERT_TRUE(QFile::rename(filePath(name), filePath(movedName)));

        expectImported(movedName, FileImportOutcome::Revived);
        EXPECT_EQ(trackField("analysis_status || '|' || analysis_attempts || '|' || "
                             "IFNULL(analysis_failure_reason, '-') || '|' || "
                             "IFNULL(analysis_failed_at, '-')",
                             movedName),
                  c.revived);
        // quote() turns a blob into hex text and NULL into the word NULL, so the peaks need no
        // IFNULL. Whatever analysis the row held has to come through the revival unchanged.
        EXPECT_EQ(trackField("quote(waveform_peaks) || '|' || "
                             "IFNULL(lufs_integrated, '-') || '|' || IFNULL(deleted_at, 'live')",
                             movedName),
                  c.hasPeaks ? "X'4040'|-9.5|live" : "NULL|-|live");
    }
}

TEST_F(TrackImporterTest, RevivalPurgesOtherDeletedRowsAtThePath)
{
    // Both tracks get a cover, so the purge of one can be told from the survival of the other in
    // the artwork folder.
    make({tagged("b.mp3", 500, "", "", "", true), tagged("a.mp3", 600, "", "", "", true)});
    expectImported(QStringLiteral("b.mp3"), FileImportOutcome::Inserted);
    expectImported(QStringLiteral("a.mp3"), FileImportOutcome::Inserted);
    // Both ids are read now because the revival changes which row answers to the path b.mp3.
    const std::string deletedB = idAt(QStringLiteral("b.mp3"));
    const std::string revivedA = idAt(QStringLiteral("a.mp3"));
    exec("UPDATE tracks SET deleted_at = '2026-01-01T00:00:00Z'");
    exec("INSERT INTO tags (id, name, created_at) VALUES ('G1', 'dub', 'x')");
    exec("INSERT INTO track_tags (track_id, tag_id) VALUES ('" + deletedB + "', 'G1')");
    // After this the path b.mp3 holds the content of track a. The next import therefore finds two
    // deleted rows: a by content and b by path. It must revive a, and remove b first or the two
    // would claim one path.
    ASSERT_TRUE(QFile::remove(filePath(QStringLiteral("b.mp3"))));
    ASSERT_TRUE(
        QFile::rename(filePath(QStringLiteral("a.mp3")), filePath(QStringLiteral("b.mp3"))));

    expectImported(QStringLiteral("b.mp3"), FileImportOutcome::Revived);
    EXPECT_EQ(idAt(QStringLiteral("b.mp3")), revivedA);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 1);
    // Purging b takes its tag link along, so no link is left pointing to a track that is gone.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 0);
    // Covers are stored under the track id, so the one file left must carry the id of a.
    EXPECT_EQ(artworkFiles(),
              QStringList{QString::fromStdString(revivedA) + QStringLiteral(".jpg")});
    EXPECT_EQ(artworkRows(), artworkFiles());
}

TEST_F(TrackImporterTest, ChangedFileAtTheSamePathIsUpdatedInPlace)
{
    make({tagged("a.mp3", 440, "L", "House", "120")});
    expectImported(QStringLiteral("a.mp3"), FileImportOutcome::Inserted);
    const std::string id = idAt(QStringLiteral("a.mp3"));
    const std::string oldHash = trackField("file_hash", QStringLiteral("a.mp3"));
    // Sets both kinds of data: what belongs to the user, which an update must keep, and the
    // failure state of the old analysis, which it must clear.
    exec(
        "UPDATE tracks SET star_rating = 5, notes = 'n', play_count = 2, bandcamp_url = "
        "'https://b.example', "
        "analysis_status = 'failed', analysis_attempts = 3, analysis_failure_reason = 'boom', "
        "analysis_failed_at = 'x', lufs_integrated = -8.0, created_at = '2025-01-01T00:00:00Z', "
        "updated_at = '2025-01-01T00:00:00Z'");

    // The new file has no title tag (the reader falls back to the file name) and no BPM.
    AudioSpec changed{QStringLiteral("a.mp3"),
                      700,
                      2.0,
                      {{QStringLiteral("artist"), QStringLiteral("Other")},
                       {QStringLiteral("genre"), QStringLiteral("Techno")}}};
    // Overwrites the file at the same path. Its content no longer matches the stored hash while a
    // live row holds the path, so the row is updated instead of a second one being inserted.
    make({changed});
    storage::LogCapture log;
    expectImported(QStringLiteral("a.mp3"), FileImportOutcome::Updated);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 1);
    EXPECT_EQ(idAt(QStringLiteral("a.mp3")), id);
    EXPECT_NE(trackField("file_hash", QStringLiteral("a.mp3")), oldHash);
    // Changed audio needs a new analysis, so the track is queued again with its attempts and
    // failure wiped.
    EXPECT_EQ(trackField("analysis_status || '|' || analysis_attempts || '|' || "
                         "IFNULL(analysis_failure_reason, '-') "
                         "|| '|' || IFNULL(analysis_failed_at, '-')",
                         QStringLiteral("a.mp3")),
              "pending|0|-|-");
    // The loudness stays at its old value although the analysis is queued again; the update resets
    // the state and not this result.
    EXPECT_EQ(
        trackField(
            "star_rating || '|' || notes || '|' || play_count || '|' || bandcamp_url || '|' || "
            "lufs_integrated || '|' || created_at",
            QStringLiteral("a.mp3")),
        "5|n|2|https://b.example|-8.0|2025-01-01T00:00:00Z");
    // Tags missing from the new file are not treated alike: the stored title and label stay, but
    // the BPM is cleared. That differs from a revival, where a missing BPM keeps the stored one.
    // Artist and genre are present and replace the old values.
    EXPECT_EQ(
        trackField(
            "title || '|' || artist || '|' || label || '|' || genre || '|' || IFNULL(bpm, '-')",
            QStringLiteral("a.mp3")),
        "Song 440|Other|L|Techno|-");
    EXPECT_NE(trackField("updated_at", QStringLiteral("a.mp3")), "2025-01-01T00:00:00Z");
    // The genre is added to the label that the row kept, even though the new file names no label.
    EXPECT_EQ(queryText("SELECT genres FROM labels"), "House, Techno");
    EXPECT_EQ(log.messages(QStringLiteral("imports"), QStringLiteral("Updated track ")).size(), 1);
}

TEST_F(TrackImporterTest, OwnWorkFollowsTheProfileUnlessSetByHand)
{
    // The name is given in lower case while the tag says "A feat. B", so the match has to ignore
    // case and find a featured artist within the text.
    setProfileNames({QStringLiteral("b"), QStringLiteral("Οδος")});
    AudioSpec featuring{QStringLiteral("f.mp3"),
                        300,
                        2.0,
                        {{QStringLiteral("artist"), QStringLiteral("A feat. B")}}};
    AudioSpec other{
        QStringLiteral("o.mp3"), 350, 2.0, {{QStringLiteral("artist"), QStringLiteral("Someone")}}};
    make({featuring, other});
    expectImported(QStringLiteral("f.mp3"), FileImportOutcome::Inserted);
    expectImported(QStringLiteral("o.mp3"), FileImportOutcome::Inserted);
    EXPECT_EQ(trackField("is_own_work", QStringLiteral("f.mp3")), "1");
    EXPECT_EQ(trackField("is_own_work", QStringLiteral("o.mp3")), "0");
    // The profile's "Οδος" in capitals, its final sigma a plain one.
    const AudioSpec greek{
        QStringLiteral("g.mp3"), 320, 2.0, {{QStringLiteral("artist"), QStringLiteral("ΟΔΟΣ")}}};
    make({greek});
    expectImported(QStringLiteral("g.mp3"), FileImportOutcome::Inserted);
    EXPECT_EQ(trackField("is_own_work", QStringLiteral("g.mp3")), "1");

    // Marked by hand: an update keeps the mark.
    exec("UPDATE tracks SET is_own_work = 1 WHERE file_path LIKE '%/o.mp3'");
    // A new frequency changes the content, which makes the next import an update rather than a
    // duplicate.
    other.frequency = 360;
    make({other});
    expectImported(QStringLiteral("o.mp3"), FileImportOutcome::Updated);
    EXPECT_EQ(trackField("is_own_work", QStringLiteral("o.mp3")), "1");

    // A revival works it out afresh from the profile.
    exec("UPDATE tracks SET deleted_at = 'x' WHERE file_path LIKE '%/o.mp3'");
    // The file is unchanged, so its content matches the deleted row. "Someone" is not in the
    // profile, so the mark set by hand falls back to 0.
    expectImported(QStringLiteral("o.mp3"), FileImportOutcome::Revived);
    EXPECT_EQ(trackField("is_own_work", QStringLiteral("o.mp3")), "0");

    // With no names in the profile, nobody's work counts as the user's own, not even that of an
    // artist who matched before.
    setProfileNames({});
    EXPECT_FALSE(isOwnWorkArtist(QStringLiteral("B"), preferences));
}

TEST_F(TrackImporterTest, NonAsciiLabelNamesAreFoundOnTheNextImport)
{
    // Five files name three labels that differ at most in case or in a final sigma. SQLite's
    // built-in case folding covers only ASCII letters, so a lookup that relied on it would miss
    // the Greek pair and create a fourth label.
    make({tagged("e1.mp3", 440, "ÉLAN", "House", "124"),
          tagged("e2.mp3", 450, "ÉLAN", "Techno", "130"),
          tagged("o1.mp3", 460, "Ölfabrik", "Dub", ""),
          tagged("g1.mp3", 470, "ΑΛΦΑ ΟΔΟΣ", "Dub", ""),
          tagged("g2.mp3", 480, "Αλφα Οδος", "House", "")});
    expectImported(QStringLiteral("e1.mp3"), FileImportOutcome::Inserted);
    expectImported(QStringLiteral("e2.mp3"), FileImportOutcome::Inserted);
    expectImported(QStringLiteral("o1.mp3"), FileImportOutcome::Inserted);
    expectImported(QStringLiteral("g1.mp3"), FileImportOutcome::Inserted);
    expectImported(QStringLiteral("g2.mp3"), FileImportOutcome::Inserted);
    // A revival looks up the label too, so it is tried here to show that it does not add a second
    // "Ölfabrik".
    exec("UPDATE tracks SET deleted_at = 'x' WHERE file_path LIKE '%/o1.mp3'");
    expectImported(QStringLiteral("o1.mp3"), FileImportOutcome::Revived);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 3);
    // The second track widens the range instead of replacing it: 124 and then 130 give 124..130.
    EXPECT_EQ(queryText("SELECT genres || '|' || tempo_low || '..' || tempo_high FROM labels WHERE "
                        "name = 'ÉLAN'"),
              "House, Techno|124..130");
    // A final sigma on the second track names the label the first one created.
    EXPECT_EQ(queryText("SELECT genres FROM labels WHERE name = 'ΑΛΦΑ ΟΔΟΣ'"), "Dub, House");
}

TEST_F(TrackImporterTest, DeletedRowAtThePathIsPurgedBeforeTheInsert)
{
    make({tagged("p.mp3", 440, "", "", "", true)});
    expectImported(QStringLiteral("p.mp3"), FileImportOutcome::Inserted);
    const std::string old = idAt(QStringLiteral("p.mp3"));
    exec("UPDATE tracks SET deleted_at = 'x'");
    exec(
        "INSERT INTO playlists (id, name, kind, created_at, updated_at) VALUES ('P1', 'p', "
        "'manual', 'x', 'x')");
    exec("INSERT INTO playlist_tracks (playlist_id, track_id, position, added_at) VALUES ('P1', '" +
         old + "', 0, 'x')");
    // The new content has no match, so the deleted row cannot be revived, yet it still holds the
    // path. It has to make way, and its playlist link and cover go with it. The new file has no
    // cover, so the artwork folder must end up empty.
    make({tagged("p.mp3", 880, "", "", "")});

    expectImported(QStringLiteral("p.mp3"), FileImportOutcome::Inserted);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 1);
    EXPECT_NE(idAt(QStringLiteral("p.mp3")), old);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlist_tracks"), 0);
    EXPECT_TRUE(artworkFiles().isEmpty());
}

TEST_F(TrackImporterTest, FailedWriteChangesNothing)
{
    make({tagged("p.mp3", 440, "", "", "", true)});
    expectImported(QStringLiteral("p.mp3"), FileImportOutcome::Inserted);
    exec("UPDATE tracks SET deleted_at = 'x'");
    // The cover of the deleted track is noted before the failing import, because it must still be
    // there afterwards.
    const QStringList artworkBefore = artworkFiles();
    make({tagged("p.mp3", 880, "New Label", "", "", true)});
    // The trigger refuses the insert, by which time the import may already have purged the old
    // row, created the label and staged the new cover. Each of these has to be undone, so the
    // checks below look at them one by one.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON tracks BEGIN SELECT RAISE(ABORT, 'refused'); END");

    const Result<FileImportOutcome> outcome = importOne(QStringLiteral("p.mp3"));
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().message.contains(QStringLiteral("refused")));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE deleted_at = 'x'"), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 0);
    EXPECT_EQ(artworkFiles(), artworkBefore);
    // The folder listing must be as long as before, so a cover staged for the refused insert would
    // show up as an extra entry.
    EXPECT_EQ(QDir(artworkFolder()).entryList(QDir::Files).size(), artworkBefore.size())
        << "no temporary file left";
}

TEST_F(TrackImporterTest, RevivalOntoAPathHeldByALiveTrackFails)
{
    make({tagged("a.mp3", 440, "", "", ""), tagged("b.mp3", 550, "", "", "")});
    expectImported(QStringLiteral("a.mp3"), FileImportOutcome::Inserted);
    expectImported(QStringLiteral("b.mp3"), FileImportOutcome::Inserted);
    exec("UPDATE tracks SET deleted_at = 'x' WHERE file_path LIKE '%/a.mp3'");
    // b.mp3 now holds what the deleted track a had.
    ASSERT_TRUE(QFile::remove(filePath(QStringLiteral("b.mp3"))));
    ASSERT_TRUE(QFile::copy(filePath(QStringLiteral("a.mp3")), filePath(QStringLiteral("b.mp3"))));

    // By content the file belongs to the deleted track a, but its path is held by the live track
    // b. Reviving a would put two live tracks on one path, so the import must fail and leave both
    // rows as they were.
    EXPECT_FALSE(importOne(QStringLiteral("b.mp3")));
    EXPECT_EQ(
        queryInt("SELECT COUNT(*) FROM tracks WHERE deleted_at = 'x' AND file_path LIKE '%/a.mp3'"),
        1);
    EXPECT_EQ(
        queryInt(
            "SELECT COUNT(*) FROM tracks WHERE deleted_at IS NULL AND file_path LIKE '%/b.mp3'"),
        1);
}

TEST_F(TrackImporterTest, UnreadableFileFailsWithTheSystemReason)
{
    make({tagged("locked.mp3", 440, "", "", "")});
    // Mode 0 keeps an ordinary user from opening the file, but root can read it regardless, so the
    // permission bits alone do not guarantee a failure. The object on the next line stays in scope
    // until the test ends and so covers the import.
    ASSERT_EQ(::chmod(QFile::encodeName(filePath(QStringLiteral("locked.mp3"))).constData(), 0), 0);
    storage::WithoutFileOverride asUser;
    const Result<FileImportOutcome> outcome = importOne(QStringLiteral("locked.mp3"));
    ASSERT_FALSE(outcome);
    // The message must name the file, so that the failure can be traced to it, and no half-filled
    // row may be left.
    EXPECT_TRUE(outcome.error().message.contains(QStringLiteral("locked.mp3")));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 0);
}

}  // namespace
}  // namespace quelto::import
