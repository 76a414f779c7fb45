/*
 * Turns the stored strictness setting into an enum value and then into the numbers scoring works
 * with. currentStrictness reads the text, strictnessFromSetting maps it, and constantsOf picks the
 * matching set. Balanced is the fallback throughout, except in strictnessFromRawValue, which
 * reports unknown text as none.
 */
#include "labels/scoring_strictness.h"

#include "platform/preferences.h"

namespace quelto::labels {

QString strictnessRawValue(ScoringStrictness strictness)
{
    switch (strictness) {
        case ScoringStrictness::Lenient:
            return QStringLiteral("lenient");
        case ScoringStrictness::Balanced:
            break;
        case ScoringStrictness::Strict:
            return QStringLiteral("strict");
    }
    return QStringLiteral("balanced");
}

std::optional<ScoringStrictness> strictnessFromRawValue(QStringView text)
{
    // Searching through strictnessRawValue keeps both directions in step; a new enumerator must
    // also join kAllStrictness to be found.
    for (ScoringStrictness strictness : kAllStrictness) {
        if (text == strictnessRawValue(strictness)) {
            return strictness;
        }
    }
    return std::nullopt;
}

QString strictnessTitle(ScoringStrictness strictness)
{
    switch (strictness) {
        case ScoringStrictness::Lenient:
            return QStringLiteral("Lenient");
        case ScoringStrictness::Balanced:
            break;
        case ScoringStrictness::Strict:
            return QStringLiteral("Strict");
    }
    return QStringLiteral("Balanced");
}

ScoringStrictness strictnessFromSetting(const std::optional<QString>& stored)
{
    // An absent optional equals no string, so it reaches the balanced fallback without its own
    // check.
    if (stored == QStringLiteral("lenient")) {
        return ScoringStrictness::Lenient;
    }
    if (stored == QStringLiteral("strict")) {
        return ScoringStrictness::Strict;
    }
    return ScoringStrictness::Balanced;
}

ScoringStrictness currentStrictness(const Preferences& preferences)
{
    return strictnessFromSetting(preferences.stringValue(kFitScoringStrictnessKey.toString()));
}

const StrictnessConstants& constantsOf(ScoringStrictness strictness)
{
    // Values are positional, in the field order of StrictnessConstants. Static storage keeps the
    // returned reference valid. A weakest part of 0.12 gives 0.85 when lenient (below 0.15), 0.75
    // when balanced (below 0.25) and 0.40 when strict (below 0.15, its first threshold).
    static constexpr StrictnessConstants kLenient{0.7, 4.0, 0.05, 0.70, 0.15, 0.85, 0.95, 0.8};
    static constexpr StrictnessConstants kBalanced{0.5, 3.0, 0.10, 0.55, 0.25, 0.75, 0.85, 0.65};
    static constexpr StrictnessConstants kStrict{0.3, 2.5, 0.15, 0.40, 0.35, 0.65, 0.75, 0.5};
    switch (strictness) {
        case ScoringStrictness::Lenient:
            return kLenient;
        case ScoringStrictness::Balanced:
            break;
        case ScoringStrictness::Strict:
            return kStrict;
    }
    return kBalanced;
}

}  // namespace quelto::labels
