/*
 * Drives single analysis runs through the model and checks what each leaves in the row, the lists,
 * the log and the error reports. A run first resolves the file's bookmark, then takes loudness and
 * sound readings from a fake, and finally writes the result. Tests replace one of the fake's hooks
 * to fail a stage, or to change the database or cancel in the middle of a run. The outcomes fall
 * into completed, failed or unreachable before the analysis starts, back to pending for a retry or
 * a cancel, and discarded because the row is gone.
 */
#include <SQLiteCpp/Database.h>

#include <QSignalSpy>
#include <cerrno>
#include <cmath>
#include <limits>

#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "platform/posix_error.h"
#include "platform/thread_priority.h"
#include "support/library_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisError;
using analysis::AnalysisStatus;
using analysis::SoundReadError;
using import::BookmarkError;
using storage::Track;

class AnalysisRun : public LibraryModelTest {
protected:
    // Returns only when the whole run has finished, so rows and logs can be read straight after
    // it. The default token is new for each call and held by nobody else, so such a run cannot be
    // cancelled from outside.
    void analyse(const QString& id, const CancelToken& cancel = CancelToken())
    {
        await(model->analyzeTrack(storage::TrackId{id}, cancel));
    }
    // The adjust callback runs last and can override anything set here, even the pending status.
    // The title appears in expected log lines, and the duration of 301.6 is later reported as 302.
    Track pending(const QString& id, const std::function<void(Track&)>& adjust = {})
    {
        return insertTrack(id, AnalysisStatus::Pending, [&](Track& t) {
            t.title = QStringLiteral("Title ") + id;
            t.fileBookmark = QByteArray("bookmark");
            t.durationSeconds = 301.6;
            if (adjust) {
                adjust(t);
            }
        });
    }
    // Sound readings with one part replaced.
    static SoundReadings readings(bool detectTempo)
    {
        SoundReadings r;
        r.waveform = FakeAnalysis::peaks();
        r.spectrum = FakeAnalysis::bands();
        // Tempo is filled in only when the run asked for it, so a track that already has a BPM
        // gets readings without one.
        if (detectTempo) {
            analysis::TempoKeyResult tempo;
            tempo.bpm = 127.5;
            tempo.bpmConfidence = 0.5;
            r.tempo = analysis::TempoKeyOutcome(tempo);
        }
        return r;
    }
};

TEST_F(AnalysisRun, ACompletedRunStoresEveryResultAndListsTheTrack)
{
    pending(QStringLiteral("a"));
    storage::LogCapture log;
    analyse(QStringLiteral("a"));

    const auto row = readTrack(QStringLiteral("a"));
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Completed);
    EXPECT_EQ(row->lufsIntegrated, -9.5);
    EXPECT_EQ(row->lufsRange, 6.25);
    EXPECT_EQ(row->truePeak, -0.5);
    EXPECT_EQ(row->rmsLevel, -12.0);
    EXPECT_EQ(row->crestFactor, 3.5);
    EXPECT_EQ(row->waveformPeaks, FakeAnalysis::peaks());
    EXPECT_EQ(row->bandLow, 0.5);
    EXPECT_EQ(row->bandMid, 0.3);
    EXPECT_EQ(row->bandHigh, 0.2);
    // The spectrum is kept as JSON text in one column; bandSpectrumValues() below parses it back,
    // and index 3 must give the fourth share, 0.2.
    EXPECT_EQ(row->bandSpectrum, QStringLiteral("[0.05,0.1,0.15,0.2,0.1,0.1,0.1,0.1,0.05,0.05]"));
    const auto spectrum = row->bandSpectrumValues();
    ASSERT_TRUE(spectrum.has_value());
    EXPECT_EQ((*spectrum)[3], 0.2);
    EXPECT_EQ(row->bpm, 128.0);  // 127.5 rounds away from zero
    EXPECT_FALSE(row->musicalKey.has_value());
    // A successful run does not count as an attempt; only counted failures raise this figure.
    EXPECT_EQ(row->analysisAttempts, 0);
    EXPECT_TRUE(fake->lastTempoAsked);

    EXPECT_TRUE(model->tracks().contains(QStringLiteral("a")));
    EXPECT_TRUE(log.messages(QStringLiteral("analysis"))
                    .contains(QStringLiteral("Analysis complete: Title a")));
}

