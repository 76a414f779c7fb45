#include "playback/ffmpeg_audio_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "platform/preferences.h"
#include "playback/eq_tap_state.h"
#include "playback/playback_pipeline.h"
#include "playback/playback_service.h"
#include "playback/playback_texts.h"
#include "support/file_playback_library.h"
#include "support/generated_audio.h"

namespace quelto::playback {
namespace {

using namespace Qt::StringLiterals;

// Without an output device an item fails to start, and says so; no sink is ever opened.
TEST(FfmpegAudioBackendTest, NoOutputDeviceFailsTheItem)
{
    FfmpegAudioBackend backend(std::make_shared<EqTapState>(), [] { return QAudioDevice(); });
    QSignalSpy failed(&backend, &AudioBackend::openFailed);
    const quint64 item =
        backend.load(QStringLiteral("/nowhere/track.flac"), AudioBackend::Clock::now());
    backend.play();
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.first().at(0).value<quint64>(), item);
    EXPECT_EQ(failed.first().at(1).value<AudioBackend::OpenFailure>(),
              AudioBackend::OpenFailure::NoOutputDevice);
    backend.unload();
    EXPECT_TRUE(std::isnan(backend.currentTime()));
}

// What a stand-in output does once started.
enum class OutputBehaviour {
    Plays,             // takes 20 ms of audio every 20 ms, as a working sink does
    FailsAtStart,      // stops with FatalError inside start(), as a sink without a server does
    FailsAfterStart,   // plays 50 ms, then stops with IOError
    TakesNothing,      // active, but never takes a frame
    TakesFirstFillOnly // takes one buffer's worth at once, then nothing (a server that never plays)
};

// What a test learns of the outputs a device opened, and asks of them.
struct OutputWatch {
    std::atomic<int> destroyed{0};
    // Stopping an output tells the audio thread to quit, as the backend's destructor does right
    // after its last call there: the thread may end before it returns to its event loop.
    bool quitOnStop = false;
};

// Stands in for an output: takes frames from the pipeline as `behaviour` says, and counts as
// having played once it has taken more than its buffer (100 ms) and a little.
class FakeOutput final : public AudioOutput {
public:
    FakeOutput(OutputBehaviour behaviour, const QAudioFormat& format, bool eventsWhenDestroyed,
               std::shared_ptr<OutputWatch> watch = {})
        : m_behaviour(behaviour),
          m_rate(format.sampleRate()),
          m_channels(format.channelCount()),
          m_eventsWhenDestroyed(eventsWhenDestroyed),
          m_watch(std::move(watch))
    {
        m_pull.setInterval(20);
        connect(&m_pull, &QTimer::timeout, this, [this] { take(20); });
    }
    // As Qt 6.4's QAudioSink does, when asked to.
    ~FakeOutput() override
    {
        if (m_watch) {
            ++m_watch->destroyed;
        }
        if (m_eventsWhenDestroyed) {
            QCoreApplication::processEvents();
        }
    }

    void start(PlaybackPipeline& pipeline) override
    {
        m_pipeline = &pipeline;
        m_error = QAudio::NoError;
        switch (m_behaviour) {
        case OutputBehaviour::FailsAtStart:
            setState(QAudio::StoppedState, QAudio::FatalError);
            return;
        case OutputBehaviour::Plays:
            m_pull.start();
            break;
        case OutputBehaviour::FailsAfterStart:
            QTimer::singleShot(50, this, [this] { setState(QAudio::StoppedState, QAudio::IOError); });
            break;
        case OutputBehaviour::TakesFirstFillOnly:
            take(kBufferMs);
            break;
        case OutputBehaviour::TakesNothing:
            break;
        }
        setState(QAudio::ActiveState, QAudio::NoError);
    }
    void suspend() override
    {
        m_pull.stop();
        setState(QAudio::SuspendedState, QAudio::NoError);
    }
    void resume() override
    {
        if (m_behaviour == OutputBehaviour::Plays) {
            m_pull.start();
        }
        setState(QAudio::ActiveState, QAudio::NoError);
    }
    void stop() override
    {
        if (m_eventsWhenDestroyed && m_state != QAudio::StoppedState) {
            QThread::msleep(100);  // as Qt's sink, which drains and disconnects its stream
        }
        m_pull.stop();
        setState(QAudio::StoppedState, QAudio::NoError);
        if (m_watch && m_watch->quitOnStop) {
            QThread::currentThread()->quit();
        }
    }
    QAudio::State state() const override { return m_state; }
    QAudio::Error error() const override { return m_error; }
    void jump(const std::function<void()>& move) override
    {
        move();
        m_stretchBase = m_taken;
    }
    qint64 stretchUSecs() const override { return (m_taken - m_stretchBase) * 1000000 / m_rate; }
    bool hasPlayed() const override { return m_taken > static_cast<qint64>(m_rate) * (kBufferMs + 50) / 1000; }
    void setVolume(float) override {}
    QString describe() const override { return u"a stand-in"_s; }

private:
    static constexpr int kBufferMs = 100;

