/*
 * Turns stored settings and raw numbers into bands, loop regions, gains and display text. Bands
 * are stored as one flat list of numbers: loading checks its types and count before pairing and
 * cleaning them, and saving cleans them first. A stored value that fails a check gives way to a
 * default instead of an error. Nothing here keeps state, so a result depends only on the arguments
 * and on the preferences at the time of the call.
 */
#include "playback/playback_values.h"

#include <algorithm>
#include <cmath>

#include <QVariant>
#include <QVariantList>

#include "platform/preferences.h"
#include "platform/values.h"
#include "settings/keys.h"

namespace quelto::playback {

using namespace Qt::StringLiterals;

namespace {

constexpr double kHighestEdge = 20000;
constexpr double kEmptyBandWidth = 10;

// Clamping comes before the comparison because it can itself empty a band: 25000–30000 becomes
// 20000–20000, which then widens to 19990–20000.
PlaybackBand sanitizeBand(PlaybackBand band)
{
    double low = std::clamp(band.low, 0.0, kHighestEdge);
    double high = std::clamp(band.high, 0.0, kHighestEdge);
    if (low > high) {
        std::swap(low, high);
    }
    if (low == high) {
        // The low edge is taken back from the capped high edge, so the width stays 10 Hz near the
        // top: 19995 gives 19990–20000, while 50 gives 50–60.
        high = std::min(low + kEmptyBandWidth, kHighestEdge);
        low = high - kEmptyBandWidth;
    }
    return {low, high};
}

// The stored list under `key` as numbers, when every element is a finite number.
std::optional<QList<double>> storedNumbers(const Preferences& preferences, QStringView key)
{
    const QVariant stored = preferences.value(key.toString());
    // A missing key yields an invalid QVariant, which fails this test too.
    if (stored.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QList<double> numbers;
    for (const QVariant& item : stored.toList()) {
        switch (item.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            break;
        default:
            return std::nullopt;
        }
        const double value = item.toDouble();
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
        numbers.append(value);
    }
    return numbers;
}

// The order low, high for each band is what the loaders rely on when they pair the numbers again.
QVariantList flatten(const QList<PlaybackBand>& bands)
{
    QVariantList numbers;
    for (const PlaybackBand& band : bands) {
        numbers.append(band.low);
        numbers.append(band.high);
    }
    return numbers;
}

// Halves away from zero.
double roundHalfAway(double value) { return std::round(value); }

}  // namespace

QString channelModeName(ChannelMode mode)
{
    switch (mode) {
    case ChannelMode::Normal:
        return u"normal"_s;
    case ChannelMode::Mono:
        return u"mono"_s;
    case ChannelMode::Side:
        return u"side"_s;
    case ChannelMode::Phone:
        return u"phone"_s;
    }
    return u"normal"_s;
}

QList<PlaybackBand> defaultSoloBands()
{
    return {{0, 80}, {80, 160}, {160, 320}, {320, 1300}, {1300, 5000}, {5000, 20000}};
}

PlaybackBand defaultPhoneBand() { return {300, 4000}; }

QList<PlaybackBand> sanitizeBands(const QList<PlaybackBand>& bands)
{
    QList<PlaybackBand> cleaned;
    cleaned.reserve(bands.size());
    for (const PlaybackBand& band : bands) {
        cleaned.append(sanitizeBand(band));
    }
    return cleaned;
}

QList<PlaybackBand> loadSoloBands(const Preferences& preferences)
{
    const std::optional<QList<double>> numbers =
        storedNumbers(preferences, settings::kPlaybackSoloBands);
    // Twelve numbers make six bands; the exact count also keeps the i + 1 below within the list.
    if (!numbers || numbers->size() != 12) {
        return defaultSoloBands();
    }
    QList<PlaybackBand> bands;
    for (qsizetype i = 0; i < numbers->size(); i += 2) {
        bands.append({numbers->at(i), numbers->at(i + 1)});
    }
    return sanitizeBands(bands);
}

PlaybackBand loadPhoneBand(const Preferences& preferences)
{
    const std::optional<QList<double>> numbers =
        storedNumbers(preferences, settings::kPlaybackPhoneBand);
    if (!numbers || numbers->size() != 2) {
        return defaultPhoneBand();
    }
    return sanitizeBand({numbers->at(0), numbers->at(1)});
}

// Six bands are expected: a list of another length is stored, but loadSoloBands() then answers
// with the defaults.
void saveSoloBands(const QList<PlaybackBand>& bands, Preferences& preferences)
{
    preferences.setValue(settings::kPlaybackSoloBands.toString(), flatten(sanitizeBands(bands)));
}

void savePhoneBand(Preferences& preferences, double low, double high)
{
    preferences.setValue(settings::kPlaybackPhoneBand.toString(),
                         flatten({sanitizeBand({low, high})}));
}

QString bandEdgeLabel(double hz)
{
    if (!std::isfinite(hz)) {
        return u"?"_s;
    }
    if (hz < 1000) {
        return QString::number(static_cast<qint64>(roundHalfAway(hz)));
    }
    const double khz = hz / 1000.0;
    if (khz != roundHalfAway(khz)) {
        return formatFixed(khz, 1) + u"k"_s;
    }
    return QString::number(static_cast<qint64>(khz)) + u"k"_s;
}

QString formatLufs(double lufs)
{
    if (!std::isfinite(lufs)) {
        return u"? LUFS"_s;
    }
    // Rounding happens here, before formatting, so that halves go away from zero: -14.25 becomes
    // -142.5, then -143, then -14.3.
    const double tenths = roundHalfAway(lufs * 10.0) / 10.0;
    // A value with a tenth left over is about 0.1 or more from a whole number, so the small
    // tolerance absorbs only floating-point error.
    const bool whole = std::fabs(tenths - std::round(tenths)) < 0.001;
    QString text = formatFixed(tenths, whole ? 0 : 1);
    // A value that rounds to zero reads "0", not "−0".
    if (text == u"-0"_s) {
        text = u"0"_s;
    }
    if (text.startsWith(u'-')) {
        text.replace(0, 1, QChar(0x2212));
    }
    return text + u" LUFS"_s;
}

LoopRegion LoopRegion::clamped(double duration) const
{
    // At least 0.5 even for a zero duration, so the clamps get valid bounds and a shortest region
    // always has room.
    const double maxEnd = std::max(duration, kMinimumLength);
    double a = std::clamp(start, 0.0, maxEnd);
    double b = std::clamp(end, 0.0, maxEnd);
    if (a > b) {
        std::swap(a, b);
    }
    if (b - a >= kMinimumLength) {
        return {a, b};
    }
    // With a duration of 10, 3–3.2 grows to 3–3.5; 9.8–9.9 has no room after its start and becomes
    // 9.5–10.
    if (a + kMinimumLength <= maxEnd) {
        return {a, a + kMinimumLength};
    }
    return {std::max(maxEnd - kMinimumLength, 0.0), maxEnd};
}

LoopRegion LoopRegion::defaultRegion(double duration, double playhead)
{
    const double d = std::max(duration, kMinimumLength);
    const double share = 0.15 * d;
    // A 200 s track gets 30 s; a 20 s track would get 3 s and is raised to 4 s; a 3 s track is
    // looped whole.
    const double length = share >= 4.0 ? share : std::min(4.0, d);
    double begin = 0;
    if (playhead <= 0.25) {
        // For 200 s this gives 40–70. Below 5 s, 20 % plus the length would pass the end, so the
        // start moves back: 4.5 s gives 0.5–4.5.
        begin = std::min(std::max(d - length, 0.0), 0.2 * d);
    } else {
        // A playhead near the end is pulled back to keep the full length: 190 of 200 s gives
        // 170–200.
        begin = std::clamp(playhead, 0.0, std::max(d - length, 0.0));
    }
    return LoopRegion{begin, std::min(begin + length, d)}.clamped(duration);
}

double loudnessTargetLufs(const QString& target, std::optional<double> custom)
{
    if (target == u"-12"_s) {
        return -12;
    }
    if (target == u"-16"_s) {
        return -16;
    }
    if (target == u"-18"_s) {
        return -18;
    }
    if (target == u"custom"_s) {
        return custom.value_or(-14);
    }
    return -14;
}

double loudnessMatchGainDb(std::optional<double> integratedLufs, const Preferences& preferences)
{
    const bool matching =
        preferences.boolValue(settings::kMatchLoudness.toString()).value_or(false);
    if (!matching || !integratedLufs || !std::isfinite(*integratedLufs)) {
        return 0;
    }
    const QString target =
        preferences.stringValue(settings::kLoudnessTarget.toString()).value_or(u"-14"_s);
    std::optional<double> custom;
    // A custom value that is absent or not finite stays empty, so loudnessTargetLufs() falls back
    // to -14.
    if (preferences.contains(settings::kLoudnessTargetCustom.toString())) {
        custom = preferences.doubleValue(settings::kLoudnessTargetCustom.toString());
        if (custom && !std::isfinite(*custom)) {
            custom.reset();
        }
    }
    // With a target of -14, a track at -9 gets -5 dB, while one at -20 would need +6 and is left
    // at 0.
    const double gain = loudnessTargetLufs(target, custom) - *integratedLufs;
    return gain < 0 ? gain : 0;
}

}  // namespace quelto::playback
