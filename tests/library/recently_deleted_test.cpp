/*
 * Checks moving tracks to Recently Deleted, restoring them and purging them for good. The fixture
 * connects the model to a fake player, through hooks that report the playing track and count the
 * stops, and to an import session store that holds the prompt about missing files. A move can
 * therefore stop playback, shorten that prompt, change the rows and post a library reset, and the
 * tests check which of these happen on success, on failure and on empty input. Purging also has to
 * clean up tags, playlist places, submissions, labels and artwork, but only what the remaining
 * tracks and the user's own data do not hold on to.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "import/import_session_store.h"
#include "library/library_view_model.h"
#include "support/library_edit_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;

class RecentlyDeleted : public LibraryEditTest {
protected:
    void SetUp() override
    {
        insertLiveTracks({q("a"), q("b"), q("c")});
        // The hooks read the fixture's fields when they are called, so a test can set the playing
        // track at any time after this.
        EditHooks hooks;
        hooks.currentTrackId = [this] { return playing; };
        hooks.stopPlayback = [this] { ++stops; };
        model->setEditHooks(hooks);
        ImportLinks links;
        // The model works on the fixture's own store, so changes it makes to the prompt show up in
        // promptedIds().
        links.sessions = &sessions;
        model->setImportLinks(std::move(links));
    }

    // The prompt the user sees, as it stands after a watched-folder scan found these missing.
    void promptMissing(std::initializer_list<const char*> trackIds)
    {
        // A vector, because the order of the ids is part of the prompt and is compared later.
        std::vector<storage::TrackId> found;
        for (const char* id : trackIds) {
            found.push_back(storage::TrackId{q(id)});
        }
        sessions.setWatchMissingPrompt(import::WatchMissingPrompt{q("Files are missing"), found});
    }
    // No value means there is no prompt at all, which is different from a prompt with an empty
    // list.
    std::optional<QStringList> promptedIds() const
    {
        const auto& prompt = sessions.watchMissingPrompt();
        if (!prompt) {
            return std::nullopt;
        }
        QStringList found;
        for (const storage::TrackId& id : prompt->trackIds) {
            found.append(id.value);
        }
        return found;
    }

    QSet<QString> set(std::initializer_list<const char*> ids)
    {
        QSet<QString> found;
        for (const char* id : ids) {
            found.insert(q(id));
        }
        return found;
    }
    QString artworkFile(const char* id)
    {
        return QDir(library.manager().artworkFolder()).filePath(QStringLiteral("%1.jpg").arg(q(id)));
    }
    void writeArtwork(const char* id)
    {
        QFile file(artworkFile(id));
        // A failed assertion here ends this helper only, not the test that called it. The content
        // is not a real image; the tests look only at whether the file exists.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }

    import::ImportSessionStore sessions;
    // Empty while nothing is playing.
    std::optional<QString> playing;
    int stops = 0;
};

TEST_F(RecentlyDeleted, MovingNothingDoesNothing)
{
    storage::LogCapture log;
    QSignalSpy reset(model.get(), &LibraryViewModel::libraryResetPosted);
    await(model->moveTracksToRecentlyDeleted({}));
    await(model->restoreFromRecentlyDeleted({}));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(log.messages(q("database")).isEmpty());
}

TEST_F(RecentlyDeleted, MoveCountsTheGivenIdsAndStopsTheLoadedTrack)
{
    playing = q("a");
    storage::LogCapture log;
    QSignalSpy reset(model.get(), &LibraryViewModel::libraryResetPosted);
    await(model->moveTracksToRecentlyDeleted(set({"a", "missing"})));

    // The move stops the player because the playing track is among the given ids.
    EXPECT_EQ(stops, 1);
    // The logged number is the size of the request: "missing" matches no row, yet it makes the
    // count 2.
    EXPECT_EQ(log.messages(q("database")).filter(q("Moved 2 track(s) to Recently Deleted")).size(), 1);
    EXPECT_EQ(ids(model->tracks()), (QStringList{q("b"), q("c")}));
    EXPECT_EQ(ids(model->trashedTracks()), QStringList{q("a")});
    // The comparison gives 1 only when both columns are set and equal, so the move has to write
    // one and the same time to both.
    EXPECT_EQ(queryText("SELECT deleted_at = updated_at FROM tracks WHERE id = 'a'"), "1");
    EXPECT_EQ(reset.count(), 1);

    // The hook still reports a as playing, so moving b must not raise the count.
    await(model->moveTracksToRecentlyDeleted(set({"b"})));  // another track is playing
    EXPECT_EQ(stops, 1);
}

TEST_F(RecentlyDeleted, AFailedMoveStillStopsPlaybackButChangesNothingElse)
{
    playing = q("b");
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    storage::LogCapture log;
    QSignalSpy reset(model.get(), &LibraryViewModel::libraryResetPosted);
    await(model->moveTracksToRecentlyDeleted(set({"a", "b"})));

    // Playback stops even though the write is refused, so stopping does not depend on the result
    // of the write. The list, the rows and the reset signal do.
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(log.messages(q("database")).filter(q("track_soft_delete")).size(), 1);
    EXPECT_TRUE(log.messages(q("database")).filter(q("Moved")).isEmpty());
    EXPECT_EQ(model->tracks().size(), 3);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE deleted_at IS NOT NULL"), 0);
}

TEST_F(RecentlyDeleted, MovingShortensTheVisibleMissingFilesPrompt)
{
    // The prompt starts as c, a, b. Taking out a leaves c, b in the same order, not sorted. Taking
    // out all three removes the prompt with one signal instead of one per track, and an id it does
    // not contain leaves it alone without a signal.
    const struct {
        const char* name;
        QSet<QString> moved;
        std::optional<QStringList> expected;
        int signals;
    } cases[] = {
        {"SomeLeft", set({"a"}), QStringList{q("c"), q("b")}, 1},
        {"NoneLeft", set({"a", "b", "c"}), std::nullopt, 1},
        {"AllLeft", set({"missing"}), QStringList{q("c"), q("a"), q("b")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the moves of the case before directly in the table, so the model has to reload to
        // see the three tracks as live again.
        exec("UPDATE tracks SET deleted_at = NULL");
        await(model->reloadTracks());
        // Set before the spy is created, so that the signal of this call is not counted.
        promptMissing({"c", "a", "b"});
        QSignalSpy changed(&sessions, &import::ImportSessionStore::watchMissingPromptChanged);
        await(model->moveTracksToRecentlyDeleted(c.moved));
        EXPECT_EQ(changed.count(), c.signals);
        EXPECT_EQ(promptedIds(), c.expected);
        if (c.expected) {
            EXPECT_EQ(sessions.watchMissingPrompt()->message, q("Files are missing"));
        }
    }
}

TEST_F(RecentlyDeleted, ThePromptNoLongerOffersTracksAlreadyDeleted)
{
    // A track the user deleted by hand is gone from the prompt, so its "Remove" cannot move
    // the track (and stop the player) a second time.
    promptMissing({"a", "b"});
    await(model->moveTracksToRecentlyDeleted(set({"a"})));
    ASSERT_EQ(promptedIds(), QStringList{q("b")});

    // Pretends that the deleted track is loaded. Were it still on offer, the move below would
    // contain it and stop the player.
    playing = q("a");
    const QStringList offered = *promptedIds();
    await(model->moveTracksToRecentlyDeleted(QSet<QString>(offered.cbegin(), offered.cend())));
    EXPECT_EQ(stops, 0);
    // Sorted first, since the order inside the bin is not what this test is about.
    QStringList trashed = ids(model->trashedTracks());
    trashed.sort();
    EXPECT_EQ(trashed, (QStringList{q("a"), q("b")}));
    EXPECT_FALSE(promptedIds().has_value());
}

TEST_F(RecentlyDeleted, TrashingUnreachableTracksClearsThePromptAndMovesOnlyThem)
{
    promptMissing({"a"});
    QSignalSpy reset(model.get(), &LibraryViewModel::libraryResetPosted);
    // No track is unreachable yet, so nothing moves and no reset is posted, but the prompt is
    // cleared all the same.
    await(model->trashUnreachableTracks());
    EXPECT_FALSE(promptedIds().has_value());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model->tracks().size(), 3);

    // The selection goes by status: "lost" was never in a prompt and is moved, while a was in one
    // and stays.
    insertTrack(q("lost"), AnalysisStatus::Unreachable);
    await(model->reloadTracks());
    await(model->trashUnreachableTracks());
    EXPECT_EQ(ids(model->trashedTracks()), QStringList{q("lost")});
    EXPECT_EQ(model->tracks().size(), 3);
}

TEST_F(RecentlyDeleted, ARestoredTrackComesBackWithItsTagsAndPlaylistPlaces)
{
    await(model->addTag(q("dub"), q("a")));
    const std::optional<storage::Playlist> playlist = await(model->createPlaylist(q("Set")));
    ASSERT_TRUE(playlist.has_value());
    // Added second, a gets position 1, as positions start at 0. The same number after the restore
    // shows that its place was kept while it was in the bin.
    await(model->addTracksToPlaylist({q("b"), q("a")}, playlist->id.value));

    await(model->moveTracksToRecentlyDeleted(set({"a"})));
    storage::LogCapture log;
    await(model->restoreFromRecentlyDeleted(set({"a", "missing"})));

    EXPECT_EQ(log.messages(q("database")).filter(q("Restored 2 track(s) from Recently Deleted")).size(), 1);
    EXPECT_TRUE(model->tracks().contains(q("a")));
    EXPECT_TRUE(model->trashedTracks().isEmpty());
    EXPECT_EQ(model->tagsForTrack(q("a")).size(), 1u);
    EXPECT_EQ(queryInt("SELECT position FROM playlist_tracks WHERE track_id = 'a'"), 1);
    // A NULL column reads as empty text here, so this means the deletion time was removed.
    EXPECT_EQ(queryText("SELECT deleted_at FROM tracks WHERE id = 'a'"), "");
}

TEST_F(RecentlyDeleted, EmptyingPurgesTheTrashedTracksWithWhatBelongsToThemOnly)
{
    for (const char* id : {"a", "b", "c"}) {
        writeArtwork(id);
    }
    exec("UPDATE tracks SET label = 'Gone Records' WHERE id = 'a'");
    exec("UPDATE tracks SET label = 'Live Records' WHERE id = 'c'");
    // Each label tests one reason to stay. GONE is used by a purged track only, and LIVE by a
    // track that remains, though its name differs in case. SUBMITTED hangs on the submission of a,
    // which goes with that track.
    exec("INSERT INTO labels (id, name, auto_created, created_at, updated_at) VALUES "
         "('GONE', 'Gone Records', 1, 'x', 'x'), ('LIVE', 'live records', 1, 'x', 'x'), "
         "('SUBMITTED', 'Submitted', 1, 'x', 'x'), ('GENRES', 'Genre Only', 1, 'x', 'x')");
    // A rating or notes keep a label that no track uses, as user data would be lost otherwise.
    // Genres alone do not, so GENRES is swept.
    exec("INSERT INTO labels (id, name, auto_created, rating, created_at, updated_at) VALUES "
         "('RATED', 'Rated', 1, 3, 'x', 'x')");
    exec("INSERT INTO labels (id, name, auto_created, notes, created_at, updated_at) VALUES "
         "('NOTED', 'Noted', 1, 'call back', 'x', 'x')");
    exec("UPDATE labels SET genres = 'house' WHERE id = 'GENRES'");
    exec("INSERT INTO submissions (id, track_id, label_id, created_at, updated_at) VALUES "
         "('S1', 'a', 'SUBMITTED', 'x', 'x'), ('S2', 'c', 'RATED', 'x', 'x')");
    await(model->addTag(q("only-a"), q("a")));
    await(model->addTag(q("shared"), q("a")));
    await(model->addTag(q("shared"), q("c")));
    const std::optional<storage::Playlist> playlist = await(model->createPlaylist(q("Set")));
    ASSERT_TRUE(playlist.has_value());
    // Track c stays live and keeps its place, so the purge must remove single entries and not the
    // playlist.
    await(model->addTracksToPlaylist({q("a"), q("b"), q("c")}, playlist->id.value));

    await(model->moveTracksToRecentlyDeleted(set({"a", "b"})));
    storage::LogCapture log;
    QSignalSpy reset(model.get(), &LibraryViewModel::libraryResetPosted);
    await(model->emptyRecentlyDeleted());

    EXPECT_EQ(queryText("SELECT group_concat(id) FROM tracks"), "c");
    EXPECT_TRUE(model->trashedTracks().isEmpty());
    EXPECT_EQ(ids(model->tracks()), QStringList{q("c")});
    // "only-a" lost its last link with the purge; "shared" is still on c.
    EXPECT_EQ(queryText("SELECT group_concat(name) FROM tags"), "shared");
    EXPECT_EQ(queryText("SELECT group_concat(track_id) FROM playlist_tracks"), "c");
    EXPECT_EQ(queryText("SELECT group_concat(id) FROM submissions"), "S2");
    // The inner query sorts the ids, since group_concat alone promises no order.
    EXPECT_EQ(queryText("SELECT group_concat(id) FROM (SELECT id FROM labels ORDER BY id)"), "LIVE,NOTED,RATED");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlists"), 1);
    EXPECT_FALSE(QFile::exists(artworkFile("a")));
    EXPECT_FALSE(QFile::exists(artworkFile("b")));
    EXPECT_TRUE(QFile::exists(artworkFile("c")));
    EXPECT_EQ(log.messages(q("database")).filter(q("Emptied Recently Deleted")).size(), 1);
    EXPECT_EQ(reset.count(), 1);
    expectConsistent();
}

TEST_F(RecentlyDeleted, EmptyingAnEmptyBinStillLogsReloadsAndPosts)
{
    // Nothing refers to this label, so a sweep would remove it; its survival shows that none ran.
    exec("INSERT INTO labels (id, name, auto_created, created_at, updated_at) VALUES ('ORPHAN', 'Orphan', 1, 'x', 'x')");
    storage::LogCapture log;
    QSignalSpy reset(model.get(), &LibraryViewModel::libraryResetPosted);
    await(model->emptyRecentlyDeleted());
    EXPECT_EQ(log.messages(q("database")).filter(q("Emptied Recently Deleted")).size(), 1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 1);  // no sweep without a purge
}

TEST_F(RecentlyDeleted, AFailedPurgeKeepsEverythingAndEveryFile)
{
    writeArtwork("a");
    await(model->addTag(q("dub"), q("a")));
    await(model->moveTracksToRecentlyDeleted(set({"a"})));
    // Refuses only the deletion of the track row itself, so steps that come before it in the purge
    // have already done their work and must be undone.
    exec("CREATE TRIGGER refuse BEFORE DELETE ON tracks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    storage::LogCapture log;
    QSignalSpy reset(model.get(), &LibraryViewModel::libraryResetPosted);
    await(model->emptyRecentlyDeleted());

    EXPECT_EQ(log.messages(q("database")).filter(q("track_empty_trash")).size(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM track_tags"), 1);  // the earlier steps rolled back
    EXPECT_EQ(ids(model->trashedTracks()), QStringList{q("a")});
    // A deleted file cannot be rolled back, so artwork may go only after the database part has
    // succeeded.
    EXPECT_TRUE(QFile::exists(artworkFile("a")));
}

TEST_F(RecentlyDeleted, LongSelectionsLandWholeInChunkedStatements)
{
    // More ids than one statement binds: split, yet one transaction.
    exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1202)\n"
         "INSERT INTO tracks (id, file_path, analysis_status, created_at, updated_at)\n"
         "SELECT printf('bulk%04d', i), printf('/m/%d.wav', i), 'completed', '2026-02-01T00:00:00Z',\n"
         "       '2026-02-01T00:00:00Z' FROM n");
    // The ids must match those the SQL built: four digits padded with zeros, so 7 gives
    // "bulk0007". The numbers run from 0 to 1202, which makes 1203 tracks.
    QSet<QString> many;
    for (int i = 0; i < 1203; ++i) {
        many.insert(QStringLiteral("bulk%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    await(model->moveTracksToRecentlyDeleted(many));
    EXPECT_EQ(model->trashedTracks().size(), 1203);
    await(model->restoreFromRecentlyDeleted(many));
    // The 1203 restored tracks plus the three from the fixture. A lost or repeated chunk would
    // change this number.
    EXPECT_EQ(model->tracks().size(), 1206);
    await(model->moveTracksToRecentlyDeleted(many));
    await(model->emptyRecentlyDeleted());
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 3);
    expectConsistent();
}

}  // namespace
}  // namespace quelto::library::test
