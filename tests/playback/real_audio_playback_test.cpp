// The real player on a real sound server: FfmpegAudioBackend and PlaybackService on a private
// PulseAudio server with a null sink, on generated files, with what reaches the sink recorded
// from its monitor.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

#include "platform/preferences.h"
#include "playback/audio_output.h"
#include "playback/eq_tap_state.h"
#include "playback/ffmpeg_audio_backend.h"
#include "playback/playback_library.h"
#include "playback/playback_service.h"
#include "playback/playback_texts.h"
#include "playback/playback_values.h"
#include "support/audio_fixtures.h"
#include "support/child_test.h"
#include "support/file_playback_library.h"
#include "support/sink_audio.h"
#include "support/pulse_daemon.h"

namespace quelto::playback {
namespace {

using namespace Qt::StringLiterals;
using testing_support::PulseDaemon;
using testing_support::kLeadFrames;
using testing_support::lastFramesMono;
using testing_support::rmsDb;

double levelDb(const std::vector<float>& mono, double frequency)
{
    return testing_support::levelDb(mono, frequency, PulseDaemon::kSampleRate);
}

// One playhead report as the views see it, with the wall clock it came at.
struct TimeReport {
    double wall;
    double seconds;
};

// A jump back of the playhead: a report well below the one before it.
struct Turn {
    double wall;
    double from;
    double to;
};

std::vector<Turn> turnsOf(const std::vector<TimeReport>& reports)
{
    std::vector<Turn> turns;
    for (std::size_t i = 1; i < reports.size(); ++i) {
        if (reports[i].seconds < reports[i - 1].seconds - 0.5) {
            turns.push_back({reports[i].wall, reports[i - 1].seconds, reports[i].seconds});
        }
    }
    return turns;
}

const QString kSine440 = u"0.5*sin(2*PI*440*t)"_s;

class RealAudioPlayback : public testing::Test {
protected:
    void SetUp() override
    {
        daemon = testing_support::sinkForPlayback();
        ASSERT_NE(daemon, nullptr);
        ASSERT_TRUE(dir.isValid());
        makeService(std::make_unique<FfmpegAudioBackend>(tap));
        clock.start();
    }

    void makeService(std::unique_ptr<FfmpegAudioBackend> backend)
    {
        service.reset();
        service = std::make_unique<PlaybackService>(std::move(backend), tap, prefs, library,
                                                    PlaybackService::Hooks{});
        QObject::connect(service.get(), &PlaybackService::timeUpdated, service.get(),
                         [this](double seconds) {
                             reports.push_back({clock.elapsed() / 1000.0, seconds});
                         });
    }

    void TearDown() override
    {
        if (service) {
            service->stop();
        }
        service.reset();
    }

    // A 48 kHz stereo file made by ffmpeg from an aevalsrc expression.
    PlaybackTrack makeTrack(const QString& id, const QString& expression, double seconds)
    {
        const QString path =
            testing_support::sinkRateWav(dir.path(), id + u".wav"_s, expression, seconds);
        PlaybackTrack track;
        track.id = id;
        track.filePath = path;
        track.title = id;
        track.durationSeconds = seconds;
        track.analysisStatus = analysis::AnalysisStatus::Completed;
        return track;
    }

    // Records the last half second of the sink's monitor: the track must be heard there.
    void expectTheSinkHearsTheTrack(const char* what)
    {
        constexpr std::size_t kFrames = PulseDaemon::kSampleRate / 2;
        const std::vector<float> heard =
            lastFramesMono(daemon->recordMonitor(kFrames + kLeadFrames), kFrames);
        ASSERT_EQ(heard.size(), kFrames);
        EXPECT_GT(rmsDb(heard), -20.0) << what;
    }

