#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "playback/playback_values.h"

namespace quelto::playback {

// What menus, rows and the player bar need of the one player of the process: its published
// state and the requests they make. Lives on the GUI thread; stateChanged() follows every
// change of the state below, and the two properties also have their own signals to bind to.
class PlaybackControls : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentTrackId READ currentTrackId NOTIFY currentTrackIdChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
public:
    using QObject::QObject;

    // The id of the loaded track; empty when none is loaded.
    virtual QString currentTrackId() const = 0;
    // Playback is running, as the views show it.
    virtual bool isPlaying() const = 0;
    bool hasCurrentTrack() const { return !currentTrackId().isEmpty(); }
    // A track is loaded, or the last play attempt failed.
    virtual bool hasActiveTrack() const = 0;
    virtual double duration() const = 0;  // seconds
    virtual RepeatMode repeatMode() const = 0;
    virtual bool isShuffleOn() const = 0;
    virtual QSet<int> soloBandIndices() const = 0;
    virtual ChannelMode channelMode() const = 0;
    // The six stored band-solo ranges (the defaults when none are stored).
    virtual QList<PlaybackBand> soloBands() const = 0;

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
    // Unloads the track (the playing track was deleted, the library is reset).
    virtual void stop() = 0;

Q_SIGNALS:
    void stateChanged();
    void currentTrackIdChanged(const QString& trackId);
    void playingChanged(bool playing);
};

}  // namespace quelto::playback
