#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace quelto {
class Preferences;
}

// The plain values the player, its menu, the player bar and the Playback settings share, and
// the one text form of a band edge and of a loudness.
namespace quelto::playback {

// What happens at the end of the track in play. Cases in menu order.
enum class RepeatMode {
    Off,      // play through the list in use once
    Section,  // loop the loop region of the loaded track; needs a known duration; shuffle off
    Track,    // start the loaded track again at its end; shuffle off
    All,      // after the last track of the list in use, start its first
};

// How the tap folds the channels. Never stored.
enum class ChannelMode {
    Normal,  // unchanged
    Mono,    // left and right replaced by their mean
    Side,    // left and right replaced by half their difference
    Phone,   // mono, then limited to the phone range
};

// "normal", "mono", "side", "phone": the case's name, for log lines.
QString channelModeName(ChannelMode mode);

// One frequency range in Hz.
struct PlaybackBand {
    double low = 0;
    double high = 0;

    friend bool operator==(const PlaybackBand&, const PlaybackBand&) = default;
};

// The six default band-solo ranges: 0–80, 80–160, 160–320, 320–1300, 1300–5000, 5000–20000 Hz.
QList<PlaybackBand> defaultSoloBands();
// 300–4000 Hz.
PlaybackBand defaultPhoneBand();

// Each band clamped into 0...20000 Hz, its edges put in order, and an empty band (low == high)
// widened to 10 Hz (ending at 20000 at most). The list keeps its length.
QList<PlaybackBand> sanitizeBands(const QList<PlaybackBand>& bands);

// The stored band-solo ranges ("playbackSoloBands": twelve numbers, low and high per band),
// cleaned; the defaults when the value is missing, of another count, holds anything but
// numbers, or a number that is not finite.
QList<PlaybackBand> loadSoloBands(const Preferences& preferences);
// The stored phone range ("playbackPhoneBand": two numbers), cleaned; 300–4000 Hz otherwise.
PlaybackBand loadPhoneBand(const Preferences& preferences);
void saveSoloBands(const QList<PlaybackBand>& bands, Preferences& preferences);
void savePhoneBand(Preferences& preferences, double low, double high);

// A band edge as buttons and menus show it: below 1000 Hz the rounded whole number ("80"),
// from 1000 Hz the kHz value, whole ("5k") or with one decimal as "%.1f" writes it ("1.3k",
// 1250 gives "1.2k"). "?" for a value that is not finite.
QString bandEdgeLabel(double hz);

// A loudness to the nearest tenth (halves away from zero), without decimals when whole, with
// a typographic minus (U+2212) and " LUFS": -14 gives "−14 LUFS", -9.25 "−9.3 LUFS".
QString formatLufs(double lufs);

// The section repeat mode Section loops, in seconds.
struct LoopRegion {
    double start = 0;
    double end = 0;

    friend bool operator==(const LoopRegion&, const LoopRegion&) = default;

    // Shortest region in use.
    static constexpr double kMinimumLength = 0.5;

    // Both edges within 0...max(duration, 0.5), in order, at least 0.5 s apart (widened after
    // the start, or ending at the end when there is no room).
    LoopRegion clamped(double duration) const;
    // 15 % of the track (at least 4 s, at most the track), at 20 % of it when the playhead is
    // at the start, else at the playhead.
    static LoopRegion defaultRegion(double duration, double playhead);
};

// The listening state of the play in progress.
struct ListenTracker {
    double listenedSeconds = 0;  // how far the playhead moved while playing
    bool recorded = false;
    double trackDuration = 0;
    // Wall-clock time spent playing: listening never counts more than this.
    double playingSeconds = 0;

    // Listening that counts a play, and the longest step one observation may add.
    static constexpr double kCountedSeconds = 12.0;
    static constexpr double kLongestStep = 1.0;
};

// The loudness target of a stored target text: "-12", "-16", "-18" as numbers, "custom" the
// custom value (or -14 without one), anything else -14.
double loudnessTargetLufs(const QString& target, std::optional<double> custom);
// The attenuation in dB (never above 0) that brings a track of `integratedLufs` to the stored
// target, when loudness matching is on; 0 when it is off or the track is unmeasured.
double loudnessMatchGainDb(std::optional<double> integratedLufs, const Preferences& preferences);

}  // namespace quelto::playback