// The analysis runs below the player and the GUI: on every core at once it must not starve
// playback. What it starts (the decode pass, ffmpeg) inherits the thread's priority.
TEST_F(AnalysisRun, TheRunWorksAtBackgroundPriority)
{
    pending(QStringLiteral("a"));
    // Empty until the hook has run, so a run that never reached the loudness stage fails the test
    // instead of comparing a default value.
    std::optional<int> niceInRun;
    fake->loudness =
        [&niceInRun](const QString&,
                     const CancelToken&) -> Result<analysis::AnalysisOutcome, analysis::LoudnessError> {
        niceInRun = currentThreadNice();
        return FakeAnalysis::fullOutcome();
    };
    // Taken on the test's own thread before the run and compared again afterwards: the lowered
    // priority must apply to the thread doing the analysis and not leak to this one.
    const int guiNice = currentThreadNice();
    analyse(QStringLiteral("a"));
    ASSERT_TRUE(niceInRun.has_value());
    // A higher nice value means a lower priority. "At least" also holds when the whole process was
    // started with a higher value than this.
    EXPECT_GE(*niceInRun, kBackgroundNice);
    EXPECT_EQ(currentThreadNice(), guiNice) << "the GUI thread keeps its priority";
}

TEST_F(AnalysisRun, ATrackWithATempoKeepsItAndSkipsTheDetector)
{
    // With a BPM already in the row, the run passes false for detectTempo, which the fake records
    // in lastTempoAsked.
    pending(QStringLiteral("a"), [](Track& t) { t.bpm = 90; });
    analyse(QStringLiteral("a"));
    EXPECT_FALSE(fake->lastTempoAsked);
    EXPECT_EQ(readTrack(QStringLiteral("a"))->bpm, 90.0);
}

TEST_F(AnalysisRun, ATempoEnteredDuringTheRunIsKept)
{
    pending(QStringLiteral("a"));
    // Plays a user's edit that lands after the run has found no BPM and asked for detection. The
    // readings bring 127.5, which would be stored as 128, so a final 100 shows that the result
    // write leaves a BPM entered meanwhile alone.
    fake->sound = [this](const QString&, bool detectTempo, const CancelToken&) {
        const Result<void> edited = library.pool().write(
            [](SQLite::Database& db) { db.exec("UPDATE tracks SET bpm = 100 WHERE id = 'a'"); });
        // EXPECT and not ASSERT, because ASSERT leaves the function with a bare return, which a
        // lambda that returns readings cannot do.
        EXPECT_TRUE(edited);
        return readings(detectTempo);
    };
    analyse(QStringLiteral("a"));
    EXPECT_EQ(readTrack(QStringLiteral("a"))->bpm, 100.0);
    EXPECT_EQ(statusOf(QStringLiteral("a")), "completed");
}

TEST_F(AnalysisRun, ARowThatIsGoneBeforeTheGuardIsLeftAlone)
{
    storage::LogCapture log;
    // No such row exists, so the run ends before any loudness call and without a line in the
    // analysis log.
    analyse(QStringLiteral("missing"));
    EXPECT_EQ(fake->loudnessCalls, 0);
    EXPECT_TRUE(log.messages(QStringLiteral("analysis")).isEmpty());
}

