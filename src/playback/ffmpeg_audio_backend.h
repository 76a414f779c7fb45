#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QAudioDevice>

#include <QThread>

#include "playback/audio_backend.h"
#include "playback/audio_output.h"

namespace quelto::playback {

class EqTapState;

// The real player: our FFmpeg decoder feeds a ring buffer on a thread of its own, and an audio
// output on the audio thread plays it through the band-solo tap: a stream of our own on the
// sound server, or a QAudioSink where none answers (audio_output.h).
//
// Mapping onto the player's reports: the output active = playing; suspended, or stopped with an
// error = paused (the service decides whether that was an interruption); idle while the ring
// still fills = waiting; idle after the decoder's end with the ring drained = the item's
// natural end. The playhead is the last seek target plus what the output has played since, so an
// output whose device stops taking audio (a suspended or sleeping sink) holds it: the item stays
// playing, waiting for its output, and goes on from there when the device takes audio again.
//
// A start counts only once the output plays audio. An error the output reports before that (of
// any kind, not only a failed open), or an output that has played nothing kStartDeadlineMs
// after the start was asked for, fails the item as openFailed(NoOutputDevice). The start is
// asked for at load()'s `requestedAt`, so opening the file and the output count towards the
// deadline (an item loaded with kNotAskedYet starts at its first play()); a resume by a later
// play() is asked for when it is called. The deadline is one timer, started by play() and
// stopped by pause(); nothing else starts it again.
class FfmpegAudioBackend final : public AudioBackend {
    Q_OBJECT
public:
    // The output each item plays on; a null device means there is none.
    using DeviceLookup = std::function<QAudioDevice()>;
    // The same as an output of our own; null means there is none.
    using OutputLookup = std::function<std::shared_ptr<AudioOutputDevice>()>;

    static constexpr int kStartDeadlineMs = 2000;

    // Plays on the system's output (makeSystemDevice): a stream of our own on the sound server,
    // else a QAudioSink on the default audio output of the moment. The connection to the server
    // is made from the start, off the GUI thread and without waiting for it, and made again
    // once a server that went away answers again: the first start of a session, and the first
    // after the server came back, are as quick as any other. Nothing is looked up on the GUI
    // thread at a load.
    explicit FfmpegAudioBackend(std::shared_ptr<EqTapState> tap, QObject* parent = nullptr);
    // Plays through a QAudioSink on the device `outputDevice` gives at each load.
    FfmpegAudioBackend(std::shared_ptr<EqTapState> tap, DeviceLookup outputDevice,
                       QObject* parent = nullptr);
    FfmpegAudioBackend(std::shared_ptr<EqTapState> tap, OutputLookup output,
                       QObject* parent = nullptr);
    ~FfmpegAudioBackend() override;

    quint64 load(const QString& path, Clock::time_point requestedAt) override;
    void unload() override;
    void play() override;
    void pause() override;
    void seek(double seconds, quint64 token = 0) override;
    double currentTime() const override;
    Status status() const override { return m_status; }
    void setVolume(float volume) override;

    class Engine;

private:
    FfmpegAudioBackend(std::shared_ptr<EqTapState> tap,
                       const std::shared_ptr<AudioOutputDevice>& keptReady, QObject* parent);
    void report(quint64 item, Status status);

    std::shared_ptr<EqTapState> m_tap;
    OutputLookup m_output;
    QThread m_thread;
    Engine* m_engine = nullptr;  // lives on m_thread
    quint64 m_nextItem = 0;
    quint64 m_item = 0;
    Status m_status = Status::Paused;
    std::shared_ptr<std::atomic<double>> m_time;
};

}  // namespace quelto::playback
