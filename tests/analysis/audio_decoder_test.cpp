/*
 * Checks AudioDecoder against real files: each test opens one, then compares the format and the
 * decoded samples, or expects a typed error from the open or from the first read. The files come
 * from the fixture helpers or from an ffmpeg run, and a test whose ffmpeg file cannot be made is
 * skipped. Reading goes block by block until a read gives zero frames, which marks the end of the
 * sound.
 */
#include "analysis/audio_decoder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "analysis/pcm.h"
#include "support/audio_fixtures.h"

namespace quelto::analysis {
namespace {

class AudioDecoderTest : public testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Googletest builds a new fixture for each test, so each has its own directory, and the same
    // file name in two tests does not clash. The directory goes when the fixture does.
    QTemporaryDir m_dir;
};

TEST_F(AudioDecoderTest, SixteenBitWavComesBackSampleExact)
{
    test::Samples mono = test::sine(440, 44100, 44100, 30000);
    // Both ends of the 16-bit range go in by hand: the way through float and back must return them
    // without clipping or being off by one.
    mono[10] = -32768;
    mono[11] = 32767;
    const test::Samples stereo = test::toChannels(mono, 2, true);
    const QString file = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(test::writeWav(file, 44100, 2, stereo));

    auto decoder = AudioDecoder::open(file, {});
    ASSERT_TRUE(decoder) << decoder.error().detail.toStdString();
    const StreamFormat format = (*decoder)->format();
    EXPECT_EQ(format.sampleRate, 44100);
    EXPECT_EQ(format.channels, 2);
    ASSERT_TRUE(format.durationSeconds);
    EXPECT_DOUBLE_EQ(*format.durationSeconds, 1.0);

    // read() counts frames while the buffer counts samples, so 1000 frames of two channels need
    // 2000 floats.
    std::vector<float> block(1000 * 2);
    test::Samples decoded;
    while (true) {
        auto got = (*decoder)->read(block.data(), 1000);
        ASSERT_TRUE(got);
        if (*got == 0) {
            break;
        }
        for (std::size_t i = 0; i < *got * 2; ++i) {
            decoded.push_back(pcm::toInt16(block[i]));
        }
    }
    EXPECT_EQ(decoded, stereo);
}

TEST_F(AudioDecoderTest, UnreadableFilesGiveTypedErrors)
{
    const QString corrupt = test::writeCorruptFile(m_dir.path());
    ASSERT_FALSE(corrupt.isEmpty());
    auto opened = AudioDecoder::open(corrupt, {});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DecodeErrorCode::OpenFailed);
    EXPECT_FALSE(opened.error().detail.isEmpty());

    auto missing = AudioDecoder::open(path(QStringLiteral("missing.wav")), {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, DecodeErrorCode::OpenFailed);
}

TEST_F(AudioDecoderTest, VideoOnlyFileHasNoAudioStream)
{
    const QString file = test::writeVideoOnlyFile(m_dir.path());
    if (file.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    auto opened = AudioDecoder::open(file, {});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DecodeErrorCode::NoAudioStream);
}

TEST_F(AudioDecoderTest, UndecodableStreamFailsOnFirstRead)
{
    const QString file = test::writeUndecodableAacFile(m_dir.path());
    if (file.isEmpty()) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    auto opened = AudioDecoder::open(file, {});
    ASSERT_TRUE(opened) << opened.error().detail.toStdString();
    std::vector<float> block(4096 * 2);
    auto got = (*opened)->read(block.data(), 4096);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, DecodeErrorCode::DecodeFailed);
}

TEST_F(AudioDecoderTest, CompressedFileDecodesAtItsOwnRate)
{
    const QString file = path(QStringLiteral("tone.mp3"));
    // A rate of 32000 Hz, unlike the 44100 Hz of the other tones, would show a decoder that
    // converts to a fixed rate.
    if (!test::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:sample_rate=32000:duration=3"),
                          QStringLiteral("-ac"), QStringLiteral("2"), file})) {
        GTEST_SKIP() << "ffmpeg not available";
    }
    auto opened = AudioDecoder::open(file, {});
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)->format().sampleRate, 32000);
    EXPECT_EQ((*opened)->format().channels, 2);
    std::vector<float> block(4096 * 2);
    std::size_t frames = 0;
    // A failed read ends this loop just as the end of the file does, so an error midway shows up
    // only as too few frames below.
    while (auto got = (*opened)->read(block.data(), 4096)) {
        if (*got == 0) {
            break;
        }
        frames += *got;
    }
    // Three seconds at 32000 Hz are 96000 frames. The margin of 2000 allows for the padding an MP3
    // encoder adds.
    EXPECT_NEAR(static_cast<double>(frames), 96000.0, 2000.0);
}

TEST_F(AudioDecoderTest, InterruptCheckStopsOpening)
{
    const QString file = path(QStringLiteral("tone.wav"));
    ASSERT_TRUE(test::writeWav(file, 44100, 1, test::sine(440, 44100, 44100)));
    // The file is valid, so only the check, which says stop at its first call, can make the open
    // fail.
    auto opened = AudioDecoder::open(file, [] { return true; });
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DecodeErrorCode::Interrupted);
}

}  // namespace
}  // namespace quelto::analysis
