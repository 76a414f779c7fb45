#include "platform/ffmpeg_library.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "analysis/audio_decoder.h"
#include "import/audio_probe.h"
#include "import/media_file_info.h"
#include "platform/local_media_file.h"
#include "playback/playback_decoder.h"
#include "support/generated_audio.h"
#include "support/log_capture.h"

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

// What the process writes on its standard error (file descriptor 2, where FFmpeg's own
// printing goes) while the capture lives.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int file = ::open(QFile::encodeName(m_path).constData(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StderrCapture() { finish(); }

    // Gives fd 2 back and returns what was written meanwhile.
    QByteArray finish()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("stderr.txt"));
    int m_saved = -1;
};

// The lines of the log that carry the libraries' messages, as (level, message).
QList<std::pair<QString, QString>> libraryLines(const testing_support::LogCapture& log)
{
    QList<std::pair<QString, QString>> lines;
    for (const auto& entry : log.entries(QStringLiteral("app"))) {
        if (entry.second.startsWith(QStringLiteral("FFmpeg: "))) {
            lines.append(entry);
        }
    }
    return lines;
}

// Reads every frame of the file the way the analysis does.
void decodeWhole(const QString& path)
{
    auto decoder = analysis::AudioDecoder::open(path, {});
    ASSERT_TRUE(decoder) << decoder.error().detail.toStdString();
    std::vector<float> block(4096 * 8);
    for (int reads = 0; reads < 100000; ++reads) {
        const auto got = (*decoder)->read(block.data(), 4096);
        if (!got || *got == 0) {
            break;
        }
    }
}

// Covers are left undecoded on purpose, and FFmpeg says so for every covered file ("Could not
// find codec parameters for stream 1 (Video: png ...)"): neither that nor any other warning of
// the libraries reaches the terminal or the log when a file is probed, decoded or played.
TEST(FfmpegLibraryLogTest, ACoveredFileLeavesNoLineOfTheLibraries)
{
    QTemporaryDir dir;
    const QString files[] = {
        test::coveredSine(dir.path(), QStringLiteral("covered.flac"),
                          {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-c:v"),
                           QStringLiteral("png")}),
        test::coveredSine(dir.path(), QStringLiteral("covered.mp3"),
                          {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-c:v"),
                           QStringLiteral("mjpeg"), QStringLiteral("-id3v2_version"), QStringLiteral("3")}),
    };
    testing_support::LogCapture log;
    StderrCapture captured;
    for (const QString& file : files) {
        ASSERT_FALSE(file.isEmpty());
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(import::probeAudioFile(file).kind, import::ProbeOutcome::Kind::Audio);
        EXPECT_TRUE(import::containerDuration(file).has_value());
        decodeWhole(file);
        EXPECT_TRUE(playback::PlaybackDecoder::open(file).has_value());
    }
    const QByteArray printed = captured.finish();
    EXPECT_FALSE(printed.contains("codec parameters")) << printed.toStdString();
    EXPECT_FALSE(printed.contains(" @ 0x")) << printed.toStdString();
    EXPECT_TRUE(libraryLines(log).isEmpty()) << libraryLines(log).first().second.toStdString();
}

// A file damaged in its second half: the decoder's errors ("[mp3float @ 0x...] Header
// missing") are real faults of the file and go to the log, as our lines and at the level of a
// recovery worth noticing; nothing of the libraries' own printing is left on stderr.
TEST(FfmpegLibraryLogTest, ADecodersErrorReachesTheLog)
{
    QTemporaryDir dir;
    const QString path = test::generateSine(dir.path(), QStringLiteral("damaged.mp3"), 20);
    ASSERT_FALSE(path.isEmpty());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        for (qsizetype i = bytes.size() / 2; i < bytes.size(); i += 997) {
            bytes[i] = char((i * 7919) % 251);
        }
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    testing_support::LogCapture log;
    StderrCapture captured;
    decodeWhole(path);
    const QByteArray printed = captured.finish();
    const auto lines = libraryLines(log);
    ASSERT_FALSE(lines.isEmpty()) << "no error of the decoder in the log";
    for (const auto& [level, message] : lines) {
        EXPECT_EQ(level, QStringLiteral("default")) << message.toStdString();
        EXPECT_TRUE(message.startsWith(QStringLiteral("FFmpeg: [mp3"))) << message.toStdString();
    }
    for (const QByteArray& line : printed.split('\n')) {
        if (line.contains(" @ 0x")) {
            EXPECT_TRUE(line.contains("FFmpeg: [mp3")) << "printed by the libraries: " << line.toStdString();
        }
    }
}

// Sends one message to the router as the libraries would.
void say(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logLibraryMessage(nullptr, level, format, args);
    va_end(args);
}

// The libraries send some lines in parts, from many threads at once: each line reaches the
// log whole, once its line break comes; a warning among them is dropped without cutting a line
// short; a fatal message is an error of the log.
TEST(FfmpegLibraryLogTest, LinesSentInPartsFromManyThreadsArriveWhole)
{
    ASSERT_NE(functions(), nullptr);
    testing_support::LogCapture log;
    constexpr int kThreads = 8;
    constexpr int kLines = kErrorLinesPerSecond;  // as many as a thread writes in a second
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int n = 0; n < kLines; ++n) {
                say(AV_LOG_ERROR, "thread %d ", t);
                say(AV_LOG_WARNING, "a warning of its own\n");
                say(AV_LOG_ERROR | AV_LOG_C(134), "line %d", n);
                say(AV_LOG_ERROR, " ends\n");
                say(AV_LOG_DEBUG, "a debug line\n");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    say(AV_LOG_FATAL, "out of %s\n", "memory");

    const auto lines = libraryLines(log);
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    QStringList expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < kLines; ++n) {
            expected << QStringLiteral("FFmpeg: thread %1 line %2 ends").arg(t).arg(n);
        }
    }
    QStringList got;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first, QStringLiteral("default"));
        got << lines[i].second;
    }
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(lines.last(), std::make_pair(QStringLiteral("error"), QStringLiteral("FFmpeg: out of memory")));
}

// A damaged file's decoder reports every broken frame: of one thread's errors, the first of a
// second are written, then one line that says the rest are left out; a second later its errors
// are written again, and a fatal message always is.
TEST(FfmpegLibraryLogTest, ABurstOfErrorsIsCutAfterItsFirstLines)
{
    ASSERT_NE(functions(), nullptr);
    testing_support::LogCapture log;
    std::thread([] {
        for (int n = 0; n < 3 * kErrorLinesPerSecond; ++n) {
            say(AV_LOG_ERROR, "frame %d: invalid coding type\n", n);
        }
        say(AV_LOG_PANIC, "a panic\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        say(AV_LOG_ERROR, "a later error\n");
    }).join();

    QStringList expected;
    for (int n = 0; n < kErrorLinesPerSecond; ++n) {
        expected << QStringLiteral("FFmpeg: frame %1: invalid coding type").arg(n);
    }
    expected << QString::fromUtf16(kErrorLinesLeftOut) << QStringLiteral("FFmpeg: a panic")
             << QStringLiteral("FFmpeg: a later error");
    QStringList got;
    for (const auto& line : libraryLines(log)) {
        got << line.second;
    }
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace quelto::ffmpeg
