/*
 * Checks what cancelling the analysis does to tracks that wait for it or are in it: those with an
 * earlier result go back to completed, fresh imports without user data are deleted, and the others
 * stay as failed or unreachable. The tests store rows in a chosen state, load the model, often
 * compare the predicted impact, then cancel and read back the rows, the log and the worker's
 * state. The later tests watch the signals of the live list during large cancels and compare the
 * result with a second view model that loads the same database whole.
 */
#include <QSignalSpy>
#include <condition_variable>
#include <mutex>
#include <numeric>

#include "analysis/analysis_panel_model.h"
#include "analysis/analysis_worker.h"
#include "library/library_browser_engine.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "support/library_fixture.h"
#include "watch/watch_test_support.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// How one in-flight track is settled by a cancel.
struct SettleCase {
    // Also written out in the SQL of userData, so a renamed case needs both changed.
    const char* id;
    const char* status;  // before
    // Attempts already made. A value above zero keeps a track without a loudness result from being
    // deleted, and the cancel leaves the number as it is.
    qint64 attempts;
    // Stands for an earlier analysis: the fixture then stores a loudness value and waveform peaks,
    // and the cancel returns the track to completed.
    bool hasLoudness;
    // Must not be null, because the fixture reads its first character to see whether there is a
    // statement to run.
    const char* userData;  // SQL that gives the track user data, or ""
    const char* expected;  // status after, or "deleted"
};

// The rows differ in one respect at a time. With no loudness and no user data, one attempt gives
// failed (retry) and none gives deleted (fresh). A tag, a playlist entry, a submission, a rating
// or a real note turns deleted into failed, but a note of blanks does not count. The last two rows
// were not in flight and must stay as they are.
const SettleCase kSettleCases[] = {
    {"reanalysis", "pending", 0, true, "", "completed"},
    {"running-reanalysis", "running", 2, true, "", "completed"},
    {"retry", "pending", 1, false, "", "failed"},
    {"fresh", "pending", 0, false, "", "deleted"},
    {"fresh-running", "running", 0, false, "", "deleted"},
    {"fresh-blank-notes", "pending", 0, false,
     "UPDATE tracks SET notes = '  ' WHERE id = 'fresh-blank-notes'", "deleted"},
    {"fresh-tagged", "pending", 0, false,
     "INSERT INTO track_tags (track_id, tag_id) VALUES ('fresh-tagged', 'T1')", "failed"},
    {"fresh-in-playlist", "pending", 0, false,
     "INSERT INTO playlist_tracks (playlist_id, track_id, position, added_at) VALUES ('P1', "
     "'fresh-in-playlist', 0, 'x')",
     "failed"},
    {"fresh-submitted", "pending", 0, false,
     "INSERT INTO submissions (id, track_id, label_id, status, created_at, updated_at) "
     "VALUES ('S1', 'fresh-submitted', 'L-kept', 'draft', 'x', 'x')",
     "failed"},
    {"fresh-rated", "pending", 0, false,
     "UPDATE tracks SET star_rating = 4 WHERE id = 'fresh-rated'", "failed"},
    {"fresh-noted", "pending", 0, false,
     "UPDATE tracks SET notes = 'hook at 1:20' WHERE id = 'fresh-noted'", "failed"},
    {"finished", "completed", 0, false, "", "completed"},
    {"gave-up", "failed", 3, false, "", "failed"},
};

