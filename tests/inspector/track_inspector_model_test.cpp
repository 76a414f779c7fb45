#include "inspector/track_inspector_model.h"

#include <QBuffer>
#include <QImage>
#include <QPromise>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include <QFile>
#include <SQLiteCpp/Statement.h>

#include "import/bookmark_resolver.h"
#include "labels/labels_view_model.h"
#include "library/library_view_model.h"
#include "support/library_edit_fixture.h"

namespace quelto::inspector {
namespace {

using analysis::AnalysisStatus;
using library::test::LibraryEditTest;
using storage::Track;

QByteArray pngBytes()
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(QColor(30, 140, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class InspectorModelTest : public LibraryEditTest {
protected:
    void SetUp() override
    {
        for (const char* id : {"a", "b"}) {
            insertTrack(q(id), AnalysisStatus::Completed, [id](Track& t) {
                t.title = QStringLiteral("Title %1").arg(q(id));
                t.artist = q("Ann");
                t.notes = QStringLiteral("notes of %1").arg(q(id));
                t.bandSpectrum = q("[1,2,3,4,5,6,7,8,9,10]");
            });
        }
        await(model->reloadTracks());
        // Every write of the notes column, in order.
        exec("CREATE TABLE notes_log (track TEXT, notes TEXT)");
        exec("CREATE TRIGGER log_notes AFTER UPDATE OF notes ON tracks "
             "WHEN OLD.notes IS NOT NEW.notes "
             "BEGIN INSERT INTO notes_log VALUES (NEW.id, NEW.notes); END");
    }
    void TearDown() override
    {
        inspector.reset();
        drain();
    }

    TrackInspectorModel& make(TrackInspectorModel::Links links = {})
    {
        links.library = model.get();
        if (!links.fetchHeavy) {
            links.pool = library.sharedPool();
        }
        inspector = std::make_unique<TrackInspectorModel>(std::move(links));
        return *inspector;
    }
    const Track& listed(const char* id) const { return *model->tracks().find(q(id)); }
    // Hands the listed row to the inspector, as the Library tab does on each republish.
    void publish(const char* id) { inspector->setTrack(listed(id)); }
    bool settled()
    {
        return waitUntil([this] { return inspector->operationsInFlight() == 0 && model->operationsInFlight() == 0; });
    }

    // The label store holding the one label Acme (House, 120 to 130 BPM), and an inspector that
    // ranks the shown track against it; null when the store did not load it.
    TrackInspectorModel* makeWithLabelAcme()
    {
        exec("INSERT INTO labels (id, name, genres, tempo_low, tempo_high, rating, "
             "submission_status, created_at, updated_at) VALUES ('L1', 'Acme', 'House', 120, "
             "130, 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
        labelStore = std::make_unique<labels::LabelsViewModel>(library.manager());
        (void)labelStore->load();
        if (!waitUntil([&] { return labelStore->labels().size() == 1; })) {
            return nullptr;
        }
        TrackInspectorModel::Links links;
        links.labels = labelStore.get();
        return &make(std::move(links));
    }

    std::unique_ptr<labels::LabelsViewModel> labelStore;
    std::unique_ptr<TrackInspectorModel> inspector;
};

TEST_F(InspectorModelTest, HydrationLoadsTheCompleteRowAndKeepsTheDraft)
{
    TrackInspectorModel& m = make();
    publish("a");
    EXPECT_FALSE(listed("a").bandSpectrum.has_value());  // the list holds light rows
    ASSERT_TRUE(settled());
    ASSERT_TRUE(m.heavyTrack());
    EXPECT_EQ(m.displayedTrack().bandSpectrum, q("[1,2,3,4,5,6,7,8,9,10]"));
    EXPECT_TRUE(m.artworkImage().isNull());  // no artwork path

    m.editDraft([](Track& t) { t.title = q("Unsaved"); });
    await(model->setStarRating(q("a"), 4));
    QSignalSpy heavy(&m, &TrackInspectorModel::heavyTrackChanged);
    publish("a");  // a new updatedAt
    ASSERT_TRUE(settled());
    EXPECT_EQ(heavy.count(), 1);
    EXPECT_EQ(m.heavyTrack()->starRating, 4);
    EXPECT_EQ(m.draft().title, q("Unsaved"));
}

// A short track's analysis writes its row `running`, then `completed` with the new spectrum and
// band shares, both within one second: one update time for two rows. The inspector's profile
// (the complete row's spectrum and the Low/Mid/High shares) follows the second write.
TEST_F(InspectorModelTest, TheProfileFollowsTwoWritesWithinOneSecond)
{
    TrackInspectorModel& m = make();
    publish("a");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(m.heavyTrack());
    const auto write = [&](const std::string& columns) {
        exec("UPDATE tracks SET " + columns + ", updated_at = '2026-05-01T10:00:00Z' WHERE id = 'a'");
        await(model->requestAnalysisRefresh(q("a")));
        publish("a");
        ASSERT_TRUE(settled());
    };
    write("analysis_status = 'running'");
    ASSERT_EQ(m.heavyTrack()->analysisStatus, AnalysisStatus::Running);
    QSignalSpy heavy(&m, &TrackInspectorModel::heavyTrackChanged);
    write("analysis_status = 'completed', band_spectrum = '[10,9,8,7,6,5,4,3,2,1]', "
          "band_low = 0.5, band_mid = 0.3, band_high = 0.2");
    EXPECT_EQ(heavy.count(), 1) << "the complete row was not read again";
    ASSERT_TRUE(m.heavyTrack());
    EXPECT_EQ(m.heavyTrack()->analysisStatus, AnalysisStatus::Completed);
    EXPECT_EQ(m.displayedTrack().bandSpectrum, q("[10,9,8,7,6,5,4,3,2,1]"));
    EXPECT_EQ(m.displayedTrack().bandLow, 0.5);

    // The same row published again is the same row: nothing is read.
    publish("a");
    ASSERT_TRUE(settled());
    EXPECT_EQ(heavy.count(), 1);
}

TEST_F(InspectorModelTest, LateLoadsOfAnEarlierTrackOrRowAreDropped)
{
    std::vector<std::pair<QString, std::shared_ptr<QPromise<std::optional<Track>>>>> asked;
    TrackInspectorModel::Links links;
    links.fetchHeavy = [&asked](const QString& id) {
        auto promise = std::make_shared<QPromise<std::optional<Track>>>();
        promise->start();
        asked.emplace_back(id, promise);
        return promise->future();
    };
    TrackInspectorModel& m = make(std::move(links));
    const auto answer = [&](size_t index, const QString& title) {
        Track row = listed(asked[index].first.toUtf8().constData());
        row.title = title;
        asked[index].second->addResult(std::optional<Track>(row));
        asked[index].second->finish();
    };
    publish("a");
    publish("b");
    publish("a");
    ASSERT_EQ(asked.size(), 3u);
    answer(2, q("newest A"));
    answer(1, q("B"));
    answer(0, q("first A"));
    settle(std::chrono::milliseconds(100));
    ASSERT_TRUE(m.heavyTrack());
    EXPECT_EQ(m.heavyTrack()->title, q("newest A"));

    // The same track with a newer row: the load for the older row is dropped too.
    await(model->setStarRating(q("a"), 2));
    publish("a");
    ASSERT_EQ(asked.size(), 4u);
    answer(3, q("after rating"));
    settle(std::chrono::milliseconds(50));
    EXPECT_EQ(m.heavyTrack()->title, q("after rating"));
}

TEST_F(InspectorModelTest, ASwitchWritesTheOldNotesAtOnceAndDropsFormEdits)
{
    TrackInspectorModel& m = make();
    publish("a");
    m.editDraft([](Track& t) { t.notes = q("typed in A"); t.spotifyURL = q(" open.spotify.com/x "); });
    m.editDraft([](Track& t) { t.title = q("unsaved title"); });
    EXPECT_TRUE(m.isNotesAutosavePending());
    publish("b");
    EXPECT_FALSE(m.isNotesAutosavePending());
    ASSERT_TRUE(settled());
    EXPECT_EQ(queryText("SELECT notes FROM tracks WHERE id = 'a'"), "typed in A");
    EXPECT_EQ(queryText("SELECT spotify_url FROM tracks WHERE id = 'a'"), "open.spotify.com/x");
    EXPECT_EQ(queryText("SELECT title FROM tracks WHERE id = 'a'"), "Title a");
    EXPECT_EQ(queryText("SELECT notes FROM tracks WHERE id = 'b'"), "notes of b");
    EXPECT_EQ(m.draft().notes, q("notes of b"));
    EXPECT_EQ(m.draft().title, q("Title b"));
}

// Two inspectors on one track, as the Library and My Tracks keep them: what one writes is never
// put back by the other's flush or Save, whether or not that one saw the republished row.
TEST_F(InspectorModelTest, AnotherInspectorsDraftNeverPutsOldNotesBack)
{
    TrackInspectorModel& first = make();
    publish("a");
    TrackInspectorModel::Links links;
    links.library = model.get();
    links.pool = library.sharedPool();
    TrackInspectorModel second(std::move(links));
    second.setTrack(listed("a"));
    second.editDraft([](Track& t) {
        t.notes = q("typed in the second");
        t.bandcampURL = q("x.bandcamp.com");
    });
    second.flushNotesAutosave();
    ASSERT_TRUE(settled());
    ASSERT_EQ(listed("a").notes, q("typed in the second"));

    first.flushNotesAutosave();  // its host never handed it the new row
    ASSERT_TRUE(settled());
    EXPECT_EQ(queryText("SELECT notes FROM tracks WHERE id = 'a'"), "typed in the second");

    publish("a");
    EXPECT_EQ(first.draft().notes, q("typed in the second"));
    EXPECT_EQ(first.draft().bandcampURL, q("x.bandcamp.com"));
    first.editDraft([](Track& t) { t.album = q("Another Album"); });
    first.saveMetadata();
    ASSERT_TRUE(settled());
    first.flushNotesAutosave();
    ASSERT_TRUE(settled());
    EXPECT_EQ(queryText("SELECT album FROM tracks WHERE id = 'a'"), "Another Album");
    EXPECT_EQ(queryText("SELECT notes || '|' || bandcamp_url FROM tracks WHERE id = 'a'"),
              "typed in the second|x.bandcamp.com");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM notes_log"), 1);

    // Notes typed in the first while the second's draft is stale: the second's switch keeps them.
    first.editDraft([](Track& t) { t.notes = q("typed in the first"); });
    first.flushNotesAutosave();
    ASSERT_TRUE(settled());
    second.setTrack(listed("b"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(queryText("SELECT notes FROM tracks WHERE id = 'a'"), "typed in the first")
        << queryText("SELECT group_concat(notes, ' / ') FROM notes_log") << " second track "
        << second.track().notes.value_or(QString()).toStdString();
}

TEST_F(InspectorModelTest, NotesAreWrittenOnce400MsAfterTheLastKey)
{
    TrackInspectorModel& m = make();
    publish("a");
    for (const char* text : {"a", "ab", "abc"}) {
        m.editDraft([text](Track& t) { t.notes = q(text); });
        settle(std::chrono::milliseconds(150));
    }
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM notes_log"), 0);
    ASSERT_TRUE(waitUntil([this] { return queryInt("SELECT COUNT(*) FROM notes_log") > 0; }));
    settle(std::chrono::milliseconds(500));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM notes_log"), 1);
    EXPECT_EQ(queryText("SELECT notes FROM notes_log"), "abc");
}

TEST_F(InspectorModelTest, ClosingRightAfterTypingWritesAtOnce)
{
    TrackInspectorModel& m = make();
    publish("a");
    m.editDraft([](Track& t) { t.notes = q("last words"); });
    settle(std::chrono::milliseconds(100));
    inspector.reset();
    drain();
    EXPECT_EQ(queryText("SELECT notes FROM tracks WHERE id = 'a'"), "last words");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM notes_log"), 1);
}

TEST_F(InspectorModelTest, SaveWritesOnlyTheEditedFields)
{
    TrackInspectorModel& m = make();
    publish("a");
    m.editDraft([](Track& t) {
        t.title.reset();        // emptied: NULL
        t.isOwnWork = true;     // never written from the form
        t.artworkPath = q("artwork/forged.jpg");
    });
    EXPECT_TRUE(m.hasUnsavedMetadataChanges());
    // An analysis publishes a BPM while the form is open.
    exec("UPDATE tracks SET bpm = 140 WHERE id = 'a'");
    await(model->republishTracks({q("a")}));
    publish("a");
    EXPECT_EQ(m.draft().bpm, 140);  // untouched fields follow
    m.saveMetadata();
    ASSERT_TRUE(settled());
    EXPECT_EQ(queryInt("SELECT title IS NULL FROM tracks WHERE id = 'a'"), 1);
    EXPECT_EQ(queryInt("SELECT bpm FROM tracks WHERE id = 'a'"), 140);
    EXPECT_EQ(queryInt("SELECT is_own_work FROM tracks WHERE id = 'a'"), 0);
    EXPECT_EQ(queryInt("SELECT artwork_path IS NULL FROM tracks WHERE id = 'a'"), 1);
    publish("a");
    EXPECT_FALSE(m.hasUnsavedMetadataChanges());
    EXPECT_EQ(listed("a").bpm, 140);
}

TEST_F(InspectorModelTest, AStaleFormBaseNeverWritesBackAnOlderValue)
{
    // The draft was taken before the BPM arrived and the host has not republished yet.
    TrackInspectorModel& m = make();
    publish("a");
    m.editDraft([](Track& t) { t.album = q("Album"); });
    exec("UPDATE tracks SET bpm = 140 WHERE id = 'a'");
    await(model->republishTracks({q("a")}));
    m.saveMetadata();
    ASSERT_TRUE(settled());
    EXPECT_EQ(queryInt("SELECT bpm FROM tracks WHERE id = 'a'"), 140);
    EXPECT_EQ(queryText("SELECT album FROM tracks WHERE id = 'a'"), "Album");
    EXPECT_EQ(listed("a").bpm, 140);  // the published row keeps it too
}

TEST_F(InspectorModelTest, ExtractFromAnUnreadableFileDropsEditsAndChangesNoRow)
{
    TrackInspectorModel& m = make();
    publish("a");
    const std::string before = queryText("SELECT title || '|' || IFNULL(year, '') FROM tracks WHERE id = 'a'");
    m.editDraft([](Track& t) { t.title = q("unsaved"); t.year = 1999; });
    QSignalSpy reset(&m, &TrackInspectorModel::draftReset);
    m.extractFromFile();
    ASSERT_TRUE(settled());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(m.draft().title, q("Title a"));
    EXPECT_EQ(m.draft().year, std::nullopt);
    EXPECT_FALSE(m.hasUnsavedMetadataChanges());
    EXPECT_EQ(queryText("SELECT title || '|' || IFNULL(year, '') FROM tracks WHERE id = 'a'"), before);
}

TEST_F(InspectorModelTest, DiscardKeepsNotesAndLinksFollowTheTrack)
{
    exec("UPDATE tracks SET other_url = ' example.com ' WHERE id = 'b'");
    await(model->reloadTracks());
    TrackInspectorModel& m = make();
    publish("a");
    EXPECT_FALSE(m.linksExpanded());
    m.setLinksExpanded(true);
    m.editDraft([](Track& t) { t.bpm = 99; t.notes = q("kept"); });
    m.discardMetadataEdits();
    EXPECT_FALSE(m.hasUnsavedMetadataChanges());
    EXPECT_EQ(m.draft().notes, q("kept"));
    publish("b");
    EXPECT_TRUE(m.linksExpanded());
    m.setLinksExpanded(false);
    publish("a");
    EXPECT_FALSE(m.linksExpanded());
}

TEST_F(InspectorModelTest, ArtworkIsStoredLoadedAndCleared)
{
    TrackInspectorModel& m = make();
    publish("a");
    ASSERT_TRUE(settled());
    m.storeArtworkData(QByteArray("not an image at all"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(queryInt("SELECT artwork_path IS NULL FROM tracks WHERE id = 'a'"), 1);
    EXPECT_TRUE(m.artworkImage().isNull());

    m.storeArtworkData(pngBytes());
    ASSERT_TRUE(settled());
    publish("a");
    ASSERT_TRUE(settled());
    EXPECT_EQ(queryText("SELECT artwork_path FROM tracks WHERE id = 'a'"), "artwork/a.jpg");
    EXPECT_FALSE(m.artworkImage().isNull());

    m.clearArtwork();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(m.artworkImage().isNull());
}

TEST_F(InspectorModelTest, ArtworkOfAnEarlierTrackIsNeverShown)
{
    await(model->updateArtwork(q("a"), pngBytes()));
    std::vector<std::shared_ptr<QPromise<QImage>>> decodes;
    TrackInspectorModel::Links links;
    links.decodeArtwork = [&decodes](const QString&, const QSize&) {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        decodes.push_back(promise);
        return promise->future();
    };
    TrackInspectorModel& m = make(std::move(links));
    publish("a");
    ASSERT_TRUE(waitUntil([&] { return decodes.size() == 1; }));
    publish("b");  // no artwork: shown at once as none
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    decodes[0]->addResult(image);
    decodes[0]->finish();
    settle(std::chrono::milliseconds(100));
    EXPECT_TRUE(m.artworkImage().isNull());
}


TEST_F(InspectorModelTest, RatingOwnWorkAndTagsAreWrittenAtOnce)
{
    TrackInspectorModel& m = make();
    publish("a");
    m.setRating(3);
    EXPECT_EQ(m.draft().starRating, 3);  // shown at once
    ASSERT_TRUE(settled());
    EXPECT_EQ(queryInt("SELECT star_rating FROM tracks WHERE id = 'a'"), 3);

    // A failed write: the stars fall back to the stored rating.
    exec("CREATE TRIGGER refuse BEFORE UPDATE OF star_rating ON tracks BEGIN SELECT RAISE(ABORT, 'no'); END");
    m.setRating(5);
    EXPECT_EQ(m.draft().starRating, 5);
    ASSERT_TRUE(settled());
    EXPECT_EQ(m.draft().starRating, 3);
    exec("DROP TRIGGER refuse");

    m.setOwnWork(true);
    EXPECT_FALSE(m.track().isOwnWork);  // follows the republished row, not the click
    ASSERT_TRUE(settled());
    publish("a");
    EXPECT_TRUE(m.track().isOwnWork);

    QSignalSpy tagsChanged(&m, &TrackInspectorModel::tagsChanged);
    m.addTag(q("  House "));
    ASSERT_TRUE(settled());
    m.addTag(q("HOUSE"));
    m.addTag(q("   "));
    ASSERT_TRUE(settled());
    ASSERT_EQ(m.tags().size(), 1u);
    EXPECT_EQ(m.tags().front().name, q("house"));
    EXPECT_GE(tagsChanged.count(), 1);
    EXPECT_FALSE(m.tagSuggestions().contains(q("house")));
    publish("b");
    EXPECT_EQ(m.tagSuggestions(), QStringList{q("house")});
    publish("a");
    m.removeTag(m.tags().front().id.value);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(m.tags().empty());
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags"), 0);  // its last link gone, the tag too
}


// The suggestions come from every track of the library: a switch to another track makes them
// again only when the library's list changed meanwhile, and then they show the change.
TEST_F(InspectorModelTest, SuggestionsAreMadeAgainOnlyAfterTheLibraryChanged)
{
    TrackInspectorModel& m = make();
    QSignalSpy made(&m, &TrackInspectorModel::suggestionsChanged);
    publish("a");
    ASSERT_TRUE(settled());
    EXPECT_EQ(made.count(), 1);
    EXPECT_EQ(m.suggestions().remixers, QStringList{q("Ann")});
    publish("b");
    publish("a");
    ASSERT_TRUE(settled());
    EXPECT_EQ(made.count(), 1) << "the same library gives the same suggestions";

    await(model->applyBatchMetadata({q("b")}, library::BatchFieldDecision<QString>::keep(),
                                    library::BatchFieldDecision<QString>::set(q("Dub")),
                                    library::BatchFieldDecision<qint64>::keep(),
                                    library::BatchFieldDecision<QString>::keep(), {}, {}));
    ASSERT_TRUE(settled());
    EXPECT_EQ(listed("b").genre, q("Dub"));
    publish("b");
    EXPECT_EQ(made.count(), 1) << "counted on another thread: the last suggestions stay until then";
    ASSERT_TRUE(settled());
    EXPECT_EQ(made.count(), 2);
    EXPECT_EQ(m.suggestions().genres, QStringList{q("Dub")});
}

// Tags given while no track shows (their uses counted with the tags' load) are suggested to the
// next track shown.
TEST_F(InspectorModelTest, TagsTaggedWhileNoTrackShowsAreSuggestedToTheNextTrack)
{
    TrackInspectorModel& m = make();
    QSignalSpy tagsChanged(&m, &TrackInspectorModel::tagsChanged);
    await(model->addTag(q("Warehouse"), q("b")));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([&] { return tagsChanged.count() > 0; }));
    EXPECT_TRUE(m.tagSuggestions().isEmpty());
    publish("a");
    EXPECT_EQ(m.tagSuggestions(), QStringList{q("warehouse")});
}

TEST_F(InspectorModelTest, TheStoredCurveResolvesOnceCustomCurvesHaveLoaded)
{
    exec("INSERT INTO custom_reference_curves (id, name, spectrum_json, variance_json, "
         "source_track_count, created_at) VALUES ('C1', 'Masters', "
         "'[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]', NULL, 3, '2026-01-01T00:00:00Z')");
    QString stored = q("custom:C1");
    TrackInspectorModel::Links links;
    links.storedCurve = [&stored] { return stored; };
    TrackInspectorModel& m = make(std::move(links));
    publish("a");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(m.activeCurve().asCustom());
    EXPECT_EQ(m.activeCurve().asCustom()->name, q("Masters"));
    stored = q("custom:gone");
    EXPECT_EQ(m.activeCurve(), curves::ActiveCurve::builtIn(labels::ReferenceCurve::Electronic));

    // A pick lasts for this track only and never writes the setting.
    m.pickCurve(curves::ActiveCurve::builtIn(labels::ReferenceCurve::Orchestral));
    EXPECT_EQ(m.activeCurve(), curves::ActiveCurve::builtIn(labels::ReferenceCurve::Orchestral));
    EXPECT_EQ(stored, q("custom:gone"));
    publish("b");
    EXPECT_FALSE(m.hasCurveOverride());

    exec("DELETE FROM custom_reference_curves");
    QSignalSpy changed(&m, &TrackInspectorModel::curveChanged);
    m.reloadCustomCurves();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(m.customCurves().isEmpty());
    EXPECT_EQ(changed.count(), 1);
}


TEST_F(InspectorModelTest, RevealFindsTheFileOffTheGuiThreadOrSaysItIsMissing)
{
    QStringList revealed;
    TrackInspectorModel::Links links;
    links.revealFile = [&revealed](const QString& path) { revealed << path; };
    TrackInspectorModel& m = make(std::move(links));
    publish("a");
    QSignalSpy missing(&m, &TrackInspectorModel::fileMissing);
    m.revealFile();  // the row has no bookmark: missing, and no fallback to the stored path
    ASSERT_TRUE(waitUntil([&] { return missing.count() == 1; }));
    EXPECT_TRUE(revealed.isEmpty());

    // A bookmark of a real file, read from the database because the list row has none.
    const QString file = scratch.filePath(QStringLiteral("found.wav"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("RIFF");
    out.close();
    const auto bookmark = import::BookmarkResolver().makeBookmark(file);
    ASSERT_TRUE(bookmark);
    ASSERT_TRUE(library.pool().write([&](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE tracks SET file_bookmark = ? WHERE id = 'a'");
        update.bind(1, bookmark->constData(), int(bookmark->size()));
        update.exec();
    }));
    m.revealFile();
    ASSERT_TRUE(waitUntil([&] { return revealed.size() == 1; }));
    EXPECT_EQ(revealed.front(), file);
    EXPECT_EQ(missing.count(), 1);
}

// The label matches count the library's tracks: a reload that inserts and removes rows run by
// run ranks the labels once, after the runs, not once per run.
TEST_F(InspectorModelTest, ABurstOfListChangesRanksTheLabelsOnce)
{
    TrackInspectorModel* made = makeWithLabelAcme();
    ASSERT_TRUE(made);
    TrackInspectorModel& m = *made;
    publish("a");
    ASSERT_TRUE(settled());
    QSignalSpy ranked(&m, &TrackInspectorModel::labelMatchesChanged);

    for (int i = 0; i < 5; ++i) {
        Track added = listed("b");
        added.id = storage::TrackId{QStringLiteral("new %1").arg(i)};
        model->tracks().append(added);
        model->tracks().remove(QStringLiteral("new %1").arg(i - 1));
    }
    EXPECT_EQ(m.operationsInFlight(), 0) << "nothing ranked inside the runs";
    ASSERT_TRUE(waitUntil([&] { return ranked.count() > 0; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(ranked.count(), 1);
}

// The shown track re-analysed (another loudness) ranks its label matches again: the scores
// never stay those of the loudness it had. A write that changes nothing scored (a rating) does
// not rank again.
TEST_F(InspectorModelTest, TheLabelMatchesFollowTheShownTracksNewLoudness)
{
    exec("UPDATE tracks SET genre = 'House', bpm = 125, lufs_integrated = -8");
    exec("UPDATE tracks SET label = 'Acme' WHERE id = 'b'");
    await(model->reloadTracks());
    TrackInspectorModel* made = makeWithLabelAcme();
    ASSERT_TRUE(made);
    TrackInspectorModel& m = *made;
    publish("a");
    ASSERT_TRUE(settled());
    ASSERT_EQ(m.labelMatches().size(), 1u);
    const double before = m.labelMatches().front().lufsScore;

    QSignalSpy ranked(&m, &TrackInspectorModel::labelMatchesChanged);
    await(model->setStarRating(q("a"), 3));
    publish("a");
    ASSERT_TRUE(settled());
    EXPECT_EQ(ranked.count(), 0) << "a rating scores nothing";

    exec("UPDATE tracks SET lufs_integrated = -9.5, updated_at = '2026-05-02T00:00:00Z' "
         "WHERE id = 'a'");
    await(model->requestAnalysisRefresh(q("a")));
    publish("a");
    ASSERT_TRUE(waitUntil([&] { return ranked.count() > 0; }));
    ASSERT_TRUE(settled());
    ASSERT_EQ(m.labelMatches().size(), 1u);
    EXPECT_LT(m.labelMatches().front().lufsScore, before)
        << "1.5 dB quieter than the label's tracks now";
}

// Labels that change while the tracks are counted on another thread: the suggestions that come
// name the labels as they are then, not as they were when the count began.
TEST_F(InspectorModelTest, LabelsChangedWhileCountingAreTheOnesSuggested)
{
    labels::LabelsViewModel labels{library.manager()};
    TrackInspectorModel::Links links;
    links.labels = &labels;
    TrackInspectorModel& m = make(std::move(links));
    // The count waits behind a task that holds every thread of the pool it runs on.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore release;
    pool->start([&release] { release.acquire(); });
    publish("a");
    exec("INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at) "
         "VALUES ('L1', 'Acme', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    (void)labels.load();
    const bool loaded = waitUntil([&] { return labels.labels().size() == 1; });
    release.release();  // the count runs now, begun before the label came
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(settled());
    EXPECT_EQ(m.suggestions().labels, QStringList{q("Acme")});
    EXPECT_EQ(m.suggestions().remixers, QStringList{q("Ann")});
}

// The form's suggestions count the whole library: while no track is shown, a change of the
// labels leaves them for the first track, which sees every label.
TEST_F(InspectorModelTest, SuggestionsWaitForTheFirstTrackShown)
{
    labels::LabelsViewModel labels{library.manager()};
    TrackInspectorModel::Links links;
    links.labels = &labels;
    TrackInspectorModel& m = make(std::move(links));
    QSignalSpy suggested(&m, &TrackInspectorModel::suggestionsChanged);
    const auto addLabel = [&](const char* id, const char* name) {
        exec(std::string("INSERT INTO labels (id, name, rating, submission_status, created_at, "
                         "updated_at) VALUES ('") + id + "', '" + name +
             "', 0, 'pending', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
        const size_t before = labels.labels().size();
        (void)labels.load();
        ASSERT_TRUE(waitUntil([&] { return labels.labels().size() == before + 1; }));
    };
    addLabel("L1", "Acme");
    EXPECT_EQ(suggested.count(), 0) << "no track shown: nothing to count for";

    publish("a");
    ASSERT_TRUE(settled());
    EXPECT_EQ(suggested.count(), 1);
    EXPECT_EQ(m.suggestions().labels, QStringList{q("Acme")});
    EXPECT_EQ(m.suggestions().remixers, QStringList{q("Ann")});

    addLabel("L2", "Beta");
    EXPECT_EQ(suggested.count(), 2) << "a shown track follows each change";
    EXPECT_EQ(m.suggestions().labels, (QStringList{q("Acme"), q("Beta")}));
    EXPECT_EQ(m.suggestions().remixers, QStringList{q("Ann")}) << "the tracks' part stands";

    // A track changed since the last count: a change of the labels takes the names alone; the
    // tracks are counted again at the next switch, as after any list change.
    Track edited = listed("b");
    edited.artist = q("Zed");
    model->tracks().replace(edited);
    addLabel("L3", "Gamma");
    EXPECT_EQ(suggested.count(), 3);
    EXPECT_EQ(m.suggestions().labels, (QStringList{q("Acme"), q("Beta"), q("Gamma")}));
    EXPECT_EQ(m.suggestions().remixers, QStringList{q("Ann")});
    publish("b");
    ASSERT_TRUE(settled());
    EXPECT_EQ(m.suggestions().remixers, (QStringList{q("Ann"), q("Zed")}));
    EXPECT_EQ(m.suggestions().labels, (QStringList{q("Acme"), q("Beta"), q("Gamma")}));
}

}  // namespace
}  // namespace quelto::inspector
