#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace quelto::app {

enum class RepeatMode { Off, Section, Track, All };
enum class ChannelMode { Normal, Mono, Side, Phone };

// One band-solo range in Hz.
struct SoloBand {
    double low = 0;
    double high = 0;
};

// The six default band-solo ranges: 0–80, 80–160, 160–320, 320–1300, 1300–5000, 5000–20000 Hz.
QList<SoloBand> defaultSoloBands();

// What the menus need of the one player of the process: its published state and the requests
// they make. Lives on the GUI thread; stateChanged() follows every change of the state below.
class PlaybackControls : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool hasCurrentTrack() const = 0;
    // A track is loaded, or the last play attempt failed.
    virtual bool hasActiveTrack() const = 0;
    virtual double duration() const = 0;  // seconds
    virtual RepeatMode repeatMode() const = 0;
    virtual bool isShuffleOn() const = 0;
    virtual QSet<int> soloBandIndices() const = 0;
    virtual ChannelMode channelMode() const = 0;
    // The six stored band-solo ranges (the defaults when none are stored).
    virtual QList<SoloBand> soloBands() const = 0;

    virtual void togglePlayPause() = 0;
    virtual void playPrevious() = 0;
    virtual void playNext() = 0;
    // Choosing the mode in force turns repeat off.
    virtual void setRepeatMode(RepeatMode mode) = 0;
    virtual void setShuffle(bool on) = 0;
    virtual void toggleSoloBand(int index) = 0;
    // Choosing the mode in force returns to normal.
    virtual void setChannelMode(ChannelMode mode) = 0;
    // Re-reads the loudness-matching settings and applies them to the current track.
    virtual void applyLoudnessMatching() = 0;

Q_SIGNALS:
    void stateChanged();
};

// Stands in until the player is wired to the shell: nothing is loaded and every request does
// nothing.
class IdlePlayback final : public PlaybackControls {
    Q_OBJECT
public:
    using PlaybackControls::PlaybackControls;

    bool hasCurrentTrack() const override { return false; }
    bool hasActiveTrack() const override { return false; }
    double duration() const override { return 0; }
    RepeatMode repeatMode() const override { return RepeatMode::Off; }
    bool isShuffleOn() const override { return false; }
    QSet<int> soloBandIndices() const override { return {}; }
    ChannelMode channelMode() const override { return ChannelMode::Normal; }
    QList<SoloBand> soloBands() const override { return defaultSoloBands(); }
    void togglePlayPause() override {}
    void playPrevious() override {}
    void playNext() override {}
    void setRepeatMode(RepeatMode) override {}
    void setShuffle(bool) override {}
    void toggleSoloBand(int) override {}
    void setChannelMode(ChannelMode) override {}
    void applyLoudnessMatching() override {}
};

// A band edge as the menus show it: below 1000 Hz the rounded number ("80"), from 1000 Hz the
// kHz value with one decimal and "k" ("1.3k"), without the decimal when it is whole ("5k").
QString bandEdgeLabel(double hz);
// A loudness to the nearest tenth (halves away from zero), without decimals when whole, with
// a typographic minus (U+2212) and " LUFS": -14 gives "−14 LUFS".
QString formatLufs(double lufs);

}  // namespace quelto::app
