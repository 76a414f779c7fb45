/*
 * Checks how tracks become unreachable and how they come back, through a notice about a missing
 * file, a newly mounted drive or a relink to another file. MountWatcher compares each mount table
 * with the one before and signals new mount points; the model answers by recovering the tracks
 * stored below them. Notices and mount signals start work that returns nothing to await, so
 * settle() has to run before the database is read, while recoverTracksOnVolume and relinkTrack are
 * awaited directly. Recorded plays, which only patch the published list, are covered as well.
 */
#include <QFile>
#include <QSignalSpy>

#include "analysis/analysis_worker.h"
#include "import/partial_hash.h"
#include "library/library_import_texts.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "library/pending_count_probe.h"
#include "platform/mount_watcher.h"
#include "support/library_fixture.h"
#include "support/number_text.h"
#include "watch/watch_test_support.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;
using watch::test::mountTable;

using watch::test::q;

class Reachability : public LibraryModelTest {
protected:
    // Whether a track has peaks decides how a returning drive restores it: with them it goes back
    // to completed, without them to pending. Unreachable rows also get a failure reason and time,
    // so that a test can see the reason being cleared.
    Track insertAt(const char* id, AnalysisStatus status, const QString& path, bool peaks = false)
    {
        return insertTrack(q(id), status, [&](Track& t) {
            t.filePath = path;
            t.title = q(id);
            if (peaks) {
                t.waveformPeaks = QByteArray(1000, '\x01');
            }
            if (status == AnalysisStatus::Unreachable) {
                t.analysisFailureReason = texts::kReasonNotLocated;
                t.analysisFailedAt = q("2026-01-02T00:00:00Z");
            }
        });
    }
    // Runs the event loop until the model's started operations end.
    void settle() { drain(); }
};

