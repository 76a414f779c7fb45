/*
 * Checks how the loudness service picks a time budget, runs ffmpeg and turns the end of the run
 * into figures or an error. Most tests replace ffmpeg with a shell script that notes its
 * arguments, optionally stalls, replays a recorded log on stderr and exits with a chosen code. The
 * argument file doubles as the sign that the process was started, which the cancellation test
 * relies on. One last test uses the installed ffmpeg on a signal whose loudness is known
 * beforehand.
 */
#include "build_config.h"
#include "analysis/loudness_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <limits>

#include "platform/ffmpeg_locator.h"
#include "support/fake_executable.h"

namespace quelto::analysis {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(LoudnessBudget, FollowsTheDuration)
{
    struct Case {
        std::optional<double> hint;
        int seconds;
    };
    // An unknown, zero, negative or non-finite duration gets the fixed 600 seconds. The other
    // figures fit 15 seconds plus one for every full ten seconds of audio, but at least 45: 309.99
    // gives 15 + 30 = 45, 310 gives 46 and 3600 gives 375. The huge hint must end at the largest
    // int, since converting such a double to int is undefined.
    const Case cases[] = {
        {std::nullopt, 600},
        {0.0, 600},
        {-5.0, 600},
        {kNaN, 600},
        {kInf, 600},
        {1.0, 45},
        {300.0, 45},
        {305.0, 45},
        {309.99, 45},
        {310.0, 46},
        {600.0, 75},
        {3600.0, 375},
        {1e300, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint ? *c.hint : -1.0);
        EXPECT_EQ(loudnessBudgetSeconds(c.hint), c.seconds);
    }
}

class LoudnessServiceTest : public testing::Test {
protected:
    // A stand-in ffmpeg that records its arguments, prints `stderrFile` to stderr and exits.
    QString fakeFfmpeg(const QString& stderrFile, int exitCode, const QString& extra = {})
    {
        // The arguments are written first, so they are on disk before the extra command can stall
        // the script. Quoting "$@" keeps an argument with spaces on one line. The exit code goes
        // in by a separate call, which fills the one marker left, %4.
        return test::writeScript(
            m_dir.path(), QStringLiteral("ffmpeg"),
            QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/args'\n%2\n"
                           "cat '%3' >&2\nexit %4")
                .arg(m_dir.path(), extra, stderrFile)
                .arg(exitCode));
    }

    static QString recorded(const char* name)
    {
        // Returns the path and not the text, because the script itself prints the file.
        return qEnvironmentVariable("QUELTO_TEST_DATA",
                                    QStringLiteral(QUELTO_SOURCE_DIR "/tests/data")) +
               QStringLiteral("/analysis/") + QString::fromLatin1(name);
    }

