#pragma once

#include <memory>

#include <QString>

#include "platform/result.h"

struct AVFormatContext;

namespace quelto {

class CancelToken;

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const;
};
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;

// Opens a file on a local disk with libavformat and reads its header; stream information is
// left to the caller. The "file:" prefix keeps a colon in the path from naming another protocol,
// and the protocol whitelist keeps a playlist-like file from making libavformat open anything
// but local files. While a read blocks, `interrupted(opaque)` returning non-zero stops it;
// `opaque` must outlive the context. A failure is the negative AVERROR code, or
// ffmpeg::kLibraryUnavailable when the FFmpeg libraries could not be loaded.
Result<FormatContextPtr, int> openLocalMediaFile(const QString& path, int (*interrupted)(void*),
                                                 void* opaque);
// The same, stopped by `cancel`, which must outlive the context.
Result<FormatContextPtr, int> openLocalMediaFile(const QString& path, const CancelToken& cancel);

// For a caller that reads only sound, between the open and avformat_find_stream_info: discards
// every stream known not to be audio, which the stream information would otherwise decode (an
// attached 3000 x 3000 cover takes tens of milliseconds). A stream whose kind is still unknown
// stays: it may turn out to be the audio. Opening the file has queued each attached picture as
// a packet, to be read first; the discard comes too late for those, so they are flushed.
// Opening reads no other packet, so nothing else is lost.
void discardWhatIsNotAudio(AVFormatContext& container);

}  // namespace quelto
