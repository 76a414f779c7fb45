/*
 * Turns the queue's figures into what the panel shows. QueueFigures::of() copies them from the
 * worker, and the functions after it read that copy alone, so texts made from one copy agree with
 * each other. They keep no state and need no order of calls. An empty optional means there is
 * nothing to show for that part. The cancel confirmation is built separately, from the impact's
 * counts.
 */
#include "analysis/analysis_panel_model.h"

#include <cmath>

#include "analysis/analysis_panel_texts.h"
#include "analysis/analysis_worker.h"

namespace quelto::analysis::panel {

namespace {

constexpr qint64 kFailureWarningMinimum = 21;
constexpr double kFailureWarningShare = 0.1;
constexpr double kSlowTrackSeconds = 30;
// Far beyond any real run; keeps the whole-second conversions defined.
constexpr double kLongestShownSeconds = 1e9;

qint64 wholeSeconds(double seconds)
{
    // NaN and infinity must go before the conversion, which is undefined for them. The fraction is
    // dropped: 59.9 gives 59.
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    return qint64(std::min(seconds, kLongestShownSeconds));
}

}  // namespace

QueueFigures QueueFigures::of(const AnalysisWorker& worker)
{
    QueueFigures f;
    f.isPaused = worker.isPaused();
    f.isActive = worker.isActive();
    f.pendingCount = worker.pendingCount();
    f.sessionCompletedCount = worker.sessionCompletedCount();
    f.sessionFailedCount = worker.sessionFailedCount();
    f.pausedTotalSnapshot = worker.pausedTotalSnapshot();
    f.etaSeconds = worker.etaSeconds();
    f.currentTrackTitle = worker.currentTrackTitle();
    f.currentTrackPath = worker.currentTrackPath();
    f.currentTrackElapsedSeconds = worker.currentTrackElapsedSeconds();
    f.currentTrackTimeoutSeconds = worker.currentTrackTimeoutSeconds();
    return f;
}

bool isCompact(const QueueFigures& f) { return !f.isPaused && f.finished() + f.pendingCount < 2; }

bool showsFailureWarning(const QueueFigures& f)
{
    const qint64 finished = f.finished();
    // The share must be exceeded, not just reached: 3 failures of 30 give no warning, 3 of 21
    // (about 0.14) do. The minimum also keeps the division away from zero.
    return finished >= kFailureWarningMinimum &&
           double(f.sessionFailedCount) / double(finished) > kFailureWarningShare;
}

QString headline(const QueueFigures& f)
{
    if (f.isPaused) {
        return texts::kPanelPaused;
    }
    if (isCompact(f)) {
        return texts::kPanelAnalyzingAudio;
    }
    // Reached with at least two tracks in the run, so this means none has finished and none has
    // begun.
    if (f.finished() + (f.currentTrackTitle ? 1 : 0) == 0) {
        return texts::kPanelPreparing;
    }
    return texts::kPanelAnalyzingTracks;
}

QString countsText(const QueueFigures& f)
{
    // Paused or not, the run is what is done and what waits: tracks imported, retried,
    // cancelled or removed during a pause count as they would while it runs.
    return texts::kPanelCounts.toString().arg(f.finished()).arg(f.finished() + f.pendingCount);
}

std::optional<QString> etaText(const QueueFigures& f)
{
    if (f.isPaused && f.pausedTotalSnapshot) {
        return std::nullopt;
    }
    if (!f.etaSeconds || !std::isfinite(*f.etaSeconds) || *f.etaSeconds <= 0) {
        return std::nullopt;
    }
    return formatEta(*f.etaSeconds);
}

QString formatEta(double seconds)
{
    // 61 s gives (61 + 59) / 60 = 2 min and 3599 s gives 60 min; from 3600 s on the minutes round
    // down, so 7199 s is 1h 59m.
    const qint64 s = wholeSeconds(seconds);
    if (s < 60) {
        return texts::kPanelLessThanAMinute;
    }
    if (s < 3600) {
        return texts::kPanelMinutes.toString().arg((s + 59) / 60);
    }
    const qint64 hours = s / 3600;
    const qint64 rest = s % 3600;
    if (rest >= 60) {
        return texts::kPanelHoursMinutes.toString().arg(hours).arg(rest / 60);
    }
    return texts::kPanelHours.toString().arg(hours);
}

std::optional<QString> queuedText(const QueueFigures& f)
{
    if (!f.isPaused || !f.pausedTotalSnapshot) {
        return std::nullopt;
    }
    // With 40 tracks in the run at the pause, 12 finished and 30 pending now give 42 - 40 = 2
    // queued. Removals can make this zero or negative, and then no text is shown.
    const qint64 queued = f.finished() + f.pendingCount - *f.pausedTotalSnapshot;
    if (queued < 1) {
        return std::nullopt;
    }
    return texts::kPanelQueued.toString().arg(queued);
}

bool showsCurrentTrack(const QueueFigures& f)
{
    return f.currentTrackPath.has_value() && !f.isPaused;
}

bool showsSlowTrack(const QueueFigures& f)
{
    return f.currentTrackElapsedSeconds > kSlowTrackSeconds;
}

QString slowTrackText(const QueueFigures& f)
{
    const qint64 elapsed = wholeSeconds(f.currentTrackElapsedSeconds);
    if (!f.currentTrackTimeoutSeconds) {
        return texts::kPanelSlowNoLimit.toString().arg(elapsed);
    }
    const qint64 limit = *f.currentTrackTimeoutSeconds;
    // Elapsed time is capped at the limit, so 130 s against a limit of 120 s reads 120s / 120s.
    return texts::kPanelSlowWithLimit.toString().arg(std::min(elapsed, limit)).arg(limit);
}

QString failureWarningText(const QueueFigures& f)
{
    return texts::kPanelFailureWarning.toString()
        .arg(f.sessionCompletedCount)
        .arg(f.sessionFailedCount);
}

QString cancelConfirmationMessage(const CancelAnalysisImpact& impact)
{
    const qint64 all = impact.total();
    if (all < 1) {
        return texts::kCancelNothingCounted;
    }
    // A count of zero gives an empty string. The further texts carry their own leading line break,
    // so a skipped line leaves no blank one behind.
    const auto line = [](qint64 count, QStringView one, QStringView many) {
        if (count < 1) {
            return QString();
        }
        return count == 1 ? one.toString() : many.toString().arg(count);
    };
    return line(all, texts::kCancelPendingOne, texts::kCancelPendingMany) +
           line(impact.toDelete, texts::kCancelRemovedOne, texts::kCancelRemovedMany) +
           line(impact.toRevertCompleted, texts::kCancelKeptOne, texts::kCancelKeptMany) +
           line(impact.toRevertFailed, texts::kCancelUnanalyzedOne, texts::kCancelUnanalyzedMany);
}

}  // namespace quelto::analysis::panel
