/*
 * Checks how a Label is written to and read from the labels table, and how label types are parsed
 * and sorted. The LabelRecordTest cases insert through Label itself, then use queryText and exec
 * to look at or alter the stored row in plain SQL, so a mistake made alike in writing and reading
 * cannot hide. A value that cannot be read makes query and fetchLive fail as a whole. The
 * remaining tests need no database and go through kAllLabelTypes or a table of texts.
 */
#include "labels/label_record.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "labels/label_type.h"
#include "support/record_fixture.h"

namespace quelto::labels {
namespace {

using storage::RecordTest;

// Fills only what these tests need for an insert; optional fields stay unset, and the times are
// fixed so that records compare equal.
Label minimalLabel(const QString& id, const QString& name)
{
    Label label;
    label.id = LabelId{id};
    label.name = name;
    label.submissionStatus = QStringLiteral("pending");
    label.createdAt = QStringLiteral("2026-01-02T03:04:05Z");
    label.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
    return label;
}

class LabelRecordTest : public RecordTest {};

TEST_F(LabelRecordTest, MinimalLabelWritesNullsAndReadsBackTheSame)
{
    const Label label = minimalLabel(QStringLiteral("L1"), QStringLiteral("Deep Records"));
    ASSERT_TRUE(label.insert(db()));
    // Asked in SQL because an empty text stored in place of NULL could look the same once read
    // back.
    EXPECT_EQ(queryText("SELECT COUNT(*) FROM labels WHERE genres IS NULL AND label_type IS NULL "
                        "AND tempo_low IS NULL AND notes IS NULL AND deleted_at IS NULL"),
              "1");
    EXPECT_EQ(queryText("SELECT auto_created FROM labels"), "0");
    const auto read = Label::fetchOne(db(), label.id);
    // The outer result says whether the read worked, the inner one whether a row was found.
    ASSERT_TRUE(read && *read);
    storage::expectSameRecord(**read, label);
}

TEST_F(LabelRecordTest, FullLabelRoundTrips)
{
    Label label = minimalLabel(QStringLiteral("L2"), QStringLiteral("Full"));
    label.genres = QStringLiteral("House, Techno");
    label.styles = QStringLiteral("dark");
    label.tempoLow = 120;
    label.tempoHigh = 128;
    label.location = QStringLiteral("Berlin");
    label.websiteURL = QStringLiteral("https://example.org");
    label.labelOwner = QStringLiteral("O");
    label.arName = QStringLiteral("A&R");
    label.submissionEmail = QStringLiteral("demo@example.org");
    label.submissionURL = QStringLiteral("https://example.org/demo");
    label.fitScore = 77;
    label.labelType = LabelType::ArtistRun;
    label.difficultySigning = 3;
    label.priority = QStringLiteral("high");
    label.rating = 4;
    label.contactedAt = QStringLiteral("2026-01-03T00:00:00Z");
    label.repliedAt = QStringLiteral("2026-01-04T00:00:00Z");
    label.signedAt = QStringLiteral("2026-01-05T00:00:00Z");
    label.notes = QStringLiteral("n");
    label.deletedAt = QStringLiteral("2026-01-06T00:00:00Z");
    label.autoCreated = true;
    ASSERT_TRUE(label.insert(db()));
    EXPECT_EQ(queryText("SELECT label_type || '/' || auto_created FROM labels"), "artistRun/1");
    const auto read = Label::fetchOne(db(), label.id);
    ASSERT_TRUE(read && *read);
    storage::expectSameRecord(**read, label);
}

TEST_F(LabelRecordTest, StoredTypeMustBeARawValue)
{
    ASSERT_TRUE(minimalLabel(QStringLiteral("L1"), QStringLiteral("X")).insert(db()));
    struct Case {
        const char* stored;  // SQL expression
        bool readable;
        std::optional<LabelType> type;
    };
    // Raw values match letter for letter: 'artistRun' is read, 'ArtistRun' is not. NULL is a label
    // without a type, and bytes stored as a blob are read like text.
    const Case cases[] = {
        {"NULL", true, std::nullopt},
        {"'artistRun'", true, LabelType::ArtistRun},
        {"CAST('boutique' AS BLOB)", true, LabelType::Boutique},
        {"'ArtistRun'", false, std::nullopt},
        {"'Major'", false, std::nullopt},
        {"7", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The expression goes in unquoted, so text values bring their own quotes.
        exec(std::string("UPDATE labels SET label_type = ") + c.stored);
        const auto labels = Label::query(db(), QStringLiteral("SELECT * FROM labels"));
        // An unknown value fails the query instead of passing for a label without a type.
        ASSERT_EQ(labels.has_value(), c.readable);
        if (c.readable) {
            EXPECT_EQ(labels->front().labelType, c.type);
        }
    }
}

TEST_F(LabelRecordTest, NullInRequiredColumnFailsTheRead)
{
    ASSERT_TRUE(minimalLabel(QStringLiteral("L1"), QStringLiteral("X")).insert(db()));
    // The table accepts the NULL, so it is the reading that refuses it, without skipping the row.
    exec("UPDATE labels SET submission_status = NULL");
    EXPECT_FALSE(Label::fetchLive(db()));
}

TEST_F(LabelRecordTest, InsertOfATakenNameFailsEvenWhenThatLabelIsDeleted)
{
    Label deleted = minimalLabel(QStringLiteral("L1"), QStringLiteral("Deep"));
    deleted.deletedAt = QStringLiteral("2026-01-06T00:00:00Z");
    ASSERT_TRUE(deleted.insert(db()));
    // Names are unique by their exact letters, over deleted rows too: "Deep" is still taken,
    // "deep" is free.
    EXPECT_FALSE(minimalLabel(QStringLiteral("L2"), QStringLiteral("Deep")).insert(db()));
    EXPECT_TRUE(minimalLabel(QStringLiteral("L3"), QStringLiteral("deep")).insert(db()));
}

TEST_F(LabelRecordTest, LiveLabelsComeByteWiseByName)
{
    for (const auto& [id, name] :
         {std::pair{"1", "apex"}, {"2", "Zebra"}, {"3", "Alpha"}, {"4", "Ölfabrik"}}) {
        ASSERT_TRUE(minimalLabel(QString::fromLatin1(id), QString::fromUtf8(name)).insert(db()));
    }
    exec("UPDATE labels SET deleted_at = '2026-01-01T00:00:00Z' WHERE id = '3'");
    const auto labels = Label::fetchLive(db());
    ASSERT_TRUE(labels);
    QStringList names;
    for (const Label& l : *labels) {
        names << l.name;
    }
    // Z is byte 5A, a is 61 and Ö begins with C3 in UTF-8. Alpha would lead the list if deleted
    // rows were read.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Zebra"), QStringLiteral("apex"),
                                  QStringLiteral("Ölfabrik")}));
}

