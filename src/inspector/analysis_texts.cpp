/*
 * Turns measured audio figures and stored times into the short English phrases the inspector
 * shows. Figures share one formatter that adds the unit and covers missing values. The "last
 * attempted" line checks the stored text against a strict pattern, parses it, then words it
 * relative to a `now` the caller passes in, so no function here reads the clock.
 */
#include "inspector/analysis_texts.h"

#include <QRegularExpression>
#include <cmath>

#include "platform/values.h"

namespace quelto::inspector {

namespace {

QString figure(std::optional<double> value, int decimals, const char* unit)
{
    // NaN and infinity get the same dash as a missing value, so no "nan LUFS" can appear.
    if (!value || !std::isfinite(*value)) {
        return QStringLiteral("\u2013");
    }
    const QString number = formatFixed(*value, decimals);
    // An empty unit also drops the space: 4.5 with two decimals reads "4.50".
    return *unit ? number + u' ' + QLatin1String(unit) : number;
}

QString count(qint64 n, const char* unit)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

QString lufsText(std::optional<double> value) { return figure(value, 1, "LUFS"); }
QString loudnessRangeText(std::optional<double> value) { return figure(value, 1, "LU"); }
QString truePeakText(std::optional<double> value) { return figure(value, 1, "dBFS"); }
QString rmsText(std::optional<double> value) { return figure(value, 1, "dB"); }
QString crestFactorText(std::optional<double> value) { return figure(value, 2, ""); }

QString relativeTimeText(const QDateTime& then, const QDateTime& now)
{
    const qint64 seconds = then.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 span = std::llabs(seconds);
    const auto phrase = [past](const QString& amount) {
        return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    };
    // Applies in both directions: 59 seconds ahead is "now" too.
    if (span < 60) {
        return QStringLiteral("now");
    }
    if (span < 3600) {
        return phrase(count(span / 60, "minute"));
    }
    // Calendar days decide "yesterday" and "tomorrow", as people read them.
    const qint64 days = std::llabs(then.toLocalTime().date().daysTo(now.toLocalTime().date()));
    // Tested after the minutes, so 23:50 to 00:10 reads "20 minutes ago" although the date
    // changed, while 23:00 to 01:00 counts one day and reads "yesterday".
    if (days == 0) {
        return phrase(count(span / 3600, "hour"));
    }
    if (days == 1) {
        return past ? QStringLiteral("yesterday") : QStringLiteral("tomorrow");
    }
    if (days < 7) {
        return phrase(count(days, "day"));
    }
    if (days < 14) {
        return past ? QStringLiteral("last week") : QStringLiteral("next week");
    }
    if (days < 30) {
        return phrase(count(days / 7, "week"));
    }
    if (days < 60) {
        return past ? QStringLiteral("last month") : QStringLiteral("next month");
    }
    if (days < 365) {
        // Whole 30-day blocks: 75 days gives 2 months, 364 gives 12. The branch above takes
        // everything below 60, so the result is never a single month.
        return phrase(count(days / 30, "month"));
    }
    if (days < 730) {
        return past ? QStringLiteral("last year") : QStringLiteral("next year");
    }
    return phrase(count(days / 365, "year"));
}

std::optional<QDateTime> parseStrictIsoTimestamp(const QString& text)
{
    static const QRegularExpression strict(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!strict.match(text).hasMatch()) {
        return std::nullopt;
    }
    // The pattern checks only the shape, so month 13 gets through it and is left to the parser.
    return parseIsoTimestamp(text);
}

std::optional<QString> lastAttemptedText(const std::optional<QString>& failedAt, const QDateTime& now)
{
    if (!failedAt) {
        return std::nullopt;
    }
    const std::optional<QDateTime> when = parseStrictIsoTimestamp(*failedAt);
    if (!when) {
        return std::nullopt;
    }
    return QStringLiteral("Last attempted: ") + relativeTimeText(*when, now);
}

}  // namespace quelto::inspector
