#include "playback/audio_output.h"

#include <mutex>

#include <QAudioSink>
#include <QIODevice>

#include "platform/logger.h"
#include "playback/playback_pipeline.h"
#include "playback/playback_texts.h"
#include "playback/pulse_audio_output.h"

namespace quelto::playback {

namespace {

// What the sink takes before it plays anything (its first fill), beyond its buffer: a sink
// that has taken no more than this has not played.
constexpr int kFirstFillSlackMs = 50;

// What the sink pulls: frames from the item's pipeline, already through the tap.
//
// Qt 6.4's pulse sink asks atEnd() whenever a read gives nothing, and QIODevice's own atEnd()
// of a sequential device is bytesAvailable() == 0, which QIODevice alone answers with its
// empty buffer: every pull that found the ring empty for a moment would read as the end of
// the stream, and the sink would drain the server's stream. So both say what the ring holds.
// Unbuffered, so that nothing read ahead of a seek waits in a buffer of QIODevice's own.
class PullDevice final : public QIODevice {
public:
    explicit PullDevice(PlaybackPipeline& pipeline) : m_pipeline(pipeline) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return static_cast<qint64>(m_pipeline.bufferedFrames()) * frameBytes() +
               QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return m_pipeline.isDrained(); }

    // Frames the sink has taken since the device was made.
    qint64 framesTaken() const { return m_framesTaken; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 frames = maxSize / frameBytes();
        if (frames <= 0) {
            return 0;
        }
        const std::size_t got =
            m_pipeline.pull(reinterpret_cast<float*>(data), static_cast<std::size_t>(frames));
        m_framesTaken += static_cast<qint64>(got);
        return static_cast<qint64>(got) * frameBytes();
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 frameBytes() const
    {
        return static_cast<qint64>(sizeof(float)) * m_pipeline.format().channels;
    }

    PlaybackPipeline& m_pipeline;
    qint64 m_framesTaken = 0;
};

class SinkOutput final : public AudioOutput {
public:
    SinkOutput(const QAudioDevice& device, const QAudioFormat& format)
        : m_sink(device, format),
          m_description(device.description()),
          m_firstFillFrames(static_cast<qint64>(format.sampleRate()) *
                            (kSinkBufferMs + kFirstFillSlackMs) / 1000)
    {
        const qsizetype bytesPerMs = static_cast<qsizetype>(format.sampleRate()) *
                                     format.bytesPerFrame() / 1000;
        m_sink.setBufferSize(bytesPerMs * kSinkBufferMs);
        connect(&m_sink, &QAudioSink::stateChanged, this, &AudioOutput::stateChanged);
    }

    ~SinkOutput() override { m_sink.stop(); }

    void start(PlaybackPipeline& pipeline) override
    {
        m_source = std::make_unique<PullDevice>(pipeline);
        m_source->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_processedBase = 0;
        m_sink.start(m_source.get());
    }
    void suspend() override { m_sink.suspend(); }
    void resume() override { m_sink.resume(); }
    void stop() override { m_sink.stop(); }
    QAudio::State state() const override { return m_sink.state(); }
    QAudio::Error error() const override { return m_sink.error(); }

    // The sink cannot drop what it has taken: the stretch counts from what it had played then.
    void jump(const std::function<void()>& move) override
    {
        move();
        m_processedBase = m_sink.processedUSecs();
    }
    qint64 stretchUSecs() const override { return m_sink.processedUSecs() - m_processedBase; }
    bool hasPlayed() const override
    {
        return m_source && m_source->framesTaken() > m_firstFillFrames;
    }
    void setVolume(float volume) override { m_sink.setVolume(volume); }
    void framesArrived() override
    {
        if (m_source) {
            Q_EMIT m_source->readyRead();
        }
    }
    QString describe() const override
    {
        return QStringLiteral("a QAudioSink on %1 (%2 ms buffer)").arg(m_description).arg(kSinkBufferMs);
    }

private:
    QAudioSink m_sink;
    QString m_description;
    qint64 m_firstFillFrames;
    std::unique_ptr<PullDevice> m_source;
    qint64 m_processedBase = 0;
};

class SinkDevice final : public AudioOutputDevice {
public:
    explicit SinkDevice(QAudioDevice device) : m_device(std::move(device)) {}

    // QAudioSink answers without waiting: the deadline is the start check's.
    int outputRate(int rate, int channels, QDeadlineTimer) const override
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

    std::unique_ptr<AudioOutput> open(const QAudioFormat& format, QDeadlineTimer) override
    {
        return std::make_unique<SinkOutput>(m_device, format);
    }

private:
    QAudioDevice m_device;
};

// Logs which output plays, once each time that changes (the first open included).
void noteOutputInUse(const QString& description)
{
    static std::mutex mutex;
    static QString last;
    std::lock_guard lock(mutex);
    if (description != last) {
        last = description;
        Logger::playback().info(texts::kLogAudioOutput.toString().arg(description));
    }
}

class SystemDevice final : public AudioOutputDevice {
public:
    explicit SystemDevice(FallbackLookup fallback) : m_fallback(std::move(fallback)) {}

    // The sound server resamples any rate; a QAudioSink says what its device takes.
    int outputRate(int rate, int channels, QDeadlineTimer deadline) const override
    {
        if (pulseServerAnswers(deadline)) {
            return rate;
        }
        const QAudioDevice fallback = fallbackDevice();
        if (fallback.isNull()) {
            return rate;
        }
        return SinkDevice(fallback).outputRate(rate, channels, deadline);
    }

    std::unique_ptr<AudioOutput> open(const QAudioFormat& format, QDeadlineTimer deadline) override
    {
        QString why;
        std::unique_ptr<AudioOutput> output = openPulseOutput(format, deadline, &why);
        // Past the deadline the start has failed whatever opens now: a server too busy to make
        // the stream in time is no reason to leave it for another output.
        if (!output && !deadline.hasExpired()) {
            if (const QAudioDevice fallback = fallbackDevice(); !fallback.isNull()) {
                output = SinkDevice(fallback).open(format, deadline);
            }
        }
        noteOutputInUse(output ? output->describe()
                               : texts::kLogNoAudioOutput.toString().arg(why));
        return output;
    }

    void prepare() override { preparePulseConnection(); }

private:
    QAudioDevice fallbackDevice() const { return m_fallback ? m_fallback() : QAudioDevice(); }

    FallbackLookup m_fallback;
};

}  // namespace

std::shared_ptr<AudioOutputDevice> makeSinkDevice(const QAudioDevice& device)
{
    if (device.isNull()) {
        return nullptr;
    }
    return std::make_shared<SinkDevice>(device);
}

std::shared_ptr<AudioOutputDevice> makeSystemDevice(FallbackLookup fallback)
{
    return std::make_shared<SystemDevice>(std::move(fallback));
}

}  // namespace quelto::playback
