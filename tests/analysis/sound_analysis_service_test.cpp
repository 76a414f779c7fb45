/*
 * Checks that one decoding pass can feed the spectrum, the waveform and extra analyzers without
 * changing what each would get from a read of its own. An extra analyzer is told the format, then
 * receives interleaved blocks until it declines more, and its slot reports how it ended. The tests
 * keep a shared pointer to each extra so that they can look inside it after the pass. Further
 * tests cover a file with a misleading length, files that cannot be read, and a request answered
 * from another thread.
 */
#include "analysis/sound_analysis_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "analysis/analysis_metatypes.h"
#include "analysis/pcm.h"
#include "analysis/tempo_key_analyzer.h"
#include "support/audio_fixtures.h"
#include "support/generated_audio.h"
#include "support/service_thread.h"

namespace quelto::analysis {
namespace {

using Code = SoundReadError::Code;

// Stands in for the tempo detector: wants one window of the first channel, then stops.
class WindowAnalyzer final : public Analyzer {
public:
    WindowAnalyzer(std::uint64_t start, std::uint64_t count) : m_window(start, count, 0) {}
    bool begin(const StreamFormat& format) override
    {
        // The channel count has to be kept here, because process() receives only frames and needs
        // it to step through the interleaved samples.
        m_channels = format.channels;
        return true;
    }
    bool process(const float* interleaved, std::size_t frames) override
    {
        // The window reports true once it is full, while the pass expects true for "send more",
        // hence the negation.
        return !m_window.add(interleaved, frames, m_channels);
    }
    void finish() override { finished = true; }
    const std::vector<float>& samples() const { return m_window.samples(); }
    bool finished = false;

private:
    pcm::ChannelWindow m_window;
    int m_channels = 1;
};

class SoundAnalysisServiceTest : public testing::Test {
protected:
    // Five seconds of stereo pink noise rising from silence.
    QString noiseWav()
    {
        test::Samples noise = test::pinkNoise(220500, 12000);
        for (std::size_t i = 0; i < noise.size(); ++i) {
            // The factor runs from 0 to just under 1, so the product always fits the sample type.
            // Sample 110250, halfway through, keeps half its level.
            noise[i] = static_cast<std::int16_t>(noise[i] * static_cast<double>(i) /
                                                 static_cast<double>(noise.size()));
        }
        const QString path = m_dir.filePath(QStringLiteral("noise.wav"));
        EXPECT_TRUE(test::writeWav(path, 44100, 2, test::toChannels(noise, 2)));
        return path;
    }