TEST(LabelSortKeys, TypeOrderThenUntypedLast)
{
    Label untyped;
    // The largest possible key puts labels without a type after the typed ones in ascending order.
    EXPECT_EQ(untyped.typeSortKey(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(untyped.genresSortKey(), QString());
    // Starts below zero so that the first type may have key 0; after it each key must be greater
    // than the last.
    qint64 previous = -1;
    for (const LabelType type : kAllLabelTypes) {
        Label typed;
        typed.labelType = type;
        EXPECT_GT(typed.typeSortKey(), previous);
        EXPECT_LT(typed.typeSortKey(), untyped.typeSortKey());
        previous = typed.typeSortKey();
    }
}

TEST(LabelType, RawValuesAndDisplayNames)
{
    EXPECT_EQ(labelTypeFromRawValue(u"majorIndie"), LabelType::MajorIndie);
    EXPECT_EQ(labelTypeFromRawValue(u"Major"), std::nullopt);
    EXPECT_EQ(labelTypeDisplayName(LabelType::ArtistRun), QStringLiteral("Artist-Run"));
    for (const LabelType type : kAllLabelTypes) {
        EXPECT_EQ(labelTypeFromRawValue(labelTypeRawValue(type)), type);
        // Display names must stay readable by the lenient parser: "Artist-Run" gives back
        // ArtistRun.
        EXPECT_EQ(parseLabelTypeLeniently(labelTypeDisplayName(type)), type);
    }
}

TEST(LabelType, LenientParsing)
{
    struct Case {
        const char16_t* text;
        std::optional<LabelType> type;
    };
    // Case, spaces and hyphens make no difference, so "MAJOR-INDIE" and "major indie" are one
    // type. Underscores, tabs and no-break spaces do count, and the whole text must match:
    // "majors" is no type.
    const Case cases[] = {
        {u"MAJOR-INDIE", LabelType::MajorIndie},
        {u"major indie", LabelType::MajorIndie},
        {u"Artist Run", LabelType::ArtistRun},
        {u"ARTISTRUN", LabelType::ArtistRun},
        {u"im print", LabelType::Imprint},
        {u"  micro  ", LabelType::Micro},
        {u"True-Indie", LabelType::TrueIndie},
        {u"Major", LabelType::Major},
        {u"Artist_Run", std::nullopt},
        {u"indie", std::nullopt},
        {u"majors", std::nullopt},
        {u"\tmajor", std::nullopt},
        {u"", std::nullopt},
        {u"major\u00A0indie", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(parseLabelTypeLeniently(QString::fromUtf16(c.text)), c.type);
    }
}

}  // namespace
}  // namespace quelto::labels
