#pragma once

#include <QString>
#include <optional>

#include "analysis/cancel_analysis_impact.h"

namespace quelto::analysis {
class AnalysisWorker;
}

// What the analysis panel shows of the analysis queue: the queue's figures as one value, and
// the panel's texts and choices derived from them.
namespace quelto::analysis::panel {

// The queue's figures that the panel reads, as the worker publishes them.
struct QueueFigures {
    bool isPaused = false;
    bool isActive = false;
    qint64 pendingCount = 0;
    qint64 sessionCompletedCount = 0;
    qint64 sessionFailedCount = 0;
    std::optional<qint64> pausedTotalSnapshot;
    std::optional<double> etaSeconds;
    std::optional<QString> currentTrackTitle;
    std::optional<QString> currentTrackPath;
    double currentTrackElapsedSeconds = 0;
    std::optional<int> currentTrackTimeoutSeconds;

    static QueueFigures of(const AnalysisWorker& worker);

    // Tracks finished in the current run of the queue.
    qint64 finished() const { return sessionCompletedCount + sessionFailedCount; }

    bool operator==(const QueueFigures&) const = default;
};

// Fewer than two tracks in the run and not paused: the narrow card with only Cancel.
bool isCompact(const QueueFigures& figures);
// More than a tenth of at least 21 finished tracks failed.
bool showsFailureWarning(const QueueFigures& figures);
QString headline(const QueueFigures& figures);

// "12 / 40": finished of the run's tracks (finished and pending), paused or not.
QString countsText(const QueueFigures& figures);
// The expected time left, shown after the counts while there is one (not while paused with a
// snapshot).
std::optional<QString> etaText(const QueueFigures& figures);
// "< 1 min", "2 min", "1h", "1h 1m": minutes rounded up below an hour, down above it.
QString formatEta(double seconds);
// "(+2 queued)": of those, the tracks queued since the pause, while paused with a snapshot.
std::optional<QString> queuedText(const QueueFigures& figures);

// The current track's file name shows while it is set and the queue is not paused.
bool showsCurrentTrack(const QueueFigures& figures);
// After 30 seconds on one track.
bool showsSlowTrack(const QueueFigures& figures);
QString slowTrackText(const QueueFigures& figures);
QString failureWarningText(const QueueFigures& figures);

// The confirmation's message: one line for each kind of track a cancel would settle, in the
// impact's counts: the fresh imports it removes, the tracks that keep their previous analysis,
// and the tracks without one that stay as failed (or unreachable).
QString cancelConfirmationMessage(const CancelAnalysisImpact& impact);

}  // namespace quelto::analysis::panel