// Stores one track for each settle case, plus a pending track in Recently Deleted that a cancel
// must pass over. The tag, playlist and labels go in first because the userData statements of the
// cases refer to their ids.
class CancelAnalysis : public LibraryModelTest {
protected:
    void SetUp() override
    {
        exec("INSERT INTO tags (id, name, created_at) VALUES ('T1', 'keep', 'x')");
        exec(
            "INSERT INTO playlists (id, name, kind, sort_order, created_at, updated_at) "
            "VALUES ('P1', 'p', 'manual', 0, 'x', 'x')");
        // The two labels differ in auto_created: the cancel may drop the automatic one once no
        // track names it, while Kept has to survive.
        exec(
            "INSERT INTO labels (id, name, auto_created, created_at, updated_at) VALUES "
            "('L-kept', 'Kept', 0, 'x', 'x'), ('L-auto', 'Fresh Label', 1, 'x', 'x')");
        for (const SettleCase& c : kSettleCases) {
            const QString id = QString::fromLatin1(c.id);
            // The dereference relies on the table holding known status texts only.
            insertTrack(id, *analysis::analysisStatusFromText(QString::fromLatin1(c.status)),
                        [&](Track& t) {
                            t.analysisAttempts = c.attempts;
                            if (c.hasLoudness) {
                                t.lufsIntegrated = -11;
                                t.waveformPeaks = QByteArray(1000, 'w');
                            }
                        });
            if (*c.userData) {
                exec(c.userData);
            }
        }
        // fresh is one of the deleted cases, so its removal leaves the label L-auto without a
        // track.
        exec("UPDATE tracks SET label = 'Fresh Label' WHERE id = 'fresh'");
        // Pending but already deleted: it is in neither the impact counts nor the settled rows.
        insertTrack(QStringLiteral("binned"), AnalysisStatus::Pending,
                    [](Track& t) { t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z"); });
    }
};

TEST_F(CancelAnalysis, TheImpactCountsWhatACancelWillDo)
{
    const CancelAnalysisImpact impact = await(model->fetchCancelAnalysisImpact());
    // The cases reanalysis and running-reanalysis, the two in flight with a loudness value.
    EXPECT_EQ(impact.toRevertCompleted, 2);
    EXPECT_EQ(impact.toRevertFailed, 6);  // the retry, and five fresh imports that carry user data
    // fresh, fresh-running and fresh-blank-notes. The binned track would make it 4 if deleted rows
    // were counted.
    EXPECT_EQ(impact.toDelete, 3);
}

TEST_F(CancelAnalysis, SettlesEveryTrackInFlightAndKeepsTracksWithUserData)
{
    await(model->reloadTracks());
    analysis::AnalysisWorker& queue = worker();
    // Paused before it starts, so the queue does not take up the pending rows ahead of the cancel.
    // It also lets the end of the test check that the pause outlives the stop and restart.
    queue.pause();
    queue.start();
    QSignalSpy reset(model.get(), &LibraryViewModel::libraryResetPosted);
    storage::LogCapture log;

    await(model->cancelAnalysis());

    for (const SettleCase& c : kSettleCases) {
        SCOPED_TRACE(c.id);
        const auto row = readTrack(QString::fromLatin1(c.id));
        if (std::string(c.expected) == "deleted") {
            EXPECT_FALSE(row.has_value());
            continue;
        }
        ASSERT_TRUE(row.has_value());
        // Compared as text, so that a failure prints the status names used in the table.
        EXPECT_EQ(analysis::analysisStatusText(row->analysisStatus).toStdString(), c.expected);
        // Settling is not an attempt: running-reanalysis keeps its 2 and retry its 1.
        EXPECT_EQ(row->analysisAttempts, c.attempts);
        // Without this exit gave-up would fail below, since it was stored as failed with no reason
        // for it.
        if (std::string(c.status) != "pending" && std::string(c.status) != "running") {
            continue;  // finished tracks are not touched
        }
        // A track that returns to completed must carry no failure reason, while one that is set to
        // failed gets both the reason and a time.
        if (c.hasLoudness) {
            EXPECT_EQ(row->waveformPeaks, QByteArray(1000, 'w'));  // earlier results stay
            EXPECT_FALSE(row->analysisFailureReason.has_value());
        } else {
            EXPECT_EQ(row->analysisFailureReason, texts::kReasonCancelledByUser);
            EXPECT_TRUE(row->analysisFailedAt.has_value());
        }
    }
    EXPECT_EQ(statusOf(QStringLiteral("binned")), "pending");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tags"), 1);
    // Deleting the track is not enough; the automatic label it alone named has to go with it.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE id = 'L-auto'"),
              0);  // named only by a removed track
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE id = 'L-kept'"), 1);

    // The whole cancel posts one library reset, however many tracks it settles.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(log.messages(QStringLiteral("analysis"))
                    .contains(QStringLiteral("Analysis cancelled: reverted 2 to completed, 6 to "
                                             "failed, deleted 3 fresh imports")));
    // False even though the binned row is still pending, so deleted tracks do not count as in
    // flight.
    EXPECT_FALSE(model->isAnalysisInFlight());
    // Tracks waiting for a first analysis are not listed, so the cancel has to add this one to the
    // list when it marks it failed.
    EXPECT_TRUE(model->tracks().contains(QStringLiteral("fresh-tagged")));
    EXPECT_TRUE(queue.isRunning());  // started again
    EXPECT_TRUE(queue.isPaused());   // and still paused
}

// Cancels while the worker is inside a loudness measurement. The fake blocks there until its token
// is cancelled, which proves that the cancel interrupts a running analysis and does not wait for
// it to end by itself.
TEST_F(CancelAnalysis, ATrackBeingAnalysedIsInterruptedAndSettled)
{
    exec("DELETE FROM tracks");
    insertTrack(QStringLiteral("busy"), AnalysisStatus::Pending,
                [](Track& t) { t.fileBookmark = QByteArray("b"); });

    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex, as it is set by the analysis and read by the test.
    bool entered = false;
    // The lambda holds the mutex, the condition and the flag by reference, so a call to it must
    // end before this test returns.
    fake->loudness = [&](const QString&, const CancelToken& cancel)
        -> Result<analysis::AnalysisOutcome, analysis::LoudnessError> {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // The callback takes the mutex before it notifies. A cancel therefore cannot slip in
        // between the wait's check of the token and its going to sleep, which would lose the
        // wake-up.
        CancelRegistration wake = cancel.onCancel([&] {
            std::lock_guard inner(mutex);
            changed.notify_all();
        });
        // The token is the condition, so the notification for entered or a spurious wake-up does
        // not end the wait, and a token cancelled earlier ends it at once.
        changed.wait(lock, [&] { return cancel.isCancelled(); });
        return fail(analysis::LoudnessError(cancellationError()));
    };
    await(model->reloadTracks());
    worker().start();
    // Cancelling before the fake is entered would only settle a waiting row and leave the
    // interruption untested.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return entered;
    }));

    await(model->cancelAnalysis());
    // Reset to pending by the interrupted run without an attempt, then removed as a fresh import.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE id = 'busy'"), 0);
    EXPECT_TRUE(worker().isRunning());
}

