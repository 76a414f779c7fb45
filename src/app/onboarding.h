#pragma once

#include <array>
#include <vector>

#include <QPainterPath>
#include <QRectF>
#include <QString>

#include "import/import_minimum_duration.h"

namespace quelto {
class Preferences;
}

// The logic of the library onboarding page: its loudness choice and the two playback settings
// behind it, the picker titles, and the geometry of the column, the card's marching-ants
// border and the waveform watermark.
namespace quelto::app::onboarding {

// The loudness picker's entries, in picker order.
enum class Loudness { Off, Lufs12, Lufs14, Lufs16, Lufs18 };
inline constexpr std::array<Loudness, 5> kAllLoudness = {
    Loudness::Off, Loudness::Lufs12, Loudness::Lufs14, Loudness::Lufs16, Loudness::Lufs18};

// "Off", "−12 LUFS" ...
QString loudnessTitle(Loudness loudness);
// What the two playback settings say: Off unless matching is on and the target is one of the
// four presets (a custom target reads as Off).
Loudness loudnessFromSettings(const Preferences& preferences);
// Off turns matching off and keeps the stored target; a preset turns matching on and stores
// its target ("-12" ... with an ASCII hyphen-minus). The caller then has playback re-apply it.
void applyLoudness(Preferences& preferences, Loudness loudness);

// "60 seconds", "30 seconds", "Off".
QString minimumDurationTitle(import::ImportMinimumDuration minimum);

// The width of the page's column in a host `hostWidth` wide: the host less 48, at least 280
// and at most 520.
int columnWidth(int hostWidth);

inline constexpr int kWatermarkBars = 72;
// The watermark's 72 bars in a canvas of that size: a waveform silhouette on the middle line
// that swells towards the middle and falls to 3-point stubs at both ends.
std::vector<QRectF> watermarkBars(const QSizeF& canvas);

// The card border for `rect`: its outline, inset by half a point, with rounded corners,
// stroked `lineWidth` wide in dashes of `dash` starting at `phase`; fill it to paint the
// dashes. A phase of minus one pattern length moves the dashes one period along.
QPainterPath marchingAntsPath(const QRectF& rect, qreal cornerRadius, const QList<qreal>& dash,
                              qreal lineWidth, qreal phase);

// The two endless animations of the page at `seconds` since it came on screen: the breath
// swings from 0 to 1 and back with an ease-in-out curve every 5.2 s; the march runs from 0 to
// -10 in 1.2 s and starts again.
double breathPhase(double seconds);
double marchPhase(double seconds);

}  // namespace quelto::app::onboarding
