#pragma once

#include <optional>

#include <QString>

#include "playback/playback_values.h"

// The text forms the player bar shows: times, one-decimal figures, the shown title, the band
// labels and the figure chips of a track.
namespace quelto::playback {

// Whole seconds (truncated toward zero; negative or not finite as 0) as "%d:%02d" of minutes
// and seconds, minutes not folded into hours: 59.9 gives "0:59", 3725 gives "62:05".
QString formatPlaybackTime(double seconds);

// `value` as printf's "%.1f" writes it (exact ties to even, the sign kept): -8.25 gives "-8.2",
// -0.04 gives "-0.0". QString::number rounds ties away from zero and would give "-8.3".
QString formatOneDecimal(double value);

// The title when the track has one (an empty one stays empty), else the last non-empty piece
// of the file path, extension included; empty when the path has none.
QString playbackTitle(const std::optional<QString>& title, const QString& filePath);

// "low–high" of a band, each edge as bandEdgeLabel writes it: "320–1.3k".
QString bandLabel(const PlaybackBand& band);

// The figures of the readout row. A missing figure reads "–" (an en dash); the length "–:–".
struct Readouts {
    QString tempo;     // the BPM rounded, halves away from zero; unit "BPM"
    QString key;       // as stored
    QString camelot;   // the key's Camelot code
    QString loudness;  // "%.1f"; unit "LUFS"
    // "%.1f" of the loudness-match cut; absent unless the cut is below 0. Unit "dB".
    std::optional<QString> attenuation;
    QString length;  // formatPlaybackTime, "–:–" when missing or not above 0
};

struct ReadoutInputs {
    std::optional<double> bpm;
    std::optional<QString> musicalKey;
    std::optional<double> lufsIntegrated;
    std::optional<double> durationSeconds;
    double attenuationDb = 0;
};

Readouts readoutsFor(const ReadoutInputs& inputs);

inline constexpr QStringView kMissingFigure = u"\u2013";
inline constexpr QStringView kMissingLength = u"\u2013:\u2013";

}  // namespace quelto::playback
