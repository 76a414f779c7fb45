/*
 * Pins down how tag and folder text turns into numbers, years and genres, with std::nullopt for
 * text that is refused. Each test hands a table of inputs and one parsing rule to runCases, which
 * compares the results one by one.
 */
#include <gtest/gtest.h>

#include "import/tag_text.h"

namespace quelto::import {
namespace {

template <class T>
struct Case {
    const char16_t* text;
    std::optional<T> expected;
};

// T has to be named by the caller, because it cannot be deduced from nested braces; F is deduced
// from the rule.
template <class T, class F>
void runCases(std::initializer_list<Case<T>> cases, F rule)
{
    for (const Case<T>& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(rule(QString::fromUtf16(c.text)), c.expected);
    }
}

TEST(TagText, DecimalIntegerIsSignAndAsciiDigitsOnly)
{
    // The twenty nines overflow qint64 and are refused, yet the lowest qint64 must parse although
    // its magnitude is one more than the highest value.
    runCases<qint64>({{u"2019", 2019}, {u"+7", 7}, {u"-12", -12}, {u"007", 7},
                      {u"", std::nullopt}, {u"+", std::nullopt}, {u"+-5", std::nullopt},
                      {u" 7", std::nullopt}, {u"7 ", std::nullopt}, {u"1e3", std::nullopt},
                      {u"\u0661\u0662", std::nullopt}, {u"99999999999999999999", std::nullopt},
                      {u"-9223372036854775808", std::numeric_limits<qint64>::min()}},
                     [](const QString& t) { return parseDecimalInteger(t); });
}

TEST(TagText, FloatingPointIsStrictAndFinite)
{
    // Hexadecimal is accepted, so 0x1p7 gives 1 * 2^7 = 128; 1e999 is refused because it exceeds
    // the range of a double.
    runCases<double>({{u"128", 128.0}, {u"128.5", 128.5}, {u"+126.5", 126.5}, {u"-3", -3.0},
                      {u".5", 0.5}, {u"1e2", 100.0}, {u"0x1p7", 128.0}, {u"-0x10", -16.0},
                      {u"128,5", std::nullopt}, {u"128 BPM", std::nullopt}, {u" 128", std::nullopt},
                      {u"", std::nullopt}, {u"--1", std::nullopt}, {u"inf", std::nullopt},
                      {u"nan", std::nullopt}, {u"1e999", std::nullopt}},
                     [](const QString& t) { return parseFloatingPoint(t); });
}

TEST(TagText, BpmTextIsTrimmedAndKeepsZeroAndNegatives)
{
    runCases<double>({{u" 126.5\n", 126.5}, {u"0", 0.0}, {u"-5", -5.0}, {u"abc", std::nullopt},
                      {u"128,5", std::nullopt}, {u"   ", std::nullopt}},
                     bpmFromText);
}

TEST(TagText, YearTextReadsItsFirstFourCharacters)
{
    // "May 2019" fails because its first four characters are "May ", while "19" passes although it
    // is shorter than four.
    runCases<qint64>({{u"2019-05-01", 2019}, {u"2019-05-01T10:00", 2019}, {u"19", 19},
                      {u" 2018 ", 2018}, {u"May 2019", std::nullopt}, {u"abcd", std::nullopt},
                      {u"", std::nullopt}},
                     yearFromText);
}

TEST(TagText, TrackTextTakesThePartBeforeTheSlash)
{
    // Blanks and tabs around the number are dropped, but a trailing newline makes the text
    // invalid.
    runCases<qint64>({{u"3/12", 3}, {u" 7 ", 7}, {u"\t7/9", 7}, {u"/12", std::nullopt},
                      {u"A1", std::nullopt}, {u"7\n", std::nullopt}, {u"", std::nullopt}},
                     trackNumberFromText);
}

TEST(TagText, GenreTextDropsALeadingNumericReference)
{
    // A reference with nothing after it yields no genre; an unclosed or later parenthesis is part
    // of the name.
    runCases<QString>({{u"(17)Rock", QStringLiteral("Rock")}, {u"(17) Rock ", QStringLiteral("Rock")},
                       {u"(17)", std::nullopt}, {u"Deep House (Vocal)", QStringLiteral("Deep House (Vocal)")},
                       {u"(Unclosed", QStringLiteral("(Unclosed")}, {u"  ", std::nullopt}},
                      genreFromText);
}

TEST(TagText, FolderYearMustBeAPlausibleYear)
{
    runCases<qint64>({{u"2019", 2019}, {u"1950", 1950}, {u"2100", 2100}, {u"1949", std::nullopt},
                      {u"2101", std::nullopt}, {u"2019 Releases", std::nullopt}, {u"", std::nullopt}},
                     yearFromFolderName);
}

}  // namespace
}  // namespace quelto::import
