#include "playback/pulse_audio_output.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <pulse/pulseaudio.h>

#include "playback/playback_pipeline.h"

// How the stream is fed.
//
// Every frame the stream plays has an index: the stream's own byte index divided by the frame
// size. We write every block at its index (PA_SEEK_ABSOLUTE), so the index of what we write is
// always ours to know, and the server's timing tells which index is being heard now. Between
// the two lies what the server holds: we keep it at kPulseBufferMs, topping it up from the
// client thread every kTopUpMs and whenever the server asks (which it does only once its own
// share of the buffer runs low: with adjusted latency it counts on its sink holding the rest).
// Seldom: on a busy machine each wake-up of the client thread is one more chance to wait long
// for the processor, and a wait longer than what the server holds is a dropout; a top-up every
// kTopUpMs keeps that much less than kPulseBufferMs against such a wait.
//
// What is heard is what the server has consumed: the read index of its last timing report (we
// ask for one at each top-up, each request of the server's, each jump and whenever the sink or
// the stream stops or starts), less what its sink still holds, and the time since the report
// while the sink plays. It never runs past that read index. libpulse's own interpolated time
// (pa_stream_get_time) is no measure of it: it runs on while a sink that never started, or one
// suspended before the stream came, takes nothing, and it never goes back. So a suspended or
// sleeping sink holds the playhead where the sound stopped, a start on one has played nothing
// (and fails as any silent start does), and the writes stay within the buffer.
//
// A frame written at an index the server already holds replaces it; written below the server's
// read index, it makes the server rewind its sink and play it again from there. So a change is
// heard at once by writing over everything from the index heard now:
// - a seek or loop return: silence from the index heard, then the new place's first frames at
//   the index heard when they arrive;
// - a band or channel-mode change, or a volume change: the frames from the index heard are
//   filtered again with the new parameters. For that we keep the decoded frames as they were
//   before the tap (`m_history`), from the index heard up to the last one written.
// The server splits what it holds between its sink and the stream's queue (adjusted latency);
// the part the sink holds is rewound by the server when we write below its read index. (With
// early requests the sink keeps only a request's worth, but a null sink leaving idle then gave
// timing that ran ahead of what was heard, and the playhead stood still for half a second.)
//
// Threads: libpulse runs one client thread per connection (the threaded main loop), and calls
// our callbacks there with its lock held. Everything below that the callbacks touch is guarded
// by that lock; the audio thread takes it (MainloopLock) for the calls that change something (a
// start, a pause, a jump, a volume), never for its frequent readings of the playhead, which the
// client thread publishes in atomics. On a busy machine any thread may wait a long while for
// the processor, and one that does so holding the lock would keep the client thread from
// feeding the stream. For the same reason the client thread waits for nothing but the
// pipeline's short bookkeeping (playback_pipeline.h). State changes go to the audio thread as
// queued calls.