TEST_F(AnalysisRun, ARefreshedBookmarkIsStoredAndBringsAnUnreachableTrackBack)
{
    // The callback replaces the pending status, so the run starts from a track marked as not found
    // and must also clear the old reason.
    pending(QStringLiteral("a"), [](Track& t) {
        t.analysisStatus = AnalysisStatus::Unreachable;
        t.analysisFailureReason = texts::kReasonNotLocated;
    });
    fake->resolve = [](const std::optional<QByteArray>&,
                       const QString& path) -> Result<import::ResolveResult, BookmarkError> {
        import::ResolveResult result;
        // Success with a stale bookmark: the path can be used, and the refreshed bytes must
        // replace the "bookmark" bytes stored by pending().
        result.path = path;
        result.isStale = true;
        result.refreshedBookmark = QByteArray("fresh bookmark");
        return result;
    };
    analyse(QStringLiteral("a"));
    const auto row = readTrack(QStringLiteral("a"));
    EXPECT_EQ(row->fileBookmark, QByteArray("fresh bookmark"));
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Completed);
    EXPECT_FALSE(row->analysisFailureReason.has_value());
}

// One way of failing to resolve the file, with the status, reason and log text it must lead to.
// The log text is matched as a part of a line, so it may stop short of details that are not
// checked.
struct GuardCase {
    const char* name;
    BookmarkError::Kind kind;
    const char* status;
    QString reason;
    QString logLine;
};

TEST_F(AnalysisRun, BookmarkFailuresBeforeTheRunCountNoAttempt)
{
    // The order matters: ids are numbered t0, t1, t2 as the loop goes, and the titles in the log
    // texts carry those numbers. A case added in the middle shifts the ones after it. Denied
    // access ends as failed, the other two as unreachable.
    const GuardCase cases[] = {
        {"Gone", BookmarkError::Kind::ResolutionFailed, "unreachable", texts::kReasonNotLocated,
         QStringLiteral("analyzeTrack: file unreachable \u2014 Title t0")},
        {"Denied", BookmarkError::Kind::AccessDenied, "failed", QStringLiteral("tcc_denied"),
         QStringLiteral("analyzeTrack: permission denied \u2014 Title t1")},
        {"NoBookmark", BookmarkError::Kind::CreationFailed, "unreachable",
         texts::kReasonBookmarkUnavailable,
         QStringLiteral("analyzeTrack: bookmark unavailable \u2013 Title t2 (")},
    };
    int n = 0;
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("t%1").arg(n++);
        // Starts at 1 and not 0, so that both a wrongly counted attempt (2) and a wrong reset (0)
        // would show.
        pending(id, [](Track& t) { t.analysisAttempts = 1; });
        fake->resolve = [&c](const std::optional<QByteArray>&,
                             const QString& path) -> Result<import::ResolveResult, BookmarkError> {
            BookmarkError error;
            error.kind = c.kind;
            error.path = path;
            return fail(error);
        };
        storage::LogCapture log;
        analyse(id);
        const auto row = readTrack(id);
        EXPECT_EQ(analysis::analysisStatusText(row->analysisStatus).toStdString(), c.status);
        EXPECT_EQ(row->analysisFailureReason, c.reason);
        EXPECT_TRUE(row->analysisFailedAt.has_value());
        EXPECT_EQ(row->analysisAttempts, 1);
        EXPECT_FALSE(log.messages(QStringLiteral("analysis")).filter(c.logLine).isEmpty());
        // Finished rows join the list through the refresh.
        EXPECT_TRUE(model->tracks().contains(id));
    }
    // None of the three cases may get as far as measuring loudness.
    EXPECT_EQ(fake->loudnessCalls, 0);
}

