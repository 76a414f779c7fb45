#include "playback/ffmpeg_audio_backend.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include "playback/eq_tap_state.h"
#include "playback/playback_pipeline.h"

namespace quelto::playback {

namespace {

// How often the audio thread samples the output's played time. The service's 0.2 s observer
// reads the latest sample, so a finer step keeps what it reads close to what is heard.
constexpr int kPositionIntervalMs = 25;
// An output that stays active without playing anything this long after the last frame has ended.
constexpr int kStalledEndMs = 500;
// How often the output is got ready again (AudioOutputDevice::prepare): a sound server that
// went away is connected to again within this long of its return.
constexpr int kKeepReadyMs = 1000;

}  // namespace

// The audio thread's half: the item's pipeline and the output that plays it.
class FfmpegAudioBackend::Engine final : public QObject {
public:
    Engine(FfmpegAudioBackend* owner, std::shared_ptr<EqTapState> tap,
           std::shared_ptr<std::atomic<double>> time)
        : m_owner(owner),
          m_tap(std::move(tap)),
          m_time(std::move(time)),
          // Children, so that they move to the audio thread with the engine: a timer left on
          // the GUI thread cannot be started from there, and the playhead would only move when
          // the sink changes state.
          m_positionTimer(new QTimer(this)),
          m_startCheck(new QTimer(this)),
          m_keepReadyTimer(new QTimer(this))
    {
        m_positionTimer->setInterval(kPositionIntervalMs);
        m_positionTimer->setTimerType(Qt::PreciseTimer);
        connect(m_positionTimer, &QTimer::timeout, this, &Engine::observe);
        m_startCheck->setSingleShot(true);
        m_startCheck->setTimerType(Qt::PreciseTimer);
        connect(m_startCheck, &QTimer::timeout, this, &Engine::checkStart);
        m_keepReadyTimer->setInterval(kKeepReadyMs);
        connect(m_keepReadyTimer, &QTimer::timeout, this, [this] { m_keptReady->prepare(); });
    }

    // Gets `device` ready now and every kKeepReadyMs from now on.
    void keepReady(std::shared_ptr<AudioOutputDevice> device)
    {
        m_keptReady = std::move(device);
        m_keptReady->prepare();
        m_keepReadyTimer->start();
    }

    ~Engine() override { close(); }

    // `startBy` is the item's start deadline: its request and kStartDeadlineMs. The opening
    // counts towards it, and waits for the output no longer. `startAsked` false: the item is
    // only made ready, and its start deadline counts from its first play().
    void open(quint64 item, const QString& path, const std::shared_ptr<AudioOutputDevice>& device,
              QDeadlineTimer startBy, bool startAsked)
    {
        close();
        m_item = item;
        m_startBy = startBy;
        m_startAsked = startAsked;
        m_time->store(0);
        QAudioFormat format;
        auto decoder = PlaybackDecoder::open(path);
        if (!decoder) {
            openFailed(OpenFailure::Undecodable, decoder.error().message);
            return;
        }
        format.setSampleRate((*decoder)->format().sampleRate);
        format.setChannelCount((*decoder)->format().channels);
        format.setSampleFormat(QAudioFormat::Float);
        if (const int rate =
                device->outputRate(format.sampleRate(), format.channelCount(), startBy);
            rate > 0 && rate != format.sampleRate()) {
            decoder = PlaybackDecoder::open(path, rate);
            if (!decoder) {
                openFailed(OpenFailure::Undecodable, decoder.error().message);
                return;
            }
            format.setSampleRate(rate);
        }
        m_duration = (*decoder)->format().durationSeconds;

        PlaybackPipeline::Callbacks callbacks;
        callbacks.dataAvailable = [this, item] {
            QMetaObject::invokeMethod(this, [this, item] {
                if (item == m_item && m_sink) {
                    m_sink->framesArrived();
                }
            });
        };
        callbacks.seekDone = [this, item](quint64 token, bool ok) {
            QMetaObject::invokeMethod(this, [this, item, token, ok] {
                if (item == m_item) {
                    tell([token, ok](FfmpegAudioBackend* owner) {
                        Q_EMIT owner->seekFinished(token, ok);
                    });
                }
            });
        };
        callbacks.failed = [this, item](const QString& message) {
            QMetaObject::invokeMethod(this, [this, item, message] {
                if (item == m_item) {
                    tell([item, message](FfmpegAudioBackend* owner) {
                        Q_EMIT owner->itemFailed(item, message);
                    });
                }
            });
        };
        m_pipeline =
            std::make_unique<PlaybackPipeline>(std::move(*decoder), m_tap, std::move(callbacks));
        m_pipeline->prepareTap();
        m_pipeline->start();
        m_sink = device->open(format, startBy);
        if (!m_sink) {
            const quint64 opened = m_item;
            close();
            m_item = opened;
            openFailed(OpenFailure::NoOutputDevice, QStringLiteral("no audio output answers"));
            return;
        }
        m_sink->setVolume(m_volume);
        connect(m_sink.get(), &AudioOutput::stateChanged, this, &Engine::sinkStateChanged);
        m_outputTookAudio = false;
        m_started = false;
        m_endReported = false;
        m_stalledObservations = 0;
        m_lastPlayed = -1;
        m_seekBase = 0;
    }

