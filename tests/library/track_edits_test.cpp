/*
 * Runs the view model's edits of a track against a database and checks both sides of each write:
 * the stored row, read back by SQL, and the track the model lists. The tests start from one
 * completed track "a" with a fixed old update time, loaded into the model. SQL run behind the
 * model's back tells a write of the changed columns from a write of the whole track. Triggers that
 * abort an update make writes fail. Edits are awaited before either side is read.
 */
#include <QSignalSpy>

#include "library/library_view_model.h"
#include "support/library_edit_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

constexpr const char* kOld = "2026-01-01T00:00:00Z";

class TrackEdits : public LibraryEditTest {
protected:
    void SetUp() override
    {
        insertTrack(q("a"), AnalysisStatus::Completed, [](Track& t) {
            t.title = QStringLiteral("Night Drive");
            t.artist = QStringLiteral("A");
            t.bpm = 120;
            t.updatedAt = QString::fromUtf8(kOld);
        });
        await(model->reloadTracks());
    }
    // Gives a reference into the model's own list, so a test that needs the values from before an
    // edit takes a copy. find() gives null for an id that is not listed: call this only while "a"
    // is in the list.
    const Track& listed() const { return *model->tracks().find(q("a")); }
    std::string column(const char* name)
    {
        return queryText(std::string("SELECT ") + name + " FROM tracks WHERE id = 'a'");
    }
};

TEST_F(TrackEdits, StarRatingIsClampedAndPatchedInPlace)
{
    QSignalSpy reset(&model->tracks(), &QAbstractItemModel::modelReset);
    // Ratings are held to 0 to 5: -3 is stored as 0, 9 as 5 and 3 unchanged.
    for (const auto& [given, stored] : {std::pair{-3, 0}, {9, 5}, {3, 3}}) {
        SCOPED_TRACE(given);
        await(model->setStarRating(q("a"), given));
        EXPECT_EQ(queryInt("SELECT star_rating FROM tracks WHERE id = 'a'"), stored);
        EXPECT_EQ(listed().starRating, stored);
    }
    EXPECT_NE(listed().updatedAt, q(kOld));
    EXPECT_EQ(listed().updatedAt.toStdString(), column("updated_at"));
    EXPECT_EQ(reset.count(), 0);  // one row changed, not the whole list
}