// With no live track in flight a cancel must be a no-op: the worker is not stopped and restarted,
// and no summary is logged.
TEST_F(CancelAnalysis, NothingInFlightLeavesTheQueueAlone)
{
    // Removes the in-flight cases but leaves the binned track, which is pending and deleted and
    // must not count as work.
    exec(
        "DELETE FROM tracks WHERE analysis_status IN ('pending', 'running') AND deleted_at IS "
        "NULL");
    analysis::AnalysisWorker& queue = worker();
    queue.start();
    QSignalSpy stateChanges(&queue, &analysis::AnalysisWorker::stateChanged);
    storage::LogCapture log;
    // Gives the signals of the start time to arrive, so that the count taken next already includes
    // them and a later difference can come from the cancel alone.
    settle(std::chrono::milliseconds(50));
    const int before = stateChanges.count();

    // A default-constructed impact, that is, zero in all its counts.
    EXPECT_EQ(await(model->fetchCancelAnalysisImpact()), CancelAnalysisImpact{});
    await(model->cancelAnalysis());
    EXPECT_TRUE(queue.isRunning());
    EXPECT_EQ(stateChanges.count(), before);  // not stopped
    EXPECT_TRUE(log.messages(QStringLiteral("analysis"))
                    .filter(QStringLiteral("Analysis cancelled"))
                    .isEmpty());
}


// Old tracks without a loudness result, queued again by each path that resets their attempts:
// a cancel keeps them, with everything they hold, and removes only a true fresh import.
enum class Requeue { Retry, Reanalysis, DriveReturn, Relink };

// An old track without a loudness result: the state it is stored in, the route that queues it
// again, and the status the cancel must leave.
struct KeptCase {
    const char* id;
    AnalysisStatus before;
    Requeue requeue;
    bool fileMissing;      // the file still cannot be located at the cancel
    const char* expected;  // status after the cancel
};

// Where the track ends depends on whether its file can be located at the cancel, not on the status
// it had before. unreachable-retried stays unreachable because its file is still gone, while
// unreachable-found had the same status and route but becomes failed.
const KeptCase kKeptCases[] = {
    {"failed-retried", AnalysisStatus::Failed, Requeue::Retry, false, "failed"},
    {"failed-reanalysed", AnalysisStatus::Failed, Requeue::Reanalysis, false, "failed"},
    {"unreachable-retried", AnalysisStatus::Unreachable, Requeue::Retry, true, "unreachable"},
    {"unreachable-found", AnalysisStatus::Unreachable, Requeue::Retry, false, "failed"},
    {"drive-returned", AnalysisStatus::Unreachable, Requeue::DriveReturn, false, "failed"},
    {"relinked", AnalysisStatus::Unreachable, Requeue::Relink, false, "failed"},
};

// Sends an old track back to the queue by the route its case names. The routes differ, but all
// must leave the track pending with no attempts.
class CancelKeepsListedTracks : public LibraryModelTest {
protected:
    // The folder must match the volume given to recoverTracksOnVolume, or the track would not be
    // recovered with the drive.
    static QString drivePath(const QString& id)
    {
        return QStringLiteral("/media/dj/Crate/%1.wav").arg(id);
    }

    // Returns void because the ASSERT macros need it; a failed one leaves this helper, not the
    // test that called it.
    void requeue(const KeptCase& c)
    {
        const QString id = QString::fromLatin1(c.id);
        switch (c.requeue) {
        case Requeue::Retry:
            await(model->retryAnalyses({id}));
            break;
        case Requeue::Reanalysis:
            await(model->requeueTrackForAnalysis(id));
            break;
        case Requeue::DriveReturn:
            await(model->recoverTracksOnVolume(QStringLiteral("/media/dj/Crate")));
            break;
        // Relinking is given a real file, so a small WAV is written to the scratch folder first.
        // An empty result means that the relink raised no error.
        case Requeue::Relink: {
            const QString moved = watch::test::writeFileAt(
                scratch.filePath(QStringLiteral("moved/%1.wav").arg(id)), watch::test::wavBytes(7));
            ASSERT_EQ(await(model->relinkTrack(id, moved)), std::nullopt);
            break;
        }
        }
        // After this a requeued track looks like a fresh import by status and attempts. The cancel
        // therefore needs some other trace of its past to know that it must be kept.
        ASSERT_EQ(statusOf(id), "pending") << c.id;
        ASSERT_EQ(readTrack(id)->analysisAttempts, 0) << c.id;
    }
};

