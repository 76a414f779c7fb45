#include <QSignalSpy>
#include <condition_variable>
#include <mutex>

#include "analysis/analysis_worker.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "support/library_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// How one in-flight track is settled by a cancel.
struct SettleCase {
    const char* id;
    const char* status;  // before
    qint64 attempts;
    bool hasLoudness;
    const char* userData;  // SQL that gives the track user data, or ""
    const char* expected;  // status after, or "deleted"
};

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

class CancelAnalysis : public LibraryModelTest {
protected:
    void SetUp() override
    {
        exec("INSERT INTO tags (id, name, created_at) VALUES ('T1', 'keep', 'x')");
        exec(
            "INSERT INTO playlists (id, name, kind, sort_order, created_at, updated_at) "
            "VALUES ('P1', 'p', 'manual', 0, 'x', 'x')");
        exec(
            "INSERT INTO labels (id, name, auto_created, created_at, updated_at) VALUES "
            "('L-kept', 'Kept', 0, 'x', 'x'), ('L-auto', 'Fresh Label', 1, 'x', 'x')");
        for (const SettleCase& c : kSettleCases) {
            const QString id = QString::fromLatin1(c.id);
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
        exec("UPDATE tracks SET label = 'Fresh Label' WHERE id = 'fresh'");
        insertTrack(QStringLiteral("binned"), AnalysisStatus::Pending,
                    [](Track& t) { t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z"); });
    }
};

TEST_F(CancelAnalysis, TheImpactCountsWhatACancelWillDo)
{
    const CancelAnalysisImpact impact = await(model->fetchCancelAnalysisImpact());
    EXPECT_EQ(impact.toRevertCompleted, 2);
    EXPECT_EQ(impact.toRevertFailed, 6);  // the retry, and five fresh imports that carry user data
    EXPECT_EQ(impact.toDelete, 3);
}

TEST_F(CancelAnalysis, SettlesEveryTrackInFlightAndKeepsTracksWithUserData)
{
    await(model->reloadTracks());
    analysis::AnalysisWorker& queue = worker();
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
        EXPECT_EQ(analysis::analysisStatusText(row->analysisStatus).toStdString(), c.expected);
        EXPECT_EQ(row->analysisAttempts, c.attempts);
        if (std::string(c.status) != "pending" && std::string(c.status) != "running") {
            continue;  // finished tracks are not touched
        }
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
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE id = 'L-auto'"),
              0);  // named only by a removed track
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE id = 'L-kept'"), 1);

    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(log.messages(QStringLiteral("analysis"))
                    .contains(QStringLiteral("Analysis cancelled: reverted 2 to completed, 6 to "
                                             "failed, deleted 3 fresh imports")));
    EXPECT_FALSE(model->isAnalysisInFlight());
    EXPECT_TRUE(model->tracks().contains(QStringLiteral("fresh-tagged")));
    EXPECT_TRUE(queue.isRunning());  // started again
    EXPECT_TRUE(queue.isPaused());   // and still paused
}

TEST_F(CancelAnalysis, ATrackBeingAnalysedIsInterruptedAndSettled)
{
    exec("DELETE FROM tracks");
    insertTrack(QStringLiteral("busy"), AnalysisStatus::Pending,
                [](Track& t) { t.fileBookmark = QByteArray("b"); });

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    fake->loudness = [&](const QString&, const CancelToken& cancel)
        -> Result<analysis::AnalysisOutcome, analysis::LoudnessError> {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        CancelRegistration wake = cancel.onCancel([&] {
            std::lock_guard inner(mutex);
            changed.notify_all();
        });
        changed.wait(lock, [&] { return cancel.isCancelled(); });
        return fail(analysis::LoudnessError(cancellationError()));
    };
    await(model->reloadTracks());
    worker().start();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return entered;
    }));

    await(model->cancelAnalysis());
    // Reset to pending by the interrupted run without an attempt, then removed as a fresh import.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE id = 'busy'"), 0);
    EXPECT_TRUE(worker().isRunning());
}

TEST_F(CancelAnalysis, NothingInFlightLeavesTheQueueAlone)
{
    exec(
        "DELETE FROM tracks WHERE analysis_status IN ('pending', 'running') AND deleted_at IS "
        "NULL");
    analysis::AnalysisWorker& queue = worker();
    queue.start();
    QSignalSpy stateChanges(&queue, &analysis::AnalysisWorker::stateChanged);
    storage::LogCapture log;
    settle(std::chrono::milliseconds(50));
    const int before = stateChanges.count();

    EXPECT_EQ(await(model->fetchCancelAnalysisImpact()), CancelAnalysisImpact{});
    await(model->cancelAnalysis());
    EXPECT_TRUE(queue.isRunning());
    EXPECT_EQ(stateChanges.count(), before);  // not stopped
    EXPECT_TRUE(log.messages(QStringLiteral("analysis"))
                    .filter(QStringLiteral("Analysis cancelled"))
                    .isEmpty());
}

}  // namespace
}  // namespace quelto::library::test
