/*
 * Gives the library's stored failure reasons, its log lines and its error stages one shared
 * spelling each. The view model passes a stage with the error to the logger, either directly or
 * through reportLoadFailure, which first asks the lock retry whether to log. A stage names a kind
 * of work rather than one function: reloadTracks, reloadWholeTracks and takeSettledTracks all
 * report under kStageTracksLoad. The two functions at the end return finished texts, while the
 * constants with numbered slots still have to be filled.
 */
#pragma once

#include <QString>

// Texts of the library model that are stored in the database or written to the log; stored
// texts are read back by other parts of the app and by existing libraries, so never reword them.
namespace quelto::library::texts {

// --- stored in tracks.analysis_failure_reason ---
inline const QString kReasonPermissionDenied = QStringLiteral("tcc_denied");
// The dash is U+2013 and part of the stored value; with a plain hyphen the text would no longer
// equal the one in rows written earlier.
inline const QString kReasonNotLocated =
    QStringLiteral("File could not be located \u2013 it may have moved or been deleted.");
// Adjacent literals are joined without a separator, so the spaces at the ends of the pieces are
// needed, and where the pieces break does not alter the stored text.
inline const QString kReasonBookmarkUnavailable = QStringLiteral(
    "File could not be accessed \u2013 bookmark unavailable. It may have moved, been deleted, or "
    "its "
    "volume is offline.");
inline const QString kReasonTimedOut = QStringLiteral(
    "Analysis timed out. The file may be on a slow or temporarily unreachable volume. Try moving "
    "it "
    "to local disk and re-analyze.");
inline const QString kReasonMeasurementsUnreadable =
    QStringLiteral("Audio measurements could not be read from this file.");
inline const QString kReasonFfmpegMissing = QStringLiteral("ffmpeg binary missing");
inline const QString kReasonUnexpected =
    QStringLiteral("Analysis failed unexpectedly. Try re-analyzing this track.");
// Stored with one track, hence "this track"; kStatusSaveFailed tells of the same failure for the
// whole list.
inline const QString kReasonSaveFailed =
    QStringLiteral("Couldn't save analysis results. Retry Analysis on this track.");
// Spelled "canceled", while the log lines below have "cancelled"; a search for one spelling misses
// the other.
inline const QString kReasonCancelledByUser =
    QStringLiteral("Analysis canceled by user before a result was produced.");

// --- shown in the status line ---
inline const QString kStatusSaveFailed = QStringLiteral(
    "Couldn't save analysis results for a track. Retry Analysis on affected tracks.");

// --- stages of Logger::logError and of crash reports ---
inline const QString kStageTracksLoad = QStringLiteral("tracks_load");
// backfillMetadata hands this to reportLoadFailure, which logs only when LockedOutRetry::failed
// returns true, so a failed write need not leave a line with this stage.
inline const QString kStageMetadataBackfill = QStringLiteral("metadata_backfill");
// Covers both steps of reloadTags, the write that deletes unused tags and the read of tags and
// links; only the error itself can tell which one failed.
inline const QString kStageTagsLoad = QStringLiteral("tags_load");
// reloadPlaylists logs this directly, with no retry after a lock, and leaves the published
// playlists as they were.
inline const QString kStagePlaylistsLoad = QStringLiteral("playlists_load");
// Despite the "launch" in the value, a later retry of pruneOrphanLabels reports under it too.
inline const QString kStageOrphanLabelPrune = QStringLiteral("label_orphan_prune_launch");
inline const QString kStageInFlightRefresh = QStringLiteral("analysis_in_flight_refresh");
inline const QString kStageStatusRunning = QStringLiteral("analysis_status_running");
inline const QString kStageResultCompleted = QStringLiteral("analysis_result_completed");
inline const QString kStageStatusCancelled = QStringLiteral("analysis_status_cancelled");
inline const QString kStageStatusTaskCancelled = QStringLiteral("analysis_status_task_cancelled");
inline const QString kStageStatusUnreachable = QStringLiteral("analysis_status_unreachable");
// Contains "tcc_denied" but is a stage, not a reason: isPermissionDenied looks for a failure
// reason that is exactly "tcc_denied".
inline const QString kStageStatusDenied = QStringLiteral("analysis_status_tcc_denied");
inline const QString kStageStatusFailed = QStringLiteral("analysis_status_failed");
inline const QString kStageFileChanged = QStringLiteral("analysis_status_file_changed");
inline const QString kStageBookmarkUnavailable =
    QStringLiteral("analysis_status_bookmark_unavailable");
inline const QString kStagePersistFallback = QStringLiteral("analysis_persist_failed_fallback");
inline const QString kStageEnqueueUnanalysed = QStringLiteral("enqueue_unanalysed");
inline const QString kStageCrashRecovery = QStringLiteral("crash_recovery");
inline const QString kStageTrackAnalysis = QStringLiteral("track_analysis");
inline const QString kStageTrackAnalysisPartial = QStringLiteral("track_analysis_partial");

// --- log lines ("%1"... are filled with QString::arg) ---
inline const QString kLogCancelledReset =
    QStringLiteral("analyzeTrack: cancelled, reset to pending \u2014 %1");
inline const QString kLogTaskCancelledReset = QStringLiteral(
    "analyzeTrack: task cancelled (bare CancellationError), reset to pending \u2014 %1");
inline const QString kLogUnreachable = QStringLiteral("analyzeTrack: file unreachable \u2014 %1");
inline const QString kLogDenied = QStringLiteral("analyzeTrack: permission denied \u2014 %1");
inline const QString kLogFailed = QStringLiteral("Analysis failed: %1 \u2014 %2");
inline const QString kLogBookmarkUnavailable =
    QStringLiteral("analyzeTrack: bookmark unavailable \u2013 %1 (%2)");
inline const QString kLogRemovedDuringAnalysis =
    QStringLiteral("analyzeTrack: track %1 removed during analysis, discarding result");
inline const QString kLogSuperseded = QStringLiteral(
    "analyzeTrack: the file of %1 changed during analysis, discarding result; it is analysed "
    "again");
// Begins with the same words as kLogSuperseded; only the ending tells the two apart, so a log
// search for the common part finds both.
inline const QString kLogChangedWhileRead = QStringLiteral(
    "analyzeTrack: the file of %1 changed during analysis, discarding result; it is analysed "
    "again once it stands still");
inline const QString kLogComplete = QStringLiteral("Analysis complete: %1");
// The second slot is for what is missing, where partialParseMessage gives just the number of
// fields.
inline const QString kLogPartialParse = QStringLiteral("Partial loudness parse for %1: missing %2");
inline const QString kLogWaveformSkipped = QStringLiteral("WaveformService skipped \u2014 %1");
inline const QString kLogSpectrumSkipped = QStringLiteral("FrequencyService skipped \u2014 %1");
inline const QString kLogTempoSkipped = QStringLiteral("TempoKeyService skipped \u2014 %1");
inline const QString kLogBackToPendingAfterLock =
    QStringLiteral("Analysis of %1 will run again: its outcome could not be stored while the "
                   "library was locked");
inline const QString kLogPersistFailed =
    QStringLiteral("Analysis DB persist failed after %1 for %2");
// A slot number ends at the first non-digit, so the "s" after %2 and %3 stays as the unit: 200 and
// 45 give "(200s elapsed, budget 45s)". The factor 4 is fixed text and does not follow a change of
// the limit in code.
inline const QString kLogStuckRunning =
    QStringLiteral("Stuck running >4\u00d7 budget: %1 (%2s elapsed, budget %3s)");
inline const QString kLogRecoverySummary = QStringLiteral(
    "Crash recovery: reset %1 running tracks to pending, escalated %2 stuck tracks (attempts + 1, "
    "cap %3)");
inline const QString kLogRecoveryFailed = QStringLiteral("Crash recovery failed: %1");
// The three counts go in as completed, failed, deleted; swapped numbers would still compile and
// give a believable but false line.
inline const QString kLogAnalysisCancelled = QStringLiteral(
    "Analysis cancelled: reverted %1 to completed, %2 to failed, deleted %3 fresh imports");

// "ffmpeg timed out after 45s – file may be on a slow/unreachable volume"
inline QString timeoutDetail(int seconds)
{
    return QStringLiteral(
               "ffmpeg timed out after %1s \u2013 file may be on a slow/unreachable volume")
        .arg(seconds);
}

// "Partial loudness parse (2 fields missing)", "... (1 field missing)"
inline QString partialParseMessage(qsizetype missingCount)
{
    // Only exactly 1 leaves the second slot empty: 1 gives "1 field", 0 gives "0 fields" and 2
    // gives "2 fields". Chaining arg works here because the first value is a number and cannot
    // bring in a new slot.
    return QStringLiteral("Partial loudness parse (%1 field%2 missing)")
        .arg(missingCount)
        .arg(missingCount == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace quelto::library::texts
