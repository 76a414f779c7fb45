#pragma once

#include <QStringView>

// Settings keys read outside the Settings window. Stored values: never rename.
namespace quelto::settings {

// Boolean, on when absent or not a Boolean: the import takes the mix type from the title.
inline constexpr QStringView kAutoExtractMixType = u"autoExtractMixType";
// Bytes: the UTF-8 JSON of the artist profile.
inline constexpr QStringView kArtistProfile = u"quelto.artistProfile";
// Boolean, off when absent: playback matches each track's loudness to the target below.
inline constexpr QStringView kMatchLoudness = u"quelto.playback.matchLoudness";
// Text, "-14" when absent: the loudness-matching target ("-12", "-14", "-16", "-18", "custom").
inline constexpr QStringView kLoudnessTarget = u"quelto.playback.loudnessTarget";

}  // namespace quelto::settings
