/*
 * Holds the player bar's wording as compile-time string views. Each view points at a literal with
 * static storage, so it stays valid for the whole run and is cheap to copy; code that needs a
 * QString makes one with toString().
 */
#pragma once

#include <QStringView>

// The player bar's texts: help texts, accessible names and units.
namespace quelto::playback::bar_texts {

inline constexpr QStringView kShowPlayingTrack = u"Show Playing Track";
inline constexpr QStringView kPreviousTrack = u"Previous Track";
inline constexpr QStringView kNextTrack = u"Next Track";
inline constexpr QStringView kPlay = u"Play";
inline constexpr QStringView kPause = u"Pause";
inline constexpr QStringView kBandBlock = u"Band solo and channel mode";
inline constexpr QStringView kToolsBlock = u"Playback tools";
inline constexpr QStringView kVolume = u"Volume";

// "Solo " + label + these.
inline constexpr QStringView kSoloPrefix = u"Solo ";
// The suffix carries its own leading space, so the label is joined without one: a label of 250
// gives "Solo 250 Hz – combine with other bands" as help and "Solo 250 hertz" as the accessible
// name.
inline constexpr QStringView kSoloHelpSuffix = u" Hz \u2013 combine with other bands";
inline constexpr QStringView kSoloNameSuffix = u" hertz";

inline constexpr QStringView kMono = u"MONO";
inline constexpr QStringView kSide = u"SIDE";
inline constexpr QStringView kPhone = u"PHONE";
inline constexpr QStringView kMonoHelp = u"Mono \u2013 fold-down check (club / PA)";
inline constexpr QStringView kSideHelp = u"Side only \u2013 hear the stereo content; center nulls out";
inline constexpr QStringView kPhoneHelp =
    u"Small-speaker check \u2013 mono + band-limit (range in Settings \u2192 Playback)";

inline constexpr QStringView kLoopOff = u"Loop off";
inline constexpr QStringView kLoopSection = u"Loop a section of this track";
inline constexpr QStringView kLoopTrack = u"Loop this track";
inline constexpr QStringView kLoopList = u"Loop this list";

inline constexpr QStringView kShuffle = u"Shuffle";
inline constexpr QStringView kShuffleOn = u"Shuffle On";
inline constexpr QStringView kShuffleList = u"Shuffle this list";
inline constexpr QStringView kShuffleBlocked = u"Shuffle stays off while one track is looping";

inline constexpr QStringView kUnitBpm = u"BPM";
inline constexpr QStringView kUnitLufs = u"LUFS";
inline constexpr QStringView kUnitDb = u"dB";

}  // namespace quelto::playback::bar_texts