    void play()
    {
        if (!m_sink) {
            return;
        }
        // The item's first play is the start its request asked for; a later one resumes now.
        const QDeadlineTimer startBy = m_started || !m_startAsked
                                           ? QDeadlineTimer(kStartDeadlineMs, Qt::PreciseTimer)
                                           : m_startBy;
        if (!m_started) {
            m_started = true;
            m_sink->start(*m_pipeline);
            if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
                failStart(sinkErrorText(m_sink->error()));
                return;
            }
        } else if (m_sink->state() == QAudio::SuspendedState) {
            m_sink->resume();
        } else if (m_sink->state() == QAudio::StoppedState) {
            m_sink->start(*m_pipeline);
        }
        m_positionTimer->start();
        if (!m_outputTookAudio) {
            m_startCheck->start(static_cast<int>(std::max<qint64>(startBy.remainingTime(), 0)));
        }
    }

    void pause()
    {
        m_startCheck->stop();  // a paused sink takes nothing: the deadline starts again on play
        if (m_sink && m_started && m_sink->state() != QAudio::StoppedState) {
            m_sink->suspend();
        }
        observe();
    }

    void seek(double seconds, quint64 token)
    {
        if (!m_pipeline) {
            if (token != 0) {
                tell([token](FfmpegAudioBackend* owner) { Q_EMIT owner->seekFinished(token, false); });
            }
            return;
        }
        m_endReported = false;
        m_stalledObservations = 0;
        m_seekBase = std::max(seconds, 0.0);
        m_time->store(m_seekBase);
        PlaybackPipeline* pipeline = m_pipeline.get();
        const auto move = [pipeline, seconds, token] { pipeline->requestSeek(seconds, token); };
        if (m_sink) {
            m_sink->jump(move);
        } else {
            move();
        }
    }

    void setVolume(float volume)
    {
        m_volume = volume;
        if (m_sink) {
            m_sink->setVolume(volume);
        }
    }

    void close()
    {
        m_positionTimer->stop();
        m_startCheck->stop();
        if (m_sink) {
            m_sink->disconnect(this);
            m_sink->stop();  // it takes no more frames from the pipeline
            // Destroyed from the event loop, never inside this call: Qt 6.4's QAudioSink runs
            // the thread's queued events in its destructor, which would deliver the next item's
            // play() while open() is still replacing the output, and that play() would find no
            // output and be lost. Not a child of the engine: when the thread ends before its
            // loop has destroyed the output, the output's destructor may delete the engine among
            // those events, and the engine would destroy the output a second time. The thread's
            // end still destroys it.
            m_sink.release()->deleteLater();
        }
        m_pipeline.reset();
        m_item = 0;
    }

private:
    template <class F>
    void tell(F f)
    {
        QPointer<FfmpegAudioBackend> owner(m_owner);
        QMetaObject::invokeMethod(m_owner, [owner, f = std::move(f)] {
            if (owner) {
                f(owner.data());
            }
        });
    }

    static QString sinkErrorText(QAudio::Error error)
    {
        switch (error) {
        case QAudio::NoError:
            return QStringLiteral("the audio output stopped");
        case QAudio::OpenError:
            return QStringLiteral("the audio output could not be opened");
        case QAudio::IOError:
            return QStringLiteral("the audio output could not be written to");
        case QAudio::UnderrunError:
            return QStringLiteral("the audio output ran dry");
        case QAudio::FatalError:
            return QStringLiteral("the audio output failed");
        }
        return QStringLiteral("the audio output failed");
    }