namespace quelto::playback {

namespace {

using namespace Qt::StringLiterals;

constexpr int kMinRequestMs = 20;
// The server starts playing once this much is queued (after a start, a seek or an underrun).
constexpr int kPrebufferMs = 60;
constexpr int kTopUpMs = 50;
constexpr int kConnectTimeoutMs = 2000;
// Frames of the decoded, unfiltered audio kept for rewrites; well beyond what the server holds.
constexpr int kHistorySeconds = 2;
constexpr std::size_t kChunkFrames = PlaybackPipeline::kBlockFrames;

class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : m_mainloop(mainloop)
    {
        pa_threaded_mainloop_lock(m_mainloop);
    }
    ~MainloopLock() { pa_threaded_mainloop_unlock(m_mainloop); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* m_mainloop;
};

QString pulseError(pa_context* context)
{
    return QString::fromUtf8(pa_strerror(context ? pa_context_errno(context) : PA_ERR_UNKNOWN));
}

void signalMainloop(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* mainloop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
}

// What waitUntil() waits for, from a context's or stream's state: ready (true), failed or ended
// (false), or still coming (none).
std::optional<bool> settled(bool ready, bool good)
{
    if (ready) {
        return true;
    }
    if (!good) {
        return false;
    }
    return std::nullopt;
}

// Waits on the client thread's signal until `settled` gives an answer; true when it is ready.
// Otherwise `why` says what went wrong: the server's error, or `lateText` after
// kConnectTimeoutMs or at `by`, whichever comes first. Called with the lock held.
bool waitUntil(pa_threaded_mainloop* mainloop, pa_context* context,
               const std::function<std::optional<bool>()>& settled, QDeadlineTimer by,
               const QString& lateText, QString* why)
{
    const qint64 timeoutMs = by.isForever()
                                 ? kConnectTimeoutMs
                                 : std::clamp<qint64>(by.remainingTime(), 0, kConnectTimeoutMs);
    const pa_usec_t deadline = pa_rtclock_now() + static_cast<pa_usec_t>(timeoutMs) * 1000;
    pa_time_event* wake = pa_context_rttime_new(context, deadline, &signalMainloop, mainloop);
    std::optional<bool> answer;
    while (!(answer = settled()) && pa_rtclock_now() < deadline) {
        pa_threaded_mainloop_wait(mainloop);
    }
    if (wake) {
        pa_threaded_mainloop_get_api(mainloop)->time_free(wake);
    }
    if (!answer || !*answer) {
        *why = answer ? pulseError(context) : lateText;
        return false;
    }
    return true;
}

// One connection to the sound server and the client thread that serves it. Outputs keep it
// alive; once the server has gone (the context failed or ended) it is never handed out again.
//
// Connecting takes a few round trips to the server, and the first start of a session, or the
// first after the server came back, would wait for them: prepare() begins a connection without
// waiting for it, so that the open that follows finds it ready, or waits only for the part that
// is left.
class PulseConnection {
public:
    // The connection in use, or a new one when there is none or the server went away; null
    // when no server answers by `by`. A connection still under way is waited for, as long as
    // `by` allows. Called on the audio thread.
    static std::shared_ptr<PulseConnection> acquire(QDeadlineTimer by, QString* why)
    {
        Shared& shared = sharedState();
        std::lock_guard lock(shared.mutex);
        if (!beginUnlessUnderWay(shared, why)) {
            return nullptr;
        }
        if (!shared.current->waitReady(by, why)) {
            // Given up on: the next attempt starts afresh.
            shared.current->m_gone = true;
            shared.current.reset();
            return nullptr;
        }
        return shared.current;
    }

    // Begins a connection when there is none or the server went away, and returns at once.
    static void prepare()
    {
        Shared& shared = sharedState();
        std::lock_guard lock(shared.mutex);
        QString why;
        beginUnlessUnderWay(shared, &why);
    }

    ~PulseConnection()
    {
        if (m_context) {
            {
                MainloopLock lock(m_mainloop);
                pa_context_set_state_callback(m_context, nullptr, nullptr);
                pa_context_disconnect(m_context);
                pa_context_unref(m_context);
            }
        }
        if (m_mainloop) {
            pa_threaded_mainloop_stop(m_mainloop);
            pa_threaded_mainloop_free(m_mainloop);
        }
    }

    pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    pa_context* context() const { return m_context; }
    QString server() const { return m_server; }

private:
    struct Shared {
        std::mutex mutex;
        std::shared_ptr<PulseConnection> current;
    };
    static Shared& sharedState()
    {
        static Shared shared;
        return shared;
    }

    PulseConnection() = default;

    // Under the shared lock: keeps the connection made or under way, or begins a new one when
    // there is none or its server went away; false (with `why`) when none could be begun.
    static bool beginUnlessUnderWay(Shared& shared, QString* why)
    {
        if (shared.current && !shared.current->m_gone.load()) {
            return true;
        }
        shared.current.reset();
        auto fresh = std::shared_ptr<PulseConnection>(new PulseConnection);
        if (!fresh->begin(why)) {
            return false;
        }
        shared.current = std::move(fresh);
        return true;
    }