    void take(int ms)
    {
        const auto frames = static_cast<std::size_t>(m_rate * ms / 1000);
        std::vector<float> chunk(frames * static_cast<std::size_t>(m_channels));
        m_taken += m_pipeline ? static_cast<qint64>(m_pipeline->pull(chunk.data(), frames)) : 0;
    }
    void setState(QAudio::State state, QAudio::Error error)
    {
        m_error = error;
        if (m_state != state) {
            m_state = state;
            Q_EMIT stateChanged(state);
        }
    }

    OutputBehaviour m_behaviour;
    int m_rate;
    int m_channels;
    bool m_eventsWhenDestroyed;
    std::shared_ptr<OutputWatch> m_watch;
    PlaybackPipeline* m_pipeline = nullptr;
    QTimer m_pull;
    QAudio::State m_state = QAudio::StoppedState;
    QAudio::Error m_error = QAudio::NoError;
    qint64 m_taken = 0;  // frames
    qint64 m_stretchBase = 0;
};

// Opens outputs that behave as `behaviours` says, one after the other (the last one for all the
// rest), each after `openMs` (as a server on a busy machine takes its time to make a stream).
class FakeOutputDevice final : public AudioOutputDevice {
public:
    explicit FakeOutputDevice(std::vector<OutputBehaviour> behaviours,
                              bool eventsWhenDestroyed = false, int openMs = 0)
        : m_behaviours(std::move(behaviours)),
          m_eventsWhenDestroyed(eventsWhenDestroyed),
          m_openMs(openMs)
    {
    }
    int outputRate(int rate, int, QDeadlineTimer) const override { return rate; }
    std::unique_ptr<AudioOutput> open(const QAudioFormat& format, QDeadlineTimer) override
    {
        QThread::msleep(static_cast<unsigned long>(m_openMs));
        const OutputBehaviour behaviour = m_behaviours[std::min(m_opened++, m_behaviours.size() - 1)];
        return std::make_unique<FakeOutput>(behaviour, format, m_eventsWhenDestroyed, watch);
    }

    std::shared_ptr<OutputWatch> watch;

private:
    std::vector<OutputBehaviour> m_behaviours;
    bool m_eventsWhenDestroyed;
    int m_openMs;
    std::size_t m_opened = 0;
};

FfmpegAudioBackend::OutputLookup fakeOutput(OutputBehaviour behaviour, int openMs = 0)
{
    auto device =
        std::make_shared<FakeOutputDevice>(std::vector<OutputBehaviour>{behaviour}, false, openMs);
    return [device] { return device; };
}

// An MP3 of varying bit rate without a Xing header that starts loud: 40 s long, where
// libavformat guesses some 16 s from the bit rate of its start. The position is not held to the
// guess.
TEST(FfmpegAudioBackendTest, AGuessedLengthHoldsNoPositionBack)
{
    QTemporaryDir dir;
    const QString path =
        test::varyingRateMp3(dir.path(), u"loud.mp3"_s, test::Mp3Start::Loud, false);
    if (path.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    FfmpegAudioBackend backend(std::make_shared<EqTapState>(), fakeOutput(OutputBehaviour::Plays));
    backend.load(path, AudioBackend::Clock::now());
    backend.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.currentTime() > 0.2; }, 5000));
    QSignalSpy seeked(&backend, &AudioBackend::seekFinished);
    backend.seek(30.0, 1);
    ASSERT_TRUE(seeked.wait(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return backend.currentTime() > 30.2; }, 5000))
        << "the position stays at " << backend.currentTime() << " s";
    backend.unload();
}

class FailedStart : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = test::generateSine(dir.path(), u"tone.wav"_s, 8);
        ASSERT_FALSE(path.isEmpty());
    }

    QTemporaryDir dir;
    QString path;
};

struct StartCase {
    const char* name;
    OutputBehaviour behaviour;
    bool fails;
};

class FailedStartCases : public FailedStart, public testing::WithParamInterface<StartCase> {};

