#include "analysis/waveform_service.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "analysis/analysis_metatypes.h"
#include "analysis/audio_decoder.h"
#include "analysis/pcm.h"
#include "import/ffmpeg_tag_reader.h"
#include "import/metadata_reader.h"
#include "support/audio_fixtures.h"
#include "support/generated_audio.h"
#include "support/service_thread.h"

namespace quelto::analysis {
namespace {

using namespace std::chrono_literals;
using Code = WaveformError::Code;

// Every frame a pass decodes from a file, and the format the decoder told.
struct Decoded {
    StreamFormat format;
    std::vector<float> samples;

    std::uint64_t frames() const { return samples.size() / std::size_t(format.channels); }
    // The length the container states, in frames.
    std::uint64_t statedFrames() const
    {
        return std::uint64_t(std::trunc(format.durationSeconds.value_or(0) * format.sampleRate));
    }
};

class Collector final : public Analyzer {
public:
    explicit Collector(Decoded& into) : m_into(into) {}
    bool begin(const StreamFormat& format) override
    {
        m_into.format = format;
        return true;
    }
    bool process(const float* interleaved, std::size_t frames) override
    {
        m_into.samples.insert(m_into.samples.end(), interleaved,
                              interleaved + frames * std::size_t(m_into.format.channels));
        return true;
    }
    void finish() override {}

private:
    Decoded& m_into;
};

Decoded decode(const QString& path)
{
    Decoded decoded;
    DecodePass().run(path, {{std::make_shared<Collector>(decoded), std::nullopt}});
    return decoded;
}

// The peak bytes of `count` equal slices of `length` frames in all, written out plainly: slice
// i holds frames [i * f, (i + 1) * f) with f = max(1, length / count); frames the stream does
// not have count as silence.
QByteArray slicedPeaks(const Decoded& decoded, std::uint64_t length, int count = 1000)
{
    const auto channels = std::size_t(decoded.format.channels);
    const std::uint64_t perSlice = std::max<std::uint64_t>(1, length / std::uint64_t(count));
    QByteArray peaks(count, 0);
    std::vector<std::int16_t> frame(channels);
    for (std::uint64_t f = 0; f < std::min(decoded.frames(), perSlice * std::uint64_t(count));
         ++f) {
        for (std::size_t c = 0; c < channels; ++c) {
            frame[c] = pcm::toInt16(decoded.samples[f * channels + c]);
        }
        char& peak = peaks[qsizetype(f / perSlice)];
        peak = char(std::max(quint8(peak), WaveformAnalyzer::peakByte(WaveformAnalyzer::frameLevel(
                                               frame.data(), int(channels)))));
    }
    return peaks;
}

qsizetype lastSoundingSlice(const QByteArray& peaks)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < peaks.size(); ++i) {
        if (peaks[i] != 0) {
            last = i;
        }
    }
    return last;
}

// A waveform service whose pass counts how often it opens the file.
struct CountingService {
    std::shared_ptr<std::atomic<int>> opens = std::make_shared<std::atomic<int>>(0);
    WaveformService service{
        DecodePass([opens = opens](const QString& path, const InterruptCheck& interrupt) {
            ++*opens;
            return AudioDecoder::open(path, interrupt);
        }),
        WaveformService::kTimeLimit};
};

class WaveformServiceTest : public testing::Test {
protected:
    QTemporaryDir m_dir;
    WaveformService m_service;
};

