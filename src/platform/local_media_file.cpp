/*
 * Opens local files through the loaded libavformat functions and returns the context in a pointer
 * whose deleter closes it. The CancelToken overload only adapts the token to libavformat's C
 * callback and forwards to the general one. discardWhatIsNotAudio works on a context already
 * opened this way.
 */
#include "platform/local_media_file.h"

#include <QFile>

#include "platform/cancel_token.h"
#include "platform/ffmpeg_library.h"
#include "platform/ffmpeg_locator.h"

namespace quelto {

namespace {

int cancelRequested(void* opaque)
{
    return static_cast<const CancelToken*>(opaque)->isCancelled() ? 1 : 0;
}

}  // namespace

void FormatContextCloser::operator()(AVFormatContext* context) const
{
    ffmpeg::avformat_close_input(&context);
}

Result<FormatContextPtr, int> openLocalMediaFile(const QString& path, int (*interrupted)(void*),
                                                 void* opaque)
{
    if (ffmpeg::functions() == nullptr) {
        return fail(ffmpeg::kLibraryUnavailable);
    }
    AVFormatContext* raw = ffmpeg::avformat_alloc_context();
    if (raw == nullptr) {
        return fail(AVERROR(ENOMEM));
    }
    // Set before the open, because avformat_open_input already reads from the file and can block
    // there. This is why the context is allocated by hand.
    raw->interrupt_callback.callback = interrupted;
    raw->interrupt_callback.opaque = opaque;
    const QByteArray url = QFile::encodeName(FfmpegLocator::inputArgument(path));
    AVDictionary* options = nullptr;
    ffmpeg::av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int rc = ffmpeg::avformat_open_input(&raw, url.constData(), nullptr, &options);
    // The open leaves the entries it did not use in the dictionary, so it is freed on success and
    // failure alike.
    ffmpeg::av_dict_free(&options);
    if (rc < 0) {
        return fail(rc);  // avformat_open_input has freed the context
    }
    return FormatContextPtr(raw);
}

Result<FormatContextPtr, int> openLocalMediaFile(const QString& path, const CancelToken& cancel)
{
    // The cast only fits the void* parameter; cancelRequested reads the token as const again.
    return openLocalMediaFile(path, &cancelRequested, const_cast<CancelToken*>(&cancel));
}

void discardWhatIsNotAudio(AVFormatContext& container)
{
    bool pictureQueued = false;
    for (unsigned i = 0; i < container.nb_streams; ++i) {
        AVStream& stream = *container.streams[i];
        const AVMediaType type = stream.codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_UNKNOWN) {
            continue;
        }
        stream.discard = AVDISCARD_ALL;
        pictureQueued = pictureQueued || (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    }
    if (pictureQueued) {
        ffmpeg::avformat_flush(&container);
    }
}

}  // namespace quelto