    // Starts the client thread and asks the server for a connection; false (with `why`) when
    // that cannot even be asked.
    bool begin(QString* why)
    {
        m_gone = true;  // until the connection is under way
        m_mainloop = pa_threaded_mainloop_new();
        if (!m_mainloop) {
            *why = u"libpulse could not make its main loop"_s;
            return false;
        }
        pa_threaded_mainloop_set_name(m_mainloop, "quelto-pulse");
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "QUELTO");
        if (!m_context) {
            *why = u"libpulse could not make a context"_s;
            return false;
        }
        pa_context_set_state_callback(m_context, &PulseConnection::stateChanged, this);
        if (pa_threaded_mainloop_start(m_mainloop) < 0) {
            *why = u"libpulse could not start its thread"_s;
            return false;
        }
        MainloopLock lock(m_mainloop);
        // No server of our own making: where none runs, the app says so.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            *why = pulseError(m_context);
            return false;
        }
        // The state callback marks it gone from now on, should the server refuse it.
        m_gone = !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
        return !m_gone;
    }

    // Waits for the connection begun to be ready, until `by`.
    bool waitReady(QDeadlineTimer by, QString* why)
    {
        MainloopLock lock(m_mainloop);
        const auto ready = [this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return settled(state == PA_CONTEXT_READY, PA_CONTEXT_IS_GOOD(state));
        };
        if (!waitUntil(m_mainloop, m_context, ready, by, u"the sound server did not answer"_s,
                       why)) {
            return false;
        }
        if (m_server.isEmpty()) {
            if (const char* server = pa_context_get_server(m_context)) {
                m_server = QString::fromUtf8(server);
            }
        }
        return true;
    }

    static void stateChanged(pa_context* context, void* self)
    {
        auto* connection = static_cast<PulseConnection*>(self);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            connection->m_gone = true;
        }
        pa_threaded_mainloop_signal(connection->m_mainloop, 0);
    }

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    std::atomic<bool> m_gone{false};
    QString m_server;
};

class PulseOutput final : public AudioOutput {
public:
    PulseOutput(std::shared_ptr<PulseConnection> connection, const QAudioFormat& format)
        : m_connection(std::move(connection)),
          m_mainloop(m_connection->mainloop()),
          m_rate(format.sampleRate()),
          m_channels(format.channelCount()),
          m_frameBytes(static_cast<std::size_t>(format.channelCount()) * sizeof(float)),
          m_targetFrames(static_cast<std::int64_t>(format.sampleRate()) * kPulseBufferMs / 1000),
          m_historyFrames(static_cast<std::int64_t>(format.sampleRate()) * kHistorySeconds),
          m_history(static_cast<std::size_t>(m_historyFrames) * static_cast<std::size_t>(m_channels)),
          m_scratch(kChunkFrames * static_cast<std::size_t>(m_channels)),
          m_rendered(kChunkFrames * static_cast<std::size_t>(m_channels))
    {
    }

    ~PulseOutput() override { release(); }

