#include "playback/audio_output.h"

#include <QAudioSink>

namespace quelto::playback {

namespace {

class SinkOutput final : public AudioOutput {
public:
    SinkOutput(const QAudioDevice& device, const QAudioFormat& format, int bufferMs)
        : m_sink(device, format)
    {
        const qsizetype bytesPerMs = static_cast<qsizetype>(format.sampleRate()) *
                                     format.bytesPerFrame() / 1000;
        m_sink.setBufferSize(bytesPerMs * bufferMs);
        connect(&m_sink, &QAudioSink::stateChanged, this, &AudioOutput::stateChanged);
    }

    void start(QIODevice* source) override { m_sink.start(source); }
    void suspend() override { m_sink.suspend(); }
    void resume() override { m_sink.resume(); }
    void stop() override { m_sink.stop(); }
    QAudio::State state() const override { return m_sink.state(); }
    QAudio::Error error() const override { return m_sink.error(); }
    qint64 processedUSecs() const override { return m_sink.processedUSecs(); }
    void setVolume(float volume) override { m_sink.setVolume(volume); }

private:
    QAudioSink m_sink;
};

class SinkDevice final : public AudioOutputDevice {
public:
    explicit SinkDevice(QAudioDevice device) : m_device(std::move(device)) {}

    int outputRate(int rate, int channels) const override
    {
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::Float);
        if (m_device.isFormatSupported(format)) {
            return rate;
        }
        const int preferred = m_device.preferredFormat().sampleRate();
        return preferred > 0 ? preferred : rate;
    }

    std::unique_ptr<AudioOutput> open(const QAudioFormat& format, int bufferMs) override
    {
        return std::make_unique<SinkOutput>(m_device, format, bufferMs);
    }

private:
    QAudioDevice m_device;
};

}  // namespace

std::shared_ptr<AudioOutputDevice> makeSinkDevice(const QAudioDevice& device)
{
    if (device.isNull()) {
        return nullptr;
    }
    return std::make_shared<SinkDevice>(device);
}

}  // namespace quelto::playback
