/*
 * Checks what can be read from a file name when it is split into store id, artist, title, tempo
 * and musical key. Tables of names are run through the parser, and the two helpers for the tempo
 * and key ending and for the key alone are also tested directly. Text that breaks a rule stays in
 * the title and is not thrown away.
 */
#include <gtest/gtest.h>

#include "import/file_name_tags.h"

namespace quelto::import {
namespace {

// A null pointer means that no value is expected, while u"" would mean a value that is present but
// empty.
std::optional<QString> text(const char16_t* s)
{
    return s ? std::optional<QString>(QString::fromUtf16(s)) : std::nullopt;
}

struct ParseCase {
    const char16_t* name;
    const char16_t* storeId;
    const char16_t* title;
    const char16_t* artist;
    std::optional<double> bpm;
    const char16_t* key;
};

TEST(FileNameTags, ParseFileName)
{
    // A store id is seven or eight digits, an underscore and something after it; six or nine
    // digits stay in the title. Only the first " - " splits off the artist, so "A - B - C" gives
    // "A" and "B - C". "Artist-Title" has no spaces around its dash and isn't split. A tempo and
    // key are taken off only together and only if a title remains: "128 Am" alone stays whole.
    const ParseCase cases[] = {
        {u"12345678_Artist_-_Track_Name_(Original_Mix)", u"12345678", u"Track Name (Original Mix)", u"Artist",
         std::nullopt, nullptr},
        {u"1234567_Deep_Song", u"1234567", u"Deep Song", nullptr, std::nullopt, nullptr},
        {u"123456_Track", nullptr, u"123456 Track", nullptr, std::nullopt, nullptr},
        {u"123456789_Track", nullptr, u"123456789 Track", nullptr, std::nullopt, nullptr},
        {u"12345678_", nullptr, u"12345678 ", nullptr, std::nullopt, nullptr},
        {u"Artist - Title 128 8A", nullptr, u"Title", u"Artist", 128.0, u"8A"},
        {u"Title 128 Am", nullptr, u"Title", nullptr, 128.0, u"Am"},
        {u"Title 300 Am", nullptr, u"Title 300 Am", nullptr, std::nullopt, nullptr},
        {u"Title 128 H", nullptr, u"Title 128 H", nullptr, std::nullopt, nullptr},
        {u"128 Am", nullptr, u"128 Am", nullptr, std::nullopt, nullptr},
        {u"Artist - ", nullptr, nullptr, u"Artist", std::nullopt, nullptr},
        {u" - Title", nullptr, u"Title", nullptr, std::nullopt, nullptr},
        {u"A - B - C", nullptr, u"B - C", u"A", std::nullopt, nullptr},
        {u"Artist-Title", nullptr, u"Artist-Title", nullptr, std::nullopt, nullptr},
        {u"Title  124.5 f#min", nullptr, u"Title", nullptr, 124.5, u"f#min"},
        {u"", nullptr, nullptr, nullptr, std::nullopt, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        const FileNameTags got = parseFileName(QString::fromUtf16(c.name));
        EXPECT_EQ(got.storeId, text(c.storeId));
        EXPECT_EQ(got.title, text(c.title));
        EXPECT_EQ(got.artist, text(c.artist));
        EXPECT_EQ(got.bpm, c.bpm);
        EXPECT_EQ(got.key, text(c.key));
    }
}

TEST(FileNameTags, SplitNeedsAValidTempoAndKey)
{
    EXPECT_EQ(splitTitleBpmKey(QStringLiteral("My Track 60 C")),
              (TitleBpmKey{QStringLiteral("My Track"), 60.0, QStringLiteral("C")}));
    // Both ends of the range count: 60 above and 250 here are accepted, 59.9 below is not.
    EXPECT_EQ(splitTitleBpmKey(QStringLiteral("My Track 250 12b")),
              (TitleBpmKey{QStringLiteral("My Track"), 250.0, QStringLiteral("12b")}));
    EXPECT_EQ(splitTitleBpmKey(QStringLiteral("My Track 59.9 C")).bpm, std::nullopt);
    // A tab doesn't separate tempo and key, so the text comes back unchanged.
    EXPECT_EQ(splitTitleBpmKey(QStringLiteral("My Track 128\tC")).title, QStringLiteral("My Track 128\tC"));
}

TEST(FileNameTags, MusicalKeyCheck)
{
    for (const char16_t* valid : {u"Am", u"F#min", u"Bbmaj", u"C", u"8A", u"12b", u"gm", u"EBMIN"}) {
        EXPECT_TRUE(isValidMusicalKey(QString::fromUtf16(valid))) << QString::fromUtf16(valid).toStdString();
    }
    // The list holds near misses: a wrong letter, extra text after a valid key, too many digits, a
    // number with a letter other than A or B, and a leading space, which isn't trimmed.
    for (const char16_t* invalid : {u"H", u"Cmajor", u"C#m7", u"123A", u"", u"8C", u" Am"}) {
        EXPECT_FALSE(isValidMusicalKey(QString::fromUtf16(invalid))) << QString::fromUtf16(invalid).toStdString();
    }
}

}  // namespace
}  // namespace quelto::import
