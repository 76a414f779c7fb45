#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/values.h"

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

    const auto parsed = parseIsoTimestamp(u"2026-01-02T03:04:05+02:00");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(isoTimestamp(*parsed), QStringLiteral("2026-01-02T01:04:05Z"));
    EXPECT_TRUE(parseIsoTimestamp(u"2026-01-02T03:04:05.250Z"));
    EXPECT_FALSE(parseIsoTimestamp(u"yesterday"));
    EXPECT_FALSE(parseIsoTimestamp(u""));
}

TEST(Values, NumbersUseTheCLocaleWhateverTheProcessLocale)
{
    QLocale::setDefault(QLocale(QLocale::German));
    struct Case { const char16_t* text; std::optional<double> expected; };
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
    QLocale::setDefault(QLocale::c());
}

TEST(Values, AsciiLowerLeavesOtherLettersAlone)
{
    EXPECT_EQ(asciiLower(u"ÉLAN Records"), QStringLiteral("Élan records"));
    EXPECT_EQ(asciiLower(u"ÖLFABRIK"), QStringLiteral("Ölfabrik"));
}

TEST(Values, TrimmedOrAbsent)
{
    EXPECT_EQ(trimmedOrAbsent(QStringLiteral("  Title\n")), QStringLiteral("Title"));
    EXPECT_FALSE(trimmedOrAbsent(QStringLiteral(" \r\n\t ")));
}

}  // namespace
}  // namespace quelto
