/*
 * Feeds ffmpeg log text to the loudness parser and checks the figures, the names of missing
 * figures and the redacted tail of the log. Recorded logs cover real runs, while hand-written ones
 * cover how section headers switch the parser between blocks. Both kinds go through one
 * table-driven comparison in which an absent figure, NaN and infinity are distinct results. The
 * remaining tests call the line parser and the redaction directly, since whole logs would hide
 * their edge cases.
 */
#include "analysis/loudness_parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <limits>

#include "build_config.h"

namespace quelto::analysis {
namespace {

using loudness::parseLabeledValue;
using loudness::parseLoudnessOutput;
using loudness::redactedTail;

constexpr double kNegInf = -std::numeric_limits<double>::infinity();

QString recordedOutput(const char* name)
{
    // The environment variable lets the tests run away from the source tree; without it the path
    // fixed at build time is used.
    const QString dir =
        qEnvironmentVariable("QUELTO_TEST_DATA", QStringLiteral(QUELTO_SOURCE_DIR "/tests/data"));
    QFile file(dir + QStringLiteral("/analysis/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// NaN compares unequal to itself; a figure "is" NaN when both are.
void expectFigure(const char* what, std::optional<double> actual, std::optional<double> expected)
{
    SCOPED_TRACE(what);
    // The fatal check leaves this helper alone, so the caller goes on to its next figure. It also
    // protects the dereferences below from an empty optional.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!expected) {
        return;
    }
    // NaN and infinity need their own branches before the tolerance check: NaN fails any
    // comparison, and the difference of two equal infinities is itself NaN.
    if (std::isnan(*expected)) {
        EXPECT_TRUE(std::isnan(*actual));
    } else if (std::isinf(*expected)) {
        EXPECT_EQ(*actual, *expected);
    } else {
        EXPECT_NEAR(*actual, *expected, 1e-4);
    }
}

// Outputs of the installed ffmpeg, recorded by tests/data/analysis/make_loudness_samples.sh.
struct RecordedCase {
    const char* file;
    std::optional<double> integrated, range, truePeak, rms, crest;
    // Compared as a list, so the order of the names counts as well as their presence.
    QStringList missing;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Crest is expected as a linear ratio, while the log gives decibels. For the full sine the peak of
// -19.999470 less the RMS of -23.010204 is 3.010734 dB, and 10^(3.010734/20) is about 1.4143,
// close to the square root of 2 that a sine has.
const RecordedCase kRecorded[] = {
    {"ffmpeg_sine_full.txt",
     -20.0,
     20.0,
     -20.0,
     -23.010204,
     std::pow(10.0, (-19.999470 + 23.010204) / 20.0),
     {}},
    // Digital silence: true peak and both levels are -inf; the crest factor is then NaN.
    {"ffmpeg_silence_full.txt", -70.0, 0.0, kNegInf, kNegInf, kNaN, {}},
    // Without ebur128 in front, astats sees the 16-bit samples themselves.
    {"ffmpeg_sine_astats_only.txt",
     std::nullopt,
     std::nullopt,
     std::nullopt,
     -23.009939,
     std::pow(10.0, (-19.999205 + 23.009939) / 20.0),
     {QStringLiteral("Integrated loudness"), QStringLiteral("Loudness range"),
      QStringLiteral("True peak")}},
    {"ffmpeg_sine_ebur128_only.txt",
     -20.0,
     20.0,
     -20.0,
     std::nullopt,
     std::nullopt,
     {QStringLiteral("RMS level"), QStringLiteral("Crest factor")}},
};

TEST(LoudnessParser, RecordedFfmpegOutputs)
{
    for (const RecordedCase& c : kRecorded) {
        SCOPED_TRACE(c.file);
        const auto outcome = parseLoudnessOutput(recordedOutput(c.file));
        ASSERT_TRUE(outcome.has_value());
        const AnalysisResult& r = outcome->result;
        expectFigure("integrated", r.lufsIntegrated, c.integrated);
        expectFigure("range", r.lufsRange, c.range);
        expectFigure("true peak", r.truePeak, c.truePeak);
        expectFigure("rms", r.rmsLevel, c.rms);
        expectFigure("crest", r.crestFactor, c.crest);
        EXPECT_EQ(outcome->missingFields, c.missing);
        // The tail is there exactly when some figure is missing; a complete parse keeps none of
        // the log.
        EXPECT_EQ(outcome->redactedStderrTail.has_value(), !c.missing.isEmpty());
    }
}

TEST(LoudnessParser, PartialOutcomeCarriesRedactedTail)
{
    const auto outcome = parseLoudnessOutput(recordedOutput("ffmpeg_sine_astats_only.txt"));
    ASSERT_TRUE(outcome && outcome->redactedStderrTail);
    const QString& tail = *outcome->redactedStderrTail;
    // The filter's instance number and address are gone from the prefix, but the figure behind it
    // is still readable.
    EXPECT_TRUE(tail.contains(QStringLiteral("[Parsed] RMS level dB: -23.009939")));
    EXPECT_FALSE(tail.contains(QStringLiteral("@ 0x")));
}

TEST(LoudnessParser, OutputsWithoutFiguresAreParseFailures)
{
    // These range from a log of another filter to an empty string. The last one has a well-formed
    // value line, which shows that a block header counts only once the summary has been opened.
    const QString inputs[] = {
        recordedOutput("ffmpeg_sine_volumedetect.txt"), recordedOutput("ffmpeg_broken_input.txt"),
        QString(),
        QStringLiteral("Integrated loudness:\n I: -9.0 LUFS\n"),  // no summary line before it
    };
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.left(80).toStdString());
        const auto outcome = parseLoudnessOutput(input);
        ASSERT_FALSE(outcome.has_value());
        // A parse with no figure at all is an error naming "all", whereas a single figure is
        // enough for a partial success.
        EXPECT_EQ(outcome.error(), AnalysisError::parseFailure(QStringLiteral("all")));
    }
}

// Hand-written outputs for the section rules that a real run does not exercise.
struct SectionCase {
    const char* name;
    const char* text;
    std::optional<double> integrated, range, truePeak, rms, crest;
};

// Each text isolates one rule of the section tracking. In the complete case the Threshold and LRA
// low lines must not replace the figures beside them, and the crest factor comes from -1.0 -
// (-20.0) = 19 dB, a ratio of about 8.91. In the per-channel case the -5.0 peak lies after the
// overall block has ended, so there is an RMS level but no crest factor. In the repeated-value
// case -12.25 replaces -30.0, and the unreadable line after it does not erase it.
const SectionCase kSections[] = {
    {"complete",
     "[Parsed_ebur128_0 @ 0x1] Summary:\n\n  Integrated loudness:\n    I:  -9.5 LUFS\n"
     "    Threshold: -19.5 LUFS\n  Loudness range:\n    LRA:  6.1 LU\n    LRA low: -14.0 LUFS\n"
     "  True peak:\n    Peak:  -0.3 dBFS\n"
     "[Parsed_astats_1 @ 0x2] Overall\n[Parsed_astats_1 @ 0x2] Peak level dB: -1.0\n"
     "[Parsed_astats_1 @ 0x2] RMS level dB: -20.0\n",
     -9.5, 6.1, -0.3, -20.0, std::pow(10.0, 19.0 / 20.0)},
    {"true peak not recognised straight after the integrated block",
     "[Parsed_ebur128_0 @ 0x1] Summary:\n  Integrated loudness:\n    I: -9.5 LUFS\n"
     "  True peak:\n    Peak: -0.3 dBFS\n",
     -9.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"per-channel statistics and anything after the next Channel: are ignored",
     "[Parsed_astats_1 @ 0x2] Channel: 1\n[Parsed_astats_1 @ 0x2] RMS level dB: -3.0\n"
     "[Parsed_astats_1 @ 0x2] Overall\n[Parsed_astats_1 @ 0x2] RMS level dB: -18.0\n"
     "[Parsed_astats_1 @ 0x2] Channel: 2\n[Parsed_astats_1 @ 0x2] RMS level dB: -4.0\n"
     "[Parsed_astats_1 @ 0x2] Peak level dB: -5.0\n",
     std::nullopt, std::nullopt, std::nullopt, -18.0, std::nullopt},
    {"the last value found wins; CR LF and tabs are tolerated",
     "[Parsed_ebur128_0 @ 0x1] Summary:\r\n\tIntegrated loudness:\r\n\tI: -30.0 LUFS\r\n"
     "\tI: -12.25 LUFS\r\n\tI: not-a-number LUFS\r\n",
     -12.25, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"infinite levels give a NaN crest factor",
     "[Parsed_astats_1 @ 0x2] Overall\n[Parsed_astats_1 @ 0x2] Peak level dB: -inf\n"
     "[Parsed_astats_1 @ 0x2] RMS level dB: -inf\n",
     std::nullopt, std::nullopt, std::nullopt, kNegInf, kNaN},
    {"header casing matters",
     "[Parsed_ebur128_0 @ 0x1] summary:\n  Integrated loudness:\n    I: -9.5 LUFS\n"
     "[Parsed_astats_1 @ 0x2] Overall\n[Parsed_astats_1 @ 0x2] RMS level dB: -18.0\n",
     std::nullopt, std::nullopt, std::nullopt, -18.0, std::nullopt},
};

TEST(LoudnessParser, SectionRules)
{
    for (const SectionCase& c : kSections) {
        SCOPED_TRACE(c.name);
        const auto outcome = parseLoudnessOutput(QString::fromUtf8(c.text));
        // Every case yields at least one figure, so even the texts with a broken header must parse
        // as a partial success.
        ASSERT_TRUE(outcome.has_value());
        expectFigure("integrated", outcome->result.lufsIntegrated, c.integrated);
        expectFigure("range", outcome->result.lufsRange, c.range);
        expectFigure("true peak", outcome->result.truePeak, c.truePeak);
        expectFigure("rms", outcome->result.rmsLevel, c.rms);
        expectFigure("crest", outcome->result.crestFactor, c.crest);
    }
}

TEST(LoudnessParser, MissingNamesFollowTheFixedOrder)
{
    // The header line needs no bracketed prefix, and the RMS line none either. With no peak level
    // in the text the crest factor cannot be worked out, so it is listed as missing although the
    // RMS level was found.
    const auto rmsOnly =
        parseLoudnessOutput(QStringLiteral("x astats Overall\nRMS level dB: -18.0\n"));
    ASSERT_TRUE(rmsOnly);
    EXPECT_EQ(rmsOnly->missingFields,
              (QStringList{QStringLiteral("Integrated loudness"), QStringLiteral("Loudness range"),
                           QStringLiteral("True peak"), QStringLiteral("Crest factor")}));
}

struct LabeledCase {
    const char16_t* label;
    const char16_t* line;
    // A null pointer means that the value carries no unit.
    const char16_t* unit;
    std::optional<double> expected;
};

TEST(LoudnessParser, LabeledValues)
{
    // The label may stand behind a log prefix, and the number may touch its unit, as in "0.5LU".
    // With no unit, the first word after the label must be a number as a whole: "+1e1 trailing
    // words" gives 10, while "0.5LUFS" gives nothing.
    const LabeledCase cases[] = {
        {u"I:", u"I:         -23.0 LUFS", u"LUFS", -23.0},
        {u"I:", u"[Parsed_ebur128_0 @ 0x55] I: -7.5 LUFS", u"LUFS", -7.5},
        {u"Peak:", u"Peak:       -inf dBFS", u"dBFS", kNegInf},
        {u"RMS level dB:", u"RMS level dB: -INF", nullptr, kNegInf},
        {u"RMS level dB:", u"RMS level dB: nan", nullptr, kNaN},
        {u"RMS level dB:", u"RMS level dB: +1e1 trailing words", nullptr, 10.0},
        {u"LRA:", u"LRA:0.5LU", u"LU", 0.5},
        {u"LRA:", u"LRA: 0.5LUFS", nullptr, std::nullopt},  // no unit given: "0.5LUFS" is no number
        {u"I:", u"I:     LUFS", u"LUFS", std::nullopt},
        {u"I:", u"Threshold: -33.0 LUFS", u"LUFS", std::nullopt},
        {u"I:", u"I: 12abc LUFS", u"LUFS", std::nullopt},
        {u"i:", u"I: -9.0 LUFS", u"LUFS", std::nullopt},  // labels are case-sensitive
    };
    for (const LabeledCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        const QString unit = c.unit ? QString::fromUtf16(c.unit) : QString();
        expectFigure(
            "value",
            parseLabeledValue(QString::fromUtf16(c.label), QString::fromUtf16(c.line), unit),
            c.expected);
    }
}

TEST(LoudnessParser, RedactionReplacesPathsIdsAndFilterAddresses)
{
    struct Case {
        const char16_t* input;
        const char16_t* expected;
    };
    // For a home directory the part up to and including the user's name is replaced and the rest
    // is kept, while a path starting with "~/" goes as a whole. Identifiers match in either letter
    // case. The filter address must be hexadecimal, so the 0xZZ line stays untouched.
    const Case cases[] = {
        {u"Input #0, from 'file:/Users/alex/Music/demo.wav':",
         u"Input #0, from 'file:<PATH>Music/demo.wav':"},
        {u"/Volumes/Studio SSD/x.wav", u"/Volumes/Studio SSD/x.wav"},  // a space ends the name
        {u"/Volumes/StudioSSD/Final Mix/x.wav", u"<PATH>Final Mix/x.wav"},
        {u"/home/alex/Music/a b.wav", u"<PATH>Music/a b.wav"},
        {u"/run/media/alex/USB/a.wav and /media/alex/USB/b.wav",
         u"<PATH>USB/a.wav and <PATH>USB/b.wav"},
        {u"open ~/Music/demo.wav failed", u"open <PATH> failed"},
        {u"/tmp/quelto_staging_0f8fad5b-d9cb-469f-a165-70867728950e.wav",
         u"/tmp/quelto_staging_<ID>.wav"},
        {u"ID 0F8FAD5B-D9CB-469F-A165-70867728950E", u"ID <ID>"},
        {u"[Parsed_astats_1 @ 0x55c65b9a6000] Overall", u"[Parsed] Overall"},
        {u"[Parsed_astats_1 @ 0xZZ] Overall", u"[Parsed_astats_1 @ 0xZZ] Overall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.input).toStdString());
        EXPECT_EQ(redactedTail(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected));
    }
}

TEST(LoudnessParser, TailKeepsTheLast4096UserPerceivedCharacters)
{
    QString longText;
    for (int i = 0; i < 10000; ++i) {
        // The repeating alphabet makes a cut that is off by a few characters show up as different
        // text, which a run of one letter would reveal only by its length.
        longText.append(QChar(u'a' + i % 26));
    }
    EXPECT_EQ(redactedTail(longText), longText.right(4096));

    // "e" with a combining acute accent is one character of two UTF-16 units.
    QString accented = QStringLiteral("head");
    for (int i = 0; i < 5000; ++i) {
        accented.append(QStringLiteral(u"e\u0301"));
    }
    // 4096 characters are 8192 UTF-16 units here. Counting units instead would keep just 2048 of
    // the accented letters.
    EXPECT_EQ(redactedTail(accented), accented.right(2 * 4096));

    // A partial parse of a long output returns the tail of the whole output.
    const QString output = longText + QStringLiteral("\nx astats Overall\nRMS level dB: -18.0");
    const auto outcome = parseLoudnessOutput(output);
    ASSERT_TRUE(outcome && outcome->redactedStderrTail);
    // The last two lines with their line breaks take 37 characters, so the expected tail starts
    // with 4059 letters from before the section that was parsed.
    EXPECT_EQ(*outcome->redactedStderrTail, output.right(4096));
}

}  // namespace
}  // namespace quelto::analysis
