#include "import/audio_probe.h"

#include <cmath>

#include "import/media_file_info.h"
#include "platform/deadline.h"
#include "platform/ffmpeg_library.h"
#include "platform/local_media_file.h"

namespace quelto::import {

namespace {

std::optional<double> positiveSeconds(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

std::optional<double> durationOf(AVFormatContext& context, int streamIndex,
                                 const CancelToken& token)
{
    // A bit-rate guess may be several times the real length; the packets tell it.
    if (durationIsBitRateGuess(context)) {
        if (auto seconds = scannedStreamSeconds(context, streamIndex, token)) {
            return positiveSeconds(*seconds);
        }
    }
    const AVStream& stream = *context.streams[streamIndex];
    if (context.duration != AV_NOPTS_VALUE) {
        if (auto seconds = positiveSeconds(static_cast<double>(context.duration) / AV_TIME_BASE)) {
            return seconds;
        }
    }
    if (stream.duration != AV_NOPTS_VALUE) {
        return positiveSeconds(static_cast<double>(stream.duration) * av_q2d(stream.time_base));
    }
    return std::nullopt;
}

// libavformat opens any bytes named .flac as FLAC, and large garbage named .mp3 as MP3, each
// with an audio stream that has no channels and no sample rate: only a stream that has both
// carries sound.
bool isAudioStream(const AVStream& stream)
{
    const AVCodecParameters& codec = *stream.codecpar;
    return codec.codec_type == AVMEDIA_TYPE_AUDIO && codec.ch_layout.nb_channels > 0 &&
           codec.sample_rate > 0;
}

ProbeOutcome probe(const QString& path, const CancelToken& token)
{
    auto opened = openLocalMediaFile(path, token);
    if (!opened && opened.error() == ffmpeg::kLibraryUnavailable) {
        return ProbeOutcome::failed(ffmpeg::errorText(opened.error()));
    }
    if (!opened) {
        return ProbeOutcome::notAudio();
    }
    const FormatContextPtr context = std::move(*opened);
    // Only the sound is probed: a cover is neither decoded nor read here (the import takes its
    // bytes from the tags). Without full stream information some formats still name their
    // streams; carry on.
    discardWhatIsNotAudio(*context);
    ffmpeg::avformat_find_stream_info(context.get(), nullptr);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (isAudioStream(*context->streams[i])) {
            return ProbeOutcome::audio(durationOf(*context, static_cast<int>(i), token));
        }
    }
    return ProbeOutcome::notAudio();
}

}  // namespace

ProbeOutcome probeAudioFile(const QString& path, std::chrono::milliseconds deadline,
                            const CancelToken& cancel)
{
    const auto outcome = Deadline::run<ProbeOutcome>(
        deadline,
        [path](const CancelToken& token) -> Result<ProbeOutcome> { return probe(path, token); },
        cancel);
    if (outcome) {
        return *outcome;
    }
    return isTimeout(outcome.error()) ? ProbeOutcome::timedOut() : ProbeOutcome::notAudio();
}

}  // namespace quelto::import
