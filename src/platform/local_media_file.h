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

}  // namespace quelto
