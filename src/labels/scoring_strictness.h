#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace quelto {
class Preferences;
}

namespace quelto::labels {

// How demanding label profiles and fit scores are. Stored by raw value under
// kFitScoringStrictnessKey: never rename a raw value.
enum class ScoringStrictness { Lenient, Balanced, Strict };

// Text, "balanced" when absent. Written by the analysis settings pane.
inline constexpr QStringView kFitScoringStrictnessKey = u"fitScoringStrictness";

// The order of the settings picker.
inline constexpr std::array<ScoringStrictness, 3> kAllStrictness = {
    ScoringStrictness::Lenient, ScoringStrictness::Balanced, ScoringStrictness::Strict};

// "lenient", "balanced", "strict".
QString strictnessRawValue(ScoringStrictness strictness);
// Only an exact, case-sensitive raw value names a strictness.
std::optional<ScoringStrictness> strictnessFromRawValue(QStringView text);
// "Lenient", "Balanced", "Strict".
QString strictnessTitle(ScoringStrictness strictness);

// The strictness a stored value selects: "lenient" and "strict" name theirs; anything else
// (absent, "balanced", an unknown word, "Strict") is balanced.
ScoringStrictness strictnessFromSetting(const std::optional<QString>& stored);
// The strictness now in the settings. Read it once per scoring run and pass it on, so that one
// run never mixes two settings.
ScoringStrictness currentStrictness(const Preferences& preferences);

// The constants one strictness selects.
struct StrictnessConstants {
    double priorFactor;        // share of the median that widens a thin profile's spread
    double toleranceDivisor;   // spectrum part: rms deviation at which the part reaches 0
    double firstThreshold;     // weakest part below this: firstFactor
    double firstFactor;
    double secondThreshold;    // else below this: secondFactor; else 1
    double secondFactor;
    double thinFactor;         // confidence factor of a profile of 3 to 7 spectra
    double absentFactor;       // of a profile of fewer than 3 spectra, or none
};
const StrictnessConstants& constantsOf(ScoringStrictness strictness);

}  // namespace quelto::labels