TEST_F(Reachability, UnreachableNoticeFlipsOnlyCompletedLiveTracks)
{
    insertAt("done", AnalysisStatus::Completed, q("/music/done.wav"));
    insertAt("broken", AnalysisStatus::Failed, q("/music/broken.wav"));
    await(model->reloadTracks());
    storage::LogCapture log;

    // The status is the one expected in the database after the notice, whether or not it changed.
    struct Case {
        const char* name;
        QVariantMap info;
        bool alert;
        std::string status;
    };
    const QString failedId = q("broken");
    // The order matters, because the cases share the track "done". The two malformed notices
    // expect it to be still completed, so the one that really flips it comes last. A missing
    // "alert" counts as true, and a missing or non-text title makes the model drop the whole
    // notice, with neither alert nor flip.
    const std::vector<Case> cases = {
        {"failed track, alert absent",
         {{q("trackID"), failedId}, {q("title"), q("Broken")}},
         true,
         "failed"},
        {"no title", {{q("trackID"), q("done")}}, false, "completed"},
        {"title not text", {{q("trackID"), q("done")}, {q("title"), 5}}, false, "completed"},
        {"alert false",
         {{q("trackID"), q("done")}, {q("title"), q("Done")}, {q("alert"), false}},
         false,
         "unreachable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the alert left by the case before; otherwise a case that expects none would see
        // the old one.
        model->setReachabilityAlert(std::nullopt);
        model->handleTrackUnreachable(c.info);
        settle();
        EXPECT_EQ(model->reachabilityAlert().has_value(), c.alert);
        const QString id = c.info.value(q("trackID")).toString();
        EXPECT_EQ(statusOf(id), c.status);
    }
    EXPECT_EQ(queryText("SELECT analysis_failure_reason FROM tracks WHERE id = 'done'"),
              texts::kReasonNotLocated.toStdString());
    // The test does not reload after the flip, so the model itself has to bring the published list
    // up to date.
    EXPECT_EQ(model->tracks().find(q("done"))->analysisStatus, AnalysisStatus::Unreachable);
    EXPECT_EQ(log.messages(q("bookmarks"), q("Flipped completed track done")).size(), 1);
    EXPECT_EQ(log.messages(q("bookmarks"), q("broken")).size(), 0);
}

TEST_F(Reachability, RepeatedNoticeGivesFreshAlertsAndFlipsOnce)
{
    insertAt("done", AnalysisStatus::Completed, q("/music/done.wav"));
    storage::LogCapture log;
    const QVariantMap info{
        {q("trackID"), q("done")}, {q("title"), q("Done")}, {q("alert"), q("no")}};
    model->handleTrackUnreachable(info);
    settle();
    // A copy, because the second notice replaces the alert held by the model.
    const auto first = model->reachabilityAlert();
    model->handleTrackUnreachable(info);
    settle();
    ASSERT_TRUE(first && model->reachabilityAlert());  // a text "alert" counts as true
    // The same track and title still give a new id, so the second notice is not mistaken for the
    // first alert. The flip is logged once, since the track is no longer completed when the second
    // notice arrives.
    EXPECT_NE(first->id, model->reachabilityAlert()->id);
    EXPECT_EQ(model->reachabilityAlert()->trackTitle, q("Done"));
    EXPECT_EQ(log.messages(q("bookmarks"), q("Flipped")).size(), 1);
}

TEST_F(Reachability, MountedDriveBringsBackItsOwnUnreachableTracksOnly)
{
    // Just "peaked" and "bare" should be recovered. The others each miss one condition: "waiting"
    // is not unreachable, "sibling" lies on a drive whose name merely starts the same, "upper"
    // differs in case, and "binned" is deleted.
    insertAt("peaked", AnalysisStatus::Unreachable, q("/media/u/Drive/a.wav"), true);
    insertAt("bare", AnalysisStatus::Unreachable, q("/media/u/Drive/sub/b.wav"));
    insertAt("waiting", AnalysisStatus::Pending, q("/media/u/Drive/c.wav"));
    insertAt("sibling", AnalysisStatus::Unreachable, q("/media/u/Drive2/d.wav"));
    insertAt("upper", AnalysisStatus::Unreachable, q("/media/u/DRIVE/e.wav"));
    insertAt("binned", AnalysisStatus::Unreachable, q("/media/u/Drive/f.wav"));
    exec("UPDATE tracks SET deleted_at = '2026-01-03T00:00:00Z' WHERE id = 'binned'");
    await(model->reloadTracks());
    // Status changes in order: the worker may analyse recovered tracks right after.
    exec(
        "CREATE TABLE transitions (id TEXT, status TEXT);"
        "CREATE TRIGGER t AFTER UPDATE OF analysis_status ON tracks BEGIN "
        "INSERT INTO transitions VALUES (new.id, new.analysis_status); END;");
    // Created before any mount, so that its starting count does not yet include what the recovery
    // queues.
    const PendingCountProbe pending(worker());
    MountWatcher mounts([] { return Result<MountTable>(mountTable()); });
    // Leaves the watcher with a table without mount points, so that both drives below count as
    // new.
    mounts.handleMountTable(mountTable());
    model->startFileAccessObservers(&mounts);
    model->startFileAccessObservers(&mounts);  // registers once
    storage::LogCapture log;

    // The drive is plugged in again; a wildcard-looking mount point matches nothing.
    mounts.handleMountTable(mountTable({q("/media/u/Dr_ve")}));
    settle();
    // In an SQL LIKE pattern "_" matches any one character, so "Dr_ve" used as a pattern without
    // escaping would have recovered the tracks on Drive.
    EXPECT_EQ(statusOf(q("peaked")), "unreachable");
    // The first mount point is listed again because a table is the full state; leaving it out
    // would mean it was unmounted.
    mounts.handleMountTable(mountTable({q("/media/u/Dr_ve"), q("/media/u/Drive")}));
    settle();

    // Takes the first two changes only, as the worker may add more once it starts on the pending
    // tracks.
    EXPECT_EQ(queryText("SELECT group_concat(id || '=' || status, ' ') FROM (SELECT * FROM "
                        "transitions ORDER BY rowid LIMIT 2)"),
              "peaked=completed bare=pending");
    // A plain prefix test on "/media/u/Drive" would also take in "/media/u/Drive2"; the match has
    // to end at a path separator.
    EXPECT_EQ(statusOf(q("sibling")), "unreachable");
    // SQLite's LIKE ignores the case of ASCII letters, while these are two different folders on a
    // case-sensitive file system.
    EXPECT_EQ(statusOf(q("upper")), "unreachable");
    EXPECT_EQ(statusOf(q("binned")), "unreachable");
    // The "-" stands in for NULL, which tells a cleared reason from one set to empty text.
    EXPECT_EQ(
        queryText("SELECT IFNULL(analysis_failure_reason, '-') FROM tracks WHERE id = 'peaked'"),
        "-");
    // Republished by the analysis refresh, after its pause while others are in flight.
    EXPECT_TRUE(waitUntil([&] {
        return model->tracks().find(q("peaked"))->analysisStatus == AnalysisStatus::Completed;
    }));
    // Every pending track on the drive is counted, the one pending before included.
    EXPECT_EQ(pending.firstChange(), 2);
    // The two counted here are "peaked" and "bare", which were unreachable. The probe's two above
    // are "bare" and "waiting", which are pending after the recovery.
    EXPECT_EQ(log.messages(q("bookmarks"),
                           q("Volume /media/u/Drive reconnected; recovered 2 unreachable"))
                  .size(),
              1);
    // The recovery has put tracks on the analysis queue, so the worker may still be busy at this
    // point.
    stopWorker();
}

TEST_F(Reachability, VolumePathWithTrailingSlashAndEmptyVolume)
{
    insertAt("a", AnalysisStatus::Unreachable, q("/mnt/Disk/a.wav"), true);
    storage::LogCapture log;
    // With nothing to recover on the volume, the reconnection is not logged.
    await(model->recoverTracksOnVolume(q("/mnt/Empty")));
    EXPECT_TRUE(log.messages(q("bookmarks"), q("reconnected")).empty());
    // Appending a separator blindly would give "/mnt/Disk//", which no stored path starts with, so
    // the trailing slash has to be handled first.
    await(model->recoverTracksOnVolume(q("/mnt/Disk/")));
    EXPECT_EQ(statusOf(q("a")), "completed");
}

TEST_F(Reachability, MountWatcherAnnouncesNewMountPointsOnly)
{
    // start() takes this table as what is already mounted, which is why Old is not announced in
    // the first step below.
    MountWatcher mounts([] { return Result<MountTable>(mountTable({q("/media/u/Old")})); });
    // An empty file is enough: start() needs one that exists, as the last check shows, but the
    // mount table comes from the function passed in above.
    QFile info(scratch.filePath(q("mountinfo")));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.close();
    ASSERT_TRUE(mounts.start(info.fileName()));
    QSignalSpy mounted(&mounts, &MountWatcher::volumeMounted);

    mounts.handleMountTable(mountTable({q("/media/u/Old"), q("/media/u/New")}));
    mounts.handleMountTable(mountTable({q("/media/u/New")}));  // an unmount says nothing
    // Old went away in the step before, so its return counts as a new mount and gives the second
    // signal.
    mounts.handleMountTable(mountTable({q("/media/u/New"), q("/media/u/Old")}));

    ASSERT_EQ(mounted.count(), 2);
    EXPECT_EQ(mounted.at(0).at(0).toString(), q("/media/u/New"));
    EXPECT_EQ(mounted.at(1).at(0).toString(), q("/media/u/Old"));
    EXPECT_FALSE(MountWatcher().start(scratch.filePath(q("absent"))));
}

TEST_F(Reachability, RecordedPlayPatchesTheListedTrack)
{
    insertAt("done", AnalysisStatus::Completed, q("/music/done.wav"));
    await(model->reloadTracks());
    model->handlePlayRecorded(
        {{q("trackID"), q("done")}, {q("lastPlayedAt"), q("2026-05-01T10:00:00Z")}});
    // A time that is not text still counts as a play but leaves the last-played time alone. With
    // the notice before it that makes a play count of 2.
    model->handlePlayRecorded({{q("trackID"), q("done")}, {q("lastPlayedAt"), 7}});
    model->handlePlayRecorded({{q("trackID"), q("unknown")}});
    const Track* track = model->tracks().find(q("done"));
    EXPECT_EQ(track->playCount, 2);
    EXPECT_EQ(track->lastPlayedAt, q("2026-05-01T10:00:00Z"));
    EXPECT_EQ(track->updatedAt, q("2026-05-01T10:00:00Z"));
    // The handler changes the published list only; the row in the database keeps its count of 0.
    EXPECT_EQ(queryInt("SELECT play_count FROM tracks WHERE id = 'done'"), 0);
}

class Relink : public Reachability {
protected:
    // The variant selects the content: two files with the same variant are equal to the relink,
    // whatever their names or folders.
    QString file(const char* name, int variant)
    {
        return watch::test::writeFileAt(scratch.filePath(q(name)), watch::test::wavBytes(variant));
    }
    // Dereferences the result unchecked, so the file must exist and be readable.
    static QString hashOf(const QString& path) { return import::partialFileHash(path)->hash; }
    // An empty optional means the relink succeeded; otherwise it holds the text that explains the
    // refusal.
    std::optional<QString> relink(const char* id, const QString& path)
    {
        return await(model->relinkTrack(q(id), path));
    }
};

TEST_F(Relink, SameContentRestoresTheTrackAndDifferentContentRequeuesIt)
{
    const QString original = file("old.wav", 1);
    // Same bytes as the original but another folder and a capital extension, so neither the path
    // nor the case of ".WAV" may matter.
    const QString copy = file("Moved/copy.WAV", 1);
    const QString other = file("other.wav", 2);
    const qint64 size = QFileInfo(original).size();
    insertAt("kept", AnalysisStatus::Unreachable, q("/gone/kept.wav"), true);
    insertAt("fresh", AnalysisStatus::Unreachable, q("/gone/fresh.wav"));
    insertAt("changed", AnalysisStatus::Completed, q("/gone/changed.wav"), true);
    // Applies to all three rows, to show later which values a relink keeps and which it resets.
    exec("UPDATE tracks SET lufs_integrated = -9.5, analysis_attempts = 2");
    // Gives "kept" the hash and size of the original file. The copy matches them, so the relink
    // keeps its loudness and its 2 attempts, and the track is completed without a new analysis.
    exec("UPDATE tracks SET file_hash = '" + hashOf(original).toStdString() +
         "', file_size = " + quelto::testing_support::num(size) + " WHERE id = 'kept'");
    EXPECT_EQ(relink("kept", copy), std::nullopt);
    EXPECT_EQ(statusOf(q("kept")), "completed");
    EXPECT_EQ(queryInt("SELECT analysis_attempts FROM tracks WHERE id = 'kept'"), 2);
    EXPECT_EQ(queryText("SELECT lufs_integrated FROM tracks WHERE id = 'kept'"), "-9.5");
    EXPECT_EQ(queryText("SELECT file_path FROM tracks WHERE id = 'kept'"), copy.toStdString());
    EXPECT_EQ(
        queryText("SELECT IFNULL(analysis_failure_reason, '-') FROM tracks WHERE id = 'kept'"),
        "-");
    EXPECT_FALSE(readTrack(q("kept"))->fileBookmark->isEmpty());

    // Its content is now taken by a live track.
    EXPECT_EQ(relink("fresh", original), texts::kRelinkDuplicate);
    exec("UPDATE tracks SET deleted_at = '2026-01-05T00:00:00Z' WHERE id = 'kept'");
    EXPECT_EQ(relink("fresh", original), std::nullopt);  // a binned track does not count
    EXPECT_EQ(statusOf(q("fresh")), "pending");
    EXPECT_EQ(queryInt("SELECT analysis_attempts FROM tracks WHERE id = 'fresh'"), 0);

    // This track has peaks and was completed, yet it goes back to pending with 0 attempts, because
    // results from other content do not describe the new file.
    EXPECT_EQ(relink("changed", other), std::nullopt);
    EXPECT_EQ(statusOf(q("changed")), "pending");
    EXPECT_EQ(queryInt("SELECT analysis_attempts FROM tracks WHERE id = 'changed'"), 0);
}

TEST_F(Relink, RefusalsLeaveTheRowAlone)
{
    insertAt("t", AnalysisStatus::Unreachable, q("/gone/t.wav"));
    // Counts each update of a track row, so a refusal that wrote something and then put it back
    // would still show.
    exec(
        "CREATE TABLE writes (n INTEGER); INSERT INTO writes VALUES (0);"
        "CREATE TRIGGER w AFTER UPDATE ON tracks BEGIN UPDATE writes SET n = n + 1; END;");
    const QString text = watch::test::writeFileAt(scratch.filePath(q("notes.txt")), "hello");
    const QString audio = file("a.wav", 3);
    storage::LogCapture log;
    EXPECT_EQ(relink("t", text), texts::kRelinkNotAudio);
    EXPECT_EQ(relink("t", scratch.filePath(q("absent.wav"))), texts::kRelinkUnreadable);
    // The file itself is acceptable, so the missing row is the only ground for this refusal.
    EXPECT_EQ(relink("nobody", audio), texts::kRelinkTrackGone);
    // Another row already holds that path: the write fails and is logged.
    insertAt("holder", AnalysisStatus::Completed, audio);
    EXPECT_EQ(relink("t", audio), texts::kRelinkWriteFailed);
    EXPECT_EQ(log.messages(q("database"), q("relink_track")).size(), 1);
    // The trigger watches updates only, so inserting "holder" does not count, and the failed write
    // takes its own count back with it.
    EXPECT_EQ(queryInt("SELECT n FROM writes"), 0);
    EXPECT_EQ(statusOf(q("t")), "unreachable");
}

}  // namespace
}  // namespace quelto::library::test