TEST_F(CancelKeepsListedTracks, OldTracksQueuedAgainKeepTheirRowsAndValues)
{
    QSet<QString> missing;
    // Creation times as first stored. Comparing them at the end shows that the row was kept, not
    // deleted and imported again.
    QHash<QString, QString> created;
    for (const KeptCase& c : kKeptCases) {
        const QString id = QString::fromLatin1(c.id);
        created[id] = insertTrack(id, c.before, [&](Track& t) {
            t.title = QStringLiteral("Tagged Title");
            // A failed track has used 3 attempts, an unreachable one none. The requeue has to
            // bring both to 0.
            t.analysisAttempts = c.before == AnalysisStatus::Failed ? 3 : 0;
            t.analysisFailureReason = QStringLiteral("Loudness could not be measured.");
            t.analysisFailedAt = QStringLiteral("2025-09-01T10:00:00Z");
            if (c.requeue == Requeue::DriveReturn) {
                t.filePath = drivePath(id);
            }
        }).createdAt;
        if (c.fileMissing) {
            // Must equal the path the fixture gives a track by default, because the fake resolver
            // below looks the path up in this set.
            missing.insert(QStringLiteral("/music/%1.wav").arg(id));
        }
    }
    // The one true fresh import among them: the cancel has to delete it while it keeps the six old
    // tracks.
    insertTrack(QStringLiteral("fresh"), AnalysisStatus::Pending);
    // Stands in for the file lookup: paths in the set fail to resolve, and others are found where
    // they were. The set is captured by value, so it has to be complete at this point.
    fake->resolve = [missing](const std::optional<QByteArray>&, const QString& path)
        -> Result<import::ResolveResult, import::BookmarkError> {
        if (missing.contains(path)) {
            import::BookmarkError error;
            error.kind = import::BookmarkError::Kind::ResolutionFailed;
            error.path = path;
            return fail(error);
        }
        import::ResolveResult found;
        found.path = path;
        return found;
    };
    await(model->reloadTracks());

    // Months of use: a title edited by hand, own work, plays.
    for (const KeptCase& c : kKeptCases) {
        const QString id = QString::fromLatin1(c.id);
        // A copy, so the edit reaches the list through updateTrackMetadata. It has to happen
        // before the requeue, since a track that waits for its first result is no longer listed
        // and find would return null.
        Track edited = *model->tracks().find(id);
        edited.title = QStringLiteral("Edited %1").arg(id);
        await(model->updateTrackMetadata(edited));
        await(model->setOwnWork(id, true));
        exec("UPDATE tracks SET play_count = 69, last_played_at = '2025-11-02T21:00:00Z' WHERE id = '" +
             id.toStdString() + "'");
    }
    // A loop of its own, so that all the edits are done before the first track leaves the list.
    for (const KeptCase& c : kKeptCases) {
        requeue(c);
    }

    const CancelAnalysisImpact impact = await(model->fetchCancelAnalysisImpact());
    // Reads as 0 to completed, 6 to failed and 1 to delete. The 6 includes the track that ends as
    // unreachable, because the impact does not count that outcome apart; the log line below does
    // the same.
    EXPECT_EQ(impact, (CancelAnalysisImpact{0, qint64(std::size(kKeptCases)), 1}));
    storage::LogCapture log;

    await(model->cancelAnalysis());

    for (const KeptCase& c : kKeptCases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        const auto row = readTrack(id);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(analysis::analysisStatusText(row->analysisStatus).toStdString(), c.expected);
        EXPECT_EQ(row->title, QStringLiteral("Edited %1").arg(id));
        EXPECT_TRUE(row->isOwnWork);
        EXPECT_EQ(row->playCount, 69);
        EXPECT_EQ(row->createdAt, created.value(id));
        // The reason follows the file too: the unlocated one says so, and the others name the
        // user's cancel in place of the old loudness message.
        EXPECT_EQ(row->analysisFailureReason,
                  c.fileMissing ? texts::kReasonNotLocated : texts::kReasonCancelledByUser);
        EXPECT_TRUE(model->tracks().contains(id));  // listed again
    }
    EXPECT_FALSE(readTrack(QStringLiteral("fresh")).has_value());
    EXPECT_TRUE(log.messages(QStringLiteral("analysis"))
                    .contains(QStringLiteral("Analysis cancelled: reverted 0 to completed, 6 to "
                                             "failed, deleted 1 fresh imports")));
}

// A track that was once listed as unreachable has stopped being a fresh import, even if it never
// had a result or user data. The impact is read before and after to show the change.
TEST_F(CancelKeepsListedTracks, AnImportOnceFoundUnreachableIsKeptAfterItsDriveReturns)
{
    // Imported, then not found by its analysis: listed as unreachable.
    insertTrack(QStringLiteral("song"), AnalysisStatus::Pending,
                [](Track& t) { t.filePath = drivePath(QStringLiteral("song")); });
    // Captured by reference below, so that setting it to false later makes the same resolver find
    // the file.
    bool driveGone = true;
    fake->resolve = [&driveGone](const std::optional<QByteArray>&, const QString& path)
        -> Result<import::ResolveResult, import::BookmarkError> {
        if (driveGone) {
            import::BookmarkError error;
            error.kind = import::BookmarkError::Kind::ResolutionFailed;
            return fail(error);
        }
        import::ResolveResult found;
        found.path = path;
        return found;
    };
    // Before its analysis the track still counts as a fresh import, to be deleted.
    EXPECT_EQ(await(model->fetchCancelAnalysisImpact()), (CancelAnalysisImpact{0, 0, 1}));
    // Analysed directly, so the test needs no running worker and knows the run is over when the
    // call returns.
    await(model->analyzeTrack(storage::TrackId{QStringLiteral("song")}, CancelToken()));
    ASSERT_EQ(statusOf(QStringLiteral("song")), "unreachable");

    driveGone = false;
    await(model->recoverTracksOnVolume(QStringLiteral("/media/dj/Crate")));
    ASSERT_EQ(statusOf(QStringLiteral("song")), "pending");
    ASSERT_EQ(readTrack(QStringLiteral("song"))->analysisAttempts, 0);
    // Status and attempts are the same as at the first reading, yet the track has moved from the
    // delete count to the failed count.
    EXPECT_EQ(await(model->fetchCancelAnalysisImpact()), (CancelAnalysisImpact{0, 1, 0}));

    await(model->cancelAnalysis());
    EXPECT_EQ(statusOf(QStringLiteral("song")), "failed");
}

