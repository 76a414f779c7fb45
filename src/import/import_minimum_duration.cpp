/*
 * Translates the minimum-duration setting between stored text, enum case and seconds. Reading goes
 * through minimumDurationFromRawValue(), which compares with the very texts that
 * minimumDurationRawValue() gives, so the two directions cannot drift apart.
 */
#include "import/import_minimum_duration.h"

#include "platform/preferences.h"

namespace quelto::import {

QString minimumDurationRawValue(ImportMinimumDuration minimum)
{
    switch (minimum) {
        case ImportMinimumDuration::Sixty:
            return QStringLiteral("60");
        case ImportMinimumDuration::Thirty:
            return QStringLiteral("30");
        case ImportMinimumDuration::Off:
            return QStringLiteral("off");
    }
    // Reached just by a value outside the three enumerators, which is then treated as Sixty, as in
    // minimumSeconds().
    return QStringLiteral("60");
}

std::optional<ImportMinimumDuration> minimumDurationFromRawValue(QStringView text)
{
    for (const ImportMinimumDuration minimum : kAllMinimumDurations) {
        // The match is exact: "Off" or " 30" finds no case, and currentMinimumDuration() then
        // falls back to Sixty.
        if (text == minimumDurationRawValue(minimum)) {
            return minimum;
        }
    }
    return std::nullopt;
}

std::optional<double> minimumSeconds(ImportMinimumDuration minimum)
{
    switch (minimum) {
        case ImportMinimumDuration::Sixty:
            return 60.0;
        case ImportMinimumDuration::Thirty:
            return 30.0;
        case ImportMinimumDuration::Off:
            return std::nullopt;
    }
    return 60.0;
}

ImportMinimumDuration currentMinimumDuration(const Preferences& preferences)
{
    const std::optional<QString> stored = preferences.stringValue(kMinimumDurationKey.toString());
    if (!stored) {
        return ImportMinimumDuration::Sixty;
    }
    return minimumDurationFromRawValue(*stored).value_or(ImportMinimumDuration::Sixty);
}

}  // namespace quelto::import
