/*
 * Drives the model's playlist edits and checks after them both the stored rows and what the model
 * publishes: the sorted names and each playlist's entries. Every test starts from the live tracks
 * a to e, and most create a playlist first, whose id the later calls need. No test here calls a
 * reload, so the published state shows that the edits publish by themselves. Appends with a bad
 * entry and writes refused by triggers must leave rows and published lists as they were and log
 * their stage once.
 */
#include <QSignalSpy>

#include "library/library_view_model.h"
#include "support/library_edit_fixture.h"

namespace quelto::library::test {
namespace {

class LibraryPlaylists : public LibraryEditTest {
protected:
    void SetUp() override { insertLiveTracks({q("a"), q("b"), q("c"), q("d"), q("e")}); }

    // Uses EXPECT because an ASSERT cannot return from a function that has a result. On failure
    // the caller gets a default playlist and the test goes on.
    storage::Playlist create(const char* name)
    {
        const std::optional<storage::Playlist> made = await(model->createPlaylist(q(name)));
        EXPECT_TRUE(made.has_value());
        return made.value_or(storage::Playlist{});
    }
    // Reads the stored positions, not the published ones. The inner query sorts them before
    // group_concat joins them, so gaps show up in order.
    QStringList positions(const storage::Playlist& playlist)
    {
        return QString::fromStdString(
                   queryText("SELECT group_concat(position, ',') FROM (SELECT position FROM playlist_tracks WHERE "
                             "playlist_id = '" + playlist.id.value.toStdString() + "' ORDER BY position)"))
            .split(QLatin1Char(','));
    }
    QStringList names() const
    {
        QStringList found;
        for (const storage::Playlist& playlist : model->allPlaylists()) {
            found << playlist.name;
        }
        return found;
    }
};

TEST_F(LibraryPlaylists, CreateTrimsKeepsCaseAndSortsNamesBinary)
{
    const storage::Playlist made = create("  Warm Up \n");
    EXPECT_EQ(made.name, q("Warm Up"));
    EXPECT_EQ(made.kind, q("manual"));
    EXPECT_EQ(made.createdAt, made.updatedAt);
    EXPECT_FALSE(made.parentId.has_value());
    create("apple");
    create("Zebra");
    create("Warm Up");  // names may repeat
    // Binary order compares character codes, so capitals come before small letters: W, W, Z, then
    // a.
    EXPECT_EQ(names(), (QStringList{q("Warm Up"), q("Warm Up"), q("Zebra"), q("apple")}));

    QSignalSpy changed(model.get(), &LibraryViewModel::playlistsChanged);
    // Trimming leaves nothing of this name, so no playlist is made, no signal is sent and the four
    // rows above remain.
    EXPECT_FALSE(await(model->createPlaylist(q("  \n"))).has_value());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlists"), 4);
}

TEST_F(LibraryPlaylists, AppendsTakeTheNextPositionsAndNeverRenumber)
{
    const storage::Playlist set = create("Set");
    await(model->addTracksToPlaylist({q("c"), q("a"), q("b")}, set.id.value));
    EXPECT_EQ(positions(set), (QStringList{q("0"), q("1"), q("2")}));
    // A purge left a gap at 1; the next append still goes after the highest position.
    exec("DELETE FROM playlist_tracks WHERE track_id = 'a'");
    await(model->addTracksToPlaylist({q("e"), q("d")}, set.id.value));
    // After the purge c is at 0 and b at 2, so the new entries get 3 and 4. Counting the two
    // remaining entries would give 2, which b already holds.
    EXPECT_EQ(positions(set), (QStringList{q("0"), q("2"), q("3"), q("4")}));
    // The entries keep the order in which they were passed, e before d. The purged a is gone here
    // too, although it was deleted behind the model's back.
    EXPECT_EQ(model->playlistTrackMap().value(set.id.value), (QStringList{q("c"), q("b"), q("e"), q("d")}));

    await(model->addTracksToPlaylist({}, set.id.value));  // an empty append is no error
    EXPECT_EQ(model->playlistTrackMap().value(set.id.value).size(), 4);
}

TEST_F(LibraryPlaylists, AnAppendThatCannotLandWholeAddsNothing)
{
    const storage::Playlist set = create("Set");
    await(model->addTracksToPlaylist({q("a")}, set.id.value));
    // In the first three cases a good track comes before the bad entry, so an append that stopped
    // halfway would leave a second row behind.
    const struct {
        const char* name;
        QStringList ids;
        QString playlist;
    } cases[] = {
        {"AlreadyListed", {q("b"), q("a")}, set.id.value},
        {"ListedTwice", {q("c"), q("c")}, set.id.value},
        {"UnknownTrack", {q("d"), q("missing")}, set.id.value},
        {"UnknownPlaylist", {q("d")}, q("no-such-playlist")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storage::LogCapture log;
        await(model->addTracksToPlaylist(c.ids, c.playlist));
        EXPECT_EQ(log.messages(q("database")).filter(q("playlist_add_tracks")).size(), 1);
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlist_tracks"), 1);
        EXPECT_EQ(model->playlistTrackMap().value(set.id.value), QStringList{q("a")});
    }
    expectConsistent();
}

TEST_F(LibraryPlaylists, RenameTrimsAndIgnoresBlankNames)
{
    const storage::Playlist set = create("Set");
    create("Other");
    // The trimmed name equals that of the second playlist, which is allowed.
    await(model->renamePlaylist(set.id.value, q(" Other ")));
    await(model->renamePlaylist(set.id.value, q("   ")));
    // An unknown id must neither create a playlist nor touch an existing one.
    await(model->renamePlaylist(q("no-such-playlist"), q("Name")));
    EXPECT_EQ(names(), (QStringList{q("Other"), q("Other")}));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlists WHERE name = 'Name'"), 0);
}

TEST_F(LibraryPlaylists, DeleteHidesThePlaylistAndDropsItsEntries)
{
    const storage::Playlist set = create("Set");
    const storage::Playlist other = create("Other");
    await(model->addTracksToPlaylist({q("a"), q("b")}, set.id.value));
    await(model->addTracksToPlaylist({q("a")}, other.id.value));

    await(model->deletePlaylist(set.id.value));
    EXPECT_EQ(names(), QStringList{q("Other")});
    EXPECT_FALSE(model->playlistTrackMap().contains(set.id.value));
    // The entries are really deleted, leaving only the one in "Other", while the playlist's own
    // row stays and is marked with a deletion time.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlist_tracks"), 1);
    const std::string where = " FROM playlists WHERE id = '" + set.id.value.toStdString() + "'";
    EXPECT_NE(queryText("SELECT deleted_at" + where), "");
    // The deletion and the update carry the same time text.
    EXPECT_EQ(queryText("SELECT deleted_at" + where), queryText("SELECT updated_at" + where));
}

TEST_F(LibraryPlaylists, FailedWritesLogTheirStageAndKeepThePublishedPlaylists)
{
    const storage::Playlist set = create("Set");
    await(model->addTracksToPlaylist({q("a")}, set.id.value));
    // Created after "Set" and its entry, which the triggers would otherwise get in the way of.
    // They refuse writes to playlists only, so the entries could still be deleted if that step did
    // not share a transaction with the refused update.
    exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON playlists BEGIN SELECT RAISE(ABORT, 'refused'); END");
    exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON playlists BEGIN SELECT RAISE(ABORT, 'refused'); END");
    storage::LogCapture log;
    QSignalSpy changed(model.get(), &LibraryViewModel::playlistsChanged);

    EXPECT_FALSE(await(model->createPlaylist(q("New"))).has_value());
    await(model->renamePlaylist(set.id.value, q("Renamed")));
    await(model->deletePlaylist(set.id.value));

    for (const char* stage : {"playlist_create", "playlist_rename", "playlist_delete"}) {
        EXPECT_EQ(log.messages(q("database")).filter(q(stage)).size(), 1) << stage;
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(names(), QStringList{q("Set")});
    // The delete rolled back whole: its entries are still there.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM playlist_tracks"), 1);
}

}  // namespace
}  // namespace quelto::library::test
