#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace quelto::labels {

// A label's tier. Stored as its raw text: never rename a raw value, libraries hold them.
// The order is the order of pickers and of the type sort key.
enum class LabelType { Major, MajorIndie, TrueIndie, Boutique, Micro, Imprint, ArtistRun };

inline constexpr std::array<LabelType, 7> kAllLabelTypes = {
    LabelType::Major, LabelType::MajorIndie, LabelType::TrueIndie, LabelType::Boutique,
    LabelType::Micro, LabelType::Imprint,    LabelType::ArtistRun,
};

// "major", "majorIndie", "trueIndie", "boutique", "micro", "imprint", "artistRun".
QString labelTypeRawValue(LabelType type);
// The type whose raw value equals `text` exactly (case-sensitive), or nullopt.
std::optional<LabelType> labelTypeFromRawValue(QStringView text);
// "Major", "Major Indie", "True Indie", "Boutique", "Micro", "Imprint", "Artist-Run".
QString labelTypeDisplayName(LabelType type);
// Position in kAllLabelTypes (0 for Major to 6 for ArtistRun).
int labelTypePosition(LabelType type);

// The type a free text names, for lists typed by people: spaces and hyphen-minus signs are
// removed wherever they stand and the rest is lower-cased before it is compared with the raw
// values and display names treated the same way. "MAJOR-INDIE", "major indie" and "Artist Run"
// are recognised; "Artist_Run", "indie" and a type after a tab are not.
std::optional<LabelType> parseLabelTypeLeniently(QStringView text);

}  // namespace quelto::labels