    // Starts `index` of `tracks` and waits until the playhead has left 0.
    void startAndWaitForSound(const std::vector<PlaybackTrack>& tracks, int index)
    {
        for (const PlaybackTrack& track : tracks) {
            ASSERT_FALSE(track.filePath.isEmpty());
        }
        const PlaybackQueue queue = makeQueue(tracks);
        service->play((*queue)[static_cast<std::size_t>(index)], queue);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return service->isPlaying() && service->currentTime() > 0.1; }, 10000))
            << "the playhead never moved; at " << service->currentTime();
    }

    std::vector<PlaybackTrack> twoLongTracks()
    {
        return {makeTrack(u"A"_s, kSine440, 30), makeTrack(u"B"_s, kSine440, 30)};
    }

    // A track plays, the server stops, and the start of the second track must fail as "no
    // audio output": not playing, the message shown, no play counted.
    void expectAStartOnAStoppedServerToFail(const std::vector<PlaybackTrack>& tracks)
    {
        startAndWaitForSound(tracks, 0);
        service->stop();
        daemon->stopServer();
        QTest::qWait(500);

        service->play(tracks[1], makeQueue(tracks));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !service->failureMessage().isEmpty(); },
                                    FfmpegAudioBackend::kStartDeadlineMs + 5000))
            << "a start on a stopped server was taken for playing; playing "
            << service->isPlaying() << " at " << service->currentTime();
        EXPECT_EQ(service->failureMessage(), texts::kNoOutputDevice.toString());
        EXPECT_FALSE(service->isPlaying());
        EXPECT_EQ(service->failedPlayId(), std::optional<QString>(u"B"_s));
        QTest::qWait(1000);
        EXPECT_FALSE(service->isPlaying());
        EXPECT_EQ(library->playsWritten, 0);
    }

    bool waitUntilTime(double seconds, int timeoutMs)
    {
        return QTest::qWaitFor([this, seconds] { return service->currentTime() >= seconds; },
                               timeoutMs);
    }

    PulseDaemon* daemon = nullptr;
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(u"settings.json"_s)};
    std::shared_ptr<EqTapState> tap = std::make_shared<EqTapState>();
    std::shared_ptr<testing_support::FilePlaybackLibrary> library =
        std::make_shared<testing_support::FilePlaybackLibrary>();
    std::unique_ptr<PlaybackService> service;
    QElapsedTimer clock;
    std::vector<TimeReport> reports;
};

// The sink's recorder itself: a recording that does not fill in time fails the test and says
// how much came, instead of handing on a short recording whose last frames the checks measure
// (those would include the frames right after the switch before it).
TEST(RealAudioRecorder, ARecordingThatDoesNotFillFailsWithWhatCame)
{
    QString error;
    PulseDaemon* daemon = PulseDaemon::shared(&error);
    ASSERT_NE(daemon, nullptr) << error.toStdString();
    QByteArray recorded;
    EXPECT_NONFATAL_FAILURE(recorded = daemon->recordMonitor(PulseDaemon::kSampleRate * 60, 300),
                            "did not fill within 300 ms");
    EXPECT_TRUE(recorded.isEmpty());
}

TEST_F(RealAudioPlayback, CurrentTimeFollowsTheWallClock)
{
    startAndWaitForSound({makeTrack(u"A"_s, kSine440, 8)}, 0);
    reports.clear();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !reports.empty() && reports.back().wall - reports.front().wall >= 3.0; },
        6000))
        << "the 0.2 s observer stopped reporting";
    EXPECT_GE(reports.size(), 14u) << "a report every 0.2 s";
    const TimeReport& first = reports.front();
    const TimeReport& last = reports.back();
    EXPECT_NEAR(last.seconds - first.seconds, last.wall - first.wall, 0.3);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].seconds, reports[i - 1].seconds) << "no jump back while playing";
        EXPECT_LE(reports[i].wall - reports[i - 1].wall, 0.6) << "a tick went missing";
    }
    EXPECT_TRUE(service->isPlaying());
}