    // Makes the stream on the server, corked; false (with `why`) when the server refuses or
    // has not made it by `by`.
    bool connectStream(QDeadlineTimer by, QString* why)
    {
        pa_context* context = m_connection->context();
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(m_rate),
                                  static_cast<std::uint8_t>(m_channels)};
        if (m_rate <= 0 || m_channels <= 0 || m_channels > static_cast<int>(PA_CHANNELS_MAX) ||
            !pa_sample_spec_valid(&spec)) {
            *why = u"the sound server takes no %1 channels at %2 Hz"_s.arg(m_channels).arg(m_rate);
            return false;
        }
        pa_channel_map map;
        if (!pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT)) {
            *why = u"no channel map for %1 channels"_s.arg(m_channels);
            return false;
        }
        MainloopLock lock(m_mainloop);
        m_stream = pa_stream_new(context, "QUELTO playback", &spec, &map);
        if (!m_stream) {
            *why = pulseError(context);
            return false;
        }
        pa_stream_set_state_callback(m_stream, &PulseOutput::streamStateChanged, this);
        pa_stream_set_write_callback(m_stream, &PulseOutput::writeRequested, this);
        pa_stream_set_suspended_callback(m_stream, &PulseOutput::suspendedChanged, this);
        const pa_buffer_attr attributes = pulseBufferAttributes(m_rate, m_frameBytes);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(m_stream, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
            *why = pulseError(context);
            return false;
        }
        const auto ready = [this] {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            return settled(state == PA_STREAM_READY, PA_STREAM_IS_GOOD(state));
        };
        if (!waitUntil(m_mainloop, context, ready, by, u"the sound server made no stream in time"_s,
                       why)) {
            return false;
        }
        m_topUp = pa_context_rttime_new(context, pa_rtclock_now() + kTopUpMs * 1000,
                                        &PulseOutput::toppingUp, this);
        return true;
    }

    void start(PlaybackPipeline& pipeline) override
    {
        bool broken = false;
        {
            MainloopLock lock(m_mainloop);
            broken = !m_stream || m_broken;
            if (!broken) {
                m_pipeline = &pipeline;
                m_stretchPending = true;
                service();
                cork(false);
            }
        }
        if (broken) {
            m_error = QAudio::FatalError;
            setState(QAudio::StoppedState);
            return;
        }
        m_error = QAudio::NoError;
        setState(QAudio::ActiveState);
    }

    void suspend() override
    {
        {
            MainloopLock lock(m_mainloop);
            cork(true);
        }
        setState(QAudio::SuspendedState);
    }

    void resume() override
    {
        {
            MainloopLock lock(m_mainloop);
            cork(false);
        }
        setState(QAudio::ActiveState);
    }

    void stop() override
    {
        release();
        setState(QAudio::StoppedState);
    }

    QAudio::State state() const override { return m_state; }
    QAudio::Error error() const override { return m_error; }

    void jump(const std::function<void()>& move) override
    {
        {
            MainloopLock lock(m_mainloop);
            move();  // under our lock: no frame of the new place is written before we know
            if (!m_stream || !m_pipeline || m_broken) {
                publish();
                return;
            }
            // What the server holds from the point heard on belongs before the jump.
            const std::int64_t from = heardIndex();
            std::fill(m_scratch.begin(), m_scratch.end(), 0.0f);
            for (std::int64_t at = from; at < m_written;) {
                const auto count = static_cast<std::size_t>(
                    std::min<std::int64_t>(m_written - at, static_cast<std::int64_t>(kChunkFrames)));
                storeHistory(at, m_scratch.data(), count);
                writeFrames(at, m_scratch.data(), count);
                at += static_cast<std::int64_t>(count);
            }
            m_stretchPending = true;
            m_drainSent = false;
            ++m_drainSerial;
            askForTiming();  // the new place starts where the sound is when its frames come
            publish();
        }
        if (m_state == QAudio::IdleState) {
            setState(QAudio::ActiveState);  // it had played to its end: now it plays again
        }
    }

    // The engine asks these every few milliseconds: they read what the client thread published
    // last (each time the server reports), never the main loop's lock. A caller holding that
    // lock keeps the client thread from feeding the stream, and a busy machine can stall any
    // thread for a while, lock held or not.
    qint64 stretchUSecs() const override
    {
        return m_publishedStretch.load(std::memory_order_relaxed);
    }
    bool hasPlayed() const override { return m_publishedPlayed.load(std::memory_order_relaxed); }
    bool outputSuspended() const override
    {
        return m_publishedSuspended.load(std::memory_order_relaxed);
    }

    void setVolume(float volume) override
    {
        MainloopLock lock(m_mainloop);
        m_volume = std::clamp(volume, 0.0f, 1.0f);
        if (m_stream && m_pipeline && !m_broken) {
            rewrite();
        }
    }

    void framesArrived() override
    {
        MainloopLock lock(m_mainloop);
        service();
    }

    QString describe() const override
    {
        return u"a stream of its own on the sound server %1 (%2 ms buffer)"_s
            .arg(m_connection->server())
            .arg(kPulseBufferMs);
    }

