/*
 * Turns the text typed in the Artist pane into profile values, and stored numbers back into text.
 * Numbers pass through parseProfileNumber, after which applyBpmRange and applyLufsTarget check
 * their range and change the caller's profile in place, or leave it alone. Names and tags share
 * one comma splitter, and names are then also freed of duplicates.
 */
#include "settings/artist_profile_edits.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include <QSet>

#include "platform/values.h"

namespace quelto::settings {
namespace {

// The "C" locale, made once: strtod_l reads a point as the decimal separator whatever the
// process locale says.
locale_t cLocale()
{
    // Created on the first call, shared by later ones and never freed, since a call may need it
    // until the process ends.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Narrower than QString::trimmed, which also strips line breaks and other white space; those stay
// in the text here, so that parseProfileNumber can refuse them.
QString trimSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && blank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QStringList commaParts(const QString& text)
{
    QStringList parts;
    for (const QString& part : text.split(u',')) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty()) {
            parts.append(trimmed);
        }
    }
    return parts;
}

// The first double too large for long long. Converting such a value is undefined behaviour, so the
// casts below come after a comparison with this limit.
constexpr double kWholeLimit = 9223372036854775808.0;  // 2^63

}  // namespace

bool isBlankProfileText(const QString& text) { return trimSpacesAndTabs(text).isEmpty(); }

std::optional<double> parseProfileNumber(const QString& text)
{
    const QString trimmed = trimSpacesAndTabs(text);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // strtod skips any leading white space itself; the rule refuses it.
    const QChar first = trimmed.front();
    if (first.isSpace()) {
        return std::nullopt;
    }
    // Pure ASCII also makes the Latin-1 copy lossless, with one byte for each character.
    for (QChar c : trimmed) {
        if (c.unicode() > 0x7f || c.unicode() == 0) {
            return std::nullopt;  // U+2212 and other non-ASCII text are never part of a number
        }
    }
    const QByteArray bytes = trimmed.toLatin1();
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // The number must use up all the bytes: "abc" stops at the start and "12x" after two of three.
    // An overflowing "1e400" passes as infinity, which the range checks then refuse.
    if (end == bytes.constData() || end != bytes.constData() + bytes.size()) {
        return std::nullopt;
    }
    return value;
}

QString formatProfileNumber(std::optional<double> value)
{
    if (!value) {
        return {};
    }
    const double v = *value;
    if (std::isnan(v)) {
        return std::signbit(v) ? QStringLiteral("-nan") : QStringLiteral("nan");
    }
    if (std::isinf(v)) {
        return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    }
    // The limit is tested along with wholeness, before the cast. Negative zero counts as whole and
    // shows as "0".
    if (std::fabs(v) < kWholeLimit && v == std::trunc(v)) {
        return QString::number(static_cast<long long>(v));
    }
    return formatFixed(v, 1);
}

QStringList parseArtistNamesText(const QString& text)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString& part : commaParts(text)) {
        const QString folded = foldCase(part);
        if (!seen.contains(folded)) {
            seen.insert(folded);
            names.append(part);
        }
    }
    return names;
}

QStringList parseStyleTagsText(const QString& text) { return commaParts(text); }

// Truncation widens the upper end: 220.9 counts as 220 and is in range, while 59.9 counts as 59
// and is not.
bool isBpmInRange(double bpm)
{
    if (!std::isfinite(bpm) || std::fabs(bpm) >= kWholeLimit) {
        return false;
    }
    const long long whole = static_cast<long long>(bpm);  // truncates toward zero
    return whole >= 60 && whole <= 220;
}

void applyBpmRange(ArtistProfile& profile, const QString& minText, const QString& maxText)
{
    const std::optional<double> min = parseProfileNumber(minText);
    const std::optional<double> max = parseProfileNumber(maxText);
    const bool minOk = min && isBpmInRange(*min);
    const bool maxOk = max && isBpmInRange(*max);
    // Text that is not a number counts as no value, just like blank text. With neither value both
    // fields are cleared; a max alone is stored if in range, and otherwise the profile stays as it
    // was.
    if (!min) {
        if (!max) {
            profile.typicalBpmMin.reset();
            profile.typicalBpmMax.reset();
        } else if (maxOk) {
            profile.typicalBpmMin.reset();
            profile.typicalBpmMax = *max;
        }
        return;
    }
    // A valid min wins over a missing or out-of-range max: "120" and "300" store 120 and clear the
    // max. Two valid values are stored when max is at least min, so "120" and "120" pass, while
    // "130" and "120" change nothing.
    if (minOk) {
        if (!max || !maxOk) {
            profile.typicalBpmMin = *min;
            profile.typicalBpmMax.reset();
        } else if (*max >= *min) {
            profile.typicalBpmMin = *min;
            profile.typicalBpmMax = *max;
        }
        return;
    }
    // Min is out of range.
    if (max && maxOk) {
        profile.typicalBpmMin.reset();
        profile.typicalBpmMax = *max;
    }
}

void applyLufsTarget(ArtistProfile& profile, const QString& text)
{
    // Both ends count as in range. A half-typed "-" is neither a number nor blank, so the earlier
    // target survives until the text makes sense.
    const std::optional<double> value = parseProfileNumber(text);
    if (value && *value >= -25.0 && *value <= 0.0) {
        profile.masterLufsTarget = *value;
    } else if (isBlankProfileText(text)) {
        profile.masterLufsTarget.reset();
    }
}

QString artistScanResultText(int flagged)
{
    if (flagged <= 0) {
        return QStringLiteral("No matching tracks found.");
    }
    return QStringLiteral("%1 track%2 flagged as your own work.")
        .arg(flagged)
        .arg(flagged == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace quelto::settings