TEST_F(RealAudioPlayback, SectionLoopReturnsToItsStartAtItsEndEachTime)
{
    startAndWaitForSound({makeTrack(u"A"_s, kSine440, 8)}, 0);
    service->setRepeatMode(RepeatMode::Section);
    service->setLoopStart(1.0);
    service->setLoopEnd(2.0);
    ASSERT_EQ(service->loopRegion(), (LoopRegion{1.0, 2.0}));
    service->seek(1.0);
    reports.clear();

    ASSERT_TRUE(QTest::qWaitFor([this] { return turnsOf(reports).size() >= 3; }, 8000))
        << "fewer than three returns";
    const std::vector<Turn> turns = turnsOf(reports);
    for (std::size_t i = 0; i < turns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(turns[i].from, 2.0 - 0.02 - 1e-9);
        EXPECT_LE(turns[i].from, 2.0 + 0.25) << "the loop ran on past its end";
        EXPECT_DOUBLE_EQ(turns[i].to, 1.0) << "it returns to the loop's start";
        if (i > 0) {
            EXPECT_NEAR(turns[i].wall - turns[i - 1].wall, 1.0, 0.4)
                << "one pass of the section takes about its length";
        }
    }
}

TEST_F(RealAudioPlayback, PreviousAfterThreeAndAHalfSecondsRestartsTheTrack)
{
    startAndWaitForSound({makeTrack(u"A"_s, kSine440, 8), makeTrack(u"B"_s, kSine440, 8)}, 1);
    ASSERT_TRUE(waitUntilTime(3.5, 8000)) << "the playhead stands at " << service->currentTime();
    service->playPrevious();
    EXPECT_EQ(service->currentTrackId(), u"B"_s);
    EXPECT_EQ(service->currentTime(), 0.0);
    QTest::qWait(600);
    EXPECT_EQ(service->currentTrackId(), u"B"_s);
    EXPECT_TRUE(service->isPlaying());
    EXPECT_LT(service->currentTime(), 1.5) << "it plays on from the start";
}

TEST_F(RealAudioPlayback, ATrackPlaysToItsNaturalEnd)
{
    startAndWaitForSound({makeTrack(u"A"_s, kSine440, 1.5)}, 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !service->isPlaying(); }, 5000))
        << "the end was never noticed";
    EXPECT_EQ(service->currentTime(), 1.5);
    EXPECT_EQ(service->currentTrackId(), u"A"_s);
}

// Next and Previous start another track while one plays, and so replace the output. On our own
// stream every one of those starts is heard. On the QAudioSink that stands in where no sound
// server answers (whose destructor runs the audio thread's queued events, and which a null sink
// idle a moment before may keep silent for seconds) each start is heard or fails, and says so,
// within the start deadline: never a player that shows playing at 0:00.
TEST_F(RealAudioPlayback, EachOfManyStartsInARowIsHeardOrFails)
{
    const std::vector<PlaybackTrack> tracks{makeTrack(u"A"_s, kSine440, 20),
                                            makeTrack(u"B"_s, u"0.5*sin(2*PI*660*t)"_s, 20)};
    for (const bool sinkOnly : {false, true}) {
        SCOPED_TRACE(sinkOnly ? "QAudioSink" : "sound server stream");
        if (sinkOnly) {
            makeService(std::make_unique<FfmpegAudioBackend>(
                tap, FfmpegAudioBackend::DeviceLookup(
                         [] { return QMediaDevices::defaultAudioOutput(); })));
        }
        for (int start = 0; start < 7; ++start) {
            SCOPED_TRACE(start);
            const bool forward = start % 2 == 1;
            const QString expected = forward ? u"B"_s : u"A"_s;
            if (start == 0) {
                service->play(tracks[0], makeQueue(tracks));
            } else if (forward) {
                service->playNext();
            } else {
                service->playPrevious();
            }
            const auto heard = [&] {
                return service->currentTrackId() == expected && service->isPlaying() &&
                       service->currentTime() > 0.1;
            };
            const auto failed = [&] {
                return service->failedPlayId() == std::optional<QString>(expected) &&
                       !service->isPlaying() &&
                       service->failureMessage() == texts::kNoOutputDevice.toString();
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return heard() || (sinkOnly && failed()); },
                                        FfmpegAudioBackend::kStartDeadlineMs + 3000))
                << "the start stays silent; playing " << service->isPlaying() << " at "
                << service->currentTime() << ", message \""
                << service->failureMessage().toStdString() << "\"";
        }
        service->stop();
    }
}

