/*
 * Checks how far the tap raises or lowers pure tones when its settings pick a frequency band or a
 * channel mode. For each case, sox synthesises an input WAV, renderThroughTap writes a second one,
 * and the RMS levels of the two are subtracted. Comparing a difference in dB keeps the tone's own
 * level out of the result. Every sox call goes through run, which needs the path found in SetUp;
 * without sox the test is skipped.
 */
#include "playback/tap_render.h"

#include <gtest/gtest.h>

#include <optional>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace quelto::playback {
namespace {

// Band solo measured the way a listener's tools would: tones made by sox, played through the
// player's decoder, ring and tap into a WAV, and their level read back by sox.
class TapRenderSoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
        if (sox.isEmpty()) {
            GTEST_SKIP() << "sox is not installed";
        }
    }

    std::optional<QString> run(const QStringList& arguments)
    {
        QProcess process;
        // The stats effect prints its table to standard error, so without merging rmsLevel would
        // find nothing to match.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(sox, arguments);
        // The limit is in milliseconds, so a hung sox fails after one minute. The failure is
        // recorded here with sox's own output; callers only see nullopt.
        if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
            ADD_FAILURE() << "sox " << arguments.join(u' ').toStdString() << ": "
                          << process.readAll().toStdString();
            return std::nullopt;
        }
        return QString::fromUtf8(process.readAll());
    }

    // A 4-second stereo float tone at `hz`, 6 dB below full scale.
    QString tone(double hz, const QString& name)
    {
        const QString path = dir.filePath(name);
        run({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
             QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("32"),
             QStringLiteral("-e"), QStringLiteral("floating-point"), path,
             QStringLiteral("synth"), QStringLiteral("4"), QStringLiteral("sine"),
             QString::number(hz), QStringLiteral("gain"), QStringLiteral("-6")});
        return path;
    }

    // "RMS lev dB" of the overall column, after the first second.
    std::optional<double> rmsLevel(const QString& path)
    {
        // Dropping the first second leaves the filters' start-up transient out of the average.
        const auto stats = run({path, QStringLiteral("-n"), QStringLiteral("trim"),
                                QStringLiteral("1"), QStringLiteral("stats")});
        if (!stats) {
            return std::nullopt;
        }
        static const QRegularExpression line(QStringLiteral("RMS lev dB\\s+(\\S+)"));
        const QRegularExpressionMatch match = line.match(*stats);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        const QString value = match.captured(1);
        // sox prints -inf for digital silence; a finite -1000 keeps the later subtraction and the
        // failure message ordinary numbers.
        return value == u"-inf" ? -1000.0 : value.toDouble();
    }

    QString sox;
    QTemporaryDir dir;
};

TEST_F(TapRenderSoxTest, BandSoloAndPhoneLevels)
{
    struct Case {
        const char* name;
        QList<PlaybackBand> bands;
        ChannelMode mode;
        double hz;
        double change;  // dB
        // When true, change is an upper bound instead of a target met within 0.5 dB.
        bool atMost;
    };
    // The slopes match a fourth-order Butterworth edge: 3.0 dB down at the edge, and 10*log10(1 +
    // 2^8) = 24.1 dB one octave beyond it. The phone case at 100 Hz lies a factor of 3 below a 300
    // Hz edge, giving 38.2 dB. At 8 kHz the loss is 27.2 rather than 24.1 because a bilinear
    // filter at 44.1 kHz steepens towards the top of the spectrum.
    const Case cases[] = {
        {"0-80 at 40 Hz", {{0, 80}}, ChannelMode::Normal, 40, 0, false},
        {"0-80 at 80 Hz", {{0, 80}}, ChannelMode::Normal, 80, -3.0, false},
        {"0-80 at 160 Hz", {{0, 80}}, ChannelMode::Normal, 160, -24.1, false},
        {"0-80 at 1 kHz", {{0, 80}}, ChannelMode::Normal, 1000, -60, true},
        {"80-160 at 40 Hz", {{80, 160}}, ChannelMode::Normal, 40, -24.1, false},
        {"80-160 at 320 Hz", {{80, 160}}, ChannelMode::Normal, 320, -24.1, false},
        {"phone at 1 kHz", {}, ChannelMode::Phone, 1000, 0, false},
        {"phone at 100 Hz", {}, ChannelMode::Phone, 100, -38.2, false},
        {"phone at 8 kHz", {}, ChannelMode::Phone, 8000, -27.2, false},
        {"side of equal channels", {}, ChannelMode::Side, 440, -100, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = tone(c.hz, QStringLiteral("in%1.wav").arg(index));
        // The increment comes after the input name was built, so both files of a case share one
        // number.
        const QString out = dir.filePath(QStringLiteral("out%1.wav").arg(index++));
        TapSettings settings;
        settings.bands = c.bands;
        settings.mode = c.mode;
        const auto rendered = renderThroughTap(in, out, settings);
        ASSERT_TRUE(rendered) << rendered.error().message.toStdString();
        const std::optional<double> before = rmsLevel(in);
        const std::optional<double> after = rmsLevel(out);
        ASSERT_TRUE(before && after);
        if (c.atMost) {
            EXPECT_LE(*after - *before, c.change);
        } else {
            EXPECT_NEAR(*after - *before, c.change, 0.5);
        }
    }
}

}  // namespace
}  // namespace quelto::playback
