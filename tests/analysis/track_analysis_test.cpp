/*
 * Checks a whole TrackAnalysis run, in which a loudness measurement by ffmpeg goes on beside one
 * decode pass that feeds the waveform, the spectrum and, when asked, tempo and key. On a real file
 * each stage must equal what its own service gives. The remaining tests replace one side with a
 * source that never ends, a decoder that fails or a script in place of ffmpeg, to see how failure
 * and cancellation on one side reach the other. Tests that need the real ffmpeg are skipped when
 * it is not found.
 */
#include "analysis/track_analysis.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include "platform/ffmpeg_locator.h"
#include "support/fake_executable.h"
#include "support/generated_audio.h"
#include "support/log_capture.h"

namespace quelto::analysis {
namespace {

using namespace std::chrono_literals;
using Code = SoundReadError::Code;

// Silence without end: a pass over it stops only when it is told to.
class EndlessSource final : public AudioSource {
public:
    // The 600 s are only a statement: read() never reports an end, whatever length is given here.
    StreamFormat format() const override { return {44100, 2, 600.0}; }
    Result<std::size_t, DecodeError> read(float* out, std::size_t maxFrames) override
    {
        // maxFrames counts frames, not samples, so the buffer holds twice as many floats. The
        // factor must match the two channels in format().
        std::fill(out, out + maxFrames * 2, 0.0f);
        return maxFrames;
    }
};

// The opener ignores the path, so callers can name files that do not exist. Each open makes its
// own source, and the limits are the services' usual ones.
SoundAnalysisService endlessService()
{
    return SoundAnalysisService(
        DecodePass([](const QString&,
                      const InterruptCheck&) -> Result<std::unique_ptr<AudioSource>, DecodeError> {
            return std::unique_ptr<AudioSource>(std::make_unique<EndlessSource>());
        }),
        FrequencyService::kTimeLimit, WaveformService::kTimeLimit);
}

bool isCancellation(const SpectrumOutcome& outcome)
{
    // The order matters: error() may be read only once the outcome is known to be a failure.
    return !outcome && outcome.error().code == Code::Cancelled;
}

// Every stage gives what its own service gives on the file, and the stage times fit together.
TEST(TrackAnalysis, EveryStageEqualsItsOwnService)
{
    const auto ffmpeg = FfmpegLocator::locate();
    QTemporaryDir dir;
    // The second input is a 10 ms burst of 1 kHz every 0.5 s, which is the 120 BPM expected below.
    // The pink noise under it has a fixed seed, so each run analyses the same signal.
    const QString path = test::generateWithFfmpeg(
        dir.path(), QStringLiteral("clicks.flac"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("anoisesrc=c=pink:d=20:r=44100:a=0.2:seed=3"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=0.9*sin(2*PI*1000*t)*lt(mod(t\\,0.5)\\,0.01):s=44100:d=20"),
         QStringLiteral("-filter_complex"),
         QStringLiteral("[0][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo")});
    if (!ffmpeg || path.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    const LoudnessService loudness(*ffmpeg);
    const SoundAnalysisService sound;
    const TrackAnalysisResult result = TrackAnalysis(loudness, sound).run({path, 20.0, true});

    const auto alone = loudness.analyze(path, 20.0);
    ASSERT_TRUE(result.loudness);
    ASSERT_TRUE(alone);
    EXPECT_EQ(result.loudness->result.lufsIntegrated, alone->result.lufsIntegrated);
    EXPECT_EQ(result.loudness->result.truePeak, alone->result.truePeak);
    EXPECT_EQ(result.loudness->result.crestFactor, alone->result.crestFactor);
    EXPECT_TRUE(result.loudness->missingFields.isEmpty());

    EXPECT_EQ(result.waveform, WaveformService().peaks(path));
    EXPECT_EQ(result.spectrum, FrequencyService().analyze(path));
    // Two layers: the outer optional tells whether tempo and key were asked for, the inner result
    // whether they were found. Hence the double dereference below.
    ASSERT_TRUE(result.tempoKey.has_value());
    ASSERT_TRUE(*result.tempoKey);
    EXPECT_EQ(**result.tempoKey, TempoKeyService().analyze(path).value());
    EXPECT_NEAR((*result.tempoKey)->bpm.value_or(0), 120.0, 1.0);
    ASSERT_TRUE(result.format.has_value());
    EXPECT_EQ(result.format->channels, 2);

    const TrackAnalysisTimes& t = result.times;
    ASSERT_TRUE(t.tempoKey.has_value());
    // Each time is held against the total, not their sum, because stages overlap: the waveform and
    // spectrum times lie inside the decode pass.
    for (const auto stage : {t.loudness, t.waveform, t.spectrum, *t.tempoKey, t.decodePass}) {
        EXPECT_GT(stage.count(), 0);
        EXPECT_LE(stage, t.total);
    }
    EXPECT_LE(t.waveform, t.decodePass);
    EXPECT_LE(t.spectrum, t.decodePass);
}

TEST(TrackAnalysis, TempoAndKeyOnlyWhenAsked)
{
    const auto ffmpeg = FfmpegLocator::locate();
    const QString path = test::sharedSine(QStringLiteral("track-analysis.wav"), 6);
    if (!ffmpeg || path.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    const LoudnessService loudness(*ffmpeg);
    const SoundAnalysisService sound;
    const TrackAnalysisResult result = TrackAnalysis(loudness, sound).run({path, 6.0, false});
    EXPECT_TRUE(result.loudness);
    EXPECT_TRUE(result.waveform);
    EXPECT_TRUE(result.spectrum);
    // Not asked for is an empty optional, which differs from a failed analysis, and its time is
    // empty too rather than zero.
    EXPECT_FALSE(result.tempoKey.has_value());
    EXPECT_FALSE(result.times.tempoKey.has_value());
}

// The run has failed once loudness has: the pass stops instead of reading the file to its end.
TEST(TrackAnalysis, FailedLoudnessStopsThePass)
{
    // An empty path makes loudness fail without starting a process, while the pass beside it would
    // go on reading. That the other stages end as cancelled shows the failure was passed on to
    // them.
    const LoudnessService missing{QString()};
    const SoundAnalysisService sound = endlessService();
    const TrackAnalysisResult result =
        TrackAnalysis(missing, sound).run({QStringLiteral("/music/a.flac"), 300.0, true});

    ASSERT_FALSE(result.loudness);
    EXPECT_EQ(std::get<AnalysisError>(result.loudness.error()).kind,
              AnalysisError::Kind::FfmpegBinaryMissing);
    EXPECT_TRUE(isCancellation(result.spectrum));
    ASSERT_FALSE(result.waveform);
    EXPECT_EQ(result.waveform.error().code, Code::Cancelled);
    ASSERT_TRUE(result.tempoKey.has_value());
    ASSERT_FALSE(*result.tempoKey);
    EXPECT_TRUE(toError(result.tempoKey->error()).cancellation);
}

// A file the decoder cannot read: the waveform's and the spectrum's reads fail at once, beside
// a loudness run that fails a moment later (ffmpeg exits 1) or measures the file. A failed run
// has its one line about the file, from the caller; the reads add nothing to it.
TEST(TrackAnalysis, ReadsOfAFileWhoseLoudnessFailedLogNothing)
{
    const auto ffmpeg = FfmpegLocator::locate();
    QTemporaryDir dir;
    const QString path = test::generateWithFfmpeg(
        dir.path(), QStringLiteral("tone.wav"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=2")});
    if (!ffmpeg || path.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    // Fails on opening, before any samples, so neither read gets as far as a first block.
    const SoundAnalysisService undecodable(
        DecodePass([](const QString&,
                      const InterruptCheck&) -> Result<std::unique_ptr<AudioSource>, DecodeError> {
            return fail(DecodeError{DecodeErrorCode::DecodeFailed, QStringLiteral("bad frame")});
        }),
        FrequencyService::kTimeLimit, WaveformService::kTimeLimit);
    // The failing script waits 0.3 s so that both reads have failed before loudness does. Whether
    // to log them therefore cannot be settled when they fail, only once the loudness outcome is
    // known.
    const struct {
        const char* name;
        QString ffmpeg;
        int readLines;  // "decoder failed to start" lines of the two reads
    } cases[] = {
        {"loudness fails",
         test::writeScript(dir.path(), QStringLiteral("failing-ffmpeg"),
                           QStringLiteral("sleep 0.3\necho 'Invalid data found' >&2\nexit 1\n")),
         0},
        {"loudness measured", *ffmpeg, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, in place before the run, so lines from one case are not
        // counted in the next.
        const testing_support::LogCapture log;
        const LoudnessService loudness(c.ffmpeg);
        const TrackAnalysisResult result =
            TrackAnalysis(loudness, undecodable).run({path, 2.0, false});

        // The line count doubles as the expected loudness outcome: 2 lines, one each for the
        // waveform and the spectrum, go with a measured file, and 0 with a failed one. Tempo and
        // key are not asked for, so they add no third read.
        EXPECT_EQ(bool(result.loudness), c.readLines > 0);
        ASSERT_FALSE(result.waveform);
        // The reads keep their own cause even when loudness fails as well: they had already
        // failed, so they do not turn into cancellations.
        EXPECT_EQ(result.waveform.error().code, Code::ReaderFailed);
        EXPECT_EQ(log.messages(QStringLiteral("analysis"), QStringLiteral("decoder failed to start"))
                      .size(),
                  c.readLines)
            << log.rawText().toStdString();
    }
}

TEST(TrackAnalysis, CancelStopsFfmpegAndThePass)
{
    QTemporaryDir dir;
    const LoudnessService slow(
        test::writeScript(dir.path(), QStringLiteral("ffmpeg"), QStringLiteral("sleep 30\n")));
    const SoundAnalysisService sound = endlessService();
    const CancelToken cancel;
    std::thread canceller([cancel] {
        std::this_thread::sleep_for(200ms);
        cancel.cancel();
    });
    const TrackAnalysisResult result =
        TrackAnalysis(slow, sound).run({QStringLiteral("/music/a.flac"), 300.0, true}, cancel);
    // Joined before the first ASSERT, which may return early: destroying a thread that is still
    // joinable ends the whole program.
    canceller.join();

    ASSERT_FALSE(result.loudness);
    EXPECT_TRUE(toError(result.loudness.error()).cancellation);
    EXPECT_TRUE(isCancellation(result.spectrum));
    EXPECT_EQ(result.waveform.error().code, Code::Cancelled);
}

}  // namespace
}  // namespace quelto::analysis
