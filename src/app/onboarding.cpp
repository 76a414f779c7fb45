/*
 * Translates between the loudness choice and its two stored settings, and computes the page's
 * layout, watermark, dashed border and animation phases. The functions work from their arguments
 * and keep no page state; the choice lives in Preferences. marchPhase() supplies the phase that
 * marchingAntsPath() takes, so its distance has to match the dash pattern.
 */
#include "app/onboarding.h"

#include <cmath>
#include <numbers>

#include <QEasingCurve>
#include <QPainterPathStroker>

#include "app/onboarding_texts.h"
#include "platform/preferences.h"
#include "settings/keys.h"

namespace quelto::app::onboarding {

namespace {

// Pairs a choice with its stored text. Reading and writing search the same table, so a stored
// preset reads back as the same choice.
struct Preset {
    Loudness loudness;
    QStringView target;
};
constexpr std::array<Preset, 4> kPresets = {{
    {Loudness::Lufs12, u"-12"},
    {Loudness::Lufs14, u"-14"},
    {Loudness::Lufs16, u"-16"},
    {Loudness::Lufs18, u"-18"},
}};

constexpr double kBreathSeconds = 2.6;  // one way; auto-reversed
constexpr double kMarchSeconds = 1.2;
constexpr double kMarchDistance = -10;  // one period of the dash pattern [6, 4]

}  // namespace

QString loudnessTitle(Loudness loudness)
{
    switch (loudness) {
    case Loudness::Off:
        return texts::kOff;
    case Loudness::Lufs12:
        return texts::kLufs12;
    case Loudness::Lufs14:
        return texts::kLufs14;
    case Loudness::Lufs16:
        return texts::kLufs16;
    case Loudness::Lufs18:
        return texts::kLufs18;
    }
    return texts::kOff;
}

Loudness loudnessFromSettings(const Preferences& preferences)
{
    if (!preferences.boolValue(settings::kMatchLoudness.toString()).value_or(false)) {
        return Loudness::Off;
    }
    const std::optional<QString> target =
        preferences.stringValue(settings::kLoudnessTarget.toString());
    if (!target) {
        return Loudness::Off;
    }
    for (const Preset& preset : kPresets) {
        // The comparison is by text, not by number: "-14" matches, while "-14.0" reads as Off.
        if (*target == preset.target) {
            return preset.loudness;
        }
    }
    return Loudness::Off;
}

void applyLoudness(Preferences& preferences, Loudness loudness)
{
    if (loudness == Loudness::Off) {
        preferences.setValue(settings::kMatchLoudness.toString(), false);
        return;
    }
    preferences.setValue(settings::kMatchLoudness.toString(), true);
    for (const Preset& preset : kPresets) {
        if (preset.loudness == loudness) {
            preferences.setValue(settings::kLoudnessTarget.toString(), preset.target.toString());
        }
    }
}

QString minimumDurationTitle(import::ImportMinimumDuration minimum)
{
    switch (minimum) {
    case import::ImportMinimumDuration::Sixty:
        return texts::kSixtySeconds;
    case import::ImportMinimumDuration::Thirty:
        return texts::kThirtySeconds;
    case import::ImportMinimumDuration::Off:
        return texts::kOff;
    }
    return texts::kSixtySeconds;
}

int columnWidth(int hostWidth)
{
    // A host of 400 gives 352, one of 300 is raised from 252 to 280, and one of 700 is cut from
    // 652 to 520.
    return std::min(std::max(hostWidth - 48, 280), 520);
}

std::vector<QRectF> watermarkBars(const QSizeF& canvas)
{
    const double step = canvas.width() / kWatermarkBars;
    // Leaves a gap of 2 between bars: a canvas 720 wide gives steps of 10 and bars of 8. Below a
    // width of 216 the bars stay 1 wide and the gap shrinks.
    const double barWidth = std::max(step - 2, 1.0);
    const double middle = canvas.height() / 2;
    std::vector<QRectF> bars;
    bars.reserve(kWatermarkBars);
    for (int i = 0; i < kWatermarkBars; ++i) {
        // Dividing by one less than the bar count makes the angle run from 0 to pi inclusive, so
        // the envelope is zero at both ends and only the added 3 remains there.
        const double a = double(i) / (kWatermarkBars - 1) * std::numbers::pi;
        const double envelope = std::sin(a);
        const double wave = 0.55 * std::sin(6 * a) + 0.35 * std::cos(3 * a);
        const double height = std::abs(wave) * canvas.height() * 0.42 * envelope + 3;
        bars.emplace_back(i * step, middle - height / 2, barWidth, height);
    }
    return bars;
}

QPainterPath marchingAntsPath(const QRectF& rect, qreal cornerRadius, const QList<qreal>& dash,
                              qreal lineWidth, qreal phase)
{
    QPainterPath outline;
    outline.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    // The stroker measures dashes in line widths.
    QList<qreal> pattern;
    for (qreal length : dash) {
        // With a line width of 2, dashes of 6 and 4 become 3 and 2. The width must not be zero,
        // and the offset below needs the same conversion.
        pattern.append(length / lineWidth);
    }
    stroker.setDashPattern(pattern);
    stroker.setDashOffset(phase / lineWidth);
    return stroker.createStroke(outline);
}

double breathPhase(double seconds)
{
    static const QEasingCurve easeInOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    const double cycle = std::fmod(std::max(seconds, 0.0), 2 * kBreathSeconds) / kBreathSeconds;
    // The second half of the cycle runs backwards: at 3.9 s the cycle is 1.5, so progress is 0.5
    // on the way down. Negative times count as 0.
    const double progress = cycle <= 1 ? cycle : 2 - cycle;
    return easeInOut.valueForProgress(progress);
}

double marchPhase(double seconds)
{
    // At 0.3 s the phase is -2.5. The jump from -10 back to 0 is invisible only while the dash
    // pattern repeats every 10.
    return kMarchDistance * std::fmod(std::max(seconds, 0.0), kMarchSeconds) / kMarchSeconds;
}

}  // namespace quelto::app::onboarding
