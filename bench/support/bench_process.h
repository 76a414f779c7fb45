#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

// Pieces the benchmarks and harnesses share: making fixtures with the ffmpeg executable and
// reading this process's peak memory.
namespace quelto::bench {

// Runs the ffmpeg executable (from PATH) with `arguments`, quietly and without asking anything,
// and waits for it. Empty when it ran and succeeded, else what went wrong with ffmpeg's own
// last words.
QString runFfmpeg(const QStringList& arguments);

// Peak resident set of this process in KiB (VmHWM in /proc/self/status); absent when the
// system does not say.
std::optional<qint64> peakResidentKiB();

// Current resident set of this process in KiB (VmRSS in /proc/self/status); absent when the
// system does not say.
std::optional<qint64> residentKiB();

// Starts the peak over from the current resident set, so the next peakResidentKiB() covers
// only what ran since.
void resetPeakResident();

// The part of the resident set that maps files (RssFile in /proc/self/status): libraries and
// memory-mapped database pages; absent when the file cannot be read.
std::optional<qint64> residentFileKiB();

// Turns the calling (GUI) thread's event loop as often as it can from the call of `start` until
// `start`'s work calls the `finished` it was given; returns the longest gap between two turns in
// nanoseconds: the stall a user would feel while the work runs.
qint64 longestEventLoopStallNs(const std::function<void(const std::function<void()>& finished)>& start);

}  // namespace quelto::bench
