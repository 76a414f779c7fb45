#pragma once

#include <QList>
#include <QString>

#include "playback/playback_values.h"
#include "platform/result.h"

namespace quelto::playback {

// What the tap should do to a file rendered offline.
struct TapSettings {
    QList<PlaybackBand> bands;
    ChannelMode mode = ChannelMode::Normal;
    PlaybackBand phone{300, 4000};
};

// Plays `input` through the player's own decoder, ring buffer and tap as fast as it decodes,
// with a sink that only collects, and writes what the sink would have heard to `outputWav`
// (32-bit float WAV at the file's rate). For listening checks and measurements without an
// audio device.
Result<void> renderThroughTap(const QString& input, const QString& outputWav,
                              const TapSettings& settings);

}  // namespace quelto::playback
