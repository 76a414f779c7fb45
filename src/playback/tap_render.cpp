/*
 * Renders an audio file offline through the playback pipeline and its tap, and saves the result as
 * a 32-bit float WAV. The decoder feeds a pipeline that shares one tap state with the renderer;
 * blocks are pulled until it drains, and gathered in memory because the header needs the total
 * byte count before the samples.
 */
#include "playback/tap_render.h"

#include <cstring>
#include <thread>
#include <vector>

#include <QFile>
#include <QSaveFile>

#include "playback/eq_tap_state.h"
#include "playback/playback_pipeline.h"

namespace quelto::playback {

namespace {

// Shifts out the lowest byte first, so the result is little-endian on any host: 16 in 4 bytes
// gives 10 00 00 00 in hex.
void putLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

QByteArray floatWavHeader(int rate, int channels, quint32 dataBytes)
{
    QByteArray header;
    header.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
    putLe(header, 36 + dataBytes, 4);
    header.append("WAVEfmt ");
    putLe(header, 16, 4);
    putLe(header, 3, 2);  // IEEE float
    putLe(header, static_cast<quint32>(channels), 2);
    putLe(header, static_cast<quint32>(rate), 4);
    // Bytes per second: 48000 Hz stereo gives 384000, with 8 bytes per frame below.
    putLe(header, static_cast<quint32>(rate * channels * 4), 4);
    putLe(header, static_cast<quint32>(channels * 4), 2);
    putLe(header, 32, 2);
    header.append("data");
    putLe(header, dataBytes, 4);
    return header;
}

}  // namespace

Result<void> renderThroughTap(const QString& input, const QString& outputWav,
                              const TapSettings& settings)
{
    auto decoder = PlaybackDecoder::open(input);
    if (!decoder) {
        return fail(decoder.error());
    }
    auto tap = std::make_shared<EqTapState>();
    // Set before the pipeline starts, so the first block pulled comes after the settings are in
    // place.
    tap->setPendingBands(settings.bands);
    tap->setPendingMode(settings.mode, settings.phone.low, settings.phone.high);
    PlaybackPipeline pipeline(std::move(*decoder), tap, {});
    const int channels = pipeline.format().channels;
    const int rate = pipeline.format().sampleRate;
    pipeline.prepareTap();
    pipeline.start();

    std::vector<float> samples;
    std::vector<float> block(PlaybackPipeline::kBlockFrames * static_cast<std::size_t>(channels));
    while (true) {
        const std::size_t got = pipeline.pull(block.data(), PlaybackPipeline::kBlockFrames);
        // An empty pull may only mean that no audio is ready yet; isDrained() alone ends the loop.
        if (got == 0) {
            if (pipeline.isDrained()) {
                break;
            }
            std::this_thread::yield();
            continue;
        }
        // `got` counts frames, so 100 stereo frames append 200 floats.
        samples.insert(samples.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(got) * channels);
    }

    const auto dataBytes = static_cast<quint32>(samples.size() * sizeof(float));
    QSaveFile file(outputWav);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(QStringLiteral("playback"), 0, file.errorString());
    }
    file.write(floatWavHeader(rate, channels, dataBytes));
    file.write(reinterpret_cast<const char*>(samples.data()), static_cast<qint64>(dataBytes));
    // QSaveFile remembers a failed write and reports it here; the target is replaced only if
    // commit succeeds.
    if (!file.commit()) {
        return fail(QStringLiteral("playback"), 0, file.errorString());
    }
    return {};
}

}  // namespace quelto::playback
