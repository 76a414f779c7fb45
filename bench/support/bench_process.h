#pragma once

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

// Starts the peak over from the current resident set, so the next peakResidentKiB() covers
// only what ran since.
void resetPeakResident();

}  // namespace quelto::bench
