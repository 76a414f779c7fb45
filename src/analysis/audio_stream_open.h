#pragma once

#include <QString>

#include "analysis/ffmpeg_handles.h"
#include "platform/local_media_file.h"
#include "platform/result.h"

// How both decoders (the analysis's and the player's) open a file: its first audio stream and
// a decoder for it, with every other stream left unread. Only for the files that decode with
// the FFmpeg libraries.
namespace quelto::ffmpeg {

struct OpenedAudioStream {
    FormatContextPtr container;
    int streamIndex = -1;
    CodecPtr codec;  // open, with a sample rate and channels
};

struct AudioOpenFailure {
    enum class Stage {
        Open,           // the file could not be opened as media
        StreamInfo,     // its streams could not be read
        NoAudioStream,  // it has no audio stream
        Decoder,        // the audio stream's decoder is missing or does not start
    };
    Stage stage = Stage::Open;
    // The step that failed ("open", "stream info", "decoder") when `averror` is set, else the
    // whole reason ("no audio stream", "no decoder for …").
    QString what;
    int averror = 0;  // FFmpeg's code, or 0
};

// Opens `path` (openLocalMediaFile, with its interrupt check) for decoding its first audio
// stream. The stream information libavformat gathers decodes a little of every stream it is
// not told to discard, an attached picture included, and a 3000×3000 cover takes longer to
// decode than the sound takes to start: every stream known not to be audio is discarded
// before that, and the cover that opening the file queued is dropped unread. After it every
// stream but the chosen one is discarded.
Result<OpenedAudioStream, AudioOpenFailure> openFirstAudioStream(const QString& path,
                                                                 int (*interrupted)(void*),
                                                                 void* opaque);

}  // namespace quelto::ffmpeg