TEST_F(AnalysisRun, FailedPartsAreSkippedAndStoredEmpty)
{
    // Old peaks are in place beforehand, so the empty column checked below shows that a failed
    // part clears the earlier value and does not leave it standing.
    pending(QStringLiteral("a"), [](Track& t) { t.waveformPeaks = QByteArray(1000, 'p'); });
    fake->sound = [](const QString&, bool, const CancelToken&) {
        SoundReadings r;
        r.waveform = fail(SoundReadError{SoundReadError::Code::Timeout, 60, {}});
        analysis::BandResult bands = FakeAnalysis::bands();
        // One infinite share makes the whole spectrum impossible to write as JSON, so that column
        // ends up empty, while the low, mid and high figures from the same reading are still
        // stored.
        bands.spectrum[4] = std::numeric_limits<double>::infinity();
        r.spectrum = bands;
        // The detector was asked and failed, which leaves the BPM empty but does not keep the
        // track from completing.
        r.tempo = analysis::TempoKeyOutcome(
            fail(analysis::TempoKeyFailure(analysis::TempoKeyError::InsufficientAudio)));
        return r;
    };
    storage::LogCapture log;
    analyse(QStringLiteral("a"));

    const auto row = readTrack(QStringLiteral("a"));
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Completed);
    EXPECT_FALSE(row->waveformPeaks.has_value());
    EXPECT_EQ(row->bandLow, 0.5);
    EXPECT_FALSE(row->bandSpectrum.has_value());  // a share that JSON cannot hold
    EXPECT_FALSE(row->bpm.has_value());
    const QStringList lines = log.messages(QStringLiteral("analysis"));
    EXPECT_FALSE(lines.filter(QStringLiteral("WaveformService skipped \u2014 ")).isEmpty());
    EXPECT_FALSE(lines.filter(QStringLiteral("TempoKeyService skipped \u2014 ")).isEmpty());
}

// A silent window gives no tempo and stores no BPM; a tempo whose confidence is 0 only for
// want of a rival lag (music sampled at 8 kHz) is stored like any other.
TEST_F(AnalysisRun, OnlyASilentWindowStoresNoTempo)
{
    // A detected tempo and the BPM the row must hold afterwards; an empty value means no tempo on
    // either side.
    struct Case {
        const char* id;
        std::optional<double> bpm;
        std::optional<double> stored;
    };
    // 128.4 is stored rounded as 128, and a missing tempo stays missing instead of turning into 0.
    const Case cases[] = {{"silent", std::nullopt, std::nullopt}, {"lowrate", 128.4, 128.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        pending(QString::fromLatin1(c.id));
        // The BPM is copied into the hook under its own name, so the hook does not depend on the
        // loop variable.
        fake->sound = [bpm = c.bpm](const QString&, bool detectTempo, const CancelToken&) {
            SoundReadings r = readings(detectTempo);
            analysis::TempoKeyResult tempo;
            tempo.bpm = bpm;
            tempo.rawBpm = bpm;
            // Zero in both cases, so confidence cannot be what separates them: only the presence
            // of a BPM decides whether one is stored.
            tempo.bpmConfidence = 0;
            r.tempo = analysis::TempoKeyOutcome(tempo);
            return r;
        };
        analyse(QString::fromLatin1(c.id));
        EXPECT_EQ(readTrack(QString::fromLatin1(c.id))->bpm, c.stored);
    }
}

TEST_F(AnalysisRun, APartialLoudnessResultCompletesAndIsReported)
{
    pending(QStringLiteral("a"));
    fake->loudness =
        [](const QString&,
           const CancelToken&) -> Result<analysis::AnalysisOutcome, analysis::LoudnessError> {
        // Begins with a full result and takes two values away, naming both as missing. The track
        // must still complete with the remaining figures, and the gap is reported as a message,
        // not as a captured error.
        analysis::AnalysisOutcome outcome = FakeAnalysis::fullOutcome();
        outcome.result.truePeak.reset();
        outcome.result.lufsRange.reset();
        outcome.missingFields = {QStringLiteral("Loudness range"), QStringLiteral("True peak")};
        outcome.redactedStderrTail = QStringLiteral("tail");
        return outcome;
    };
    storage::LogCapture log;
    analyse(QStringLiteral("a"));

    const auto row = readTrack(QStringLiteral("a"));
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Completed);
    EXPECT_FALSE(row->truePeak.has_value());
    EXPECT_EQ(row->lufsIntegrated, -9.5);
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_EQ(reports.messages[0].message,
              QStringLiteral("Partial loudness parse (2 fields missing)"));
    const Extras& extras = reports.messages[0].extras;
    EXPECT_EQ(extras.value(QStringLiteral("stage")), QStringLiteral("track_analysis_partial"));
    // The names are joined by a comma without a space, here and in the log line below.
    EXPECT_EQ(extras.value(QStringLiteral("missing_fields")),
              QStringLiteral("Loudness range,True peak"));
    EXPECT_EQ(extras.value(QStringLiteral("missing_count")), QStringLiteral("2"));
    // 301.6 seconds, set by pending(), is reported rounded to whole seconds.
    EXPECT_EQ(extras.value(QStringLiteral("duration_seconds")), QStringLiteral("302"));
    EXPECT_EQ(extras.value(QStringLiteral("file_ext")), QStringLiteral("wav"));
    EXPECT_EQ(extras.value(QStringLiteral("ffmpeg_stderr_tail")), QStringLiteral("tail"));
    EXPECT_TRUE(log.messages(QStringLiteral("analysis"))
                    .contains(QStringLiteral(
                        "Partial loudness parse for Title a: missing Loudness range,True peak")));
}