TEST_F(CancelKeepsListedTracks, ATrackMovedToRecentlyDeletedIsNoLongerFresh)
{
    insertTrack(QStringLiteral("song"), AnalysisStatus::Pending);
    // Both changes are plain SQL and leave deleted_at as it was. No model method runs in between,
    // so the record that the track was once deleted has to come from the database itself.
    exec("UPDATE tracks SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = 'song'");
    exec("UPDATE tracks SET deleted_at = NULL WHERE id = 'song'");
    EXPECT_EQ(await(model->fetchCancelAnalysisImpact()), (CancelAnalysisImpact{0, 1, 0}));
    await(model->cancelAnalysis());
    EXPECT_EQ(statusOf(QStringLiteral("song")), "failed");
}

// The cancel confirmation's text, made from the impact the panel is given, against what the
// cancel then does, for each way a track comes to wait for analysis: a failed track retried (it
// never had an analysis), a completed track queued again (it keeps its analysis) and a fresh
// import (removed).
enum class Queued { Retried, Reanalysed, Fresh };

// A mix of queued tracks and the exact confirmation text for it. The same tracks are then
// cancelled, so the text and the outcome are held to each other.
struct ConfirmationCase {
    // Becomes part of the test's name, for which GoogleTest accepts letters and digits but no
    // spaces.
    const char* name;
    std::vector<Queued> tracks;
    const char16_t* message;
};

// A group with no tracks has no bullet, and each bullet has its own singular and plural wording.
// The order is fixed: removed, previously analyzed, never analyzed. In Mix the bullets count 3, 1
// and 2, which add up to the 6 in the question.
const ConfirmationCase kConfirmationCases[] = {
    {"Retried", {Queued::Retried},
     u"Cancel analysis of 1 pending track?\n\u2022 1 never analyzed track will stay in your "
     u"library, marked as failed (or unreachable if its file is missing)."},
    {"Reanalysed", {Queued::Reanalysed},
     u"Cancel analysis of 1 pending track?\n\u2022 1 previously analyzed track will keep its "
     u"previous analysis."},
    {"Fresh", {Queued::Fresh},
     u"Cancel analysis of 1 pending track?\n\u2022 1 newly imported track will be removed from "
     u"your library."},
    {"Mix",
     {Queued::Retried, Queued::Retried, Queued::Reanalysed, Queued::Fresh, Queued::Fresh,
      Queued::Fresh},
     u"Cancel analysis of 6 pending tracks?\n\u2022 3 newly imported tracks will be removed from "
     u"your library.\n\u2022 1 previously analyzed track will keep its previous analysis.\n\u2022 "
     u"2 never analyzed tracks will stay in your library, marked as failed (or unreachable if "
     u"their files are missing)."},
};

class CancelConfirmation : public LibraryModelTest,
                           public testing::WithParamInterface<ConfirmationCase> {};