    // The output took nothing, or failed before it took anything: the item did not start.
    void failStart(const QString& message)
    {
        if (!m_sink) {
            return;  // already closed: reported once
        }
        const quint64 item = m_item;
        close();
        m_item = item;
        openFailed(OpenFailure::NoOutputDevice, message);
    }

    // The deadline after playing: an output that has played nothing by then is not playing,
    // whatever it says of itself and whatever the ring holds. A file read so slowly that nothing
    // was decoded in that time fails too: the user hears nothing either way.
    void checkStart()
    {
        if (!m_sink || m_outputTookAudio) {
            return;
        }
        noteOutputProgress();
        if (m_outputTookAudio || m_pipeline->isDrained()) {
            return;
        }
        failStart(m_sink->error() != QAudio::NoError
                      ? sinkErrorText(m_sink->error())
                      : QStringLiteral("the audio output played nothing"));
    }

    void noteOutputProgress()
    {
        if (!m_outputTookAudio && m_sink && m_sink->hasPlayed()) {
            m_outputTookAudio = true;
            m_startCheck->stop();
        }
    }

    void openFailed(OpenFailure failure, const QString& message)
    {
        const quint64 item = m_item;
        tell([item, failure, message](FfmpegAudioBackend* owner) {
            Q_EMIT owner->openFailed(item, failure, message);
        });
    }

    void reportStatus(Status status)
    {
        const quint64 item = m_item;
        tell([item, status](FfmpegAudioBackend* owner) { owner->report(item, status); });
    }

    void sinkStateChanged(QAudio::State state)
    {
        observe();
        switch (state) {
        case QAudio::ActiveState:
            reportStatus(Status::Playing);
            return;
        case QAudio::SuspendedState:
            reportStatus(Status::Paused);
            return;
        case QAudio::StoppedState:
            if (m_sink && m_sink->error() != QAudio::NoError) {
                if (!m_outputTookAudio) {
                    // Not from inside the sink's own signal: closing deletes the sink.
                    const quint64 item = m_item;
                    const QString message = sinkErrorText(m_sink->error());
                    QMetaObject::invokeMethod(
                        this,
                        [this, item, message] {
                            if (item == m_item) {
                                failStart(message);
                            }
                        },
                        Qt::QueuedConnection);
                    return;
                }
                reportStatus(Status::Paused);  // stopped by itself
            }
            return;
        case QAudio::IdleState:
            if (!reportEndIfDrained()) {
                reportStatus(Status::Waiting);
            }
            return;
        }
    }

    // The natural end: the decoder is done, the ring is empty and the sink has nothing left
    // (it went idle, or it has played nothing more for a while).
    bool reportEndIfDrained()
    {
        if (!m_pipeline || !m_sink || m_endReported || !m_pipeline->isDrained() ||
            m_sink->error() != QAudio::NoError) {
            return false;
        }
        const bool idle = m_sink->state() == QAudio::IdleState;
        const bool stalled = m_sink->state() == QAudio::ActiveState &&
                             m_stalledObservations * kPositionIntervalMs >= kStalledEndMs;
        if (!idle && !stalled) {
            return false;
        }
        m_endReported = true;
        const quint64 item = m_item;
        tell([item](FfmpegAudioBackend* owner) {
            owner->report(item, Status::Paused);
            Q_EMIT owner->itemEnded(item);
        });
        return true;
    }

    void observe()
    {
        if (!m_sink || !m_started) {
            return;
        }
        noteOutputProgress();
        const qint64 played = m_sink->stretchUSecs();
        // A suspended output still holds the last frames: they are heard once it plays again.
        m_stalledObservations = played == m_lastPlayed && !m_sink->outputSuspended()
                                    ? m_stalledObservations + 1
                                    : 0;
        m_lastPlayed = played;
        double time = m_seekBase + static_cast<double>(played) / 1e6;
        if (m_duration > 0) {
            time = std::min(time, m_duration);
        }
        m_time->store(time);
        reportEndIfDrained();
    }

    FfmpegAudioBackend* m_owner;
    std::shared_ptr<EqTapState> m_tap;
    std::shared_ptr<std::atomic<double>> m_time;
    std::unique_ptr<PlaybackPipeline> m_pipeline;
    std::unique_ptr<AudioOutput> m_sink;
    QTimer* m_positionTimer;
    QTimer* m_startCheck;
    QTimer* m_keepReadyTimer;
    std::shared_ptr<AudioOutputDevice> m_keptReady;
    QDeadlineTimer m_startBy;
    bool m_startAsked = true;
    quint64 m_item = 0;
    bool m_started = false;
    bool m_outputTookAudio = false;
    bool m_endReported = false;
    double m_seekBase = 0;
    qint64 m_lastPlayed = -1;
    int m_stalledObservations = 0;
    double m_duration = 0;
    float m_volume = 1;
};