    QStringList recordedArguments() const
    {
        QFile file(m_dir.filePath(QStringLiteral("args")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Skipping empty parts drops the one after the final line break, though an empty argument
        // would vanish with it.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
};

TEST_F(LoudnessServiceTest, RunsFfmpegWithTheLoudnessArguments)
{
    const LoudnessService service(fakeFfmpeg(recorded("ffmpeg_sine_full.txt"), 0));
    // The name holds a colon, a space and shell syntax. It must arrive unchanged as a single
    // argument behind "file:", which shows that no shell has expanded or split it.
    const QString input = QStringLiteral("/music/-rare: mix $(x).wav");
    const auto outcome = service.analyze(input, 200.0);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_NEAR(*outcome->result.lufsIntegrated, -20.0, 1e-9);
    EXPECT_TRUE(outcome->missingFields.isEmpty());
    EXPECT_EQ(recordedArguments(),
              (QStringList{QStringLiteral("-nostdin"), QStringLiteral("-i"),
                           QStringLiteral("file:/music/-rare: mix $(x).wav"), QStringLiteral("-af"),
                           QStringLiteral("ebur128=peak=true,astats"), QStringLiteral("-f"),
                           QStringLiteral("null"), QStringLiteral("/dev/null")}));
}

TEST_F(LoudnessServiceTest, NonZeroExitIsFfmpegFailedWithTheWholeOutput)
{
    // The log holds a full set of figures on purpose: the exit code alone must turn the run into a
    // failure.
    const QString stderrFile = recorded("ffmpeg_sine_full.txt");
    const LoudnessService service(fakeFfmpeg(stderrFile, 1));
    const auto outcome = service.analyze(QStringLiteral("/x.wav"), std::nullopt);
    ASSERT_FALSE(outcome.has_value());
    QFile file(stderrFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(std::get<AnalysisError>(outcome.error()),
              AnalysisError::ffmpegFailed(1, QString::fromUtf8(file.readAll())));
}

TEST_F(LoudnessServiceTest, OutputWithoutFiguresIsAParseFailure)
{
    const LoudnessService service(fakeFfmpeg(recorded("ffmpeg_sine_volumedetect.txt"), 0));
    const auto outcome = service.analyze(QStringLiteral("/x.wav"), 10.0);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(std::get<AnalysisError>(outcome.error()),
              AnalysisError::parseFailure(QStringLiteral("all")));
}

TEST_F(LoudnessServiceTest, ABudgetOverrunIsATimeoutWithTheBudget)
{
    // Because of exec the sleep takes over the script's process, so ending that process ends the
    // sleep too. A child left behind could hold the stderr pipe open for the full 30 seconds.
    const LoudnessService service(
        fakeFfmpeg(recorded("ffmpeg_sine_full.txt"), 0, QStringLiteral("exec sleep 30")));
    // The budget is given directly, as one derived from a duration would be at least 45 seconds.
    const auto outcome = service.analyzeWithin(QStringLiteral("/x.wav"), 1);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(std::get<AnalysisError>(outcome.error()), AnalysisError::timeout(1));
}

TEST_F(LoudnessServiceTest, MissingFfmpegStartsNothing)
{
    const QString notExecutable = m_dir.filePath(QStringLiteral("plain-file"));
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An empty path, a path with no file and a file without execute permission must all give the
    // same error.
    for (const QString& path : {QString(), m_dir.filePath(QStringLiteral("gone")), notExecutable}) {
        SCOPED_TRACE(path.toStdString());
        const LoudnessService service(path);
        const auto outcome = service.analyze(QStringLiteral("/x.wav"), 10.0);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(std::get<AnalysisError>(outcome.error()), AnalysisError::ffmpegBinaryMissing());
    }
}

TEST_F(LoudnessServiceTest, CancellationBeforeOrDuringTheRunPassesTheRunnersError)
{
    const LoudnessService service(
        fakeFfmpeg(recorded("ffmpeg_sine_full.txt"), 0, QStringLiteral("exec sleep 30")));

    CancelToken before;
    before.cancel();
    const auto early = service.analyze(QStringLiteral("/x.wav"), 10.0, before);
    ASSERT_FALSE(early.has_value());
    EXPECT_TRUE(toError(early.error()).cancellation);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("args"))));  // never started

    CancelToken during;
    auto future = service.analyzeAsync(QStringLiteral("/x.wav"), 10.0, during);
    // Waiting for the argument file makes sure the script is running, so the cancel below hits a
    // live process and not one still to be started.
    while (!QFile::exists(m_dir.filePath(QStringLiteral("args")))) {
        QThread::msleep(10);
    }
    during.cancel();
    const auto late = future.result();
    ASSERT_FALSE(late.has_value());
    // The error is a variant, and a cancellation must come as the general Error and not as an
    // AnalysisError.
    ASSERT_TRUE(std::holds_alternative<Error>(late.error()));
    EXPECT_TRUE(std::get<Error>(late.error()).cancellation);
}

// The installed ffmpeg on a generated stereo 1 kHz sine with a peak of -20 dBFS, whose title
// tag is Latin-1 (not UTF-8) as old files often have: ffmpeg echoes the tag byte for byte.
TEST(LoudnessServiceEndToEnd, MeasuresAKnownSine)
{
    const auto ffmpeg = FfmpegLocator::locate();
    if (!ffmpeg) {
        GTEST_SKIP() << "no ffmpeg installed";
    }
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("sine é.wav"));
    QProcess make;
    // An amplitude of 0.1 is 20 * log10(0.1) = -20 dBFS, the same in both channels.
    make.start(*ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("aevalsrc=0.1*sin(2*PI*1000*t)|0.1*sin(2*PI*1000*t)"
                                        ":s=48000:d=10"),
                         QStringLiteral("-metadata"), QStringLiteral("title=Caf\u00e9"),
                         QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                         FfmpegLocator::inputArgument(wav)});
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    // Rewrite the UTF-8 "é" of the stored title as a Latin-1 byte, keeping the chunk's length.
    QFile file(wav);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("Caf\xc3\xa9");
    ASSERT_GE(at, 0);
    // Both strings are five bytes long; the exclamation mark fills the place of the second UTF-8
    // byte, so no size stored in the WAV file has to change.
    bytes.replace(at, 5, "Caf\xe9!");
    // Reading has left the position at the end, and writing from there would append a second copy.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    const LoudnessService service(*ffmpeg);
    const auto outcome = service.analyze(wav, 10.0);
    ASSERT_TRUE(outcome.has_value()) << toError(outcome.error()).message.toStdString();
    const AnalysisResult& r = outcome->result;
    // One channel has an RMS level of -23.01 dB. Integrated loudness adds the power of both
    // channels, which brings it back up by 3.01 to about -20.
    EXPECT_NEAR(*r.lufsIntegrated, -20.0, 0.2);
    EXPECT_NEAR(*r.truePeak, -20.0, 0.2);
    EXPECT_NEAR(*r.rmsLevel, -23.01, 0.05);
    EXPECT_NEAR(*r.crestFactor, std::sqrt(2.0), 0.01);
    EXPECT_TRUE(outcome->missingFields.isEmpty());
    EXPECT_FALSE(outcome->redactedStderrTail);
}

}  // namespace
}  // namespace quelto::analysis