// Brings each track to pending by its own route, compares the message built from the impact, then
// cancels and checks that each kind ended as the message said.
TEST_P(CancelConfirmation, SaysWhatTheCancelDoes)
{
    std::vector<std::pair<QString, Queued>> queued;
    for (const Queued kind : GetParam().tracks) {
        // Taken before the track is appended, so the ids run T0, T1 and so on.
        const QString id = QStringLiteral("T%1").arg(queued.size());
        queued.emplace_back(id, kind);
        switch (kind) {
            case Queued::Retried:
                insertTrack(id, AnalysisStatus::Failed, [](Track& t) {
                    t.analysisAttempts = 3;
                    t.analysisFailureReason = QStringLiteral("Loudness could not be measured.");
                });
                break;
            case Queued::Reanalysed:
                insertTrack(id, AnalysisStatus::Completed, [](Track& t) {
                    t.lufsIntegrated = -8.5;
                    t.waveformPeaks = QByteArray(1000, 'w');
                });
                break;
            case Queued::Fresh:
                insertTrack(id, AnalysisStatus::Pending);
                break;
        }
    }
    // Loads the failed and completed tracks into the model before they are queued again through
    // it.
    await(model->reloadTracks());
    for (const auto& [id, kind] : queued) {
        // A fresh track needs no step here, as it was stored as pending.
        if (kind == Queued::Retried) {
            await(model->retryAnalyses({id}));
        } else if (kind == Queued::Reanalysed) {
            await(model->requeueTrackForAnalysis(id));
        }
        ASSERT_EQ(statusOf(id), "pending") << id.toStdString();
    }

    // Has to be read before the cancel, which leaves nothing in flight to count.
    const CancelAnalysisImpact impact = await(model->fetchCancelAnalysisImpact());
    EXPECT_EQ(analysis::panel::cancelConfirmationMessage(impact).toStdU16String(),
              std::u16string(GetParam().message));

    await(model->cancelAnalysis());
    for (const auto& [id, kind] : queued) {
        SCOPED_TRACE(id.toStdString());
        const std::optional<Track> row = readTrack(id);
        switch (kind) {
            case Queued::Retried:  // stays, failed, with what it held
                ASSERT_TRUE(row.has_value());
                EXPECT_EQ(analysis::analysisStatusText(row->analysisStatus), u"failed");
                EXPECT_EQ(row->analysisFailureReason, texts::kReasonCancelledByUser);
                // The retried track ends as failed without a loudness value, because the cancel
                // must not invent a result.
                EXPECT_FALSE(row->lufsIntegrated.has_value());
                break;
            case Queued::Reanalysed:  // keeps its previous analysis
                ASSERT_TRUE(row.has_value());
                EXPECT_EQ(analysis::analysisStatusText(row->analysisStatus), u"completed");
                EXPECT_EQ(row->lufsIntegrated, -8.5);
                EXPECT_EQ(row->waveformPeaks, QByteArray(1000, 'w'));
                break;
            case Queued::Fresh:  // removed from the library
                EXPECT_FALSE(row.has_value());
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CancelConfirmation, testing::ValuesIn(kConfirmationCases),
                         [](const testing::TestParamInfo<ConfirmationCase>& param) {
                             return std::string(param.param.name);
                         });

// A cancel of many in-flight tracks, spread between the listed ones or in one large block: the
// lists take exactly the rows the cancel settled, without a read of the whole library.
struct ManyCase {
    const char* name;
    int listed;    // completed tracks listed before the cancel
    int inFlight;  // tracks in flight, each after every `listed / inFlight`-th listed one, or
                   // after all of them when 0
    int every;
};

// In Spread an in-flight track follows every second listed one, so 600 listed tracks make room for
// exactly 300. In Large all 3300 come after the 100 listed ones.
const ManyCase kManyCases[] = {
    {"Spread", 600, 300, 2},  // 300 runs of one row
    {"Large", 100, 3'300, 0},  // more rows than a reload compares before reading whole
};

// Builds a library of listed and in-flight tracks from the parameter. The kind of an in-flight
// track follows from its number alone, so the test can work out the expected ids again without
// having stored them.
class CancelOfMany : public LibraryModelTest, public testing::WithParamInterface<ManyCase> {
protected:
    // The n-th track in flight: re-analysed (back to completed), retried (to failed) or fresh
    // (removed), in turn; every seventh re-analysis was listed already while it ran.
    enum class Kind { Reanalysis, ListedReanalysis, Retry, Fresh };
    // Repeats by threes: 0 is a re-analysis, 1 a retry, 2 fresh, 3 a re-analysis again. A listed
    // re-analysis needs a multiple of both 3 and 7, so it is 0, 21, 42 and so on, which makes 15
    // of the 300 in Spread.
    static Kind kindOf(int n)
    {
        switch (n % 3) {
            case 0:
                return n % 7 == 0 ? Kind::ListedReanalysis : Kind::Reanalysis;
            case 1:
                return Kind::Retry;
            default:
                return Kind::Fresh;
        }
    }
    // Padded to five digits so that the ids sort by number. The prefix is also what the SQL in
    // SetUp matches.
    static QString inFlightId(int n) { return QStringLiteral("flight-%1").arg(n, 5, 10, QLatin1Char('0')); }

    void SetUp() override
    {
        const ManyCase& c = GetParam();
        int placed = 0;
        const auto placeInFlight = [&] {
            const int n = placed++;
            const Kind kind = kindOf(n);
            // A listed re-analysis starts as completed so that the reload lists it; it is set to
            // running afterwards.
            insertTrack(inFlightId(n), kind == Kind::ListedReanalysis ? AnalysisStatus::Completed
                                                                      : AnalysisStatus::Pending,
                        [&](Track& t) {
                            // The numbers fall as n rises, so the title order differs from the
                            // order of insertion and the sorted view has real work to do.
                            t.title = QStringLiteral("In flight %1").arg(c.inFlight - n);
                            t.label = QStringLiteral("Label %1").arg(n % 5);
                            t.analysisAttempts = kind == Kind::Retry ? 1 : 0;
                            if (kind == Kind::Reanalysis || kind == Kind::ListedReanalysis) {
                                t.lufsIntegrated = -9;
                            }
                        });
        };
        for (int i = 0; i < c.listed; ++i) {
            insertTrack(QStringLiteral("listed-%1").arg(i, 5, 10, QLatin1Char('0')), AnalysisStatus::Completed,
                        [i](Track& t) {
                            // Titles repeat after 97 tracks, which gives the sort equal keys to
                            // keep in a stable order.
                            t.title = QStringLiteral("Listed %1").arg(i % 97);
                            t.label = QStringLiteral("Label %1").arg(i % 3);
                        });
            // With every at 2 this holds for i = 1, 3, 5 and so on. The test for zero comes first
            // because the remainder by zero is undefined.
            if (c.every > 0 && i % c.every == c.every - 1 && placed < c.inFlight) {
                placeInFlight();
            }
        }
        // Places what the loop above left over: nothing in Spread, all of them in Large.
        while (placed < c.inFlight) {
            placeInFlight();
        }
        await(model->reloadTracks());
        // The listed re-analyses go back to analysis while the list still shows them, as a
        // running track that was listed stays listed.
        exec("UPDATE tracks SET analysis_status = 'running' WHERE id LIKE 'flight-%' AND analysis_status = 'completed'");
    }
};

TEST_P(CancelOfMany, TheListsTakeExactlyTheSettledRowsAndEndAsAWholeLoad)
{
    const ManyCase& c = GetParam();
    // Created before the cancel, so its rows and filter options have to follow the published
    // changes. They are compared at the end with an engine built on a fresh load.
    LibraryBrowserEngine engine(*model);
    engine.setSortOrder({TrackComparator{TrackSortKey::Title, SortDirection::Forward}});
    (void)engine.filterOptions();

    // What the live list announces: the ids that come, go or change in place, and whether any
    // reset came without the rows it moved.
    const TrackList& live = model->tracks();
    QSet<QString> came;
    QSet<QString> went;
    QSet<QString> changed;
    int splices = 0;
    int plainResets = 0;
    // Context object of the connections. It is declared after the sets and counters the lambdas
    // refer to, so it is destroyed first and takes the connections with it.
    QObject watcher;
    QObject::connect(&live, &QAbstractItemModel::rowsInserted, &watcher, [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            came.insert(live.at(row).id.value);
        }
    });
    // Uses the signal sent before the removal, because the ids can be read only while the rows are
    // still in the list.
    QObject::connect(&live, &QAbstractItemModel::rowsAboutToBeRemoved, &watcher,
                     [&](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row) {
                             went.insert(live.at(row).id.value);
                         }
                     });
    QObject::connect(&live, &QAbstractItemModel::modelReset, &watcher, [&] {
        // A reset can carry a splice that names the rows it moved. Without one a view would have
        // to start afresh, so those are counted apart.
        const TrackListSplice* splice = live.announcedSplice();
        if (!splice) {
            ++plainResets;
            return;
        }
        ++splices;
        // When the reset is announced the removed rows are already gone, so their ids come from
        // the splice, while the inserted ones can be read from the list.
        went.unite(QSet<QString>(splice->removedIds.cbegin(), splice->removedIds.cend()));
        for (int row : splice->insertedRows) {
            came.insert(live.at(row).id.value);
        }
    });
    QObject::connect(&live, &QAbstractItemModel::dataChanged, &watcher,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         // The signalled range can span rows that did not change, so the list is
                         // asked for the ones that did.
                         live.forEachChangedRow(first.row(), last.row(),
                                                [&](int row) { changed.insert(live.at(row).id.value); });
                     });
    // One of them finished before the cancel: appended at the end of the list, where a whole
    // load does not put it; the cancel moves it to its place.
    const QString finished = inFlightId(1);
    exec("UPDATE tracks SET analysis_status = 'completed', lufs_integrated = -7 WHERE id = '" +
         finished.toStdString() + "'");
    await(model->refreshTracks({storage::TrackId{finished}}));
    ASSERT_EQ(ids(live).last(), finished);
    // The refresh itself announced this row as inserted; without the clear that would be mistaken
    // for a result of the cancel.
    came.clear();
    // A whole read of the library goes through the pool in parts.
    std::atomic<int> partedReads{0};
    library.pool().setPartStartHook([&partedReads](bool) { ++partedReads; });

    await(model->cancelAnalysis());
    // Taken out before the comparison load below, which reads the library whole and would
    // otherwise be counted.
    library.pool().setPartStartHook({});

    QSet<QString> reverted;
    QSet<QString> listedBefore;
    // Works out the expected ids from kindOf. Listed re-analyses change in place, the other
    // re-analyses and the retries come in, and fresh ones appear in no set. In Spread that is 15
    // in place and 85 + 100 = 185 coming in.
    for (int n = 0; n < c.inFlight; ++n) {
        const Kind kind = kindOf(n);
        if (kind == Kind::ListedReanalysis) {
            listedBefore.insert(inFlightId(n));
        } else if (kind != Kind::Fresh) {
            reverted.insert(inFlightId(n));
        }
    }
    EXPECT_EQ(partedReads.load(), 0) << "the library was read whole";
    EXPECT_EQ(plainResets, 0);
    // All moved rows arrive in a single reset that names them, even when they form 300 separate
    // runs.
    EXPECT_EQ(splices, 1);
    // The sizes are compared first because a failure then prints both numbers; the comparison of
    // the sets reports just false.
    EXPECT_EQ(came.size(), reverted.size());
    EXPECT_TRUE(came == reverted);
    // The finished track is in both went and came: it leaves the end of the list and returns at
    // its proper place.
    EXPECT_EQ(went, QSet<QString>{finished});  // the removed fresh imports were never listed
    EXPECT_EQ(changed.size(), listedBefore.size());
    EXPECT_TRUE(changed == listedBefore);

    // The same lists, and the same displayed rows and filter options, as a whole load gives.
    LibraryEnvironment environment;
    environment.pool = library.sharedPool();
    // A second model on the same pool, so it reads the same database but takes its rows from a
    // full load.
    LibraryViewModel whole(std::move(environment));
    await(whole.reloadTracks());
    for (const auto& [published, loaded] : {std::pair{&model->tracks(), &whole.tracks()},
                                            std::pair{&model->trashedTracks(), &whole.trashedTracks()}}) {
        ASSERT_EQ(ids(*published), ids(*loaded));
        for (int row = 0; row < loaded->size(); ++row) {
            ASSERT_EQ(published->at(row).encode(), loaded->at(row).encode()) << "row " << row;
            // Checks the lookup from id to row as well, which could be stale even if the rows
            // themselves are in order.
            EXPECT_EQ(published->rowOf(loaded->at(row).id.value), row);
        }
    }
    LibraryBrowserEngine wholeEngine(whole);
    wholeEngine.setSortOrder({TrackComparator{TrackSortKey::Title, SortDirection::Forward}});
    // Gives both engines a moment to take in their models' last changes before their output is
    // compared.
    settle(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.displayedTrackIds(), wholeEngine.displayedTrackIds());
    EXPECT_EQ(engine.filterOptions(), wholeEngine.filterOptions());
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelOfMany, testing::ValuesIn(kManyCases),
                         [](const testing::TestParamInfo<ManyCase>& param) {
                             return std::string(param.param.name);
                         });