TEST_F(AnalysisRun, ACancelledRunGoesBackToPendingWithoutItsResults)
{
    pending(QStringLiteral("a"), [](Track& t) { t.analysisAttempts = 1; });
    // Copies of a token share one state, so the copy captured by the hook cancels the one handed
    // to analyse().
    const CancelToken cancel;
    fake->sound = [cancel](const QString&, bool detectTempo, const CancelToken&) {
        cancel.cancel();  // the queue stops while the spectrum is read
        // Waveform and tempo are still valid here and only the spectrum is marked as cancelled;
        // even so, nothing of this run may reach the row.
        SoundReadings r = readings(detectTempo);
        r.spectrum = fail(SoundReadError{SoundReadError::Code::Cancelled, 0, {}});
        return r;
    };
    storage::LogCapture log;
    analyse(QStringLiteral("a"), cancel);

    const auto row = readTrack(QStringLiteral("a"));
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Pending);
    // A cancel is no failure: the count stays at the 1 it started with, and no error is captured.
    EXPECT_EQ(row->analysisAttempts, 1);
    EXPECT_FALSE(row->lufsIntegrated.has_value());
    EXPECT_FALSE(row->waveformPeaks.has_value());
    EXPECT_TRUE(reports.captures.empty());
    EXPECT_TRUE(
        log.messages(QStringLiteral("analysis"))
            .contains(QStringLiteral(
                "analyzeTrack: cancelled, reset to pending \u2014 a")));  // not listed: its id
}

TEST_F(AnalysisRun, ACountedFailureIsRetriedAndReportedWithItsFigures)
{
    pending(QStringLiteral("a"));
    fake->loudness =
        [](const QString&,
           const CancelToken&) -> Result<analysis::AnalysisOutcome, analysis::LoudnessError> {
        // The argument names the field that could not be parsed and comes back below as
        // "missing_field" in the report.
        return fail(analysis::LoudnessError(AnalysisError::parseFailure(QStringLiteral("all"))));
    };
    analyse(QStringLiteral("a"));

    const auto row = readTrack(QStringLiteral("a"));
    // One attempt is below the cap of three that the queue tests show, so the row waits for
    // another try instead of ending as failed.
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Pending);
    EXPECT_EQ(row->analysisAttempts, 1);
    ASSERT_EQ(reports.captures.size(), 1u);
    const Extras& extras = reports.captures[0].extras;
    EXPECT_EQ(extras.value(QStringLiteral("stage")), QStringLiteral("track_analysis"));
    EXPECT_EQ(extras.value(QStringLiteral("error_subtype")), QStringLiteral("parseFailure"));
    EXPECT_EQ(extras.value(QStringLiteral("attempt")), QStringLiteral("1"));
    EXPECT_EQ(extras.value(QStringLiteral("missing_field")), QStringLiteral("all"));
    EXPECT_EQ(extras.value(QStringLiteral("file_ext")), QStringLiteral("wav"));
    EXPECT_FALSE(model->tracks().contains(QStringLiteral("a")));  // pending again: not listed
}