// A start counts only when the output takes audio: any error the sink reports before that, or
// a sink that takes nothing within the deadline, fails the item as "no output".
TEST_P(FailedStartCases, TheBackendReportsWhetherTheOutputPlays)
{
    FfmpegAudioBackend backend(std::make_shared<EqTapState>(), fakeOutput(GetParam().behaviour));
    QSignalSpy failed(&backend, &AudioBackend::openFailed);
    const quint64 item = backend.load(path, AudioBackend::Clock::now());
    backend.play();
    QElapsedTimer clock;
    clock.start();
    const bool reported = failed.wait(FfmpegAudioBackend::kStartDeadlineMs + 2000);
    EXPECT_EQ(reported, GetParam().fails);
    if (GetParam().fails) {
        ASSERT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.first().at(0).value<quint64>(), item);
        EXPECT_EQ(failed.first().at(1).value<AudioBackend::OpenFailure>(),
                  AudioBackend::OpenFailure::NoOutputDevice);
    } else {
        EXPECT_EQ(backend.status(), AudioBackend::Status::Playing);
        EXPECT_GT(backend.currentTime(), 1.0) << "the playhead follows what the output took";
    }
    backend.unload();
}

const StartCase kStartCases[] = {
    {"AWorkingOutput", OutputBehaviour::Plays, false},
    {"FatalErrorAtStart", OutputBehaviour::FailsAtStart, true},
    {"IOErrorAfterStart", OutputBehaviour::FailsAfterStart, true},
    {"NothingTaken", OutputBehaviour::TakesNothing, true},
    {"OnlyTheFirstFillTaken", OutputBehaviour::TakesFirstFillOnly, true},
};
INSTANTIATE_TEST_SUITE_P(Outputs, FailedStartCases, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& start) {
                             return std::string(start.param.name);
                         });

// A start that gives no sound fails within the deadline, also when it replaces an output that
// plays: the old output's destructor may run the audio thread's queued events (Qt 6.4's
// QAudioSink does), and the new item's play() must not be lost among them.
TEST_F(FailedStart, AStartThatReplacesAPlayingOutputAndTakesNothingFails)
{
    auto device = std::make_shared<FakeOutputDevice>(
        std::vector<OutputBehaviour>{OutputBehaviour::Plays, OutputBehaviour::TakesNothing}, true);
    FfmpegAudioBackend backend(std::make_shared<EqTapState>(),
                               FfmpegAudioBackend::OutputLookup([device] { return device; }));
    QSignalSpy failed(&backend, &AudioBackend::openFailed);
    backend.load(path, AudioBackend::Clock::now());
    backend.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.currentTime() > 0.2; }, 5000))
        << "the first output plays";

    // play() comes while the audio thread replaces the first output, as it does in the app.
    const quint64 second = backend.load(path, AudioBackend::Clock::now());
    QThread::msleep(30);
    backend.play();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); },
                                FfmpegAudioBackend::kStartDeadlineMs + 2000))
        << "the second start stays silent and is never reported";
    EXPECT_LT(clock.elapsed(), FfmpegAudioBackend::kStartDeadlineMs + 1000);
    EXPECT_EQ(failed.first().at(0).value<quint64>(), second);
    EXPECT_EQ(failed.first().at(1).value<AudioBackend::OpenFailure>(),
              AudioBackend::OpenFailure::NoOutputDevice);
    backend.unload();
}

// The backend goes while its output plays, and the audio thread ends before its event loop has
// destroyed the output it let go: the output is destroyed once, also when its destructor runs
// the thread's queued events (Qt 6.4's QAudioSink does) and the engine goes among them.
TEST_F(FailedStart, AnOutputLetGoAsTheAudioThreadEndsIsDestroyedOnce)
{
    auto device =
        std::make_shared<FakeOutputDevice>(std::vector<OutputBehaviour>{OutputBehaviour::Plays}, true);
    device->watch = std::make_shared<OutputWatch>();
    {
        FfmpegAudioBackend backend(std::make_shared<EqTapState>(),
                                   FfmpegAudioBackend::OutputLookup([device] { return device; }));
        backend.load(path, AudioBackend::Clock::now());
        backend.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return backend.currentTime() > 0.2; }, 5000))
            << "the output plays";
        device->watch->quitOnStop = true;
    }
    EXPECT_EQ(device->watch->destroyed, 1);
}

