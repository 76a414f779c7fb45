/*
 * Runs the library model's bulk jobs: filling in missing waveforms, re-reading one track's tags
 * and re-reading those of the whole list. Tests use either the real services on generated audio or
 * lambdas that return fixed results, then compare the database, the published list, the artwork
 * files and the status texts. The waveform job finds its tracks by a database query, whereas
 * re-reading goes by the published list, so rows written by SQL need a reload before the list
 * shows them.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "import/bookmark_resolver.h"
#include "library/library_view_model.h"
#include "support/generated_audio.h"
#include "support/import_fixture.h"
#include "support/library_edit_fixture.h"
#include "support/tag_fixtures.h"
#include "platform/values.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using namespace std::chrono_literals;
using storage::Track;

// An old time given to rows beforehand; an updated_at that differs from it afterwards proves that
// the row was written.
constexpr const char* kOld = "2026-01-01T00:00:00Z";
// Stands in the recorded texts for an absent status, so the moment a job takes its text away is an
// entry of its own.
const QString kNone = QStringLiteral("(none)");

// The library model with the jobs' real services (staging copies in a folder of the test),
// short end pauses, and every status text it shows recorded in order.
class BulkTaskTest : public LibraryEditTest {
protected:
    BulkTaskTest()
    {
        // The members are already constructed when this body runs, so the staging folder exists by
        // now. These real services stay in place until a test passes its own set to useServices.
        useServices(BulkTaskServices::system(import::systemFfmpegLookup(), staging.path()));
        QObject::connect(model.get(), &LibraryViewModel::statusOverrideChanged, model.get(),
                         [this] { statuses << model->statusOverride().value_or(kNone); });
        // The job is lent the fixture's preferences, through which the tag tests switch
        // autoExtractMixType.
        ImportLinks links;
        links.preferences = preferences.get();
        model->setImportLinks(std::move(links));
    }

    // Both pauses are overwritten whatever the caller set, so the real services and a test's own
    // set alike run with 10 ms.
    void useServices(BulkTaskServices services)
    {
        services.waveformEndPause = 10ms;
        services.reExtractEndPause = 10ms;
        model->setBulkTaskServices(std::move(services));
    }

    // A copy of a short generated sine in the audio folder.
    QString audioFile(const QString& name)
    {
        // The shared source is copied so that a test may delete its file without harm to others.
        // QFile::copy does not overwrite, so a name can be used once per test.
        const QString source = quelto::test::sharedSine(QStringLiteral("bulk_tasks.wav"), 1.0);
        const QString copy = QDir(audio.path()).filePath(name);
        EXPECT_TRUE(QFile::copy(source, copy));
        return copy;
    }
    // Takes the value unchecked, so the bookmark has to be made while the file still exists.
    QByteArray bookmarkOf(const QString& path) const { return import::BookmarkResolver().makeBookmark(path).value(); }

    // The name goes into the SQL as it is, so it may also be an expression: "waveform_peaks IS
    // NULL" gives "1" for a row without peaks. An id with a quote in it would break the statement.
    std::string column(const QString& id, const char* name)
    {
        return queryText(std::string("SELECT ") + name + " FROM tracks WHERE id = '" + id.toStdString() + "'");
    }
    // The id is inserted unchanged, so one with "../" in it would lead out of the artwork folder.
    QString artworkFile(const QString& id) const
    {
        return QDir(model->libraryFolder()).filePath(QStringLiteral("artwork/%1.jpg").arg(id));
    }

    QTemporaryDir staging;
    QTemporaryDir audio;
    QStringList statuses;
};

// --- the waveform backfill ---

using WaveformBackfill = BulkTaskTest;

TEST_F(WaveformBackfill, ComputesEachMissingWaveformAndCountsOnlyThoseStored)
{
    const QString first = audioFile(q("first.wav"));
    const QString gone = audioFile(q("gone.wav"));
    const QString third = audioFile(q("third.wav"));
    for (const auto& [id, file] : {std::pair{q("t1"), first}, {q("t2"), gone}, {q("t3"), third}}) {
        // A plain copy for the lambda below, since a structured binding cannot be captured before
        // C++20.
        const QString path = file;
        const QByteArray bookmark = bookmarkOf(path);
        insertTrack(id, AnalysisStatus::Completed, [&](Track& t) {
            t.filePath = path;
            t.fileBookmark = bookmark;
            t.updatedAt = q(kOld);
        });
    }
    // Deleted after the bookmarks are made, so t2 still qualifies for the job and fails when its
    // audio is needed.
    ASSERT_TRUE(QFile::remove(gone));  // its volume is gone

    await(model->computeMissingWaveforms());

    // Progress counts the tracks visited, the failing one included, while the summary counts those
    // stored: three visits, two waveforms. The last entry is the text being taken away.
    EXPECT_EQ(statuses, (QStringList{q("Computing waveforms\u2026 1 of 3"), q("Computing waveforms\u2026 2 of 3"),
                                     q("Computing waveforms\u2026 3 of 3"), q("Waveforms computed for 2 of 3 tracks"),
                                     kNone}));
    EXPECT_EQ(queryInt("SELECT length(waveform_peaks) FROM tracks WHERE id = 't1'"), 1000);
    EXPECT_EQ(queryInt("SELECT length(waveform_peaks) FROM tracks WHERE id = 't3'"), 1000);
    EXPECT_EQ(column(q("t2"), "waveform_peaks IS NULL"), "1");
    EXPECT_EQ(column(q("t2"), "updated_at"), kOld);
    // One time for the whole run.
    EXPECT_NE(column(q("t1"), "updated_at"), kOld);
    EXPECT_EQ(column(q("t1"), "updated_at"), column(q("t3"), "updated_at"));
    // The cached peaks of the computed tracks are dropped, and only theirs.
    forgottenSound.sort();
    // Sorted first, so the order in which the tracks were reported does not matter.
    EXPECT_EQ(forgottenSound, (QStringList{q("t1"), q("t3")}));
    EXPECT_TRUE(QDir(staging.path()).entryList(QDir::Files).isEmpty());  // copies removed
}

TEST_F(WaveformBackfill, OnlyLiveTracksWithABookmarkAndNoPeaksAreVisited)
{
    QStringList asked;
    BulkTaskServices services;
    // Records which bookmarks the job asks for and returns peaks of value 9, which differ from the
    // 1 already stored in "has-peaks"; an unwanted overwrite would therefore show.
    services.waveformPeaks = [&asked](const QByteArray& bookmark) -> Result<QByteArray> {
        asked << QString::fromUtf8(bookmark);
        return QByteArray(1000, char(9));
    };
    useServices(services);
    // The three rows each miss one condition: this one has peaks, the next lacks a bookmark and
    // the last is deleted.
    insertTrack(q("has-peaks"), AnalysisStatus::Completed, [](Track& t) {
        t.fileBookmark = QByteArray("b1");
        t.waveformPeaks = QByteArray(1000, char(1));
    });
    insertTrack(q("no-bookmark"), AnalysisStatus::Completed);
    insertTrack(q("deleted"), AnalysisStatus::Completed, [](Track& t) {
        t.fileBookmark = QByteArray("b3");
        t.deletedAt = QString::fromUtf8(kOld);
    });

    await(model->computeMissingWaveforms());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(statuses.isEmpty());  // nothing to do: no status text at all

    // Its status is Pending, so a finished analysis is not needed for a waveform.
    insertTrack(q("missing"), AnalysisStatus::Pending, [](Track& t) { t.fileBookmark = QByteArray("b4"); });
    await(model->computeMissingWaveforms());
    EXPECT_EQ(asked, QStringList{q("b4")});
    // With one track, index 0 is the progress text and index 1 the summary.
    EXPECT_EQ(statuses.value(1), q("Waveforms computed for 1 of 1 tracks"));
    EXPECT_EQ(queryInt("SELECT length(waveform_peaks) FROM tracks WHERE id = 'has-peaks'"), 1000);
    EXPECT_EQ(column(q("has-peaks"), "hex(substr(waveform_peaks, 1, 1))"), "01");  // untouched
}

TEST_F(WaveformBackfill, AFailedWriteIsLoggedAndNotCounted)
{
    BulkTaskServices services;
    services.waveformPeaks = [](const QByteArray&) -> Result<QByteArray> { return QByteArray(1000, char(9)); };
    useServices(services);
    for (const char* id : {"a", "b"}) {
        insertTrack(q(id), AnalysisStatus::Completed, [](Track& t) { t.fileBookmark = QByteArray("b"); });
    }
    // Refuses the update of "b" alone, so its peaks are computed but cannot be stored, while "a"
    // goes through.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.id = 'b' BEGIN SELECT RAISE(ABORT, 'no'); END");
    storage::LogCapture log;

    await(model->computeMissingWaveforms());

    // Two progress texts come first, so the summary has index 2. It leaves out "b", whose cached
    // peaks are not reported as dropped either.
    EXPECT_EQ(statuses.value(2), q("Waveforms computed for 1 of 2 tracks"));
    EXPECT_EQ(log.messages(q("database"), q("waveform_backfill_write")).size(), 1);
    EXPECT_EQ(forgottenSound, QStringList{q("a")});
}

TEST_F(WaveformBackfill, AFailedQueryIsLoggedWithoutStatus)
{
    // With the column renamed, the job's query fails before any track is known, so there is no
    // progress to show.
    exec("ALTER TABLE tracks RENAME COLUMN waveform_peaks TO old_peaks");
    storage::LogCapture log;
    await(model->computeMissingWaveforms());
    EXPECT_EQ(log.messages(q("database"), q("waveform_backfill_query")).size(), 1);
    EXPECT_TRUE(statuses.isEmpty());
}

// --- re-reading one track's tags ---

// A listed track with every field that a re-read may change already set.
class ReadTags : public BulkTaskTest {
protected:
    void SetUp() override
    {
        insertTrack(q("a"), AnalysisStatus::Completed, [](Track& t) {
            t.title = QStringLiteral("Old Title");
            t.artist = QStringLiteral("Old Artist");
            t.genre = QStringLiteral("Techno");
            t.label = QStringLiteral("Old Label");
            t.year = 2001;
            t.bpm = 120;
            t.musicalKey = QStringLiteral("Am");
            t.trackNumber = 4;
            t.durationSeconds = 321.5;
            t.mixType = QStringLiteral("Extended Mix");
            t.remixers = QStringLiteral("Someone");
            t.artworkPath = QStringLiteral("artwork/a.jpg");
            t.fileBookmark = QByteArray("stored bookmark");  // resolves without a refresh
            t.starRating = 4;
            t.updatedAt = QString::fromUtf8(kOld);
        });
        // Publishes the inserted row, because the re-read refuses an id that is not in the list.
        await(model->reloadTracks());
    }

    // Makes every read give `metadata` (or fail with `error`).
    void readGives(const Result<import::TrackMetadata>& metadata)
    {
        BulkTaskServices services;
        // The result is captured by value, since the service outlives this call. The path is
        // ignored, so no audio file is needed.
        services.readMetadata = [metadata](const QString&) { return metadata; };
        useServices(services);
    }
    const Track& listed() const { return *model->tracks().find(q("a")); }
};

TEST_F(ReadTags, ReadValuesReplaceTheStoredOnesAsTheRulesSay)
{
    // The setting and the two read values are the input; the two stored values are what the row
    // must hold afterwards.
    struct Case {
        const char* name;
        std::optional<QVariant> autoExtractMixType;  // absent: the key is not stored
        std::optional<double> duration;              // read from the file
        std::optional<QString> mixType;              // derived from the read title
        std::optional<double> storedDuration;
        std::optional<QString> storedMixType;
    };
    const QString radio = QStringLiteral("Radio Edit");
    const QString extended = QStringLiteral("Extended Mix");
    // In the third row the setting is off: the read 200.0 replaces the stored 321.5, but "Extended
    // Mix" survives the read "Radio Edit". In the last row the file gives no duration, so 321.5
    // stays; this differs from tags such as the genre, which are cleared when the file lacks them.
    const std::vector<Case> cases = {
        {"setting absent: the read mix type replaces", std::nullopt, 200.0, radio, 200.0, radio},
        {"setting absent: no mix type clears it", std::nullopt, 200.0, std::nullopt, 200.0, std::nullopt},
        {"setting off: the stored mix type stays", QVariant(false), 200.0, radio, 200.0, extended},
        {"setting not a Bool counts as on", QVariant(q("no")), 200.0, radio, 200.0, radio},
        {"no duration read: the stored one stays", std::nullopt, std::nullopt, radio, 321.5, radio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the two fields that the previous case may have changed. The SQL bypasses the
        // model, hence the reload.
        exec("UPDATE tracks SET mix_type = 'Extended Mix', duration_seconds = 321.5 WHERE id = 'a'");
        await(model->reloadTracks());
        if (c.autoExtractMixType) {
            preferences->setValue(QStringLiteral("autoExtractMixType"), *c.autoExtractMixType);
        } else {
            // Needed for the last case, which follows one that stored a value.
            preferences->setValue(QStringLiteral("autoExtractMixType"), QVariant());
        }
        import::TrackMetadata read;
        read.title = QStringLiteral("New Title");
        read.bpm = 124.5;
        read.durationSeconds = c.duration;
        read.mixType = c.mixType;
        read.fileSize = 99;
        read.storeId = QStringLiteral("1234567");
        readGives(read);

        EXPECT_TRUE(await(model->reExtractTrackMetadata(q("a"))));

        const std::optional<Track> row = readTrack(q("a"));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->mixType, c.storedMixType);
        EXPECT_EQ(row->durationSeconds, c.storedDuration);
        EXPECT_EQ(row->title, read.title);
        EXPECT_EQ(row->bpm, 124.5);
        // Tags the file lacks clear the stored values.
        EXPECT_FALSE(row->genre || row->artist || row->label || row->year || row->musicalKey ||
                     row->trackNumber || row->remixers);
        // Neither the file size nor the store id is taken; artwork and the rest stay.
        EXPECT_EQ(row->fileSize, std::nullopt);
        EXPECT_EQ(row->storeId, std::nullopt);
        EXPECT_EQ(row->artworkPath, QStringLiteral("artwork/a.jpg"));
        EXPECT_EQ(row->starRating, 4);
        EXPECT_NE(row->updatedAt, q(kOld));
        // The published entry shows the same.
        EXPECT_EQ(listed().mixType, row->mixType);
        EXPECT_EQ(listed().durationSeconds, row->durationSeconds);
        EXPECT_EQ(listed().genre, std::nullopt);
        EXPECT_EQ(listed().updatedAt, row->updatedAt);
        EXPECT_EQ(listed().starRating, 4);
    }
}

TEST_F(ReadTags, EveryFailureLeavesTheRowTheEntryAndTheArtworkAsTheyWere)
{
    // An artwork already on disk shows whether a failed run replaced or removed it.
    QFile old(artworkFile(q("a")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old artwork");
    old.close();
    import::TrackMetadata withArtwork;
    // Holds a new title and a new artwork, so a step carried out too early would show in the row,
    // the entry or the file.
    withArtwork.title = QStringLiteral("New Title");
    withArtwork.artworkJPEGData = QByteArray("new artwork");

    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString id = q("a");
    };
    // The order matters, as each arrangement stays in force for the cases after it: the third
    // undoes the resolver of the second, and the last drops the trigger of the fourth.
    const std::vector<Case> cases = {
        {"not in the published list", [] {}, q("nobody")},
        {"bookmark does not resolve",
         [this, withArtwork] {
             // The metadata would be readable, so the bookmark alone can stop this run.
             readGives(withArtwork);
             fake->resolve = [](const std::optional<QByteArray>&, const QString&)
                 -> Result<import::ResolveResult, import::BookmarkError> { return fail(import::BookmarkError{}); };
         }},
        {"the file cannot be read",
         [this] {
             // Removes the failing resolver, so that the failure now comes from the reader.
             fake->resolve = nullptr;
             readGives(fail(Error{q("metadata"), 1, q("unreadable")}));
         }},
        {"the write fails",
         [this, withArtwork] {
             readGives(withArtwork);
             exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks BEGIN SELECT RAISE(ABORT, 'no'); END");
         }},
        {"the label enrichment fails",
         [this, withArtwork] {
             // With this trigger gone the track's own update is allowed, and the refusal comes
             // from the label table instead. The row must still end as it was, so the two writes
             // stand or fall together.
             exec("DROP TRIGGER refuse");
             import::TrackMetadata labelled = withArtwork;
             // The label matches L1, which has no genres yet, so the read genre calls for an
             // update of that label and sets off the trigger below.
             labelled.label = QStringLiteral("Night Label");
             labelled.genre = QStringLiteral("House");
             readGives(labelled);
             exec("INSERT INTO labels (id, name, auto_created, created_at, updated_at) VALUES "
                  "('L1', 'Night Label', 0, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
             exec("CREATE TRIGGER refuse_label BEFORE UPDATE ON labels BEGIN SELECT RAISE(ABORT, 'no'); END");
         }},
    };
    // Taken once before the loop, so changes left by any case would also show in the later ones.
    const std::optional<Track> before = readTrack(q("a"));
    ASSERT_TRUE(before);
    const Track listedBefore = listed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        storage::LogCapture log;

        EXPECT_FALSE(await(model->reExtractTrackMetadata(c.id)));

        const std::optional<Track> after = readTrack(q("a"));
        ASSERT_TRUE(after);
        // Comparing the encoded forms covers many fields at once, the update time among them if it
        // is encoded.
        EXPECT_EQ(after->encode(), before->encode());
        EXPECT_EQ(listed().encode(), listedBefore.encode());
        EXPECT_EQ(quelto::test::readFile(artworkFile(q("a"))), QByteArray("old artwork"));
        // These failures reach the caller as false; even the refused writes log nothing under
        // "database".
        EXPECT_TRUE(log.messages(q("database")).isEmpty());
    }
    // Nothing was left beside the artwork file either.
    EXPECT_EQ(QDir(QFileInfo(artworkFile(q("a"))).absolutePath()).entryList(QDir::Files), QStringList{q("a.jpg")});
}

// The entry is found in the list, but there is no row left to update. The run must then return
// false and write neither the artwork nor the label's genres, although both were read.
TEST_F(ReadTags, ARowDeletedMeanwhileStoresNothing)
{
    exec("DELETE FROM tracks WHERE id = 'a'");  // still listed
    exec("INSERT INTO labels (id, name, genres, auto_created, created_at, updated_at) VALUES "
         "('L1', 'Night Label', 'Techno', 0, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    import::TrackMetadata read;
    read.label = QStringLiteral("Night Label");
    read.genre = QStringLiteral("House");
    read.artworkJPEGData = QByteArray("jpeg");
    readGives(read);

    EXPECT_FALSE(await(model->reExtractTrackMetadata(q("a"))));
    EXPECT_FALSE(QFile::exists(artworkFile(q("a"))));
    EXPECT_EQ(queryText("SELECT genres FROM labels WHERE id = 'L1'"), "Techno");
    EXPECT_EQ(listed().genre, QStringLiteral("Techno"));
}

TEST_F(ReadTags, ArtworkIsNeverWrittenOutsideTheArtworkFolder)
{
    // Put into "artwork/%1.jpg", this id gives artwork/../escape.jpg, which is escape.jpg in the
    // library folder itself.
    insertTrack(q("../escape"), AnalysisStatus::Completed);
    await(model->reloadTracks());
    import::TrackMetadata read;
    read.title = QStringLiteral("Escaped");
    read.artworkJPEGData = QByteArray("jpeg");
    readGives(read);

    // The bad artwork target does not fail the run: the title is stored and the artwork path stays
    // NULL.
    EXPECT_TRUE(await(model->reExtractTrackMetadata(q("../escape"))));

    EXPECT_FALSE(QFile::exists(QDir(model->libraryFolder()).filePath(q("escape.jpg"))));
    EXPECT_EQ(column(q("../escape"), "artwork_path IS NULL"), "1");
    EXPECT_EQ(column(q("../escape"), "title"), "Escaped");
}

TEST_F(ReadTags, ArtworkPathIsStoredEvenWhenTheFileCannotBeWritten)
{
    // Removes the path set by the fixture, so that a path found afterwards must come from this
    // run.
    exec("UPDATE tracks SET artwork_path = NULL WHERE id = 'a'");
    // A folder named a.jpg cannot be opened as a file, so saving the image fails. The run still
    // succeeds and stores the path.
    ASSERT_TRUE(QDir().mkpath(artworkFile(q("a"))));  // a folder where the file would go
    import::TrackMetadata read;
    read.artworkJPEGData = QByteArray("jpeg");
    readGives(read);

    EXPECT_TRUE(await(model->reExtractTrackMetadata(q("a"))));
    EXPECT_EQ(column(q("a"), "artwork_path"), "artwork/a.jpg");
}

// The real reader on files made by ffmpeg.
TEST_F(ReadTags, TagsAndArtworkOfARealFileAreStoredWithTheLabelEnrichment)
{
    // The first file has tags and a picture, the second a title alone. The mix type has no tag of
    // its own: it comes from "(Radio Edit)" in the title.
    ASSERT_TRUE(quelto::test::makeAudioFiles(
        audio.path(), {{q("tagged.mp3"), 440, 1.0,
                        {{q("title"), q("Deep Water (Radio Edit)")}, {q("artist"), q("Me")},
                         {q("genre"), q("Deep House")}, {q("publisher"), q("Night Label")}, {q("TBPM"), q("122")}},
                        true},
                       {q("plain.mp3"), 550, 1.0, {{q("title"), q("Plain")}}, false}}));
    exec("INSERT INTO labels (id, name, genres, auto_created, created_at, updated_at) VALUES "
         "('L1', 'Night Label', 'Techno', 0, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    const QString tagged = QDir(audio.path()).filePath(q("tagged.mp3"));
    const QString plain = QDir(audio.path()).filePath(q("plain.mp3"));
    // Without a bookmark the file has to be found by its path, and without an artwork path the one
    // checked below must be new.
    exec("UPDATE tracks SET file_path = '" + tagged.toStdString() + "', artwork_path = NULL, file_bookmark = NULL WHERE id = 'a'");
    // Genre and duration are set to values the file does not have, so that clearing the one and
    // replacing the other can both be seen.
    insertTrack(q("p"), AnalysisStatus::Completed, [&](Track& t) {
        t.filePath = plain;
        t.genre = QStringLiteral("Techno");
        t.durationSeconds = 999;
    });
    await(model->reloadTracks());

    EXPECT_TRUE(await(model->reExtractTrackMetadata(q("a"))));
    EXPECT_EQ(column(q("a"), "title"), "Deep Water (Radio Edit)");
    EXPECT_EQ(column(q("a"), "genre"), "Deep House");
    EXPECT_EQ(column(q("a"), "label"), "Night Label");
    EXPECT_EQ(column(q("a"), "mix_type"), "Radio Edit");
    EXPECT_EQ(column(q("a"), "artwork_path"), "artwork/a.jpg");
    EXPECT_TRUE(QFile::exists(artworkFile(q("a"))));
    EXPECT_EQ(listed().artworkPath, QStringLiteral("artwork/a.jpg"));
    // The read genre is appended to the label's list, and the existing one is kept.
    EXPECT_EQ(queryText("SELECT genres FROM labels WHERE id = 'L1'"), "Techno, Deep House");
    // The row had no bookmark: the one made on the way is stored.
    EXPECT_EQ(column(q("a"), "file_bookmark"), "bookmark:" + tagged.toStdString());

    // A file without genre or artwork: the genre is cleared, the artwork path stays absent and
    // the read duration replaces the stored one.
    EXPECT_TRUE(await(model->reExtractTrackMetadata(q("p"))));
    EXPECT_EQ(column(q("p"), "genre IS NULL"), "1");
    EXPECT_EQ(column(q("p"), "artwork_path IS NULL"), "1");
    EXPECT_FALSE(QFile::exists(artworkFile(q("p"))));
    // MP3 audio comes in whole frames, so the length is only near one second. Text that does not
    // parse becomes -1, which is outside the tolerance.
    EXPECT_NEAR(quelto::parseDouble(QString::fromStdString(column(q("p"), "duration_seconds"))).value_or(-1), 1.0, 0.1);
}

// --- re-reading every track ---

using ReExtractAll = BulkTaskTest;

TEST_F(ReExtractAll, CountsTheTracksReReadAndShowsTheSummary)
{
    await(model->reExtractAllMetadata());
    EXPECT_TRUE(statuses.isEmpty());  // an empty list shows nothing

    QStringList paths;
    for (const char* id : {"t1", "t2", "t3", "t4", "t5"}) {
        const QString path = audioFile(q(id) + QStringLiteral(".wav"));
        insertTrack(q(id), AnalysisStatus::Completed, [&](Track& t) {
            t.filePath = path;
            t.genre = QStringLiteral("Techno");
        });
    }
    // The row stays listed, so t3 is still visited and counted in the progress, but its tags
    // cannot be read.
    ASSERT_TRUE(QFile::remove(QDir(audio.path()).filePath(q("t3.wav"))));
    await(model->reloadTracks());

    await(model->reExtractAllMetadata());

    QStringList expected;
    // Five progress texts, one per listed track, come before the summary of four.
    for (int i = 1; i <= 5; ++i) {
        expected << q("Re-extracting metadata\u2026 %1 of 5").arg(i);
    }
    expected << q("Re-extracted 4 of 5 tracks") << kNone;
    EXPECT_EQ(statuses, expected);
    // The generated files have no genre tag, so the four tracks re-read lose "Techno", while t3
    // keeps it because a failed read changes nothing.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE genre IS NULL"), 4);
    EXPECT_EQ(column(q("t3"), "genre"), "Techno");
}

}  // namespace
}  // namespace quelto::library::test