TEST_F(TrackEdits, ManyTracksAreRatedInOneWrite)
{
    insertTrack(q("b"), AnalysisStatus::Completed);
    insertTrack(q("c"), AnalysisStatus::Completed);
    await(model->reloadTracks());
    // The rating 7 is cut to 5, and "ghost", which has no row, neither fails the write nor keeps
    // "a" and "b" from getting theirs.
    await(model->setStarRatings({q("a"), q("b"), q("ghost")}, 7));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE star_rating = 5"), 2);
    EXPECT_EQ(model->tracks().find(q("b"))->starRating, 5);
    EXPECT_EQ(model->tracks().find(q("c"))->starRating, 0);

    // Only the update of "b" is refused, so a write that went track by track could leave "a" at 1.
    // The single log message for two tracks shows that the write fails as a whole.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.id = 'b' BEGIN SELECT RAISE(ABORT, 'no'); END");
    storage::LogCapture log;
    await(model->setStarRatings({q("a"), q("b")}, 1));
    EXPECT_EQ(log.messages(q("database")).filter(q("star_rating")).size(), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE star_rating = 5"), 2);  // a rolled back too
    EXPECT_EQ(listed().starRating, 5);
}

TEST_F(TrackEdits, OwnWorkIsSetNotToggled)
{
    // The second round asks for the value already stored; an edit that toggled would turn it back
    // to 0.
    for (int round = 0; round < 2; ++round) {
        await(model->setOwnWork(q("a"), true));
        EXPECT_EQ(column("is_own_work"), "1");
        EXPECT_TRUE(listed().isOwnWork);
    }
    EXPECT_NE(column("updated_at"), kOld);
}

TEST_F(TrackEdits, SaveWritesOnlyTheFieldsTheUserChanged)
{
    // The analysis stored a new tempo after the form was opened: Save must not undo it.
    exec("UPDATE tracks SET bpm = 140 WHERE id = 'a'");
    // The list was not reloaded after the SQL, so this copy still has the tempo 120. That equals
    // the listed value and does not count as a change, so the stored 140 survives.
    Track edited = listed();
    edited.title = QStringLiteral("  Night Drive (Edit) ");
    edited.spotifyURL = QStringLiteral("   ");
    edited.bandcampURL = QStringLiteral(" https://x.bandcamp.com/t \n");
    // The save does not take the artwork path or the own-work flag from the caller: both are set
    // here, and the row must show neither.
    edited.artworkPath = QStringLiteral("artwork/forged.jpg");
    edited.isOwnWork = true;

    await(model->updateTrackMetadata(edited));

    EXPECT_EQ(column("title"), "  Night Drive (Edit) ");  // titles are kept as typed
    EXPECT_EQ(column("spotify_url"), "");
    EXPECT_EQ(column("bandcamp_url"), "https://x.bandcamp.com/t");
    EXPECT_EQ(column("bpm"), "140.0");
    EXPECT_EQ(column("artwork_path"), "");
    EXPECT_EQ(column("is_own_work"), "0");
    EXPECT_EQ(listed().title, edited.title);
    EXPECT_FALSE(listed().spotifyURL.has_value());
    EXPECT_EQ(listed().bandcampURL, QStringLiteral("https://x.bandcamp.com/t"));
    EXPECT_FALSE(listed().artworkPath.has_value());
    EXPECT_EQ(listed().updatedAt.toStdString(), column("updated_at"));

    // Nothing changed: nothing written.
    exec("UPDATE tracks SET updated_at = '2026-01-01T00:00:00Z'");
    // The listed track is handed back as it is, so no field differs and the row keeps the time
    // that the SQL just set.
    await(model->updateTrackMetadata(listed()));
    EXPECT_EQ(column("updated_at"), kOld);
}

TEST_F(TrackEdits, OwnWorkFollowsTheArtistProfileUnlessSetAgainstIt)
{
    EditHooks hooks;
    hooks.isOwnWorkArtist = [](const std::optional<QString>& artist) { return artist == QStringLiteral("A"); };
    model->setEditHooks(hooks);
    // The flag follows the artist only if it agreed with the hook before the edit. A with true
    // agrees, so B gives false; B with false agrees, so A gives true. B with true disagrees, which
    // marks a choice by hand, and stays true for C.
    const struct {
        const char* name;
        const char* storedArtist;
        bool storedFlag;
        const char* newArtist;
        bool expected;
    } cases[] = {
        {"ProfileArtistLeaves", "A", true, "B", false},
        {"SetByHandSurvives", "B", true, "C", true},
        {"ProfileArtistArrives", "B", false, "A", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(std::string("UPDATE tracks SET artist = '") + c.storedArtist + "', is_own_work = " +
             (c.storedFlag ? "1" : "0"));
        await(model->reloadTracks());
        Track edited = listed();
        edited.artist = q(c.newArtist);
        await(model->updateTrackMetadata(edited));
        EXPECT_EQ(listed().isOwnWork, c.expected);
        EXPECT_EQ(column("is_own_work"), c.expected ? "1" : "0");
        EXPECT_EQ(column("artist"), c.newArtist);
    }
}

TEST_F(TrackEdits, NotesAndLinksAreWrittenOnlyWhenTheyChange)
{
    exec("UPDATE tracks SET notes = 'mix down' WHERE id = 'a'");
    await(model->reloadTracks());
    Track edited = listed();
    // The trailing newline and the blank link are trimmed before the comparison, so they equal the
    // stored note and the missing link, and nothing is written.
    edited.notes = QStringLiteral("mix down\n");
    edited.youtubeURL = QStringLiteral("  ");
    await(model->updateNotesAndLinks(edited));
    EXPECT_EQ(column("updated_at"), kOld);

    edited.youtubeURL = QStringLiteral(" https://youtu.be/x ");
    await(model->updateNotesAndLinks(edited));
    EXPECT_EQ(column("youtube_url"), "https://youtu.be/x");
    EXPECT_EQ(column("notes"), "mix down");
    EXPECT_EQ(listed().youtubeURL, QStringLiteral("https://youtu.be/x"));
    EXPECT_NE(column("updated_at"), kOld);
}

// A write of one link sets that column alone: a column written meanwhile by another write that
// the listed track does not show yet keeps its value.
TEST_F(TrackEdits, NotesAndLinksWriteOnlyTheChangedColumns)
{
    Track edited = listed();
    exec("UPDATE tracks SET notes = 'written elsewhere', spotify_url = 'open.spotify.com/e' "
         "WHERE id = 'a'");
    edited.youtubeURL = QStringLiteral("https://youtu.be/y");
    await(model->updateNotesAndLinks(edited));
    EXPECT_EQ(column("youtube_url"), "https://youtu.be/y");
    EXPECT_EQ(column("notes"), "written elsewhere");
    EXPECT_EQ(column("spotify_url"), "open.spotify.com/e");
    EXPECT_EQ(listed().youtubeURL, QStringLiteral("https://youtu.be/y"));
}

TEST_F(TrackEdits, RetryAnalysisRequeuesTheTrackAndUnlistsIt)
{
    exec("UPDATE tracks SET analysis_status = 'failed', analysis_attempts = 3, analysis_failure_reason = 'x', "
         "analysis_failed_at = 'y' WHERE id = 'a'");
    await(model->retryAnalysis(q("a")));
    EXPECT_EQ(statusOf(q("a")), "pending");
    EXPECT_EQ(column("analysis_attempts"), "0");
    EXPECT_EQ(column("analysis_failure_reason"), "");
    EXPECT_EQ(column("analysis_failed_at"), "");
    // Asked with contains(), since listed() would follow a null pointer once the track is gone
    // from the list.
    EXPECT_FALSE(model->tracks().contains(q("a")));
    EXPECT_TRUE(model->isAnalysisInFlight());
    await(model->retryAnalysis(q("no-such-track")));  // nothing to reset, no error
}

TEST_F(TrackEdits, FailedWritesLogTheirStageAndKeepTheListedTrack)
{
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    storage::LogCapture log;
    // A copy, because listed() refers to the list's own track: compared with that, a title changed
    // by mistake would equal itself.
    const Track before = listed();
    Track edited = before;
    // Both saves need a real difference; without one they would write nothing and log no failure.
    edited.title = QStringLiteral("Other");
    edited.notes = QStringLiteral("new note");

    await(model->updateTrackMetadata(edited));
    await(model->setStarRating(q("a"), 4));
    await(model->setOwnWork(q("a"), true));
    await(model->updateNotesAndLinks(edited));

    for (const char* stage : {"track_update", "star_rating", "own_work_toggle", "notes_links_update"}) {
        EXPECT_EQ(log.messages(q("database")).filter(q(stage)).size(), 1) << stage;
    }
    EXPECT_EQ(listed().title, before.title);
    EXPECT_EQ(listed().starRating, 0);
    EXPECT_FALSE(listed().isOwnWork);
    EXPECT_EQ(listed().updatedAt, q(kOld));
}

}  // namespace
}  // namespace quelto::library::test
