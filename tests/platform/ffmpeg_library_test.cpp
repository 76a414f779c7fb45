#include "platform/ffmpeg_library.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "analysis/audio_decoder.h"
#include "import/audio_probe.h"
#include "import/media_file_info.h"
#include "platform/local_media_file.h"
#include "playback/playback_decoder.h"
#include "support/generated_audio.h"

namespace quelto::ffmpeg {
namespace {

TEST(FfmpegLibraryTest, ResolvesEveryFunctionTheAppCalls)
{
    ASSERT_EQ(loadError(), std::nullopt);
    const Functions* loaded = functions();
    ASSERT_NE(loaded, nullptr);
#define QUELTO_EXPECT_RESOLVED(library, name) EXPECT_NE(loaded->name, nullptr) << #name;
    QUELTO_FFMPEG_FUNCTIONS(QUELTO_EXPECT_RESOLVED)
#undef QUELTO_EXPECT_RESOLVED
    EXPECT_EQ(defaultSonames()[static_cast<std::size_t>(Library::Format)],
              "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR));
    // A call through the layer reaches the library.
    EXPECT_EQ(errorText(AVERROR_EOF), QStringLiteral("End of file"));
}

// A library that is not installed, and one that is there but lacks the functions.
struct BrokenCase {
    const char* name;
    std::string formatSoname;
    QString loaderText;  // part of the loader's words, the same in every language
};

class FfmpegLibraryMissingTest : public testing::TestWithParam<BrokenCase> {
protected:
    static Sonames sonames()
    {
        Sonames names = defaultSonames();
        names[static_cast<std::size_t>(Library::Format)] = GetParam().formatSoname;
        return names;
    }

    QString expectedError() const
    {
        return QStringLiteral("FFmpeg library %1 could not be loaded: ")
            .arg(QString::fromStdString(GetParam().formatSoname));
    }

    const QString m_sine = test::sharedSine(QStringLiteral("sine.wav"), 1.0);
};

TEST_P(FfmpegLibraryMissingTest, EveryDecodingCallerReportsTheCause)
{
    ASSERT_FALSE(m_sine.isEmpty());
    const ScopedSonamesOverride broken(sonames());
    ASSERT_TRUE(loadError().has_value());
    EXPECT_TRUE(loadError()->startsWith(expectedError())) << loadError()->toStdString();
    EXPECT_TRUE(loadError()->contains(GetParam().loaderText)) << loadError()->toStdString();
    EXPECT_EQ(functions(), nullptr);

    const CancelToken never;
    const auto opened = openLocalMediaFile(m_sine, never);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), kLibraryUnavailable);
    EXPECT_EQ(errorText(opened.error()), *loadError());

    const import::ProbeOutcome probe = import::probeAudioFile(m_sine);
    EXPECT_EQ(probe.kind, import::ProbeOutcome::Kind::Failed);
    EXPECT_EQ(probe.failure, *loadError());

    const auto duration = import::containerDuration(m_sine);
    ASSERT_FALSE(duration.has_value());
    EXPECT_TRUE(duration.error().message.contains(*loadError()))
        << duration.error().message.toStdString();

    const auto analysed = analysis::AudioDecoder::open(m_sine, {});
    ASSERT_FALSE(analysed.has_value());
    EXPECT_EQ(analysed.error().code, analysis::DecodeErrorCode::OpenFailed);
    EXPECT_EQ(analysed.error().detail, QStringLiteral("open: ") + *loadError());

    const auto played = playback::PlaybackDecoder::open(m_sine);
    ASSERT_FALSE(played.has_value());
    EXPECT_TRUE(played.error().message.contains(*loadError()))
        << played.error().message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FfmpegLibraryMissingTest,
    testing::Values(BrokenCase{"NotInstalled", "libavformat.so.0-not-installed",
                               QStringLiteral(": libavformat.so.0-not-installed: ")},
                    BrokenCase{"WithoutTheFunctions", "libz.so.1",
                               QStringLiteral("av_find_best_stream")}),
    [](const testing::TestParamInfo<BrokenCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quelto::ffmpeg
