#include "analysis/audio_stream_open.h"

#include <gtest/gtest.h>

#include <vector>

#include <QTemporaryDir>

#include "analysis/audio_decoder.h"
#include "playback/playback_decoder.h"
#include "support/audio_fixtures.h"
#include "support/generated_audio.h"

namespace quelto::ffmpeg {
namespace {

using namespace Qt::StringLiterals;

// A file whose sound comes with an attached picture (a cover), made by ffmpeg from a tone and a
// picture of noise.
struct CoveredFile {
    const char* name;
    QStringList codecs;  // ffmpeg's arguments for the audio and the picture
};

const CoveredFile kCoveredFiles[] = {
    {"covered.flac", {u"-c:a"_s, u"flac"_s, u"-c:v"_s, u"png"_s}},
    {"covered.mp3", {u"-c:a"_s, u"libmp3lame"_s, u"-c:v"_s, u"mjpeg"_s, u"-id3v2_version"_s, u"3"_s}},
};

class AudioStreamOpenTest : public testing::TestWithParam<CoveredFile> {
protected:
    QString makeCoveredFile()
    {
        const CoveredFile& file = GetParam();
        return test::coveredSine(m_dir.path(), QString::fromUtf8(file.name), file.codecs);
    }

    QTemporaryDir m_dir;
};

// The stream information decodes whatever it is not told to leave alone, a cover included:
// the cover must be neither decoded while the file opens nor handed on before the sound.
TEST_P(AudioStreamOpenTest, TheCoverIsNeitherDecodedNorRead)
{
    const QString path = makeCoveredFile();
    ASSERT_FALSE(path.isEmpty());
    auto opened = openFirstAudioStream(path, nullptr, nullptr);
    ASSERT_TRUE(opened) << opened.error().what.toStdString();
    AVFormatContext& container = *opened->container;
    ASSERT_EQ(container.nb_streams, 2u);
    ASSERT_GE(opened->streamIndex, 0);
    EXPECT_EQ(container.streams[opened->streamIndex]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
    for (unsigned i = 0; i < container.nb_streams; ++i) {
        const AVStream& stream = *container.streams[i];
        if (static_cast<int>(i) == opened->streamIndex) {
            continue;
        }
        SCOPED_TRACE(i);
        ASSERT_TRUE(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
        EXPECT_EQ(stream.discard, AVDISCARD_ALL);
        // Only a decode tells the picture's pixel format.
        EXPECT_EQ(stream.codecpar->format, static_cast<int>(AV_PIX_FMT_NONE)) << "the cover was decoded";
    }

    const PacketPtr packet(ffmpeg::av_packet_alloc());
    ASSERT_TRUE(packet);
    ASSERT_EQ(ffmpeg::av_read_frame(&container, packet.get()), 0);
    EXPECT_EQ(packet->stream_index, opened->streamIndex) << "the cover came before the sound";
    ffmpeg::av_packet_unref(packet.get());
}

// Both decoders open files this way, and each plays the covered file's sound.
TEST_P(AudioStreamOpenTest, BothDecodersReadTheSoundOfACoveredFile)
{
    const QString path = makeCoveredFile();
    ASSERT_FALSE(path.isEmpty());
    std::vector<float> block(4096 * 2);

    auto analysed = analysis::AudioDecoder::open(path, {});
    ASSERT_TRUE(analysed) << analysed.error().detail.toStdString();
    EXPECT_EQ((*analysed)->format().channels, 1);
    auto analysedFrames = (*analysed)->read(block.data(), 4096);
    ASSERT_TRUE(analysedFrames) << analysedFrames.error().detail.toStdString();
    EXPECT_EQ(*analysedFrames, 4096u);

    auto played = playback::PlaybackDecoder::open(path);
    ASSERT_TRUE(played) << played.error().message.toStdString();
    EXPECT_EQ((*played)->format().channels, 1);
    EXPECT_NEAR((*played)->format().durationSeconds, 2.0, 0.1);
    auto playedFrames = (*played)->read(block.data(), 4096);
    ASSERT_TRUE(playedFrames) << playedFrames.error().message.toStdString();
    EXPECT_EQ(*playedFrames, 4096u);
}

INSTANTIATE_TEST_SUITE_P(Covers, AudioStreamOpenTest, testing::ValuesIn(kCoveredFiles),
                         [](const testing::TestParamInfo<CoveredFile>& covered) {
                             std::string name = covered.param.name;
                             name[name.find('.')] = '_';
                             return name;
                         });

// Files it cannot open say at which step, with FFmpeg's code where there is one.
TEST(AudioStreamOpen, FailuresNameTheirStep)
{
    QTemporaryDir dir;
    auto missing = openFirstAudioStream(dir.filePath(u"gone.flac"_s), nullptr, nullptr);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().stage, AudioOpenFailure::Stage::Open);
    EXPECT_EQ(missing.error().averror, AVERROR(ENOENT));

    const QString video = test::writeVideoOnlyFile(dir.path());
    ASSERT_FALSE(video.isEmpty());
    auto silent = openFirstAudioStream(video, nullptr, nullptr);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().stage, AudioOpenFailure::Stage::NoAudioStream);
    EXPECT_EQ(silent.error().averror, 0);
}

}  // namespace
}  // namespace quelto::ffmpeg
