/*
 * Checks how mergeMediaTags() makes one TrackMetadata out of several sources that may disagree.
 * Common items come first, then the ID3 items, then the iTunes items, and what is still empty is
 * filled from the file and folder names. Within a source the first usable value wins, so blank or
 * unreadable entries are passed over and do not block later ones. The small helpers build the
 * items and fix file size and duration, so each test spells out only the tags and the path it is
 * about.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "import/media_tags.h"
#include "support/storage_fixture.h"
#include "support/tag_fixtures.h"

namespace quelto::import {
namespace {

CommonItem text(CommonKey key, const char16_t* value)
{
    return CommonItem{key, QString::fromUtf16(value), std::nullopt};
}

FormatItem item(const char16_t* id, const char16_t* value)
{
    return FormatItem{QString::fromUtf16(id), QString::fromUtf16(value), std::nullopt};
}

// The tempo is stored as a number and has no text, unlike the ID3 items above.
FormatItem tmpo(double value)
{
    return FormatItem{QStringLiteral("tmpo"), std::nullopt, value};
}

MediaTags id3Only(QList<FormatItem> items)
{
    MediaTags tags;
    tags.id3 = std::move(items);
    return tags;
}

// The default path holds no year, tempo, key or store number, so with it these values can come
// from the tags alone.
TrackMetadata merge(const MediaTags& tags, const char16_t* path = u"/music/Album/Song.mp3")
{
    return mergeMediaTags(tags, QString::fromUtf16(path), 1000, 61.5);
}

TEST(MediaTagsMerge, CommonItemsTakeTheFirstUsableValue)
{
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::green);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    // Writes into pngBytes, which save() fills with a real picture that can be decoded.
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");

    MediaTags tags;
    // Each kind starts with what should lose or win: a blank title gives way to "B", artist "A"
    // stays ahead of "B", the album is trimmed, and bytes that are no picture give way to the PNG.
    tags.common = {text(CommonKey::Title, u"   "), text(CommonKey::Title, u"B"),
                   text(CommonKey::Artist, u"A"), text(CommonKey::Artist, u"B"),
                   text(CommonKey::AlbumName, u" Album \n"), text(CommonKey::Type, u"House"),
                   CommonItem{CommonKey::Artwork, std::nullopt, QByteArrayLiteral("not a picture")},
                   CommonItem{CommonKey::Artwork, std::nullopt, pngBytes}};
    const TrackMetadata m = merge(tags);
    EXPECT_EQ(m.title, QStringLiteral("B"));
    EXPECT_EQ(m.artist, QStringLiteral("A"));
    EXPECT_EQ(m.album, QStringLiteral("Album"));
    EXPECT_EQ(m.genre, QStringLiteral("House"));
    ASSERT_TRUE(m.artworkJPEGData);
    // FF D8 opens every JPEG, so the PNG cover was converted and not passed through.
    EXPECT_TRUE(m.artworkJPEGData->startsWith("\xff\xd8"));
    EXPECT_EQ(m.durationSeconds, 61.5);
    EXPECT_EQ(m.fileSize, 1000);
    EXPECT_FALSE(m.mixType);
}

TEST(MediaTagsMerge, WithoutFormatItemsTheNamesFillIn)
{
    MediaTags tags;
    tags.common = {text(CommonKey::Type, u"Techno")};
    // The name splits into store number 87654321, artist, title, tempo 128 and key 8A; the parent
    // folder gives the year 2019. Label, track number and remixers have no source here and stay
    // empty.
    const TrackMetadata m = merge(tags, u"/music/2019/87654321_Artist_-_Title_128_8A.wav");
    EXPECT_EQ(m.title, QStringLiteral("Title"));
    EXPECT_EQ(m.artist, QStringLiteral("Artist"));
    EXPECT_EQ(m.bpm, 128.0);
    EXPECT_EQ(m.musicalKey, QStringLiteral("8A"));
    EXPECT_EQ(m.storeId, QStringLiteral("87654321"));
    EXPECT_EQ(m.year, 2019);
    EXPECT_EQ(m.genre, QStringLiteral("Techno"));
    EXPECT_FALSE(m.label);
    EXPECT_FALSE(m.trackNumber);
    EXPECT_FALSE(m.remixers);
}

// Decided field by field: the tags replace title, artist, tempo and key, while the store number,
// which no tag supplies, still comes from the name. The key "Xyz" is kept although it is no real
// key.
TEST(MediaTagsMerge, TagsBeatTheFileName)
{
    MediaTags tags = id3Only({item(u"id3/TBPM", u"122"), item(u"id3/TKEY", u"Xyz")});
    tags.common = {text(CommonKey::Title, u"Tag Title"), text(CommonKey::Artist, u"Tag Artist")};
    const TrackMetadata m = merge(tags, u"/music/x/12345678_Artist_-_Title_128_8A.mp3");
    EXPECT_EQ(m.title, QStringLiteral("Tag Title"));
    EXPECT_EQ(m.artist, QStringLiteral("Tag Artist"));
    EXPECT_EQ(m.bpm, 122.0);
    EXPECT_EQ(m.musicalKey, QStringLiteral("Xyz"));
    EXPECT_EQ(m.storeId, QStringLiteral("12345678"));
}

TEST(MediaTagsMerge, Id3PassKeepsTheFirstUsableItemOfEachKind)
{
    // The tempo skips "abc", takes 128 and ignores 130. TYER and TDRC both feed the year, so the
    // earlier 2018 stands. "3/12" gives track 3, the blank label is skipped, and "(17)" alone is
    // no genre name, so "Deep House" follows.
    const TrackMetadata m = merge(id3Only({
        item(u"id3/TBPM", u"abc"), item(u"id3/TBPM", u"128"), item(u"id3/TBPM", u"130"),
        item(u"id3/TYER", u"2018"), item(u"id3/TDRC", u"2019"),
        item(u"id3/TRCK", u"3/12"), item(u"id3/TRCK", u"4"),
        item(u"id3/TPUB", u"  "), item(u"id3/TPUB", u"Label"),
        item(u"id3/TCON", u"(17)"), item(u"id3/TCON", u"Deep House"),
        item(u"id3/TPE4", u"Jane Roe"), item(u"id3/TXXX", u"ignored"),
    }));
    EXPECT_EQ(m.bpm, 128.0);
    EXPECT_EQ(m.year, 2018);
    EXPECT_EQ(m.trackNumber, 3);
    EXPECT_EQ(m.label, QStringLiteral("Label"));
    EXPECT_EQ(m.genre, QStringLiteral("Deep House"));
    EXPECT_EQ(m.remixers, QStringLiteral("Jane Roe"));
}

// One tag per case, with a path that adds nothing unless the case is about falling back to it.
// Then the expected value comes from the folder (2019) or from the name "S 128 Am". The year 1930
// shows that a tag is not held to the range that applies to folders.
TEST(MediaTagsMerge, SingleItemRules)
{
    struct Case {
        const char* name;
        QList<FormatItem> items;
        const char16_t* path;
        std::optional<double> bpm;
        std::optional<qint64> year;
        std::optional<qint64> track;
        std::optional<QString> genre;
        std::optional<QString> key;
    };
    const auto none = std::nullopt;
    const Case cases[] = {
        {"bpm with spaces and a line break", {item(u"id3/TBPM", u" 126.5\n")}, u"/m/a/S.mp3", 126.5, none, none, none, none},
        {"bpm zero counts", {item(u"id3/TBPM", u"0")}, u"/m/a/S.mp3", 0.0, none, none, none, none},
        {"decimal comma is no bpm", {item(u"id3/TBPM", u"128,5")}, u"/m/a/S.mp3", none, none, none, none, none},
        {"iso date", {item(u"id3/TDRC", u"2019-05-01T10:00")}, u"/m/a/S.mp3", none, 2019, none, none, none},
        {"bad date leaves the folder", {item(u"id3/TDRC", u"abcd")}, u"/m/2019/S.mp3", none, 2019, none, none, none},
        {"tag year beats folder", {item(u"id3/TYER", u"1930")}, u"/m/2019/S.mp3", none, 1930, none, none, none},
        {"track with blanks", {item(u"id3/TRCK", u" 7 ")}, u"/m/a/S.mp3", none, none, 7, none, none},
        {"track without number", {item(u"id3/TRCK", u"/12")}, u"/m/a/S.mp3", none, none, none, none, none},
        {"track with letter", {item(u"id3/TRCK", u"A1")}, u"/m/a/S.mp3", none, none, none, none, none},
        {"track with line break", {item(u"id3/TRCK", u"7\n")}, u"/m/a/S.mp3", none, none, none, none, none},
        {"numeric genre reference", {item(u"id3/TCON", u"(17)Rock")}, u"/m/a/S.mp3", none, none, none,
         QStringLiteral("Rock"), none},
        {"blank key leaves the file-name key", {item(u"id3/TKEY", u"   ")}, u"/m/a/S 128 Am.mp3", 128.0, none,
         none, none, QStringLiteral("Am")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackMetadata m = merge(id3Only(c.items), c.path);
        EXPECT_EQ(m.bpm, c.bpm);
        EXPECT_EQ(m.year, c.year);
        EXPECT_EQ(m.trackNumber, c.track);
        EXPECT_EQ(m.genre, c.genre);
        EXPECT_EQ(m.musicalKey, c.key);
    }
}

// The folder must consist of the year alone, so "Album 2019" gives none. 2100 is still accepted,
// 1949 and 2101 are not, and a file in the root has no folder name to read.
TEST(MediaTagsMerge, FolderYearRange)
{
    const std::pair<const char16_t*, std::optional<qint64>> cases[] = {
        {u"/m/2019/S.mp3", 2019}, {u"/m/2100/S.mp3", 2100}, {u"/m/1949/S.mp3", std::nullopt},
        {u"/m/2101/S.mp3", std::nullopt}, {u"/m/Album 2019/S.mp3", std::nullopt}, {u"/S.mp3", std::nullopt},
    };
    for (const auto& [path, year] : cases) {
        SCOPED_TRACE(QString::fromUtf16(path).toStdString());
        EXPECT_EQ(merge(MediaTags{}, path).year, year);
    }
}

TEST(MediaTagsMerge, CommonGenreHidesTheId3Genre)
{
    MediaTags tags = id3Only({item(u"id3/TCON", u"Techno")});
    tags.common = {text(CommonKey::Type, u"House")};
    EXPECT_EQ(merge(tags).genre, QStringLiteral("House"));
}

TEST(MediaTagsMerge, ItunesPassFillsWhatId3Left)
{
    MediaTags tags = id3Only({item(u"id3/TBPM", u"126")});
    // The tempo is already set by ID3, so 120 is ignored, while the year is still open and is
    // taken from the date.
    tags.itunes = QList<FormatItem>{tmpo(120), item(u"\u00A9day", u"2017-01-01")};
    TrackMetadata m = merge(tags);
    EXPECT_EQ(m.bpm, 126.0);
    EXPECT_EQ(m.year, 2017);

    MediaTags itunesOnly;
    // A tempo of 0 means not set here, though an ID3 tempo of 0 counts, so 124 is used. "day"
    // without its leading © is another key and gives no year.
    itunesOnly.itunes = QList<FormatItem>{tmpo(0), tmpo(124), item(u"day", u"1999")};
    m = merge(itunesOnly, u"/m/a/S 128 Am.m4a");
    EXPECT_EQ(m.bpm, 124.0);
    EXPECT_FALSE(m.year);

    MediaTags zeroTempo;
    zeroTempo.itunes = QList<FormatItem>{tmpo(0)};
    // With 0 as the only tempo tag the field stays open and the file name supplies 128.
    EXPECT_EQ(merge(zeroTempo, u"/m/a/S 128 Am.m4a").bpm, 128.0);
}

TEST(MediaTagsMerge, ACoverThatDoesNotDecodeIsLoggedWithTheFileName)
{
    // Starts like a WebP file but holds no image, so decoding fails.
    const CommonItem broken{CommonKey::Artwork, std::nullopt, QByteArrayLiteral("RIFF....WEBP")};
    const CommonItem good{CommonKey::Artwork, std::nullopt, test::pngBytes(8, 8, Qt::green)};
    const struct {
        const char* name;
        QList<CommonItem> items;
        bool artwork;
        int logLines;
    } cases[] = {
        {"OnlyBroken", {broken}, false, 1},
        {"BrokenThenGood", {broken, good}, true, 0},
        {"NoPicture", {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaTags tags;
        tags.common = c.items;
        // Created anew for each case, so the lines counted below belong to this merge alone. The
        // message appears only when no cover was usable: a broken one followed by a good one logs
        // nothing.
        storage::LogCapture log;
        const TrackMetadata m = merge(tags, u"/music/Album/Cover Song.m4a");
        EXPECT_EQ(m.artworkJPEGData.has_value(), c.artwork);
        EXPECT_EQ(log.messages(QStringLiteral("imports"),
                               QStringLiteral("tag_artwork: cover of Cover Song.m4a could not be "
                                              "decoded; imported without artwork"))
                      .size(),
                  c.logLines);
    }
}

}  // namespace
}  // namespace quelto::import
