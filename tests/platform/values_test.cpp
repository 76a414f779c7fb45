/*
 * Checks the conversions between values and text: UUIDs, timestamps, numbers, lower-casing and
 * trimming. Parsers return an empty optional for input they reject, and formatDouble does the same
 * for NaN and infinity. The number tests run under German or comma settings, because neither Qt's
 * default locale nor that of the C library may affect the result.
 */
#include <gtest/gtest.h>

#include <clocale>

#include <QRegularExpression>

#include "platform/values.h"
#include "support/process_locale.h"

namespace quelto {
namespace {

TEST(Values, UuidIsUpperCaseCanonical)
{
    const QString id = newUuid();
    static const QRegularExpression re(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(re.match(id).hasMatch()) << id.toStdString();
    EXPECT_NE(id, newUuid());
}

TEST(Values, TimestampsAreUtcToTheSecond)
{
    const QString now = isoNow();
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    EXPECT_TRUE(re.match(now).hasMatch()) << now.toStdString();

    // The offset is subtracted: 03:04:05 at +02:00 is 01:04:05 in UTC.
    const auto parsed = parseIsoTimestamp(u"2026-01-02T03:04:05+02:00");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(isoTimestamp(*parsed), QStringLiteral("2026-01-02T01:04:05Z"));
    EXPECT_TRUE(parseIsoTimestamp(u"2026-01-02T03:04:05.250Z"));
    EXPECT_FALSE(parseIsoTimestamp(u"yesterday"));
    EXPECT_FALSE(parseIsoTimestamp(u""));
}

TEST(Values, NumbersUseTheCLocaleWhateverTheProcessLocale)
{
    // Qt keeps its own default locale; a parser that followed this one would accept "128,5".
    QLocale::setDefault(QLocale(QLocale::German));
    struct Case { const char16_t* text; std::optional<double> expected; };
    // Outer blanks, a plus sign and an exponent are accepted, but the whole text must be a number:
    // "12abc" is rejected, not read as 12, and so are digits outside ASCII.
    const Case cases[] = {
        {u"128.5", 128.5}, {u" -7.25 ", -7.25}, {u"+3", 3.0}, {u"1e3", 1000.0},
        {u"128,5", std::nullopt}, {u"", std::nullopt}, {u"12abc", std::nullopt}, {u"١٢", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(parseDouble(c.text), c.expected);
    }
    EXPECT_EQ(formatDouble(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(formatDouble(-14.5), QStringLiteral("-14.5"));
    EXPECT_FALSE(formatDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(formatDouble(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(parseInt(u"42"), 42);
    EXPECT_FALSE(parseInt(u"4.2"));
    // The default holds for the whole process, so German must not remain set for later tests.
    QLocale::setDefault(QLocale::c());
}

// A German desktop makes the C library write "128,5"; these texts keep the point.
TEST(Values, FixedTextsKeepThePointUnderACommaLocale)
{
    QUELTO_WITH_COMMA_LOCALE(locale);
    struct Case { double value; int decimals; const char* fixed; const char* signedText; };
    // 1.25 is exact in binary, a true tie, and goes to the even digit: 1.2. 1.35 is stored
    // slightly above its decimal value and gives 1.4. -0.04 rounds to zero but keeps its minus,
    // while 0.0 gets a plus.
    const Case cases[] = {
        {128.46, 1, "128.5", "+128.5"}, {1.25, 1, "1.2", "+1.2"},   {1.35, 1, "1.4", "+1.4"},
        {-0.44, 1, "-0.4", "-0.4"},     {0.0, 1, "0.0", "+0.0"},    {-0.04, 1, "-0.0", "-0.0"},
        {-14.0, 0, "-14", "-14"},       {2.5, 3, "2.500", "+2.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        EXPECT_EQ(formatFixed(c.value, c.decimals), QLatin1String(c.fixed));
        EXPECT_EQ(formatSignedFixed(c.value, c.decimals), QLatin1String(c.signedText));
    }
    EXPECT_TRUE(formatSignedFixed(std::numeric_limits<double>::quiet_NaN(), 1).isEmpty());
    EXPECT_EQ(parseDouble(u"128.5"), 128.5);
    EXPECT_EQ(formatDouble(0.1), QStringLiteral("0.1"));
}

// The suite also runs with LC_ALL=de_DE.UTF-8; that pass is only worth something when the
// locale exists, so a missing one fails here instead of quietly running in "C".
TEST(Values, TheLocaleTheSuiteRunsInIsInForce)
{
    const QByteArray wanted = qgetenv("LC_ALL");
    if (wanted.isEmpty()) {
        GTEST_SKIP() << "LC_ALL is not set";
    }
    // A null second argument asks for the current locale without changing it. A program starts in
    // "C" until setlocale is called with another name.
    const char* current = std::setlocale(LC_ALL, nullptr);
    EXPECT_EQ(std::string(current ? current : ""), wanted.toStdString());
}

TEST(Values, AsciiLowerLeavesOtherLettersAlone)
{
    // A to Z change and the accented capital stays; full Unicode lower-casing would change it too.
    EXPECT_EQ(asciiLower(u"ÉLAN Records"), QStringLiteral("Élan records"));
    EXPECT_EQ(asciiLower(u"ÖLFABRIK"), QStringLiteral("Ölfabrik"));
}

TEST(Values, TrimmedOrAbsent)
{
    EXPECT_EQ(trimmedOrAbsent(QStringLiteral("  Title\n")), QStringLiteral("Title"));
    // Text made of nothing but white space counts as absent, not as an empty string.
    EXPECT_FALSE(trimmedOrAbsent(QStringLiteral(" \r\n\t ")));
}

}  // namespace
}  // namespace quelto