private:
    std::int64_t framesIn(pa_usec_t usec) const
    {
        return static_cast<std::int64_t>(usec * static_cast<pa_usec_t>(m_rate) / 1000000);
    }

    // The index the server has played out: its read index, less what its sink holds, as of its
    // last timing report, and the time since then while the sink plays; never beyond that read
    // index. It only grows (the server rewinds only what it has not played); 0 before the
    // first report.
    std::int64_t consumedIndex() const
    {
        const pa_timing_info* info = m_stream ? pa_stream_get_timing_info(m_stream) : nullptr;
        if (info && !info->read_index_corrupt) {
            const std::int64_t read = info->read_index / static_cast<std::int64_t>(m_frameBytes);
            std::int64_t played = read - framesIn(info->sink_usec);
            if (info->playing && !m_corked && pa_stream_is_suspended(m_stream) <= 0) {
                played += framesIn(pa_timeval_age(&info->timestamp));
            }
            m_consumed = std::max(m_consumed, std::min(played, read));
        }
        return m_consumed;
    }

    // The index heard now, within what we still keep and have written.
    std::int64_t heardIndex() const
    {
        return std::clamp(consumedIndex(), m_historyStart, m_written);
    }

    void cork(bool corked)
    {
        if (m_stream && !m_broken) {
            m_corked = corked;
            if (pa_operation* operation = pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr)) {
                pa_operation_unref(operation);
            }
            askForTiming();
            publish();
        }
    }

    // Asks the server where it is, unless a question is still out.
    void askForTiming()
    {
        if (!m_stream || m_broken || m_timing) {
            return;
        }
        m_timing = pa_stream_update_timing_info(m_stream, &PulseOutput::timingArrived, this);
    }

    // Client thread (or the audio thread under the lock): take in tap changes, top the server
    // up, and tell when everything has been written.
    void service()
    {
        if (!m_stream || !m_pipeline || m_broken) {
            publish();
            return;
        }
        if (!m_pipeline->tapIsCurrent() || m_volume != m_renderedVolume) {
            rewrite();
        }
        fill();
        if (!m_played && consumedIndex() > 0) {
            m_played = true;
        }
        if (!m_drainSent && !m_stretchPending && m_pipeline->isDrained()) {
            m_drainSent = true;
            m_drainSentSerial = m_drainSerial;
            if (pa_operation* operation = pa_stream_drain(m_stream, &PulseOutput::drained, this)) {
                pa_operation_unref(operation);
            }
        }
        publish();
    }

    // Under the lock: what the engine reads without it.
    void publish()
    {
        m_publishedStretch.store(currentStretchUSecs(), std::memory_order_relaxed);
        m_publishedPlayed.store(m_played, std::memory_order_relaxed);
        m_publishedSuspended.store(m_stream && pa_stream_is_suspended(m_stream) > 0,
                                   std::memory_order_relaxed);
    }

    // Microseconds of the present stretch heard so far.
    qint64 currentStretchUSecs() const
    {
        if (!m_stream || m_stretchPending) {
            return 0;
        }
        const std::int64_t heard = std::min(heardIndex(), m_written);
        if (heard <= m_stretchStart) {
            return 0;
        }
        return (heard - m_stretchStart) * 1000000 / m_rate;
    }

    void fill()
    {
        const std::int64_t heard = heardIndex();
        m_historyStart = std::max(m_historyStart, heard);
        while (true) {
            // As much as keeps kPulseBufferMs ahead of what is heard, or more when the server
            // asks for it: a sink that has just left idle renders far ahead for a moment, and
            // would otherwise run the stream dry.
            const std::int64_t ahead = std::max<std::int64_t>(m_written - heard, 0);
            const std::size_t writable = pa_stream_writable_size(m_stream);
            const std::int64_t asked = writable == static_cast<std::size_t>(-1)
                                           ? 0
                                           : static_cast<std::int64_t>(writable / m_frameBytes);
            const std::int64_t room = m_historyFrames - (m_written - m_historyStart);
            const std::int64_t want = std::min({std::max(m_targetFrames - ahead, asked), room,
                                                static_cast<std::int64_t>(kChunkFrames)});
            if (want <= 0) {
                return;
            }
            const std::size_t got = m_pipeline->pullDry(m_scratch.data(), static_cast<std::size_t>(want));
            if (got == 0) {
                return;
            }
            if (m_stretchPending) {
                // The first frames after a start or a jump: from the point heard now on.
                m_stretchPending = false;
                m_written = heard;
                m_stretchStart = heard;
            }
            storeHistory(m_written, m_scratch.data(), got);
            renderAndWrite(m_written, got);
            m_written += static_cast<std::int64_t>(got);
        }
    }

    // Filters again everything written from the point heard on: the tap starts afresh there,
    // with whatever it was last handed, and at the present volume.
    void rewrite()
    {
        m_renderedVolume = m_volume;
        m_pipeline->restartTap();
        if (m_stretchPending) {
            return;  // what the server holds is silence
        }
        for (std::int64_t at = heardIndex(); at < m_written;) {
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(m_written - at, static_cast<std::int64_t>(kChunkFrames)));
            renderAndWrite(at, count);
            at += static_cast<std::int64_t>(count);
        }
    }

    float* historyAt(std::int64_t index)
    {
        return m_history.data() +
               static_cast<std::size_t>(index % m_historyFrames) * static_cast<std::size_t>(m_channels);
    }

    void storeHistory(std::int64_t index, const float* frames, std::size_t count)
    {
        std::size_t done = 0;
        while (done < count) {
            const std::int64_t at = index + static_cast<std::int64_t>(done);
            const auto run = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(count - done), m_historyFrames - at % m_historyFrames));
            std::memcpy(historyAt(at), frames + done * static_cast<std::size_t>(m_channels),
                        run * m_frameBytes);
            done += run;
        }
    }

    // Frames [index, index + count) of the history through the tap and the volume, written at
    // their index. `count` is at most kChunkFrames.
    void renderAndWrite(std::int64_t index, std::size_t count)
    {
        std::size_t done = 0;
        while (done < count) {
            const std::int64_t at = index + static_cast<std::int64_t>(done);
            const auto run = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(count - done), m_historyFrames - at % m_historyFrames));
            std::memcpy(m_rendered.data() + done * static_cast<std::size_t>(m_channels), historyAt(at),
                        run * m_frameBytes);
            done += run;
        }
        m_pipeline->render(m_rendered.data(), count);
        if (m_renderedVolume != 1.0f) {
            for (std::size_t i = 0; i < count * static_cast<std::size_t>(m_channels); ++i) {
                m_rendered[i] *= m_renderedVolume;
            }
        }
        writeFrames(index, m_rendered.data(), count);
    }

    void writeFrames(std::int64_t index, const float* frames, std::size_t count)
    {
        if (pa_stream_write(m_stream, frames, count * m_frameBytes, nullptr,
                            index * static_cast<std::int64_t>(m_frameBytes), PA_SEEK_ABSOLUTE) < 0) {
            fail();
        }
    }

    // Client thread: the stream cannot go on.
    void fail()
    {
        if (m_broken) {
            return;
        }
        m_broken = true;
        const QAudio::Error error = m_played ? QAudio::IOError : QAudio::FatalError;
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                m_error = error;
                setState(QAudio::StoppedState);
            },
            Qt::QueuedConnection);
    }

    void setState(QAudio::State state)
    {
        if (m_state != state) {
            m_state = state;
            Q_EMIT stateChanged(state);
        }
    }

    // Ends the stream; no callback of ours runs after this.
    void release()
    {
        MainloopLock lock(m_mainloop);
        if (m_topUp) {
            pa_threaded_mainloop_get_api(m_mainloop)->time_free(m_topUp);
            m_topUp = nullptr;
        }
        if (m_timing) {
            pa_operation_cancel(m_timing);
            pa_operation_unref(m_timing);
            m_timing = nullptr;
        }
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_set_suspended_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        m_pipeline = nullptr;
        publish();
    }

    static void streamStateChanged(pa_stream* stream, void* self)
    {
        auto* output = static_cast<PulseOutput*>(self);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            output->fail();
        }
        pa_threaded_mainloop_signal(output->m_mainloop, 0);
    }

    // The server has played some and asks for more: where is it now, and what it asks for.
    static void writeRequested(pa_stream*, std::size_t, void* self)
    {
        auto* output = static_cast<PulseOutput*>(self);
        output->askForTiming();
        output->service();
    }

    static void suspendedChanged(pa_stream*, void* self)
    {
        // Where the sink stopped, or from where it goes on: ask at once.
        auto* output = static_cast<PulseOutput*>(self);
        output->askForTiming();
        output->publish();
    }

    static void timingArrived(pa_stream*, int, void* self)
    {
        auto* output = static_cast<PulseOutput*>(self);
        if (output->m_timing) {
            pa_operation_unref(output->m_timing);
            output->m_timing = nullptr;
        }
        output->service();
    }

    static void toppingUp(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* self)
    {
        auto* output = static_cast<PulseOutput*>(self);
        output->askForTiming();
        output->service();
        pa_context_rttime_restart(output->m_connection->context(), event,
                                  pa_rtclock_now() + kTopUpMs * 1000);
    }

    static void drained(pa_stream*, int success, void* self)
    {
        auto* output = static_cast<PulseOutput*>(self);
        if (!success || !output->m_drainSent || output->m_drainSentSerial != output->m_drainSerial ||
            !output->m_pipeline || !output->m_pipeline->isDrained()) {
            return;
        }
        QMetaObject::invokeMethod(
            output,
            [output] {
                if (output->m_state == QAudio::ActiveState) {
                    output->setState(QAudio::IdleState);
                }
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<PulseConnection> m_connection;
    pa_threaded_mainloop* m_mainloop;
    const int m_rate;
    const int m_channels;
    const std::size_t m_frameBytes;
    const std::int64_t m_targetFrames;
    const std::int64_t m_historyFrames;

    // Under the main loop's lock.
    pa_stream* m_stream = nullptr;
    pa_time_event* m_topUp = nullptr;
    pa_operation* m_timing = nullptr;  // the timing question out, if any
    PlaybackPipeline* m_pipeline = nullptr;
    std::vector<float> m_history;   // decoded frames before the tap, by index
    std::vector<float> m_scratch;   // frames as pulled
    std::vector<float> m_rendered;  // frames as written
    std::int64_t m_written = 0;       // the index after the last frame written
    std::int64_t m_historyStart = 0;  // the first index still kept
    std::int64_t m_stretchStart = 0;  // the index of the first frame since the last jump
    bool m_stretchPending = true;     // a start or jump whose first frame is not written yet
    mutable std::int64_t m_consumed = 0;  // the index played out, as last known
    bool m_corked = true;
    bool m_played = false;
    bool m_broken = false;
    bool m_drainSent = false;
    quint64 m_drainSerial = 0;
    quint64 m_drainSentSerial = 0;
    float m_volume = 1.0f;
    float m_renderedVolume = 1.0f;

    // Written under the lock, read without it (publish()).
    std::atomic<qint64> m_publishedStretch{0};
    std::atomic<bool> m_publishedPlayed{false};
    std::atomic<bool> m_publishedSuspended{false};

    // Audio thread.
    QAudio::State m_state = QAudio::StoppedState;
    QAudio::Error m_error = QAudio::NoError;
};

}  // namespace

pa_buffer_attr pulseBufferAttributes(int rate, std::size_t frameBytes)
{
    const auto bytesFor = [rate, frameBytes](int ms) {
        return static_cast<std::uint32_t>(static_cast<std::size_t>(std::max(rate, 0)) *
                                          frameBytes * static_cast<std::size_t>(ms) / 1000);
    };
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = bytesFor(kPulseBufferMs);
    attributes.prebuf = bytesFor(kPrebufferMs);
    attributes.minreq = bytesFor(kMinRequestMs);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    return attributes;
}

std::unique_ptr<AudioOutput> openPulseOutput(const QAudioFormat& format, QDeadlineTimer deadline,
                                             QString* why)
{
    std::shared_ptr<PulseConnection> connection = PulseConnection::acquire(deadline, why);
    if (!connection) {
        return nullptr;
    }
    auto output = std::make_unique<PulseOutput>(connection, format);
    if (!output->connectStream(deadline, why)) {
        return nullptr;
    }
    return output;
}

void preparePulseConnection() { PulseConnection::prepare(); }

bool pulseServerAnswers(QDeadlineTimer deadline)
{
    QString why;
    return PulseConnection::acquire(deadline, &why) != nullptr;
}

}  // namespace quelto::playback