TEST_F(RealAudioPlayback, BandSoloOfTheLowestBandLeavesTheHighToneFarBelow)
{
    QList<PlaybackBand> bands = defaultSoloBands();
    bands[0] = {0, 80};
    saveSoloBands(bands, prefs);
    startAndWaitForSound(
        {makeTrack(u"A"_s, u"0.3*sin(2*PI*50*t)+0.3*sin(2*PI*2000*t)"_s, 10)}, 0);
    QTest::qWait(300);

    constexpr std::size_t kFrames = PulseDaemon::kSampleRate;  // one second
    const std::vector<float> plain = lastFramesMono(daemon->recordMonitor(kFrames + kLeadFrames), kFrames);
    ASSERT_EQ(plain.size(), kFrames);
    const double plainLow = levelDb(plain, 50);
    const double plainHigh = levelDb(plain, 2000);
    EXPECT_GT(plainLow, -20.0) << "the file plays at its level";
    EXPECT_NEAR(plainLow, plainHigh, 6.0) << "both tones reach the sink";

    service->toggleSoloBand(0);
    QTest::qWait(600);
    const std::vector<float> solo = lastFramesMono(daemon->recordMonitor(kFrames + kLeadFrames), kFrames);
    ASSERT_EQ(solo.size(), kFrames);
    const double soloLow = levelDb(solo, 50);
    const double soloHigh = levelDb(solo, 2000);
    EXPECT_GE(soloLow - soloHigh, 30.0) << "50 Hz at " << soloLow << " dB, 2 kHz at " << soloHigh;
    EXPECT_GT(soloLow, plainLow - 6.0) << "the band itself passes";
}

TEST_F(RealAudioPlayback, SideModeOfIdenticalChannelsIsSilent)
{
    startAndWaitForSound({makeTrack(u"A"_s, kSine440, 10)}, 0);
    QTest::qWait(300);
    constexpr std::size_t kFrames = PulseDaemon::kSampleRate;
    const std::vector<float> plain = lastFramesMono(daemon->recordMonitor(kFrames + kLeadFrames), kFrames);
    ASSERT_EQ(plain.size(), kFrames);
    EXPECT_GT(rmsDb(plain), -20.0);

    service->setChannelMode(ChannelMode::Side);
    QTest::qWait(600);
    const std::vector<float> side = lastFramesMono(daemon->recordMonitor(kFrames + kLeadFrames), kFrames);
    ASSERT_EQ(side.size(), kFrames);
    EXPECT_LT(rmsDb(side), -70.0);
}

// An output asked for once the start it is for has run out of time opens nothing: the sound
// server has no time left to make a stream, and the QAudioSink that stands in where no server
// answers is no answer either, since the start has failed whatever opens now.
TEST_F(RealAudioPlayback, NoOutputOpensPastTheStartDeadline)
{
    QAudioFormat format;
    format.setSampleRate(PulseDaemon::kSampleRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    const std::shared_ptr<AudioOutputDevice> device =
        makeSystemDevice([] { return QMediaDevices::defaultAudioOutput(); });
    EXPECT_NE(device->open(format, QDeadlineTimer(FfmpegAudioBackend::kStartDeadlineMs)), nullptr)
        << "in time, the server's stream opens";
    EXPECT_EQ(device->open(format, QDeadlineTimer(0)), nullptr);
}

// The null sink suspended for as long as the object lives, as a sleeping or vanished output is:
// the server keeps the player's stream and takes nothing from it. The sink is resumed at the
// latest when the object goes, so that the tests after it have their sink.
class SuspendedSink {
public:
    explicit SuspendedSink(const PulseDaemon& daemon) : m_daemon(daemon)
    {
        m_suspended = m_daemon.suspendSink(true);
    }
    ~SuspendedSink() { resume(); }
    SuspendedSink(const SuspendedSink&) = delete;
    SuspendedSink& operator=(const SuspendedSink&) = delete;

    bool suspended() const { return m_suspended; }
    bool resume()
    {
        if (m_suspended && m_daemon.suspendSink(false)) {
            m_suspended = false;
        }
        return !m_suspended;
    }

private:
    const PulseDaemon& m_daemon;
    bool m_suspended = false;
};

// A start on an output that takes nothing fails as any silent start does: the message, nothing
// playing, no play counted; the first start of a session, and the next track while the one
// before waits for its output. Once the sink takes audio again, a start is heard.
TEST_F(RealAudioPlayback, AStartOnASuspendedSinkFailsAndCountsNoPlay)
{
    const std::vector<PlaybackTrack> tracks = twoLongTracks();
    for (const bool afterATrack : {false, true}) {
        SCOPED_TRACE(afterATrack ? "next track" : "first start");
        if (afterATrack) {
            startAndWaitForSound(tracks, 0);
        }
        SuspendedSink sink(*daemon);
        ASSERT_TRUE(sink.suspended());
        if (afterATrack) {
            service->playNext();
        } else {
            service->play(tracks[1], makeQueue(tracks));
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return !service->failureMessage().isEmpty(); },
                                    FfmpegAudioBackend::kStartDeadlineMs + 3000))
            << "a start on a suspended sink was taken for playing; playing "
            << service->isPlaying() << " at " << service->currentTime();
        EXPECT_EQ(service->failureMessage(), texts::kNoOutputDevice.toString());
        EXPECT_FALSE(service->isPlaying());
        EXPECT_EQ(service->failedPlayId(), std::optional<QString>(u"B"_s));
        EXPECT_EQ(service->currentTime(), 0.0);
        QTest::qWait(1000);
        EXPECT_FALSE(service->isPlaying());
        EXPECT_EQ(library->playsWritten, 0);

        ASSERT_TRUE(sink.resume());
        startAndWaitForSound(tracks, 0);
        EXPECT_TRUE(service->failureMessage().isEmpty()) << service->failureMessage().toStdString();
        expectTheSinkHearsTheTrack("the track reaches the sink");
        service->stop();
    }
}

