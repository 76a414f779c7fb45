/*
 * Turns the figures of a track into the short texts of the player bar. readoutsFor() fills the
 * whole row in one go and puts a dash where a value is missing or not finite, so the callers need
 * no checks of their own.
 */
#include "playback/playback_readouts.h"

#include <cmath>

#include "platform/time_text.h"
#include "platform/values.h"
#include "values/musical_keys.h"

namespace quelto::playback {

using namespace Qt::StringLiterals;

QString formatPlaybackTime(double seconds) { return formatMinutesSeconds(seconds); }

QString formatOneDecimal(double value)
{
    const QString text = formatFixed(value, 1);
    return text.isEmpty() ? kMissingFigure.toString() : text;
}

QString playbackTitle(const std::optional<QString>& title, const QString& filePath)
{
    if (title) {
        return *title;
    }
    // Skipping empty pieces lets a trailing slash pass: "/music/a.flac/" still gives "a.flac".
    const QStringList pieces = filePath.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

QString bandLabel(const PlaybackBand& band)
{
    return bandEdgeLabel(band.low) + u"\u2013"_s + bandEdgeLabel(band.high);
}

Readouts readoutsFor(const ReadoutInputs& in)
{
    const QString missing = kMissingFigure.toString();
    Readouts out;
    // The finite check comes before the cast, because converting NaN or infinity to an integer is
    // undefined. 127.5 reads "128".
    out.tempo = in.bpm && std::isfinite(*in.bpm)
                    ? QString::number(static_cast<long long>(std::round(*in.bpm)))
                    : missing;
    const bool hasKey = in.musicalKey && !in.musicalKey->isEmpty();
    out.key = hasKey ? *in.musicalKey : missing;
    // A key that is stored but has no code still shows as the key; just the code becomes a dash.
    const std::optional<QString> code =
        hasKey ? import::camelotCode(in.musicalKey) : std::optional<QString>();
    out.camelot = code && !code->isEmpty() ? *code : missing;
    out.loudness = in.lufsIntegrated && std::isfinite(*in.lufsIntegrated)
                       ? formatOneDecimal(*in.lufsIntegrated)
                       : missing;
    // A cut of 0 leaves the field unset rather than showing "0.0" or a dash.
    if (std::isfinite(in.attenuationDb) && in.attenuationDb < 0) {
        out.attenuation = formatOneDecimal(in.attenuationDb);
    }
    out.length = in.durationSeconds && std::isfinite(*in.durationSeconds) && *in.durationSeconds > 0
                     ? formatPlaybackTime(*in.durationSeconds)
                     : kMissingLength.toString();
    return out;
}

}  // namespace quelto::playback
