#include "import/audio_probe.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "import/media_file_info.h"
#include "support/generated_audio.h"

namespace quelto::import {
namespace {

using namespace std::chrono_literals;
using Kind = ProbeOutcome::Kind;

// Two seconds of sine in a few containers, made once and shared by the test processes.
class AudioProbeTest : public testing::Test {
protected:
    static QString path(const char* name)
    {
        return test::sharedSine(QString::fromLatin1(name), 2.0);
    }

    QTemporaryDir m_dir;
};

TEST_F(AudioProbeTest, AudioFilesWithTheirDuration)
{
    for (const char* name : {"sine.wav", "sine.flac", "sine.mp3"}) {
        SCOPED_TRACE(name);
        const ProbeOutcome outcome = probeAudioFile(path(name));
        EXPECT_EQ(outcome.kind, Kind::Audio);
        ASSERT_TRUE(outcome.durationSeconds.has_value());
        EXPECT_NEAR(*outcome.durationSeconds, 2.0, 0.1);
    }
}

// The probes leave a cover out of the stream information (AudioStreamOpenTest shows the step
// itself leaves it undecoded); with it left out they still find the sound and its length.
TEST_F(AudioProbeTest, CoveredFilesWithTheirDuration)
{
    const struct {
        const char* name;
        QStringList codecs;
    } files[] = {
        {"covered.flac", {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-c:v"),
                          QStringLiteral("png")}},
        {"covered.mp3", {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-c:v"),
                         QStringLiteral("mjpeg"), QStringLiteral("-id3v2_version"), QStringLiteral("3")}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString covered = test::coveredSine(m_dir.path(), QString::fromLatin1(file.name), file.codecs);
        ASSERT_FALSE(covered.isEmpty());
        const ProbeOutcome outcome = probeAudioFile(covered);
        EXPECT_EQ(outcome.kind, Kind::Audio);
        ASSERT_TRUE(outcome.durationSeconds.has_value());
        EXPECT_NEAR(*outcome.durationSeconds, 2.0, 0.1);
        const auto stated = containerDuration(covered);
        ASSERT_TRUE(stated && stated->has_value());
        EXPECT_NEAR(**stated, 2.0, 0.1);
        const std::optional<double> decoded = audioFileDuration(covered);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_NEAR(*decoded, 2.0, 0.1);
    }
}

TEST_F(AudioProbeTest, FilesWithoutAudio)
{
    const QString text =
        test::writeFile(m_dir.path(), QStringLiteral("notes.mp3"),
                        QByteArray("Mix notes: bring the bass down.\n").repeated(50));
    const QString empty = test::writeFile(m_dir.path(), QStringLiteral("empty.wav"), {});
    const QString picture =
        test::generateWithFfmpeg(m_dir.path(), QStringLiteral("cover.png"),
                                 {QStringLiteral("-f"), QStringLiteral("lavfi"),
                                  QStringLiteral("-i"), QStringLiteral("color=c=red:size=16x16"),
                                  QStringLiteral("-frames:v"), QStringLiteral("1")});
    QFile wav(path("sine.wav"));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QString headerCut =
        test::writeFile(m_dir.path(), QStringLiteral("cut.wav"), wav.read(20));
    for (const QString& file :
         {text, empty, picture, headerCut, m_dir.filePath(QStringLiteral("gone.wav"))}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(probeAudioFile(file), ProbeOutcome::notAudio());
    }
}

// libavformat opens any bytes named .flac as FLAC, and large garbage named .mp3 as MP3, each
// with an audio stream that has neither channels nor a sample rate: that is not audio.
TEST_F(AudioProbeTest, BytesNamedLikeAudioWithoutChannelsAreNotAudio)
{
    // Fixed pseudo-random bytes, the same on every run.
    const auto noise = [](qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        quint32 state = 0x2545F491u;
        for (char& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<char>(state & 0xFF);
        }
        return bytes;
    };
    const QByteArray prose = QByteArray("Mix notes: bring the bass down, then the hats up.\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty.flac", {}},
        {"notes.flac", prose.repeated(40)},
        {"noise.flac", noise(200 * 1024)},
        {"noise.mp3", noise(200 * 1024)},
        {"notes.mp3", prose.repeated(400 * 1024 / prose.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = test::writeFile(m_dir.path(), QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(probeAudioFile(file), ProbeOutcome::notAudio());
    }
}

TEST_F(AudioProbeTest, TruncatedAudioIsStillAudio)
{
    QFile flac(path("sine.flac"));
    ASSERT_TRUE(flac.open(QIODevice::ReadOnly));
    const QString truncated =
        test::writeFile(m_dir.path(), QStringLiteral("truncated.flac"), flac.read(flac.size() / 3));
    EXPECT_EQ(probeAudioFile(truncated).kind, Kind::Audio);
}

TEST_F(AudioProbeTest, ZeroLengthAudioHasNoDuration)
{
    const QString silent = test::generateWithFfmpeg(
        m_dir.path(), QStringLiteral("nothing.wav"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("anullsrc=sample_rate=44100"), QStringLiteral("-t"), QStringLiteral("0")});
    EXPECT_EQ(probeAudioFile(silent), ProbeOutcome::audio(std::nullopt));
}

TEST_F(AudioProbeTest, VolumeThatDoesNotAnswerTimesOut)
{
    // Opening a FIFO blocks in the kernel until a writer comes: a stand-in for a dead volume.
    const QByteArray fifo = QFile::encodeName(m_dir.filePath(QStringLiteral("stuck.wav")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(probeAudioFile(QFile::decodeName(fifo), 200ms), ProbeOutcome::timedOut());

    // Release the abandoned probe so it ends before the folder goes.
    const int writer = ::open(fifo.constData(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ::close(writer);
}

TEST_F(AudioProbeTest, CancelledCallerGetsNotAudio)
{
    const CancelToken cancel;
    cancel.cancel();
    EXPECT_EQ(probeAudioFile(path("sine.wav"), 15s, cancel), ProbeOutcome::notAudio());
}

}  // namespace
}  // namespace quelto::import