// The service shows a failed start as a failure: not playing, the "no audio output" message,
// and no play counted however long the user waits.
TEST_F(FailedStart, TheServiceShowsTheFailureAndCountsNoPlay)
{
    for (OutputBehaviour behaviour : {OutputBehaviour::FailsAtStart, OutputBehaviour::TakesNothing}) {
        SCOPED_TRACE(static_cast<int>(behaviour));
        auto tap = std::make_shared<EqTapState>();
        Preferences prefs(dir.filePath(u"settings.json"_s));
        auto library = std::make_shared<testing_support::FilePlaybackLibrary>();
        double clock = 0;
        PlaybackService::Hooks hooks;
        hooks.monotonicSeconds = [&clock] { return clock; };
        PlaybackService service(std::make_unique<FfmpegAudioBackend>(tap, fakeOutput(behaviour)),
                                tap, prefs, library, hooks);
        PlaybackTrack track;
        track.id = u"T1"_s;
        track.filePath = path;
        track.title = u"Tone"_s;
        track.durationSeconds = 8;
        const PlaybackQueue queue = makeQueue(std::vector<PlaybackTrack>{track});
        service.play(track, queue);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.failureMessage().isEmpty(); },
                                    FfmpegAudioBackend::kStartDeadlineMs + 3000));
        EXPECT_EQ(service.failureMessage(), texts::kNoOutputDevice.toString());
        EXPECT_FALSE(service.isPlaying());
        EXPECT_EQ(service.currentTrackId(), QString());
        EXPECT_EQ(service.failedPlayId(), std::optional<QString>(u"T1"_s));
        // Ticks keep coming in a failed state and change nothing.
        for (int i = 0; i < 80; ++i) {
            clock += 0.5;
            service.handleTimeTick(i * 0.5);
        }
        QTest::qWait(100);
        EXPECT_EQ(library->playsWritten, 0);
        EXPECT_FALSE(service.isPlaying());
    }
}

struct SlowOpenCase {
    const char* name;
    OutputBehaviour behaviour;
    int openMs;
    bool fails;
};

class SlowOpenCases : public FailedStart, public testing::WithParamInterface<SlowOpenCase> {};

// The start deadline counts from the user's request, not from the moment the output is open: on
// a busy machine opening the output takes most of it, and a start whose output then takes
// nothing still fails within the deadline of the request. One whose output plays still starts
// when its open leaves it time to show that it plays: half a second is too little for a loaded
// machine under the sanitizers, and by the rule a start that shows nothing by then fails.
TEST_P(SlowOpenCases, TheStartDeadlineCountsFromTheRequest)
{
    const int kOpenMs = GetParam().openMs;
    // What the report takes to reach the service once the deadline has passed.
    constexpr int kDeliveryMs = 300;
    auto tap = std::make_shared<EqTapState>();
    Preferences prefs(dir.filePath(u"settings.json"_s));
    auto library = std::make_shared<testing_support::FilePlaybackLibrary>();
    PlaybackService service(
        std::make_unique<FfmpegAudioBackend>(tap, fakeOutput(GetParam().behaviour, kOpenMs)), tap,
        prefs, library, PlaybackService::Hooks{});
    PlaybackTrack track;
    track.id = u"T1"_s;
    track.filePath = path;
    track.title = u"Tone"_s;
    track.durationSeconds = 8;
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    service.play(track, makeQueue(std::vector<PlaybackTrack>{track}));
    const auto failed = [&] { return !service.failureMessage().isEmpty(); };
    if (GetParam().fails) {
        ASSERT_TRUE(QTest::qWaitFor(failed, FfmpegAudioBackend::kStartDeadlineMs + kOpenMs + 2000));
        EXPECT_LE(sinceRequest.elapsed(), FfmpegAudioBackend::kStartDeadlineMs + kDeliveryMs)
            << "the deadline ran from the end of the open, not from the request";
        EXPECT_EQ(service.failureMessage(), texts::kNoOutputDevice.toString());
        EXPECT_FALSE(service.isPlaying());
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed() || service.currentTime() > 0.2; }, 5000));
    // Past the deadline of the request: the start stands.
    QTest::qWait(std::max(0, FfmpegAudioBackend::kStartDeadlineMs + kDeliveryMs -
                                 static_cast<int>(sinceRequest.elapsed())));
    EXPECT_FALSE(failed()) << service.failureMessage().toStdString();
    EXPECT_TRUE(service.isPlaying());
}

const SlowOpenCase kSlowOpenCases[] = {
    {"SilentOutput", OutputBehaviour::TakesNothing, 1500, true},
    {"WorkingOutput", OutputBehaviour::Plays, 1000, false},
};
INSTANTIATE_TEST_SUITE_P(Outputs, SlowOpenCases, testing::ValuesIn(kSlowOpenCases),
                         [](const testing::TestParamInfo<SlowOpenCase>& start) {
                             return std::string(start.param.name);
                         });

}  // namespace
}  // namespace quelto::playback