// An output that stops taking audio while a track plays holds the playhead where the sound
// stopped; once it takes audio again, the playhead goes on from there with the wall clock.
TEST_F(RealAudioPlayback, ASinkSuspendedWhileATrackPlaysHoldsThePlayhead)
{
    startAndWaitForSound({makeTrack(u"A"_s, kSine440, 30)}, 0);
    ASSERT_TRUE(waitUntilTime(1.0, 5000)) << "the playhead stands at " << service->currentTime();
    SuspendedSink sink(*daemon);
    ASSERT_TRUE(sink.suspended());
    // pactl ran while this thread waited for it, and the track played on until the server took
    // the request: the playhead is read once the service has ticked since.
    QTest::qWait(400);
    const double atSuspend = service->currentTime();
    QTest::qWait(3000);
    const double held = service->currentTime();
    EXPECT_LE(held - atSuspend, 0.5) << "the playhead ran on while the sink took nothing";
    EXPECT_TRUE(service->isPlaying()) << "the track waits for its output";

    ASSERT_TRUE(sink.resume());
    const double resumedAt = clock.elapsed() / 1000.0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.elapsed() / 1000.0 - resumedAt >= 2.0; }, 5000));
    const double after = service->currentTime();
    EXPECT_NEAR(after - held, clock.elapsed() / 1000.0 - resumedAt, 0.4)
        << "the playhead goes on from where it was held, with the wall clock";
    EXPECT_TRUE(service->isPlaying());
    expectTheSinkHearsTheTrack("the track reaches the sink again");
}

// Where `count` frames of `heard` stand in `source` (both mono): the first frame at which they
// match, frame for frame, within a rounding error; -1 when nowhere. In noise any few frames
// match at one place only, and a wrong place is told after a frame or two.
qint64 findIn(const std::vector<float>& source, const float* heard, std::size_t count)
{
    constexpr double kError = 1e-3;
    for (std::size_t at = 0; at + count <= source.size(); ++at) {
        double error = 0;
        std::size_t i = 0;
        for (; i < count && error <= kError * double(count); ++i) {
            error += std::abs(double(source[at + i]) - double(heard[i]));
        }
        if (i == count && error <= kError * double(count)) {
            return static_cast<qint64>(at);
        }
    }
    return -1;
}

