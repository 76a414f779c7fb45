/*
 * Opens a media file and carries it through to a running decoder in one pass: container, stream
 * information, choice of stream, codec context. Each step needs what the one before it left
 * behind, and the first that fails ends the call with its stage and reason. The half-built result
 * owns the container and codec, so an early return also frees what was opened so far.
 */
#include "analysis/audio_stream_open.h"

namespace quelto::ffmpeg {

namespace {

AudioOpenFailure openFailure(AudioOpenFailure::Stage stage, const QString& what, int averror = 0)
{
    return AudioOpenFailure{stage, what, averror};
}

}  // namespace

Result<OpenedAudioStream, AudioOpenFailure> openFirstAudioStream(const QString& path,
                                                                 int (*interrupted)(void*),
                                                                 void* opaque)
{
    using Stage = AudioOpenFailure::Stage;
    auto opened = openLocalMediaFile(path, interrupted, opaque);
    if (!opened) {
        return fail(openFailure(Stage::Open, QStringLiteral("open"), opened.error()));
    }
    OpenedAudioStream result;
    // From here the result owns the container; ctx only borrows it.
    result.container = std::move(*opened);
    AVFormatContext* ctx = result.container.get();
    discardWhatIsNotAudio(*ctx);  // a cover is neither decoded nor read
    int rc = ffmpeg::avformat_find_stream_info(ctx, nullptr);
    if (rc < 0) {
        return fail(openFailure(Stage::StreamInfo, QStringLiteral("stream info"), rc));
    }
    // The first audio stream wins because the index is still -1 only until then. With video,
    // audio, audio, stream 1 is chosen and 0 and 2 are discarded.
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        if (result.streamIndex < 0 &&
            ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            result.streamIndex = static_cast<int>(i);
        } else {
            ctx->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    if (result.streamIndex < 0) {
        return fail(openFailure(Stage::NoAudioStream, QStringLiteral("no audio stream")));
    }
    AVStream* stream = ctx->streams[result.streamIndex];
    const AVCodec* decoder = ffmpeg::avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) {
        return fail(openFailure(
            Stage::Decoder,
            QStringLiteral("no decoder for ") +
                QString::fromUtf8(ffmpeg::avcodec_get_name(stream->codecpar->codec_id))));
    }
    result.codec.reset(ffmpeg::avcodec_alloc_context3(decoder));
    if (!result.codec) {
        return fail(openFailure(Stage::Decoder, QStringLiteral("out of memory")));
    }
    rc = ffmpeg::avcodec_parameters_to_context(result.codec.get(), stream->codecpar);
    if (rc >= 0) {
        // Copying the codec parameters does not set the packet time base, so it is given here,
        // before the decoder opens.
        result.codec->pkt_timebase = stream->time_base;
        rc = ffmpeg::avcodec_open2(result.codec.get(), decoder, nullptr);
    }
    if (rc < 0) {
        return fail(openFailure(Stage::Decoder, QStringLiteral("decoder"), rc));
    }
    // A decoder can open without knowing these values; refusing here keeps the promise that an
    // opened stream has both.
    if (result.codec->sample_rate <= 0 || result.codec->ch_layout.nb_channels <= 0) {
        return fail(
            openFailure(Stage::Decoder, QStringLiteral("stream has no sample rate or channels")));
    }
    return result;
}

}  // namespace quelto::ffmpeg
