#pragma once

#include <QStringView>

// Settings keys read outside the Settings window. Stored values: never rename.
namespace quelto::settings {

// Boolean, on when absent or not a Boolean: the import takes the mix type from the title.
inline constexpr QStringView kAutoExtractMixType = u"autoExtractMixType";
// Bytes: the UTF-8 JSON of the artist profile.
inline constexpr QStringView kArtistProfile = u"quelto.artistProfile";
// Boolean, off when absent: playback evens out loudness towards the target.
inline constexpr QStringView kMatchLoudness = u"quelto.playback.matchLoudness";
// Text: the loudness target in LUFS, "-12", "-14", "-16", "-18" or a custom value.
inline constexpr QStringView kLoudnessTarget = u"quelto.playback.loudnessTarget";

}  // namespace quelto::settings
