/*
 * Opens small files from a temporary directory through openLocalMediaFile and checks both
 * outcomes: a context that libavformat can go on to probe, or an integer error code. Valid input
 * is a copy of one shared generated sine file, so those tests differ in file name and token state
 * alone. Every open takes a cancel token, which one test cancels beforehand.
 */
#include "platform/local_media_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/cancel_token.h"
#include "platform/ffmpeg_library.h"
#include "support/generated_audio.h"

namespace quelto {
namespace {

class LocalMediaFileTest : public testing::Test {
protected:
    QString copyOfSine(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        // QFile::copy refuses to overwrite, so a test can use each name once.
        EXPECT_TRUE(QFile::copy(test::sharedSine(QStringLiteral("sine.wav"), 1.0), path));
        return path;
    }

    QTemporaryDir m_dir;
};

// Names that libavformat would read as a protocol or an option without the "file:" prefix.
TEST_F(LocalMediaFileTest, OpensLocalFilesWhateverTheirName)
{
    for (const char* name : {"plain.wav", "http:colon.wav", "-dash.wav", "pipe:0"}) {
        SCOPED_TRACE(name);
        const QString path = copyOfSine(QString::fromUtf8(name));
        const CancelToken cancel;
        auto opened = openLocalMediaFile(path, cancel);
        ASSERT_TRUE(opened.has_value()) << opened.error();
        // A successful open shows that the container was recognised; probing reads on through the
        // returned context, so nothing it needs may have ended with the call.
        ASSERT_GE(ffmpeg::avformat_find_stream_info(opened->get(), nullptr), 0);
        ASSERT_EQ((*opened)->nb_streams, 1u);
        EXPECT_EQ((*opened)->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
    }
}

TEST_F(LocalMediaFileTest, FailuresGiveTheLibraryErrorCode)
{
    const CancelToken cancel;
    const auto missing = openLocalMediaFile(m_dir.filePath(QStringLiteral("gone.wav")), cancel);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), AVERROR(ENOENT));

    const QString noise = test::writeFile(m_dir.path(), QStringLiteral("noise.wav"),
                                          QByteArray(64, '\x01'));
    const auto unreadable = openLocalMediaFile(noise, cancel);
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_LT(unreadable.error(), 0);
}

TEST_F(LocalMediaFileTest, ACancelledTokenStopsTheOpen)
{
    const CancelToken cancel;
    cancel.cancel();
    // The copy is valid media, so the token is the one reason to fail. AVERROR_EXIT is FFmpeg's
    // code for an operation stopped on request.
    const auto opened = openLocalMediaFile(copyOfSine(QStringLiteral("a.wav")), cancel);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), AVERROR_EXIT);
}

// A playlist naming a network address must not reach it: only local files are opened.
TEST_F(LocalMediaFileTest, APlaylistCannotReachTheNetwork)
{
    const QString playlist = test::writeFile(
        m_dir.path(), QStringLiteral("list.m3u8"),
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:9/x.wav\n"
        "#EXT-X-ENDLIST\n");
    const CancelToken cancel;
    EXPECT_FALSE(openLocalMediaFile(playlist, cancel).has_value());
}

}  // namespace
}  // namespace quelto
