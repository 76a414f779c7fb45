#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace quelto {
class Preferences;
}

namespace quelto::import {

// Text: "60", "30" or "off". The Settings window and onboarding write it; stored, never rename.
inline constexpr QStringView kMinimumDurationKey = u"quelto.import.minimumDuration";

// The shortest file an import takes; shorter audio counts as a likely sample.
enum class ImportMinimumDuration { Sixty, Thirty, Off };

inline constexpr std::array<ImportMinimumDuration, 3> kAllMinimumDurations = {
    ImportMinimumDuration::Sixty, ImportMinimumDuration::Thirty, ImportMinimumDuration::Off};

// "60", "30", "off".
QString minimumDurationRawValue(ImportMinimumDuration minimum);
// The case with exactly that raw value, or nullopt.
std::optional<ImportMinimumDuration> minimumDurationFromRawValue(QStringView text);
// 60 or 30 seconds; nullopt for Off.
std::optional<double> minimumSeconds(ImportMinimumDuration minimum);

// What the setting says now: "30" is Thirty, "off" is Off, and anything else (absent, another
// text, a value of another kind) is Sixty.
ImportMinimumDuration currentMinimumDuration(const Preferences& preferences);

}  // namespace quelto::import