// A cancel that settles a block of thousands of tracks in one place (a whole folder imported
// and cancelled before its analysis) hands them to the list a few hundred per insertion, one
// insertion per event-loop turn, and drops each track's cached sound once; the list ends as a
// whole load gives it.
class CancelOfABlock : public LibraryModelTest {};

// Watches how a block of 1200 settled tracks enters the list. Small insertions are expected here,
// not the single reset of the spread case, and the result must still equal a full load.
TEST_F(CancelOfABlock, ComesInPartsAndForgetsEachSoundOnce)
{
    constexpr int kListed = 50;
    constexpr int kBlock = 1'200;
    for (int i = 0; i < kListed; ++i) {
        insertTrack(QStringLiteral("listed-%1").arg(i, 5, 10, QLatin1Char('0')), AnalysisStatus::Completed);
    }
    QSet<QString> block;
    for (int i = 0; i < kBlock; ++i) {
        const QString id = QStringLiteral("block-%1").arg(i, 5, 10, QLatin1Char('0'));
        // One attempt makes it a retry, so the cancel marks it failed and lists it; with none it
        // would be deleted and nothing would be inserted.
        insertTrack(id, AnalysisStatus::Pending, [](Track& t) { t.analysisAttempts = 1; });
        block.insert(id);
    }
    await(model->reloadTracks());
    const TrackList& live = model->tracks();
    // The block is pending and so not listed yet, which means that all 1200 rows have to arrive
    // through the cancel.
    ASSERT_EQ(live.size(), kListed);
    std::vector<int> insertions;
    int resets = 0;
    QObject watcher;
    QObject::connect(&live, &QAbstractItemModel::rowsInserted, &watcher,
                     [&](const QModelIndex&, int first, int last) { insertions.push_back(last - first + 1); });
    QObject::connect(&live, &QAbstractItemModel::modelReset, &watcher, [&] { ++resets; });
    // Drops what earlier steps recorded, so that the list holds just the ids the cancel reports.
    forgottenSound.clear();

    await(model->cancelAnalysis());

    EXPECT_EQ(resets, 0);
    // The parts must add up to 1200, so no row is inserted twice or left out.
    EXPECT_EQ(std::accumulate(insertions.begin(), insertions.end(), 0), kBlock);
    // Follows from the limit below: 1200 rows in parts of at most 500 need at least three.
    EXPECT_GE(insertions.size(), 3u);
    EXPECT_LE(*std::max_element(insertions.begin(), insertions.end()), 500);
    // The number of entries and the set of ids are both checked. Together they rule out a repeated
    // id, which the set alone would hide.
    EXPECT_EQ(forgottenSound.size(), kBlock);
    EXPECT_TRUE(QSet<QString>(forgottenSound.cbegin(), forgottenSound.cend()) == block);

    LibraryEnvironment environment;
    environment.pool = library.sharedPool();
    LibraryViewModel whole(std::move(environment));
    await(whole.reloadTracks());
    ASSERT_EQ(ids(live), ids(whole.tracks()));
    for (int row = 0; row < live.size(); ++row) {
        ASSERT_EQ(live.at(row).encode(), whole.tracks().at(row).encode()) << "row " << row;
        // Insertion in parts shifts the rows behind it each time, so the lookup by id is checked
        // for the whole list.
        EXPECT_EQ(live.rowOf(live.at(row).id.value), row);
    }
}

}  // namespace
}  // namespace quelto::library::test
