/*
 * Answers every playback query with a fixed idle state and ignores every request, so code that
 * needs a player can be built without audio. No state is kept: after playNext() or
 * setShuffle(true) the getters still answer as before.
 */
#pragma once

#include "playback/playback_controls.h"

namespace quelto::testing_support {

// A player with nothing loaded, for windows that need one: every request does nothing.
class IdlePlayback final : public playback::PlaybackControls {
public:
    using PlaybackControls::PlaybackControls;

    // An empty id agrees with hasActiveTrack() being false; the two should change together.
    QString currentTrackId() const override { return {}; }
    bool isPlaying() const override { return false; }
    bool hasActiveTrack() const override { return false; }
    double duration() const override { return 0; }
    playback::RepeatMode repeatMode() const override { return playback::RepeatMode::Off; }
    bool isShuffleOn() const override { return false; }
    QSet<int> soloBandIndices() const override { return {}; }
    playback::ChannelMode channelMode() const override { return playback::ChannelMode::Normal; }
    QList<playback::PlaybackBand> soloBands() const override
    {
        // The usual bands are still listed, so a view has bands to show, while soloBandIndices()
        // reports none of them as soloed.
        return playback::defaultSoloBands();
    }
    void togglePlayPause() override {}
    void playPrevious() override {}
    void playNext() override {}
    void setRepeatMode(playback::RepeatMode) override {}
    void setShuffle(bool) override {}
    void toggleSoloBand(int) override {}
    void setChannelMode(playback::ChannelMode) override {}
    void applyLoudnessMatching() override {}
    void stop() override {}
};

}  // namespace quelto::testing_support