// A sink that was suspended while a track played, once it takes audio again, plays on from the
// place the bar has held meanwhile. The track is noise, so the frames recorded from the sink's
// monitor on either side of the suspension tell where in the track the sound stopped and where
// it went on. The recorder asks for a short latency, so the sink renders little ahead of what it
// has played: what it recorded is what was heard.
TEST_F(RealAudioPlayback, AResumedSinkPlaysOnFromWhereTheBarStands)
{
    constexpr int kSinkRate = PulseDaemon::kSampleRate;
    constexpr int kRecorderLatencyMs = 5;
    constexpr std::size_t kWindow = kSinkRate / 100;  // 10 ms
    const test::Samples noise = test::whiteNoise(std::size_t(kSinkRate) * 20, 8000, 79);
    const QString path = dir.filePath(u"noise.wav"_s);
    ASSERT_TRUE(test::writeWav(path, kSinkRate, 2, test::toChannels(noise, 2)));
    std::vector<float> source(noise.size());
    std::transform(noise.begin(), noise.end(), source.begin(),
                   [](std::int16_t s) { return float(s) / 32768.0f; });
    PlaybackTrack track;
    track.id = u"N"_s;
    track.filePath = path;
    track.title = u"noise"_s;
    track.durationSeconds = 20;
    track.analysisStatus = analysis::AnalysisStatus::Completed;

    testing_support::MonitorRecording recording(daemon->monitorSource(),
                                                dir.filePath(u"monitor.raw"_s), kRecorderLatencyMs);
    ASSERT_TRUE(recording.started());
    startAndWaitForSound({track}, 0);
    ASSERT_TRUE(waitUntilTime(2.0, 5000)) << "the playhead stands at " << service->currentTime();
    SuspendedSink sink(*daemon);
    ASSERT_TRUE(sink.suspended());
    // Everything the sink played before it stopped reaches the recording meanwhile.
    QTest::qWait(1500);
    const double held = service->currentTime();
    const qint64 resumedFrom = recording.frames();
    ASSERT_TRUE(sink.resume());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return recording.frames() >= resumedFrom + kSinkRate / 2; }, 5000))
        << "nothing reached the sink after the resume";

    // Where the sound stood on either side of the suspension: the nearest 10 ms that are found in
    // the track, a millisecond further at a time (the recorder may cut a block at the seam).
    constexpr qint64 kReach = kSinkRate / 10;
    constexpr qint64 kStep = kSinkRate / 1000;
    const std::vector<float> stereo = recording.read(resumedFrom - kReach, resumedFrom + kReach);
    ASSERT_EQ(stereo.size(), 4 * std::size_t(kReach));
    std::vector<float> heard(2 * std::size_t(kReach));
    for (std::size_t i = 0; i < heard.size(); ++i) {
        heard[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 2;
    }
    const float* seam = heard.data() + kReach;
    std::optional<double> stoppedAt;
    std::optional<double> resumedAt;
    for (qint64 away = 0; away + qint64(kWindow) <= kReach && !(stoppedAt && resumedAt);
         away += kStep) {
        if (!stoppedAt) {
            if (const qint64 at = findIn(source, seam - away - qint64(kWindow), kWindow); at >= 0) {
                stoppedAt = double(at + qint64(kWindow) + away) / kSinkRate;
            }
        }
        if (!resumedAt) {
            if (const qint64 at = findIn(source, seam + away, kWindow); at >= 0) {
                resumedAt = double(at - away) / kSinkRate;
            }
        }
    }
    ASSERT_TRUE(stoppedAt) << "the sound before the suspension is not the track's";
    ASSERT_TRUE(resumedAt) << "the sound after the resume is not the track's";
    // The recorder may miss the sink's first block after the resume: a few milliseconds.
    constexpr double kTolerance = 0.02;
    const auto where = [&] {
        // QString::number: a fraction written the same under every locale.
        return u"the bar held %1 s; the sound stopped at %2 s and went on at %3 s"_s
            .arg(QString::number(held), QString::number(*stoppedAt), QString::number(*resumedAt))
            .toStdString();
    };
    EXPECT_NEAR(*stoppedAt, held, kTolerance) << where();
    EXPECT_NEAR(*resumedAt, held, kTolerance) << where();
}

constexpr const char* kServerStopVariable = "QUELTO_PULSE_STOP_CHILD";