    QTemporaryDir m_dir;
    SoundAnalysisService m_service;
};

// One pass gives exactly what the two services give on their own, and the extra analyzer
// sees the stream it would see alone.
TEST_F(SoundAnalysisServiceTest, OnePassEqualsSeparateReads)
{
    const QString wav = noiseWav();
    const QString mp3 = m_dir.filePath(QStringLiteral("noise.mp3"));
    // Without ffmpeg the comparison still runs on the WAV file alone.
    const bool haveMp3 = test::runFfmpeg({QStringLiteral("-i"), wav, mp3});
    for (const QString& path : haveMp3 ? QStringList{wav, mp3} : QStringList{wav}) {
        SCOPED_TRACE(path.toStdString());
        // The window covers seconds 1 to 3 of the five. This analyzer is therefore done early,
        // while the spectrum and the waveform must still get the rest of the stream.
        auto window = std::make_shared<WindowAnalyzer>(44100, 88200);
        const SoundAnalysis together = m_service.analyze(path, {{window, std::nullopt}});

        const SpectrumOutcome spectrum = FrequencyService().analyze(path);
        const WaveformOutcome waveform = WaveformService().peaks(path);
        ASSERT_TRUE(spectrum);
        ASSERT_TRUE(waveform);
        EXPECT_EQ(together.spectrum, spectrum);
        EXPECT_EQ(together.waveform, waveform);

        WindowAnalyzer alone(44100, 88200);
        // The analyzer lives on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would call delete on a local variable.
        ASSERT_EQ(DecodePass()
                      .run(path, {{std::shared_ptr<Analyzer>(&alone, [](Analyzer*) {}), {}}})
                      .slots[0]
                      .outcome,
                  SlotOutcome::Finished);
        ASSERT_EQ(together.extras.size(), 1u);
        EXPECT_EQ(together.extras[0].outcome, SlotOutcome::Finished);
        EXPECT_TRUE(window->finished);
        EXPECT_EQ(window->samples().size(), 88200u);
        // Samples are compared exactly, with no tolerance: sharing the pass must not alter a
        // single value.
        EXPECT_EQ(window->samples(), alone.samples());
    }
}

// The pass of the library's analysis over an MP3 whose length FFmpeg guesses some four times
// too long (no Xing header): the waveform spans the strip and the key window is placed by the
// length as decoded.
TEST_F(SoundAnalysisServiceTest, HeaderlessVbrMp3IsMeasuredAsDecoded)
{
    const QString path = test::varyingRateMp3(m_dir.path(), QStringLiteral("vbr.mp3"),
                                              test::Mp3Start::Quiet, false);
    if (path.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    // A length header would give the decoder the true duration, and the test would then pass
    // without exercising the wrong guess.
    ASSERT_FALSE(test::hasMp3LengthHeader(path)) << "the fixture lost its point";
    auto tempoKey = std::make_shared<TempoKeyAnalyzer>();
    const SoundAnalysis analysis = m_service.analyze(path, {{tempoKey, std::nullopt}});
    ASSERT_TRUE(analysis.format);
    // The guess must exceed 72 seconds, three times the real 24; an absent duration counts as 0
    // and fails as well.
    ASSERT_GT(analysis.format->durationSeconds.value_or(0), 3 * 24.0)
        << "FFmpeg's estimate is right: the fixture lost its point";

    ASSERT_TRUE(analysis.waveform) << analysis.waveform.error().describe().toStdString();
    const QByteArray& peaks = *analysis.waveform;
    const auto lastSounding =
        std::find_if(peaks.rbegin(), peaks.rend(), [](char peak) { return peak != 0; });
    // The distance from the end is the number of silent entries closing the strip. Had the song
    // been laid out over the guessed length, most of the strip would be silent.
    EXPECT_LT(lastSounding - peaks.rbegin(), 100) << "the song is drawn in the start of the strip";
    EXPECT_TRUE(analysis.spectrum);

    ASSERT_EQ(analysis.extras[0].outcome, SlotOutcome::Finished);
    // 24 s as decoded: the key window is asked from 30 s in (and pulled back to the whole file),
    // where the guessed length would ask from 35 s.
    EXPECT_DOUBLE_EQ(tempoKey->keyOffsetSeconds(), tempo_key::keyWindowOffset(24.0));
    EXPECT_TRUE(tempoKey->result().has_value());
}

TEST_F(SoundAnalysisServiceTest, FilesThatCannotBeAnalysedGiveTypedErrors)
{
    struct Case {
        const char* name;
        QString path;
        Code code;
    };
    // The cases differ in how far the read gets: no file or no valid one, a valid file without
    // audio, and an audio track that does not decode.
    const std::vector<Case> cases{
        {"missing", m_dir.filePath(QStringLiteral("missing.wav")), Code::Unreadable},
        {"corrupt", test::writeCorruptFile(m_dir.path()), Code::Unreadable},
        {"video only", test::writeVideoOnlyFile(m_dir.path()), Code::NoAudioTrack},
        {"undecodable", test::writeUndecodableAacFile(m_dir.path()), Code::ReaderFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path.isEmpty()) {
            continue;  // needs the ffmpeg executable
        }
        auto extra = std::make_shared<WindowAnalyzer>(0, 10);
        const SoundAnalysis analysis = m_service.analyze(c.path, {{extra, std::nullopt}});
        ASSERT_FALSE(analysis.spectrum);
        ASSERT_FALSE(analysis.waveform);
        // Both built-in results must carry the same code, as they share the one read that failed.
        EXPECT_EQ(analysis.spectrum.error().code, c.code);
        EXPECT_EQ(analysis.waveform.error().code, c.code);
        EXPECT_EQ(analysis.extras[0].outcome, SlotOutcome::Failed);
        // After a failed read finish() must not have been called, so an analyzer never takes
        // partial input for a complete stream.
        EXPECT_FALSE(extra->finished);
    }
}

TEST_F(SoundAnalysisServiceTest, RequestAnswersFromTheServiceThread)
{
    const QString path = noiseWav();
    test::ServiceThread<SoundAnalysisService> service(std::make_unique<SoundAnalysisService>());
    // Connected before the request is made, so that the answer cannot slip past the spy.
    QSignalSpy spy(service.get(), &SoundAnalysisService::analysisFinished);
    const quint64 id = service->requestAnalysis(path);
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy.at(0).at(0).value<quint64>(), id);
    // The whole analysis travels as one signal argument, so its format must survive the trip
    // between threads along with both results.
    const auto analysis = spy.at(0).at(2).value<SoundAnalysis>();
    EXPECT_TRUE(analysis.spectrum);
    EXPECT_TRUE(analysis.waveform);
    ASSERT_TRUE(analysis.format);
    EXPECT_EQ(analysis.format->channels, 2);
}

}  // namespace
}  // namespace quelto::analysis
