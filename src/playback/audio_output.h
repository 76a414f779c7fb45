#pragma once

#include <functional>
#include <memory>

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

namespace quelto::playback {

class PlaybackPipeline;

// One stream on the audio output, playing the frames of one item's pipeline: a stream of our
// own on the sound server (pulse_audio_output.h), a QAudioSink where none answers, a stand-in
// in tests. Lives on the audio thread that made it and emits stateChanged() there.
class AudioOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts playing the frames of `pipeline`, which outlives the output's stop().
    virtual void start(PlaybackPipeline& pipeline) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    virtual QAudio::State state() const = 0;
    virtual QAudio::Error error() const = 0;
    // The item's playhead jumps: `move` asks the pipeline for the new place, at a moment when
    // the output takes no frames. What plays from then on is a new stretch; an output that can
    // drop what it holds from before the jump does so.
    virtual void jump(const std::function<void()>& move) = 0;
    // Microseconds of the present stretch played so far (since start() or the last jump()).
    virtual qint64 stretchUSecs() const = 0;
    // Whether the output has played anything since start(): audio its device has taken, not
    // audio merely handed on. A start that never plays is a failure, whatever the output says of
    // itself.
    virtual bool hasPlayed() const = 0;
    // Whether the device has stopped taking audio for now (a suspended or sleeping sink): what
    // the output holds waits, and so does the playhead.
    virtual bool outputSuspended() const { return false; }
    virtual void setVolume(float volume) = 0;
    // The pipeline has frames again after the output found it empty.
    virtual void framesArrived() {}
    // What the output is, for the log ("a QAudioSink on …").
    virtual QString describe() const = 0;

Q_SIGNALS:
    void stateChanged(QAudio::State state);
};

// Where items play: opens one output per item.
class AudioOutputDevice {
public:
    virtual ~AudioOutputDevice() = default;
    // The rate the device takes for float frames of `channels` channels at `rate` Hz: `rate`
    // itself when it is supported, else the device's own. Called on the audio thread; waits for
    // the device no longer than `deadline`.
    virtual int outputRate(int rate, int channels, QDeadlineTimer deadline) const = 0;
    // An output for `format`, or null when none can be opened by `deadline` (the start it is for
    // has failed by then); called on the audio thread.
    virtual std::unique_ptr<AudioOutput> open(const QAudioFormat& format,
                                              QDeadlineTimer deadline) = 0;
    // Gets ready for the next open without waiting for anything, so that the open takes less
    // time: called on the audio thread when the player starts and every so often after. Cheap
    // when there is nothing to do.
    virtual void prepare() {}
};

// Milliseconds of audio the QAudioSink output buffers: short, so that pauses and seeks are heard
// at once (it cannot drop what it has handed on).
inline constexpr int kSinkBufferMs = 100;

// The system's audio output `device` through QAudioSink; null for a null device.
std::shared_ptr<AudioOutputDevice> makeSinkDevice(const QAudioDevice& device);

// The output the app plays on: a stream of our own on the sound server while one answers, else
// a QAudioSink on the device `fallback` gives (none when that is null), asked on the audio
// thread only when no server answers. Tried afresh at each open, so a server that comes back is
// used again; the log says which output is in use whenever that changes. Preparing it connects
// to the server ahead of the open: at the player's start, and again once a server that went
// away answers again.
using FallbackLookup = std::function<QAudioDevice()>;
std::shared_ptr<AudioOutputDevice> makeSystemDevice(FallbackLookup fallback);

}  // namespace quelto::playback