// Run only as the child of the test below, in a process of its own: stopping the server ends
// the audio output of the whole process.
TEST_F(RealAudioPlayback, ServerStopChild)
{
    if (qEnvironmentVariableIsEmpty(kServerStopVariable)) {
        GTEST_SKIP() << "runs only as the child of RealAudioServerStop.AServerStoppedBeforePlayFailsTheStart";
    }
    expectAStartOnAStoppedServerToFail(twoLongTracks());
}

// Runs `test` alone in a child process with `variable` set, and expects it to pass.
void runChildTest(const QString& test, const char* variable)
{
    testing_support::ChildTest child(test, {{QString::fromLatin1(variable), u"1"_s}});
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.waitForExit(std::chrono::seconds(90))) << child.output().toStdString();
    const QByteArray output = child.output();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(RealAudioServerStop, AServerStoppedBeforePlayFailsTheStart)
{
    runChildTest(u"RealAudioPlayback.ServerStopChild"_s, kServerStopVariable);
}

constexpr const char* kServerReturnVariable = "QUELTO_PULSE_RETURN_CHILD";

// Run only as the child of the test below: the server stops, a start fails as "no audio
// output", the server comes back on the same socket, and the next start plays, with sound at
// the sink, without a restart of the player.
TEST_F(RealAudioPlayback, ServerReturnChild)
{
    if (qEnvironmentVariableIsEmpty(kServerReturnVariable)) {
        GTEST_SKIP() << "runs only as the child of RealAudioServerStop.AServerThatComesBackPlaysAgain";
    }
    const std::vector<PlaybackTrack> tracks = twoLongTracks();
    expectAStartOnAStoppedServerToFail(tracks);

    QString error;
    ASSERT_TRUE(daemon->startServer(&error)) << error.toStdString();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        reports.clear();
        startAndWaitForSound(tracks, attempt);
        EXPECT_TRUE(service->failureMessage().isEmpty()) << service->failureMessage().toStdString();
        expectTheSinkHearsTheTrack("the track reaches the sink");
        service->stop();
    }
}

TEST(RealAudioServerStop, AServerThatComesBackPlaysAgain)
{
    runChildTest(u"RealAudioPlayback.ServerReturnChild"_s, kServerReturnVariable);
}

constexpr const char* kConnectAheadVariable = "QUELTO_PULSE_CONNECT_AHEAD_CHILD";
// The name the player's own connection gives itself on the server.
const QString kPlayerClient = u"QUELTO"_s;

// Run only as the child of the test below, in a process that has never played: a player just
// made connects to the sound server before anything is asked of it, and connects again when
// the server comes back, still before anything is asked; then the first play is heard.
TEST_F(RealAudioPlayback, ConnectAheadChild)
{
    if (qEnvironmentVariableIsEmpty(kConnectAheadVariable)) {
        GTEST_SKIP() << "runs only as the child of RealAudioServerStop.APlayerConnectsBeforeItIsAsked";
    }
    EXPECT_TRUE(QTest::qWaitFor([this] { return daemon->clientsNamed(kPlayerClient) == 1; }, 3000))
        << "a new player did not connect before its first play; clients named so: "
        << daemon->clientsNamed(kPlayerClient);

    daemon->stopServer();
    QTest::qWait(300);
    QString error;
    ASSERT_TRUE(daemon->startServer(&error)) << error.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([this] { return daemon->clientsNamed(kPlayerClient) == 1; }, 5000))
        << "the player did not connect to the server that came back; clients named so: "
        << daemon->clientsNamed(kPlayerClient);

    startAndWaitForSound(twoLongTracks(), 0);
    EXPECT_TRUE(service->failureMessage().isEmpty()) << service->failureMessage().toStdString();
    expectTheSinkHearsTheTrack("the first play after the server came back reaches the sink");
    EXPECT_EQ(daemon->clientsNamed(kPlayerClient), 1) << "the play made a connection of its own";
}

TEST(RealAudioServerStop, APlayerConnectsBeforeItIsAsked)
{
    runChildTest(u"RealAudioPlayback.ConnectAheadChild"_s, kConnectAheadVariable);
}

}  // namespace
}  // namespace quelto::playback
