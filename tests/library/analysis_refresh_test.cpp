/*
 * Checks how changed track rows get from the database into the model's live and trash lists, and
 * how the flag for analysis in flight follows the rows. Tests change rows behind the model's back,
 * then ask for a refresh or hand over freshly read rows, and watch the list signals. Whether a
 * requested refresh runs at once or waits for a debounced pass depends on other tracks still being
 * pending or running, so several tests insert a pending row just to select the waiting path.
 */
#include <QSignalSpy>

#include "analysis/analysis_worker.h"
#include "library/library_view_model.h"
#include "support/library_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// Starts each test with one live and one deleted track, both completed and already loaded, so
// later signals come from the refresh under test and not from the first load.
class AnalysisRefresh : public LibraryModelTest {
protected:
    void SetUp() override
    {
        insertTrack(QStringLiteral("listed"), AnalysisStatus::Completed);
        insertTrack(QStringLiteral("binned"), AnalysisStatus::Completed,
                    [](Track& t) { t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z"); });
        await(model->reloadTracks());
    }
};

TEST_F(AnalysisRefresh, WithNothingElseInFlightTheRowIsRepublishedAtOnce)
{
    // Changed by SQL alone, so the model still holds the old values until the refresh reads the
    // row again.
    exec(
        "UPDATE tracks SET lufs_integrated = -8.5, analysis_status = 'failed' WHERE id = 'listed'");
    QSignalSpy changes(&model->tracks(), &TrackList::dataChanged);

    await(model->requestAnalysisRefresh(QStringLiteral("listed")));

    EXPECT_EQ(model->tracks().find(QStringLiteral("listed"))->lufsIntegrated, -8.5);
    EXPECT_EQ(model->tracks().find(QStringLiteral("listed"))->analysisStatus,
              AnalysisStatus::Failed);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(forgottenSound, QStringList{QStringLiteral("listed")});
    EXPECT_FALSE(model->isAnalysisInFlight());
}

TEST_F(AnalysisRefresh, WhileOthersAreInFlightRequestsWaitForOneDebouncedPass)
{
    // This unfinished row is what makes the requests below wait; without it each would be
    // published at once and give its own insertion.
    insertTrack(QStringLiteral("queued"), AnalysisStatus::Pending);
    QStringList finished;
    for (int i = 0; i < 10; ++i) {
        const QString id = QStringLiteral("new%1").arg(i);
        insertTrack(id, AnalysisStatus::Completed);
        finished << id;
    }
    QSignalSpy inserts(&model->tracks(), &TrackList::rowsInserted);
    for (const QString& id : finished) {
        await(model->requestAnalysisRefresh(id));
    }
    EXPECT_EQ(inserts.count(), 0);  // still waiting

    // 11 is the ten new tracks plus "listed"; "queued" is pending and was never listed, so it
    // stays out.
    ASSERT_TRUE(waitUntil([&] { return model->tracks().size() == 11; }));
    EXPECT_EQ(inserts.count(), 1);  // the pass reaches the list as one insertion
    EXPECT_EQ(forgottenSound.size(), 10);  // each id read once
    EXPECT_TRUE(
        waitUntil([&] { return model->isAnalysisInFlight(); }));  // recomputed after the pass
}

TEST_F(AnalysisRefresh, ACancelDropsWhatWaitsForTheDebounce)
{
    insertTrack(QStringLiteral("queued"), AnalysisStatus::Pending);
    insertTrack(QStringLiteral("late"), AnalysisStatus::Completed);
    // Awaiting the request does not mean the row has been published: with "queued" unfinished it
    // only joins the waiting ids, which the cancel then drops.
    await(model->requestAnalysisRefresh(QStringLiteral("late")));
    model->cancelAnalysisRefresh();

    // Longer than the debounce: nothing may arrive.
    settle(LibraryViewModel::kAnalysisRefreshDebounce * 2);
    EXPECT_FALSE(model->tracks().contains(QStringLiteral("late")));
    EXPECT_TRUE(forgottenSound.isEmpty());
}

TEST_F(AnalysisRefresh, RowsMoveBetweenTheListsByDeletionAndStatus)
{
    insertTrack(QStringLiteral("fresh"), AnalysisStatus::Pending);
    exec("UPDATE tracks SET deleted_at = '2026-03-01T00:00:00Z' WHERE id = 'listed'");
    exec("UPDATE tracks SET deleted_at = NULL WHERE id = 'binned'");
    exec(
        "INSERT INTO tracks (id, file_path, analysis_status, created_at, updated_at) "
        "VALUES ('done-late', '/m/d.wav', 'completed', 'x', 'x')");

    // Read after all the edits above, since applyRefreshedTracks() sorts each row by the values it
    // carries: "listed" now has a deletion date and goes to the trash, "binned" has lost its own
    // and comes back, "done-late" is new and completed, and "fresh" is pending and unlisted, so it
    // enters neither list.
    std::vector<Track> rows;
    for (const char* id : {"listed", "binned", "fresh", "done-late"}) {
        rows.push_back(*readTrack(QString::fromLatin1(id)));
    }
    QSignalSpy trashResets(&model->trashedTracks(), &TrackList::modelReset);
    model->applyRefreshedTracks(rows);

    EXPECT_EQ(ids(model->tracks()),
              (QStringList{QStringLiteral("binned"), QStringLiteral("done-late")}));
    EXPECT_EQ(ids(model->trashedTracks()), QStringList{QStringLiteral("listed")});
    EXPECT_EQ(trashResets.count(), 0);  // moved row by row
    EXPECT_EQ(forgottenSound.size(), 4);

    // A listed track that goes back to pending stays listed with its new status.
    exec("UPDATE tracks SET analysis_status = 'pending' WHERE id = 'binned'");
    model->applyRefreshedTracks({*readTrack(QStringLiteral("binned"))});
    EXPECT_EQ(model->tracks().find(QStringLiteral("binned"))->analysisStatus,
              AnalysisStatus::Pending);
}

TEST_F(AnalysisRefresh, TheInFlightFlagStartsANewSessionOnlyWhenItTurnsOn)
{
    analysis::AnalysisWorker& queue = worker();
    // Pausing takes a snapshot of the total and a new session clears it, so its presence shows
    // below whether a reset happened.
    queue.pause();
    ASSERT_TRUE(queue.pausedTotalSnapshot().has_value());

    insertTrack(QStringLiteral("queued"), AnalysisStatus::Pending);
    QSignalSpy flag(model.get(), &LibraryViewModel::analysisInFlightChanged);
    await(model->refreshAnalysisInFlight());
    EXPECT_TRUE(model->isAnalysisInFlight());
    EXPECT_EQ(flag.count(), 1);
    EXPECT_FALSE(queue.pausedTotalSnapshot().has_value());  // the session figures were reset

    // The reset cleared the snapshot, so a second pause is needed to take a new one that the next
    // refresh could wrongly clear.
    queue.resume();
    queue.pause();
    await(model->refreshAnalysisInFlight());  // true to true
    EXPECT_EQ(flag.count(), 1);
    EXPECT_TRUE(queue.pausedTotalSnapshot().has_value());
}

TEST_F(AnalysisRefresh, AFailedCountKeepsTheFlagAndIsLogged)
{
    insertTrack(QStringLiteral("queued"), AnalysisStatus::Pending);
    await(model->refreshAnalysisInFlight());
    ASSERT_TRUE(model->isAnalysisInFlight());

    storage::LogCapture log;
    // With the table renamed, the counting query fails. The flag must then keep its last known
    // value and not fall to false, as it would if the failure were read as a count of zero.
    exec("ALTER TABLE tracks RENAME TO tracks_elsewhere");
    await(model->refreshAnalysisInFlight());
    EXPECT_TRUE(model->isAnalysisInFlight());
    EXPECT_FALSE(log.messages(QStringLiteral("database"))
                     .filter(QStringLiteral("analysis_in_flight_refresh: "))
                     .isEmpty());
}

}  // namespace
}  // namespace quelto::library::test
