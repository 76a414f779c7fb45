/*
 * Keeps the player's wording in one place as views of string literals, which stay valid for the
 * whole run. The code that uses a text fills its numbered places, so their count and meaning must
 * stay in step with that code. Some entries are short values rather than full lines.
 */
#pragma once

#include <QStringView>

// The player's log lines and the messages the user sees.
namespace quelto::playback::texts {

inline constexpr QStringView kLogPlaying = u"Playing: %1";
// Fill both places in one arg() call: with chained calls, a name such as "Mix %1" would receive
// the error text inside itself.
inline constexpr QStringView kLogResolveFailed = u"Bookmark resolution failed for %1: %2";
inline constexpr QStringView kLogRefreshedBookmark = u"Refreshed bookmark for %1";
inline constexpr QStringView kLogSeek = u"Seek to %1s";
inline constexpr QStringView kLogQueueExhausted = u"Track ended (queue exhausted): %1";
inline constexpr QStringView kLogFailedBeforeEnd = u"Playback failed before the end: %1";
inline constexpr QStringView kLogStopped = u"Playback stopped (track removed or library reset)";
inline constexpr QStringView kLogBandSolo = u"Band solo: %1";
inline constexpr QStringView kLogChannelMode = u"Channel mode: %1";
inline constexpr QStringView kLogRecordedPlay = u"Recorded play for %1";
inline constexpr QStringView kLogNewLength = u"The library gives %1 a new length: %2 s, now %3 s";
inline constexpr QStringView kLogReopened = u"Reopened %1: the library's row names other audio";
inline constexpr QStringView kLogOpenFailed = u"Could not play %1: %2";
inline constexpr QStringView kLogAudioOutput = u"Audio output: %1";
// It carries no label of its own, so it fits the place in kLogAudioOutput.
inline constexpr QStringView kLogNoAudioOutput = u"none: no sound server answers (%1) and there is no audio device";
inline constexpr QStringView kBandSoloOff = u"off";
inline constexpr QStringView kStagePlayCount = u"play_count";

inline constexpr QStringView kNoOutputDevice = u"No audio output device is available.";
inline constexpr QStringView kUndecodable = u"“%1” could not be played: %2";

}  // namespace quelto::playback::texts