TEST_F(AnalysisRun, ACopyRefusedByPermissionsCountsAsDenied)
{
    pending(QStringLiteral("a"));
    // Makes copying the file fail with a permission error before loudness is measured. Unlike
    // access denied while resolving the bookmark, which fails the track at once without counting,
    // this counts an attempt and puts the row back to pending. It is not captured as an error
    // report either.
    fake->copyError = [](const QString&) {
        return std::optional<Error>(posixError(EACCES, QStringLiteral("copy")));
    };
    analyse(QStringLiteral("a"));
    const auto row = readTrack(QStringLiteral("a"));
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Pending);
    EXPECT_EQ(row->analysisAttempts, 1);
    EXPECT_EQ(fake->loudnessCalls, 0);
    EXPECT_TRUE(reports.captures.empty());
}

TEST_F(AnalysisRun, ARowRemovedDuringTheRunIsNotWrittenASoftDeletedOneIs)
{
    pending(QStringLiteral("removed"));
    pending(QStringLiteral("binned"));
    // The hook holds this by reference, so setting it before each run chooses which of the two
    // rows is changed.
    QString target;
    fake->sound = [&](const QString&, bool detectTempo, const CancelToken&) {
        // The change is made while the run is under way. A deleted row leaves nothing to write to,
        // so the result is thrown away; a soft-deleted row still exists and takes its result.
        const std::string sql =
            target == QStringLiteral("removed")
                ? "DELETE FROM tracks WHERE id = 'removed'"
                : "UPDATE tracks SET deleted_at = '2026-04-01T00:00:00Z' WHERE id = 'binned'";
        EXPECT_TRUE(library.pool().write([&](SQLite::Database& db) { db.exec(sql); }));
        return readings(detectTempo);
    };
    storage::LogCapture log;
    target = QStringLiteral("removed");
    analyse(target);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE id = 'removed'"), 0);
    // The first "removed" is the track's id and the second belongs to the message.
    EXPECT_TRUE(log.messages(QStringLiteral("analysis"))
                    .contains(QStringLiteral(
                        "analyzeTrack: track removed removed during analysis, discarding result")));

    target = QStringLiteral("binned");
    analyse(target);
    EXPECT_EQ(statusOf(QStringLiteral("binned")), "completed");
    // The finished track is listed by its deletion date, so it turns up in the trash and not in
    // the live list.
    EXPECT_TRUE(model->trashedTracks().contains(QStringLiteral("binned")));
}

TEST_F(AnalysisRun, AFailedResultWriteMarksTheRowAndTellsTheUser)
{
    pending(QStringLiteral("a"));
    // Refuses only updates that set the status to completed. The result write fails, while the
    // fallback write that marks the row as failed still gets through; a trigger refusing every
    // update would block that one too.
    exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.analysis_status = 'completed' "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    storage::LogCapture log;
    QSignalSpy status(model.get(), &LibraryViewModel::statusOverrideChanged);
    analyse(QStringLiteral("a"));

    const auto row = readTrack(QStringLiteral("a"));
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Failed);
    EXPECT_EQ(row->analysisFailureReason, texts::kReasonSaveFailed);
    EXPECT_EQ(model->statusOverride(), texts::kStatusSaveFailed);
    // The same stage name appears in two logs: as the prefix of the database error and inside the
    // analysis line that names the track.
    EXPECT_FALSE(log.messages(QStringLiteral("database"))
                     .filter(QStringLiteral("analysis_result_completed: "))
                     .isEmpty());
    EXPECT_TRUE(log.messages(QStringLiteral("analysis"))
                    .contains(QStringLiteral(
                        "Analysis DB persist failed after analysis_result_completed for a")));
    // The message to the user is set exactly once for the failed save, with no second change that
    // replaces or clears it.
    EXPECT_EQ(status.count(), 1);
}

}  // namespace
}  // namespace quelto::library::test
