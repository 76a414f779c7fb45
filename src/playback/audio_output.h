#pragma once

#include <memory>

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>

class QIODevice;

namespace quelto::playback {

// One stream on the audio output, pulling its frames from a QIODevice: a QAudioSink in the app,
// a stand-in in tests. Lives on the thread that made it and emits stateChanged() there.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start(QIODevice* source) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual QAudio::State state() const = 0;
    virtual QAudio::Error error() const = 0;
    // Microseconds of audio played since start().
    virtual qint64 processedUSecs() const = 0;
    virtual void setVolume(float volume) = 0;

Q_SIGNALS:
    void stateChanged(QAudio::State state);
};

// Where items play: opens one output per item.
class AudioOutputDevice {
public:
    virtual ~AudioOutputDevice() = default;
    // The rate the device takes for float frames of `channels` channels at `rate` Hz: `rate`
    // itself when it is supported, else the device's own.
    virtual int outputRate(int rate, int channels) const = 0;
    // An output for `format` holding `bufferMs` of audio; called on the audio thread.
    virtual std::unique_ptr<AudioOutput> open(const QAudioFormat& format, int bufferMs) = 0;
};

// The system's audio output `device` through QAudioSink.
std::shared_ptr<AudioOutputDevice> makeSinkDevice(const QAudioDevice& device);

}  // namespace quelto::playback