// An MP3 of varying bit rate without a Xing header: FFmpeg guesses its length from the bit rate
// of the quiet start, some four times too long. The slices are slices of the audio as decoded,
// so the sound reaches the end of the strip.
TEST_F(WaveformServiceTest, HeaderlessVbrMp3SpansTheStrip)
{
    const QString path = test::varyingRateMp3(m_dir.path(), QStringLiteral("vbr.mp3"),
                                              test::Mp3Start::Quiet, false);
    if (path.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    ASSERT_FALSE(test::hasMp3LengthHeader(path)) << "the fixture lost its point";
    const Decoded decoded = decode(path);
    const double seconds = double(decoded.frames()) / decoded.format.sampleRate;
    ASSERT_NEAR(seconds, 24.0, 0.1);
    ASSERT_GT(decoded.format.durationSeconds.value_or(0), 3 * seconds)
        << "FFmpeg's estimate is right: the fixture lost its point";
    ASSERT_TRUE(decoded.format.durationIsEstimate);

    CountingService counting;
    const WaveformOutcome peaks = counting.service.peaks(path);
    ASSERT_TRUE(peaks) << peaks.error().describe().toStdString();
    ASSERT_EQ(peaks->size(), 1000);
    EXPECT_GE(lastSoundingSlice(*peaks), 900) << "the song is drawn in the start of the strip";
    EXPECT_EQ(*peaks, slicedPeaks(decoded, decoded.frames()));
    EXPECT_EQ(*counting.opens, 2);  // the guess proved wrong after the first read
}

// Files whose container states their real length keep the peaks they have always had: slices of
// the stated length, from one read. An MP3's Xing header states a length a little longer than
// the decoded one (the encoder's delay and padding); it stands as stated.
TEST_F(WaveformServiceTest, TruthfulContainersKeepTheirPeaks)
{
    test::Samples fade = test::sine(440, 44100, 441777, 32000);
    for (std::size_t i = 0; i < fade.size(); ++i) {
        fade[i] = std::int16_t(fade[i] * double(i) / double(fade.size()));
    }
    const QString wav = m_dir.filePath(QStringLiteral("fade.wav"));
    ASSERT_TRUE(test::writeWav(wav, 44100, 2, test::toChannels(fade, 2, true)));
    const QString shortWav = m_dir.filePath(QStringLiteral("short.wav"));
    ASSERT_TRUE(test::writeWav(shortWav, 8000, 1, test::whiteNoise(777, 20000)));
    const QString flac = test::generateWithFfmpeg(
        m_dir.path(), QStringLiteral("pink.flac"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("anoisesrc=c=pink:d=7.3:r=48000:a=0.4:seed=5")});
    const QString xing = test::varyingRateMp3(m_dir.path(), QStringLiteral("xing.mp3"),
                                              test::Mp3Start::Quiet, true);
    if (flac.isEmpty() || xing.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    ASSERT_TRUE(test::hasMp3LengthHeader(xing));

    struct Case {
        QString path;
        bool statesTheDecodedLength;
    };
    for (const Case& c : {Case{wav, true}, Case{shortWav, true}, Case{flac, true},
                          Case{xing, false}}) {
        SCOPED_TRACE(c.path.toStdString());
        const Decoded decoded = decode(c.path);
        EXPECT_EQ(decoded.statedFrames() == decoded.frames(), c.statesTheDecodedLength);
        CountingService counting;
        const WaveformOutcome peaks = counting.service.peaks(c.path);
        ASSERT_TRUE(peaks) << peaks.error().describe().toStdString();
        EXPECT_EQ(*peaks, slicedPeaks(decoded, decoded.statedFrames()));
        EXPECT_EQ(*counting.opens, 1);
    }
}

TEST_F(WaveformServiceTest, ThousandBytesTracingAFadeIn)
{
    test::Samples tone = test::sine(440, 44100, 44100 * 4, 32000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(tone[i] * static_cast<double>(i) /
                                            static_cast<double>(tone.size()));
    }
    const QString path = m_dir.filePath(QStringLiteral("fade.wav"));
    ASSERT_TRUE(test::writeWav(path, 44100, 2, test::toChannels(tone, 2)));
    const WaveformOutcome peaks = m_service.peaks(path);
    ASSERT_TRUE(peaks) << peaks.error().describe().toStdString();
    ASSERT_EQ(peaks->size(), 1000);
    EXPECT_LE(quint8(peaks->front()), 2);
    EXPECT_GE(quint8(peaks->back()), 240);
    EXPECT_LT(quint8(peaks->at(250)), quint8(peaks->at(750)));
}

// The container states 2 s but the file was cut after about half of it: the slices are those of
// the stated length, and the ones past the real end are 0.
TEST_F(WaveformServiceTest, StreamShorterThanStatedEndsInZeros)
{
    test::Samples square(16000);
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = i % 2 == 0 ? 30000 : -30000;
    }
    const QString wav = m_dir.filePath(QStringLiteral("square.wav"));
    const QString mkv = m_dir.filePath(QStringLiteral("square.mkv"));
    ASSERT_TRUE(test::writeWav(wav, 8000, 1, square));
    if (!test::runFfmpeg(
            {QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("copy"), mkv})) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    QFile file(mkv);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();

    const Decoded decoded = decode(mkv);
    ASSERT_LT(decoded.frames(), decoded.statedFrames() * 3 / 4) << "the cut lost its point";
    ASSERT_FALSE(decoded.format.durationIsEstimate);
    CountingService counting;
    const WaveformOutcome peaks = counting.service.peaks(mkv);
    ASSERT_TRUE(peaks) << peaks.error().describe().toStdString();
    EXPECT_EQ(*peaks, slicedPeaks(decoded, decoded.statedFrames()));
    EXPECT_EQ(peaks->left(300), QByteArray(300, char(233)));
    EXPECT_EQ(peaks->mid(750), QByteArray(250, 0));
    EXPECT_EQ(*counting.opens, 1);
}

// The strip is drawn against the length the player's time axis spans, the length the library
// stores for the file: the drawn audio ends where the axis puts the end of what plays. A FLAC
// cut off at 30 % of its bytes still states 75 s in its STREAMINFO, which the axis keeps: its
// 22-odd seconds of audio take the first 30 % of the strip and the rest is 0, so a seek to a
// quarter lands on drawn audio. An MP3 of varying bit rate without a Xing header has a length
// FFmpeg only guesses; the library times it by its packets, and its audio spans the strip.
TEST_F(WaveformServiceTest, TheDrawnAudioEndsWhereThePlayersAxisEndsWhatPlays)
{
    const QString flac = test::cutOffFlac(m_dir.path(), QStringLiteral("truncated-30pct.flac"),
                                          75, 0.3);
    const QString mp3 = test::varyingRateMp3(m_dir.path(), QStringLiteral("vbr.mp3"),
                                             test::Mp3Start::Quiet, false);
    if (flac.isEmpty() || mp3.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    ASSERT_FALSE(test::hasMp3LengthHeader(mp3)) << "the fixture lost its point";
    const import::MetadataReader reader(import::systemFfmpegLookup(), nullptr);

    struct Case {
        QString path;
        double axisSeconds;     // what the file states, or its packets tell
        bool endsInSilence;     // the audio ends before the axis does
    };
    for (const Case& c : {Case{flac, 75.0, true}, Case{mp3, 24.0, false}}) {
        SCOPED_TRACE(c.path.toStdString());
        const Result<import::TrackMetadata> stored = reader.extract(c.path);
        ASSERT_TRUE(stored) << stored.error().message.toStdString();
        ASSERT_TRUE(stored->durationSeconds);
        const double axis = *stored->durationSeconds;  // the player's duration
        EXPECT_NEAR(axis, c.axisSeconds, 0.1);

        const Decoded decoded = decode(c.path);
        const double played = double(decoded.frames()) / decoded.format.sampleRate;
        if (c.endsInSilence) {
            ASSERT_LT(played, 0.35 * axis) << "the cut lost its point";
            ASSERT_GT(played, 0.2 * axis);
        } else {
            ASSERT_NEAR(played, axis, 0.1);
        }

        const WaveformOutcome peaks = m_service.peaks(c.path);
        ASSERT_TRUE(peaks) << peaks.error().describe().toStdString();
        ASSERT_EQ(peaks->size(), 1000);
        // The slice where the axis puts the end of what plays, and the last one drawn.
        const double endOfAudio = played / axis * 1000;
        EXPECT_NEAR(double(lastSoundingSlice(*peaks) + 1), std::min(endOfAudio, 1000.0), 2.0);
        if (c.endsInSilence) {
            const qsizetype silentFrom = qsizetype(std::ceil(endOfAudio)) + 1;
            EXPECT_EQ(peaks->mid(silentFrom), QByteArray(1000 - silentFrom, 0))
                << "the slices past the decoded end are 0";
        }
    }
}

// A file whose decoding fails before any audio is a failure, not a flat waveform.
TEST_F(WaveformServiceTest, DecodeFailingBeforeAnyAudioIsAFailure)
{
    const QString path = test::writeUndecodableAacFile(m_dir.path());
    if (path.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    const WaveformOutcome peaks = m_service.peaks(path);
    ASSERT_FALSE(peaks);
    EXPECT_EQ(peaks.error().code, Code::ReaderFailed);
}

TEST_F(WaveformServiceTest, OverrunIsATimeout)
{
    const QString path = m_dir.filePath(QStringLiteral("noise.wav"));
    ASSERT_TRUE(test::writeWav(path, 44100, 1, test::whiteNoise(44100)));
    const WaveformService hurried(DecodePass(), TimeLimit{0ms, 2s});
    const WaveformOutcome peaks = hurried.peaks(path);
    ASSERT_FALSE(peaks);
    EXPECT_EQ(peaks.error().code, Code::Timeout);
}

TEST_F(WaveformServiceTest, CountBelowOneIsRejected)
{
    const WaveformOutcome peaks = m_service.peaks(m_dir.filePath(QStringLiteral("any.wav")), 0);
    ASSERT_FALSE(peaks);
    EXPECT_EQ(peaks.error().code, Code::InvalidRequest);
}

TEST_F(WaveformServiceTest, RequestAnswersFromTheServiceThread)
{
    const QString path = m_dir.filePath(QStringLiteral("noise.wav"));
    ASSERT_TRUE(test::writeWav(path, 44100, 1, test::whiteNoise(44100)));
    test::ServiceThread<WaveformService> service(std::make_unique<WaveformService>());
    QSignalSpy spy(service.get(), &WaveformService::peaksFinished);
    const quint64 id = service->requestPeaks(path, 200);
    ASSERT_TRUE(spy.wait(20000));
    EXPECT_EQ(spy.at(0).at(0).value<quint64>(), id);
    const auto outcome = spy.at(0).at(2).value<WaveformOutcome>();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->size(), 200);
}

}  // namespace
}  // namespace quelto::analysis
