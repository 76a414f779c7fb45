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
// Double: the custom loudness-matching target in LUFS, used when the target is "custom".
inline constexpr QStringView kLoudnessTargetCustom = u"quelto.playback.loudnessTargetCustom";
// Float 0...1: the player's volume.
inline constexpr QStringView kPlaybackVolume = u"playbackVolume";
// List of twelve numbers: the six band-solo ranges as low, high, low, high...
inline constexpr QStringView kPlaybackSoloBands = u"playbackSoloBands";
// List of two numbers: the phone range, low and high.
inline constexpr QStringView kPlaybackPhoneBand = u"playbackPhoneBand";

}  // namespace quelto::settings
