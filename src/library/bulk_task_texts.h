#pragma once

#include <QString>

// Status-line texts and log stages of the library-wide jobs: the waveform backfill and the
// re-reading of every track's tags.
namespace quelto::library::texts {

// "%1 of %2": the track's position counted from 1, the number of tracks.
inline const QString kStatusComputingWaveforms = QStringLiteral("Computing waveforms\u2026 %1 of %2");
// "%1 of %2": tracks whose peaks were stored, the number of tracks.
inline const QString kStatusWaveformsComputed = QStringLiteral("Waveforms computed for %1 of %2 tracks");
inline const QString kStatusReExtracting = QStringLiteral("Re-extracting metadata\u2026 %1 of %2");
inline const QString kStatusReExtracted = QStringLiteral("Re-extracted %1 of %2 tracks");

// "%1": the track's name.
inline const QString kLogReReadOtherContent = QStringLiteral(
    "Re-read the tags of %1: its file holds other content than was analysed; it is analysed "
    "again");

inline const QString kStageWaveformBackfillQuery = QStringLiteral("waveform_backfill_query");
inline const QString kStageWaveformBackfillWrite = QStringLiteral("waveform_backfill_write");

}  // namespace quelto::library::texts