FfmpegAudioBackend::FfmpegAudioBackend(std::shared_ptr<EqTapState> tap, QObject* parent)
    : FfmpegAudioBackend(
          std::move(tap),
          // Asked on the audio thread, and only where no sound server answers.
          makeSystemDevice([] { return QMediaDevices::defaultAudioOutput(); }), parent)
{
}

FfmpegAudioBackend::FfmpegAudioBackend(std::shared_ptr<EqTapState> tap,
                                       const std::shared_ptr<AudioOutputDevice>& keptReady,
                                       QObject* parent)
    : FfmpegAudioBackend(std::move(tap), OutputLookup([keptReady] { return keptReady; }), parent)
{
    Engine* engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine, keptReady] { engine->keepReady(keptReady); });
}

FfmpegAudioBackend::FfmpegAudioBackend(std::shared_ptr<EqTapState> tap, DeviceLookup outputDevice,
                                       QObject* parent)
    : FfmpegAudioBackend(
          std::move(tap),
          OutputLookup([lookup = std::move(outputDevice)] { return makeSinkDevice(lookup()); }),
          parent)
{
}

FfmpegAudioBackend::FfmpegAudioBackend(std::shared_ptr<EqTapState> tap, OutputLookup output,
                                       QObject* parent)
    : AudioBackend(parent),
      m_tap(std::move(tap)),
      m_output(std::move(output)),
      m_time(std::make_shared<std::atomic<double>>(0.0))
{
    m_thread.setObjectName(QStringLiteral("quelto-audio"));
    m_engine = new Engine(this, m_tap, m_time);
    m_engine->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
    m_thread.start();
}

FfmpegAudioBackend::~FfmpegAudioBackend()
{
    Engine* engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine] { engine->close(); },
                              Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

quint64 FfmpegAudioBackend::load(const QString& path, Clock::time_point requestedAt)
{
    const quint64 item = ++m_nextItem;
    m_item = item;
    m_time->store(0);
    m_status = Status::Waiting;
    std::shared_ptr<AudioOutputDevice> device = m_output();
    if (!device) {
        Engine* engine = m_engine;
        QMetaObject::invokeMethod(engine, [engine] { engine->close(); });
        QMetaObject::invokeMethod(
            this,
            [this, item] {
                Q_EMIT openFailed(item, OpenFailure::NoOutputDevice, QStringLiteral("no output device"));
            },
            Qt::QueuedConnection);
        return item;
    }
    // An item only made ready opens its output within the time a start would have.
    const bool startAsked = requestedAt != kNotAskedYet;
    const QDeadlineTimer startBy(
        (startAsked ? requestedAt : Clock::now()) + std::chrono::milliseconds(kStartDeadlineMs),
        Qt::PreciseTimer);
    Engine* engine = m_engine;
    QMetaObject::invokeMethod(
        engine, [engine, item, path, device = std::move(device), startBy, startAsked] {
            engine->open(item, path, device, startBy, startAsked);
        });
    return item;
}

void FfmpegAudioBackend::unload()
{
    m_item = 0;
    m_status = Status::Paused;
    Engine* engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine] { engine->close(); });
}

void FfmpegAudioBackend::play()
{
    Engine* engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine] { engine->play(); });
}

void FfmpegAudioBackend::pause()
{
    Engine* engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine] { engine->pause(); });
}

void FfmpegAudioBackend::seek(double seconds, quint64 token)
{
    m_time->store(std::max(seconds, 0.0));
    Engine* engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine, seconds, token] { engine->seek(seconds, token); });
}

double FfmpegAudioBackend::currentTime() const
{
    return m_item == 0 ? std::numeric_limits<double>::quiet_NaN() : m_time->load();
}

void FfmpegAudioBackend::setVolume(float volume)
{
    Engine* engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine, volume] { engine->setVolume(volume); });
}

void FfmpegAudioBackend::report(quint64 item, Status status)
{
    if (item != m_item) {
        return;
    }
    m_status = status;
    Q_EMIT statusChanged();
}

}  // namespace quelto::playback
