/*
 * Runs the library model's loads and clean-up passes against an SQLite database and checks what
 * they publish and what they leave in the tables. Each test writes rows with insertTrack or raw
 * SQL, awaits one of the model's coroutines, and then compares the published lists and maps, so
 * the order write, await, check matters throughout. The backfill and pruning tests are driven by
 * case tables: one loop writes a row per case, a single pass handles them together, and a second
 * loop rebuilds the same ids from a counter to check each. Failed reads are provoked by renaming a
 * table, after which the earlier published state must survive.
 */
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include "library/library_view_model.h"
#include "platform/values.h"
#include "support/library_fixture.h"
#include "support/number_text.h"
#include "support/restrict_false_positive.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

class LibraryLoads : public LibraryModelTest {};

TEST_F(LibraryLoads, ListsFinishedLiveTracksAndRecentlyDeleted)
{
    // Completed, Failed and Unreachable are all end states and belong in the live list; Pending
    // and Running rows stay out of it and only count as analysis in flight.
    insertTrack(QStringLiteral("done"), AnalysisStatus::Completed);
    insertTrack(QStringLiteral("fresh"), AnalysisStatus::Pending);
    insertTrack(QStringLiteral("busy"), AnalysisStatus::Running);
    insertTrack(QStringLiteral("broken"), AnalysisStatus::Failed);
    insertTrack(QStringLiteral("gone"), AnalysisStatus::Unreachable);
    // A deletion time sends a row to the trashed list whatever its status, so even this Pending
    // one is listed there. The latest deletion comes first: March before February.
    insertTrack(QStringLiteral("binned-early"), AnalysisStatus::Pending,
                [](Track& t) { t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z"); });
    insertTrack(QStringLiteral("binned-late"), AnalysisStatus::Completed,
                [](Track& t) { t.deletedAt = QStringLiteral("2026-03-01T00:00:00Z"); });
    // Created before every other row, so it must come first.
    insertTrack(QStringLiteral("oldest"), AnalysisStatus::Completed,
                [](Track& t) { t.createdAt = QStringLiteral("2025-01-01T00:00:00Z"); });

    // Connected before the load, so the one announcement that the initial load has ended is
    // counted.
    QSignalSpy loaded(model.get(), &LibraryViewModel::didInitialLoadChanged);
    await(model->reloadTracks());

    EXPECT_EQ(ids(model->tracks()),
              (QStringList{QStringLiteral("oldest"), QStringLiteral("done"),
                           QStringLiteral("broken"), QStringLiteral("gone")}));
    EXPECT_EQ(ids(model->trashedTracks()),
              (QStringList{QStringLiteral("binned-late"), QStringLiteral("binned-early")}));
    EXPECT_TRUE(model->didInitialLoad());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(model->isAnalysisInFlight());  // "fresh" and "busy"
    // Light columns only: the heavy ones are never read for the list.
    EXPECT_FALSE(model->tracks().find(QStringLiteral("done"))->fileBookmark.has_value());
}

// A reload that finds most rows as they were publishes only what changed, in the places a whole
// load gives: the lists end as a fresh model's first load makes them, without a reset.
TEST_F(LibraryLoads, AReloadOfFewChangesPublishesThemWhereAWholeLoadPutsThem)
{
    // Six settled rows stay untouched while the later steps change a few around them.
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) {
        insertTrack(QString::fromLatin1(id), AnalysisStatus::Completed);
    }
    // The oldest row by creation, but still pending, so the first load leaves it out. Once it is
    // finished, a whole load would put it on top.
    insertTrack(QStringLiteral("p"), AnalysisStatus::Pending, [](Track& t) {
        t.createdAt = QStringLiteral("2025-06-01T00:00:00Z");
        t.updatedAt = t.createdAt;
    });
    insertTrack(QStringLiteral("binned"), AnalysisStatus::Completed,
                [](Track& t) { t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z"); });
    await(model->reloadTracks());
    // A track whose analysis ended is appended, not placed by its creation time.
    exec("UPDATE tracks SET analysis_status = 'completed' WHERE id = 'p'");
    await(model->refreshTracks({storage::TrackId{QStringLiteral("p")}}));
    // The next reload must have a move to make: if p were already first, the insertion and removal
    // counted below would not occur.
    ASSERT_EQ(ids(model->tracks()).last(), QStringLiteral("p"));

    // Loads a second model from nothing over the same pool and compares both lists with it, row by
    // row. The ids are asserted first because the inner loop indexes both lists by the fresh one's
    // size. A failed ASSERT leaves only this lambda, not the test, so "what" tells which step went
    // wrong.
    const auto sameAsAWholeLoad = [this](const char* what) {
        LibraryEnvironment environment;
        environment.pool = library.sharedPool();
        LibraryViewModel fresh(std::move(environment));
        QCoro::waitFor(fresh.reloadTracks());
        for (const auto& [published, whole] : {std::pair{&model->tracks(), &fresh.tracks()},
                                               std::pair{&model->trashedTracks(), &fresh.trashedTracks()}}) {
            ASSERT_EQ(ids(*published), ids(*whole)) << what;
            for (int row = 0; row < whole->size(); ++row) {
                EXPECT_EQ(published->at(row).encode(), whole->at(row).encode()) << what << " row " << row;
            }
        }
    };
    // These spies live through all three reloads that follow, so their counts are running totals
    // and not figures for a single reload.
    QSignalSpy liveResets(&model->tracks(), &QAbstractItemModel::modelReset);
    QSignalSpy trashResets(&model->trashedTracks(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model->tracks(), &QAbstractItemModel::dataChanged);

    QSignalSpy inserts(&model->tracks(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model->tracks(), &QAbstractItemModel::rowsRemoved);
    // Rows that leave from two places or more go as one reset that names them (its splice):
    // listeners patch what they keep instead of building it again.
    QStringList spliced;
    // The splice is read inside the handler, while the reset is being announced. A reset that
    // carries none adds a marker text instead, which makes the comparison with b and e fail.
    QObject::connect(&model->tracks(), &QAbstractItemModel::modelReset, &model->tracks(), [&] {
        if (const TrackListSplice* splice = model->tracks().announcedSplice()) {
            spliced += splice->removedIds;
        } else {
            spliced += QStringLiteral("(a reset without a splice)");
        }
    });

    // The track that was appended moves where a whole load puts it: first, by its creation.
    await(model->reloadTracks());
    sameAsAWholeLoad("p placed by its creation");
    EXPECT_EQ(ids(model->tracks()).first(), QStringLiteral("p"));
    // A move is announced as one removal and one insertion: p leaves row 6, behind a to f, and
    // enters at row 0. Its contents were already re-read by refreshTracks, so no row counts as
    // changed.
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(removals.count(), 1);
    EXPECT_EQ(changes.count(), 0);

    // One changed in place, one gone, one to Recently Deleted, one back from it, one new.
    exec("UPDATE tracks SET title = 'New title', updated_at = '2026-03-01T00:00:00Z' WHERE id = 'c'");
    exec("DELETE FROM tracks WHERE id = 'b'");
    exec("UPDATE tracks SET deleted_at = '2026-03-02T00:00:00Z' WHERE id = 'e'");
    exec("UPDATE tracks SET deleted_at = NULL WHERE id = 'binned'");
    insertTrack(QStringLiteral("new"), AnalysisStatus::Failed);
    await(model->reloadTracks());
    sameAsAWholeLoad("after the changes");
    // Before this reload the order was p a b c d e f, so b at row 2 and e at row 5 leave from two
    // separate places and go in one reset. The earlier move of p adds nothing here, since a single
    // run leaves through rowsRemoved.
    EXPECT_EQ(spliced, (QStringList{QStringLiteral("b"), QStringLiteral("e")}));
    // The trashed list loses binned and gains e. Only one row leaves it, so it needs no reset.
    EXPECT_EQ(trashResets.count(), 0);
    // A lower bound only: the retitled c must be announced, but how many signals carry the changes
    // is left open.
    EXPECT_GE(changes.count(), 1);

    // Nothing changed since: nothing is announced.
    const int before = changes.count() + inserts.count() + removals.count() + liveResets.count();
    await(model->reloadTracks());
    sameAsAWholeLoad("again");
    EXPECT_EQ(changes.count() + inserts.count() + removals.count() + liveResets.count(), before);
    EXPECT_EQ(trashResets.count(), 0);
}

TEST_F(LibraryLoads, FailedLoadKeepsTheListsAndStillEndsTheInitialLoad)
{
    insertTrack(QStringLiteral("done"), AnalysisStatus::Completed);
    await(model->reloadTracks());
    ASSERT_EQ(model->tracks().size(), 1);

    // Capturing starts before the load that fails, so that its message is caught.
    storage::LogCapture log;
    // With the table gone under its old name the load's query fails, which is different from a
    // query that finds no rows.
    exec("ALTER TABLE tracks RENAME TO tracks_elsewhere");
    await(model->reloadTracks());

    // The row comes from the first load: a failed read must not be published as an empty library.
    EXPECT_EQ(model->tracks().size(), 1);
    EXPECT_TRUE(model->didInitialLoad());
    EXPECT_FALSE(
        log.messages(QStringLiteral("database")).filter(QStringLiteral("tracks_load: ")).isEmpty());
}

// A file path and the fields the backfill should read from it. An absent optional means that the
// field must still be unset afterwards.
struct BackfillCase {
    const char* name;
    const char* path;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<double> bpm;
    std::optional<QString> key;
    std::optional<qint64> year;
};

// Without " - " the whole file name becomes the title, with underscores turned into spaces. In
// "Artist - Deep Tune 124 Am" the trailing tempo and key are cut off the title, which leaves "Deep
// Tune", 124 and "Am". A folder name counts as a year only within a range: 2019 and "+2005" are
// taken, 1949 and 2101 are not.
const BackfillCase kBackfillCases[] = {
    {"ArtistAndTitle", "/m/x/Some Artist - Night Drive.wav", QStringLiteral("Night Drive"),
     QStringLiteral("Some Artist"), std::nullopt, std::nullopt, std::nullopt},
    {"WholeNameAsTitle", "/m/x/late_night_jam.mp3", QStringLiteral("late night jam"), std::nullopt,
     std::nullopt, std::nullopt, std::nullopt},
    {"TempoAndKeyFromName", "/m/x/Artist - Deep Tune 124 Am.wav", QStringLiteral("Deep Tune"),
     QStringLiteral("Artist"), 124.0, QStringLiteral("Am"), std::nullopt},
    {"FolderYear", "/m/2019/Artist - Tune.wav", QStringLiteral("Tune"), QStringLiteral("Artist"),
     std::nullopt, std::nullopt, 2019},
    {"FolderYearWithSign", "/m/+2005/Tune.wav", QStringLiteral("Tune"), std::nullopt, std::nullopt,
     std::nullopt, 2005},
    {"FolderTooEarly", "/m/1949/Tune.wav", QStringLiteral("Tune"), std::nullopt, std::nullopt,
     std::nullopt, std::nullopt},
    {"FolderTooLate", "/m/2101/Tune.wav", QStringLiteral("Tune"), std::nullopt, std::nullopt,
     std::nullopt, std::nullopt},
    {"OnlyTheLastExtensionGoes", "/m/x/a.b.wav", QStringLiteral("a.b"), std::nullopt, std::nullopt,
     std::nullopt, std::nullopt},
};

TEST_F(LibraryLoads, BackfillReadsTitlesArtistsTempoKeyAndYearFromNames)
{
    // The ids t0 to t7 follow the table's order. The second loop starts again from 0 to find each
    // case's track, so both loops must walk the table the same way.
    int n = 0;
    for (const BackfillCase& c : kBackfillCases) {
        insertTrack(QStringLiteral("t%1").arg(n++), AnalysisStatus::Completed,
                    [&](Track& t) { t.filePath = QString::fromUtf8(c.path); });
    }
    await(model->reloadTracks());
    // No reload follows this call, so the values read below from the published list also show that
    // the backfill publishes what it wrote.
    await(model->backfillMetadata());

    n = 0;
    for (const BackfillCase& c : kBackfillCases) {
        SCOPED_TRACE(c.name);
        const Track* track = model->tracks().find(QStringLiteral("t%1").arg(n++));
        // Stops the test before the checks below would dereference a null pointer.
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->title, c.title);
        EXPECT_EQ(track->artist, c.artist);
        EXPECT_EQ(track->bpm, c.bpm);
        EXPECT_EQ(track->musicalKey, c.key);
        EXPECT_EQ(track->year, c.year);
    }
}

TEST_F(LibraryLoads, BackfillKeepsWhatTracksHaveAndSkipsTaggedOnes)
{
    // An artist alone marks the track as tagged, and a tagged track is skipped whole: title and
    // year stay unset although the path offers "Name" and 2019.
    insertTrack(QStringLiteral("tagged"), AnalysisStatus::Completed, [](Track& t) {
        t.filePath = QStringLiteral("/m/2019/Other - Name.wav");
        t.artist = QStringLiteral("Kept");
    });
    // Tempo, key and year do not make a track tagged, so this one is still filled in, field by
    // field. The missing title comes from the name, while 90, "C" and 1999 win over the path's
    // 124, "Am" and 2019.
    insertTrack(QStringLiteral("partial"), AnalysisStatus::Completed, [](Track& t) {
        t.filePath = QStringLiteral("/m/2019/Artist - Tune 124 Am.wav");
        t.bpm = 90;
        t.musicalKey = QStringLiteral("C");
        t.year = 1999;
    });
    await(model->reloadTracks());
    await(model->backfillMetadata());

    const Track* tagged = model->tracks().find(QStringLiteral("tagged"));
    EXPECT_EQ(tagged->artist, QStringLiteral("Kept"));
    EXPECT_FALSE(tagged->title.has_value());
    EXPECT_FALSE(tagged->year.has_value());
    const Track* partial = model->tracks().find(QStringLiteral("partial"));
    EXPECT_EQ(partial->title, QStringLiteral("Tune"));
    EXPECT_EQ(partial->bpm, 90.0);
    EXPECT_EQ(partial->musicalKey, QStringLiteral("C"));
    EXPECT_EQ(partial->year, 1999);
}

TEST_F(LibraryLoads, BackfillWithNothingToWriteDoesNotReload)
{
    // A title alone also counts as tagged, so the backfill finds no track to write.
    insertTrack(QStringLiteral("tagged"), AnalysisStatus::Completed,
                [](Track& t) { t.title = QStringLiteral("T"); });
    await(model->reloadTracks());
    // Connected after the first load, so a reset counted here can only come from the backfill.
    QSignalSpy resets(&model->tracks(), &TrackList::modelReset);
    await(model->backfillMetadata());
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(LibraryLoads, TagsListOnlyTagsInUseAndMapTracksToThem)
{
    insertTrack(QStringLiteral("a"), AnalysisStatus::Completed);
    insertTrack(QStringLiteral("b"), AnalysisStatus::Completed,
                [](Track& t) { t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z"); });
    exec(
        "INSERT INTO tags (id, name, created_at) VALUES"
        " ('T1', 'dub', '2026-01-01T00:00:00Z'), ('T2', 'Acid', '2026-01-01T00:00:00Z'),"
        " ('T3', 'unused', '2026-01-01T00:00:00Z')");
    // T1 is on the live track a and on the deleted track b, while T3 is on none. Tags of deleted
    // tracks count as in use and stay in the map.
    exec("INSERT INTO track_tags (track_id, tag_id) VALUES ('a', 'T1'), ('a', 'T2'), ('b', 'T1')");

    QSignalSpy changed(model.get(), &LibraryViewModel::tagsChanged);
    // This reload writes as well as reads: tags that no track carries are deleted from the table,
    // as the count for T3 shows.
    await(model->reloadTags());

    // An assertion, because the lines below index the list.
    ASSERT_EQ(model->allTags().size(), 2u);
    EXPECT_EQ(model->allTags()[0].name,
              QStringLiteral("Acid"));  // the name's collation ignores case
    EXPECT_EQ(model->allTags()[1].name, QStringLiteral("dub"));
    EXPECT_EQ(model->trackTagMap().value(QStringLiteral("a")),
              (QSet<QString>{QStringLiteral("T1"), QStringLiteral("T2")}));
    EXPECT_EQ(model->trackTagMap().value(QStringLiteral("b")), QSet<QString>{QStringLiteral("T1")});
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags WHERE id = 'T3'"), 0);  // swept
    // The tag list and the track map are published under one signal.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LibraryLoads, PlaylistsListLiveManualOnesAndEveryEntryInPositionOrder)
{
    insertTrack(QStringLiteral("a"), AnalysisStatus::Completed);
    insertTrack(QStringLiteral("b"), AnalysisStatus::Completed);
    // All four share the same sort_order, so the name decides. The smart P3 and the deleted P4
    // must both be left out, although their names are as good as the others'.
    exec(
        "INSERT INTO playlists (id, name, kind, sort_order, created_at, updated_at, deleted_at) "
        "VALUES"
        " ('P1', 'beta', 'manual', 0, 'x', 'x', NULL), ('P2', 'Zed', 'manual', 0, 'x', 'x', NULL),"
        " ('P3', 'alpha', 'smart', 0, 'x', 'x', NULL), ('P4', 'aaa', 'manual', 0, 'x', 'x', 'y')");
    // The entries of P1 are inserted against their positions, a at 2 before b at 1, so insertion
    // order would give a, b where the test expects b, a.
    exec(
        "INSERT INTO playlist_tracks (playlist_id, track_id, position, added_at) VALUES"
        " ('P1', 'a', 2, 'x'), ('P1', 'b', 1, 'x'), ('P4', 'a', 0, 'x')");

    QSignalSpy changed(model.get(), &LibraryViewModel::playlistsChanged);
    await(model->reloadPlaylists());

    EXPECT_EQ(changed.count(), 1);  // playlists and entries published together
    ASSERT_EQ(model->allPlaylists().size(), 2u);
    EXPECT_EQ(model->allPlaylists()[0].name,
              QStringLiteral("Zed"));  // binary order: capitals first
    EXPECT_EQ(model->allPlaylists()[1].name, QStringLiteral("beta"));
    EXPECT_EQ(model->playlistTrackMap().value(QStringLiteral("P1")),
              (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // The entry map is not limited to the listed playlists: the deleted P4 keeps its entry. P2 has
    // no entries and therefore no key at all, not an empty list.
    EXPECT_EQ(model->playlistTrackMap().value(QStringLiteral("P4")),
              QStringList{QStringLiteral("a")});
    EXPECT_FALSE(model->playlistTrackMap().contains(QStringLiteral("P2")));

    // Entries that cannot be read publish nothing: not even the playlists read before them.
    exec("INSERT INTO playlists (id, name, kind, sort_order, created_at, updated_at) "
         "VALUES ('P5', 'gamma', 'manual', 0, 'x', 'x')");
    // Only the entries' table goes away, so the playlists can still be read. With P5 just added,
    // publishing them alone would show three instead of two.
    exec("ALTER TABLE playlist_tracks RENAME TO playlist_tracks_away");
    storage::LogCapture log;
    await(model->reloadPlaylists());
    // Still the one signal from the first reload.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model->allPlaylists().size(), 2u);
    EXPECT_EQ(
        log.messages(QStringLiteral("database")).filter(QStringLiteral("playlists_load")).size(),
        1);
}

// Each case starts as an auto-created label that nothing refers to, which pruning would remove.
// "columns" then changes the one thing the case is about.
struct PruneCase {
    const char* name;
    const char* columns;  // extra "column = value" pairs for the label row
    bool pruned;
};

// Some cases depend on rows the test inserts. "live label" has to match the live track's "  Live
// Label ", "Deleted Label" is named by a deleted track only, and "Submitted" is the name by which
// the submission finds its label. The first three cases go and the other seven stay, so the pass
// must report 3.
const PruneCase kPruneCases[] = {
    {"Unreferenced", "", true},
    {"BlankNotes", "notes = '   '", true},
    {"NamedOnlyByDeletedTrack", "name = 'Deleted Label'", true},
    {"NotAutoCreated", "auto_created = 0", false},
    {"Rated", "rating = 1", false},
    {"Contacted", "contacted_at = '2026-01-01T00:00:00Z'", false},
    {"Typed", "label_type = 'micro'", false},
    {"HasNotes", "notes = 'call back'", false},
    {"NamedByLiveTrack", "name = 'live label'", false},
    {"HasSubmission", "name = 'Submitted'", false},
};

TEST_F(LibraryLoads, PruningRemovesOnlyUnusedAutoCreatedLabels)
{
    insertTrack(QStringLiteral("live"), AnalysisStatus::Completed,
                [](Track& t) { t.label = QStringLiteral("  Live Label "); });
    insertTrack(QStringLiteral("binned"), AnalysisStatus::Completed, [](Track& t) {
        t.label = QStringLiteral("Deleted Label");
        t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z");
    });
    int n = 0;
    for (const PruneCase& c : kPruneCases) {
        // The id, L0 to L9, doubles as the first name, so a label starts out under a name that no
        // track here carries.
        QUELTO_NO_FALSE_RESTRICT(const std::string id = "L" + quelto::testing_support::num(n++);)
        exec("INSERT INTO labels (id, name, auto_created, created_at, updated_at) VALUES ('" + id +
             "', '" + id + "', 1, 'x', 'x')");
        // An UPDATE with nothing after SET is a syntax error, so a case without extra columns
        // skips it.
        if (*c.columns) {
            exec("UPDATE labels SET " + std::string(c.columns) + " WHERE id = '" + id + "'");
        }
    }
    // The label's id is looked up by name, so this must come after the loop that renames it. The
    // submission is itself deleted and belongs to a deleted track, yet it still keeps its label.
    exec(
        "INSERT INTO submissions (id, track_id, label_id, status, created_at, updated_at, "
        "deleted_at)"
        " SELECT 'S1', 'binned', id, 'draft', 'x', 'x', 'y' FROM labels WHERE name = 'Submitted'");

    const qint64 deleted = await(model->pruneOrphanLabels());

    n = 0;
    // Summed from the table, so that a new case needs no total adjusted by hand.
    qint64 expected = 0;
    for (const PruneCase& c : kPruneCases) {
        SCOPED_TRACE(c.name);
        QUELTO_NO_FALSE_RESTRICT(const std::string id = "L" + quelto::testing_support::num(n++);)
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE id = '" + id + "'"),
                  c.pruned ? 0 : 1);
        expected += c.pruned ? 1 : 0;
    }
    EXPECT_EQ(deleted, expected);
}

// A label counts as named by a live track when both texts match once trimmed of white space and
// line breaks and folded (foldCase, a Greek final sigma as well): every label that the track's
// label updates find by its name stays, whatever its letters' case.
struct SpellingCase {
    const char* name;
    QString labelName;
    std::optional<QString> trackLabel;  // absent: no track names it
    // Has an effect only when trackLabel is set, as otherwise no track is inserted.
    bool trackDeleted;
    bool pruned;
};

TEST_F(LibraryLoads, PruningMatchesLabelSpellingsOfLiveTracks)
{
    // Trimming touches the ends only, so two inner spaces still differ from one. Folding takes
    // both capital sigma and final sigma to the same small letter, so "ΟΔΟΣ" matches "Οδος", while
    // "Οδοι" ends in another letter. Two blank names both trim to nothing and match. All the
    // tracks exist when the single pass runs, so a label expected to go must not match the track
    // of another case either. Five of the labels go.
    const SpellingCase cases[] = {
        {"SameSpelling", QStringLiteral("Night Drive"), QStringLiteral("Night Drive"), false, false},
        {"OtherCase", QStringLiteral("Deep Cuts"), QStringLiteral("DEEP cuts"), false, false},
        {"PaddedLabel", QStringLiteral("  Padded  "), QStringLiteral("padded"), false, false},
        {"PaddedTrack", QStringLiteral("Spaced"), QStringLiteral("   SPACED "), false, false},
        {"InnerSpaceDiffers", QStringLiteral("Two  Words"), QStringLiteral("Two Words"), false, true},
        {"TabAndLineBreakTrimmed", QStringLiteral("Tabbed"), QStringLiteral("\tTabbed\n"), false, false},
        {"NonAsciiCaseDiffers", QStringLiteral("\u00C9lan"), QStringLiteral("\u00E9lan"), false, false},
        {"NonAsciiUpperCase", QStringLiteral("Nachtb\u00FCro Records"), QStringLiteral("NACHTB\u00DCRO RECORDS"),
         false, false},
        {"NonAsciiSame", QStringLiteral("\u00C9lan Vital"), QStringLiteral("\u00C9LAN VITAL"), false, false},
        {"FinalSigmaOnTheTrack", QStringLiteral("ΑΛΦΑ ΟΔΟΣ"), QStringLiteral("Αλφα Οδος"), false,
         false},
        {"CapitalSigmaOnTheTrack", QStringLiteral("Οδος Records"), QStringLiteral("ΟΔΟΣ RECORDS"),
         false, false},
        {"OtherGreekWord", QStringLiteral("Οδοι"), QStringLiteral("Οδος"), false, true},
        {"BlankMatchesBlank", QStringLiteral("   "), QStringLiteral(" "), false, false},
        {"OnlyDeletedTrack", QStringLiteral("Binned Only"), QStringLiteral("binned only"), true, true},
        {"Prefix", QStringLiteral("Label"), QStringLiteral("Label Two"), false, true},
        {"Unnamed", QStringLiteral("Nobody"), std::nullopt, false, true},
    };
    // A track without a label names no label.
    insertTrack(QStringLiteral("no-label"), AnalysisStatus::Completed, [](Track& t) { t.label.reset(); });
    int n = 0;
    for (const SpellingCase& c : cases) {
        const QString id = QStringLiteral("S%1").arg(n++);
        // The name goes into the SQL text as it stands, so a case's label name must not contain a
        // single quote, which would end the literal early.
        exec("INSERT INTO labels (id, name, auto_created, created_at, updated_at) VALUES ('" +
             id.toStdString() + "', '" + c.labelName.toStdString() + "', 1, 'x', 'x')");
        if (c.trackLabel) {
            insertTrack(QStringLiteral("track-") + id, AnalysisStatus::Completed, [&](Track& t) {
                t.label = *c.trackLabel;
                if (c.trackDeleted) {
                    t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z");
                }
            });
        }
    }

    const qint64 deleted = await(model->pruneOrphanLabels());

    n = 0;
    qint64 expected = 0;
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = QStringLiteral("S%1").arg(n++).toStdString();
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE id = '" + id + "'"), c.pruned ? 0 : 1);
        expected += c.pruned ? 1 : 0;
    }
    EXPECT_EQ(deleted, expected);
}

TEST_F(LibraryLoads, LaunchLoadsRecoverFirstAndListNoTrackStillInFlight)
{
    // The path gives the backfill a title to find, which is checked below as "Song".
    insertTrack(QStringLiteral("done"), AnalysisStatus::Completed,
                [](Track& t) { t.filePath = QStringLiteral("/m/2020/Artist - Song.wav"); });
    // Updated just now, and still it must go back to pending: a recent time does not keep a
    // running row from being recovered.
    insertTrack(QStringLiteral("interrupted"), AnalysisStatus::Running,
                [](Track& t) { t.updatedAt = isoNow(); });
    insertTrack(QStringLiteral("queued"), AnalysisStatus::Pending);
    exec(
        "INSERT INTO tags (id, name, created_at) VALUES ('T1', 'dub', 'x'), ('T2', 'unused', 'x')");
    exec("INSERT INTO track_tags (track_id, tag_id) VALUES ('done', 'T1')");
    exec(
        "INSERT INTO playlists (id, name, kind, sort_order, created_at, updated_at) VALUES ('P1', "
        "'p', 'manual', 0, 'x', 'x')");
    exec(
        "INSERT INTO labels (id, name, auto_created, created_at, updated_at) VALUES ('L1', "
        "'nobody', 1, 'x', 'x')");

    // One call covers recovery, backfill, the lists and the pruning. Each check below looks for
    // the trace of one of them, without any further load.
    await(model->runLaunchLoads());

    EXPECT_EQ(statusOf(QStringLiteral("interrupted")), "pending");
    EXPECT_EQ(ids(model->tracks()), QStringList{QStringLiteral("done")});
    EXPECT_EQ(model->tracks().at(0).title, QStringLiteral("Song"));
    EXPECT_EQ(model->allTags().size(), 1u);
    EXPECT_EQ(model->allPlaylists().size(), 1u);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 0);
    // Both the recovered track and the queued one are pending, which counts as in flight although
    // neither is listed.
    EXPECT_TRUE(model->isAnalysisInFlight());
    // SQLite answers with the single row "ok" when it finds no damage.
    EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace quelto::library::test
