/*
 * Checks the label filters from their display texts to their storage, then the text bindings and
 * the column layout. A LabelFilterState holds the choices; from it come the pill row, the More
 * Filters count and the saved preference values. Saving and restoring both depend on one switch in
 * the preferences, so the persistence tests set it first, except the one that covers the switch
 * being off. Stored text may be stale or malformed, and the tests fix what becomes of it: unknown
 * values are dropped, and a damaged column layout is repaired or replaced by the default.
 */
#include "labels/label_filters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "labels/label_columns.h"
#include "labels/text_bindings.h"
#include "platform/preferences.h"
#include "support/text_literals.h"

namespace quelto::labels {
namespace {

using testing_support::strs;
using testing_support::strset;

// While this preference is not set to true, saving leaves the stored filters alone and restoring
// brings none back.
const QString kPersist = QStringLiteral("persistFilterState");

TEST(LabelFilterTexts, MinimumRatingTitle)
{
    // One star per point, with a plus for "or more". Exactly five drops the plus, as nothing lies
    // above it, but an out-of-range 6 has it again. Zero and negative values show the plus alone.
    const std::pair<qint64, const char*> cases[] = {
        {0, "+"}, {1, "★+"}, {4, "★★★★+"}, {5, "★★★★★"}, {6, "★★★★★★+"}, {-2, "+"}};
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(minimumRatingTitle(n), QString::fromUtf8(text)) << n;
    }
}

TEST(LabelFilterTexts, VocabularyTitles)
{
    EXPECT_EQ(title(LabelTrackCountThreshold::One), QStringLiteral("≥ 1 Track"));
    EXPECT_EQ(title(LabelTrackCountThreshold::Ten), QStringLiteral("≥ 10 Tracks"));
    EXPECT_EQ(rawValue(LabelBpmBucket::Bpm90to110), QStringLiteral("90–110 BPM"));
    EXPECT_EQ(labelBpmBucketFromRawValue(u"90-110 BPM"), std::nullopt);  // a hyphen is not the dash
    // The lower bound belongs to the bucket, so 110.0 falls into 110 to 125.
    EXPECT_TRUE(labelBpmBucketContains(LabelBpmBucket::Bpm110to125, 110.0));
    EXPECT_TRUE(labelBpmBucketContains(LabelBpmBucket::Bpm125to135, 134.99));
    // A label without a tempo must not slip into the open-ended bucket.
    EXPECT_FALSE(labelBpmBucketContains(LabelBpmBucket::Over135, std::nullopt));
}

TEST(LabelFilterTexts, GenreTokens)
{
    // Only commas separate. The newline is trimmed off as outer space, blank items vanish, and the
    // semicolon stays part of its genre.
    EXPECT_EQ(splitLabelGenres(QStringLiteral(" House ,\nTechno;Dub,, ")),
              (strs({"House", "Techno;Dub"})));
    EXPECT_TRUE(splitLabelGenres(std::nullopt).isEmpty());
    EXPECT_TRUE(splitLabelGenres(QString()).isEmpty());
}

TEST(LabelFilterState, MoreFiltersCountAndTitle)
{
    LabelFilterState state;
    // Genres and rating make the filters active but are not part of the More Filters number, so
    // the title has no count yet.
    state.genres = {QStringLiteral("House")};
    state.minRating = 2;
    EXPECT_TRUE(state.hasActiveFilters());
    EXPECT_EQ(state.moreFiltersTitle(), QStringLiteral("More Filters"));
    state.hasEmail = true;
    state.submissionStatus = LabelSubmissionStatusFilter::NotYet;
    EXPECT_EQ(state.moreFiltersTitle(), QStringLiteral("More Filters (2)"));
    state.trackCount = LabelTrackCountThreshold::Five;
    // Together with the email flag, the status and the track count set above, these three make
    // six.
    state.hasDemoURL = state.hasLocation = state.hasARName = true;
    EXPECT_EQ(state.moreFiltersActiveCount(), 6);
    state.clearAll();
    EXPECT_FALSE(state.hasActiveFilters());
}

TEST(LabelFilterState, PillsInRowOrder)
{
    LabelFilterState state;
    // Genre pills are sorted by character code, so the lower-case "ambient" follows "Techno".
    state.genres = {QStringLiteral("Techno"), QStringLiteral("ambient"), QStringLiteral("House")};
    // Given in reverse on purpose of the check: Major must come out before Imprint whatever the
    // order of insertion.
    state.types = {LabelType::Imprint, LabelType::Major};
    state.minRating = 3;
    state.submissionStatus = LabelSubmissionStatusFilter::NotYet;
    state.hasARName = true;
    QStringList texts;
    for (const LabelFilterPill& pill : labelFilterPills(state)) texts << pill.text;
    EXPECT_EQ(texts, (strs({"House", "Techno", "ambient", "Major", "Imprint",
                                  "★★★+", "Not Yet Submitted", "Has A&R Name"})));
    // Removing one genre keeps the others.
    labelFilterPills(state)[2].remove(state);
    // Index 2 was the "ambient" pill. A pill's remove changes the state passed to it, and a list
    // built earlier does not follow, so rebuild the pills after a removal.
    EXPECT_EQ(state.genres, (strset({"House", "Techno"})));
}

// The order of the members matters. The directory is constructed first, because the preferences
// path is taken from it, and it is destroyed last, after the preferences object is gone.
class LabelFilterPersistence : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("settings.json"))};
};

TEST_F(LabelFilterPersistence, RoundTrip)
{
    preferences.setValue(kPersist, true);
    LabelFilterState state;
    state.genres = {QStringLiteral("Techno"), QStringLiteral("Deep House")};
    state.bpmBucket = LabelBpmBucket::Bpm125to135;
    state.lufsBucket = values::LufsBucket::Moderate;
    state.types = {LabelType::MajorIndie, LabelType::Micro};
    state.artists = {QStringLiteral("Zed")};
    state.minRating = 4;
    state.trackCount = LabelTrackCountThreshold::Three;
    state.submissionStatus = LabelSubmissionStatusFilter::SubmittedTo;
    state.hasEmail = state.hasARName = true;
    saveLabelFilters(preferences, state);
    // Genres are joined with commas in sorted order, not in the order they were given.
    EXPECT_EQ(preferences.stringValue(QStringLiteral("quelto.labels.filter.genres")),
              QStringLiteral("Deep House,Techno"));
    // Restored into a fresh state, so whatever matches must have come from the preferences.
    LabelFilterState restored;
    restoreLabelFilters(preferences, restored);
    EXPECT_EQ(restored, state);
}

TEST_F(LabelFilterPersistence, ClearedFiltersAreStoredAsDefaults)
{
    preferences.setValue(kPersist, true);
    LabelFilterState state;
    // Stored first so that the second save has keys to remove; otherwise the checks for missing
    // keys would pass without any clearing.
    state.bpmBucket = LabelBpmBucket::Under90;
    state.minRating = 2;
    saveLabelFilters(preferences, state);
    saveLabelFilters(preferences, LabelFilterState{});
    EXPECT_EQ(preferences.stringValue(QStringLiteral("quelto.labels.filter.genres")), QString());
    EXPECT_EQ(preferences.stringValue(QStringLiteral("quelto.labels.filter.submissionStatus")),
              QStringLiteral("any"));
    EXPECT_EQ(preferences.boolValue(QStringLiteral("quelto.labels.filter.hasEmail")), false);
    // These filters are optional, and having none is stored as a missing key. The genres, the
    // status and the flags are written with their default value instead.
    for (const char* key : {"bpmBucket", "lufsBucket", "minRating", "trackCount"}) {
        EXPECT_FALSE(preferences.contains(QStringLiteral("quelto.labels.filter.") + QLatin1String(key)))
            << key;
    }
}

TEST_F(LabelFilterPersistence, StoredValuesAreNormalised)
{
    preferences.setValue(kPersist, true);
    // "indie" is no known type and one item is empty; both are dropped while the two valid types
    // survive.
    preferences.setValue(QStringLiteral("quelto.labels.filter.types"), QStringLiteral("boutique,indie,,major"));
    preferences.setValue(QStringLiteral("quelto.labels.filter.genres"), QStringLiteral("Acid,Dub"));
    // Zero is kept as a rating filter and not read as "none", so it still gets a pill, with the
    // text "+".
    preferences.setValue(QStringLiteral("quelto.labels.filter.minRating"), QVariant::fromValue<qint64>(0));
    // Four is not one of the offered thresholds. It becomes no filter and is not rounded to a
    // neighbour.
    preferences.setValue(QStringLiteral("quelto.labels.filter.trackCount"), QVariant::fromValue<qint64>(4));
    preferences.setValue(QStringLiteral("quelto.labels.filter.submissionStatus"), QStringLiteral("submitted"));
    preferences.setValue(QStringLiteral("quelto.labels.filter.bpmBucket"), QStringLiteral("fast"));
    LabelFilterState state;
    restoreLabelFilters(preferences, state);
    EXPECT_EQ(state.types, (std::set<LabelType>{LabelType::Major, LabelType::Boutique}));
    EXPECT_EQ(state.genres, (strset({"Acid", "Dub"})));
    EXPECT_EQ(state.minRating, 0);
    // The rating pill is the last one here, because the status is Any and no flag is set.
    EXPECT_EQ(labelFilterPills(state).back().text, QStringLiteral("+"));
    EXPECT_EQ(state.trackCount, std::nullopt);
    EXPECT_EQ(state.submissionStatus, LabelSubmissionStatusFilter::Any);
    EXPECT_EQ(state.bpmBucket, std::nullopt);
    // Saving the restored state also cleans the store: the unknown type disappears from the list
    // and the unusable tempo key is removed.
    saveLabelFilters(preferences, state);
    EXPECT_EQ(preferences.stringValue(QStringLiteral("quelto.labels.filter.types")),
              QStringLiteral("boutique,major"));
    EXPECT_FALSE(preferences.contains(QStringLiteral("quelto.labels.filter.bpmBucket")));
}

TEST_F(LabelFilterPersistence, MinimumRatingOfAnotherKindIsNone)
{
    preferences.setValue(kPersist, true);
    // Stored as text, not as a number. It is not converted, even though it reads as 3.
    preferences.setValue(QStringLiteral("quelto.labels.filter.minRating"), QStringLiteral("3"));
    LabelFilterState state;
    // Set beforehand to show that restoring clears an existing value when the stored one is
    // unusable.
    state.minRating = 2;
    restoreLabelFilters(preferences, state);
    EXPECT_EQ(state.minRating, std::nullopt);
}

TEST_F(LabelFilterPersistence, OffReadsAndWritesNothing)
{
    // The switch is not set in this test, so this value must survive the save and must not reach
    // the restored state.
    preferences.setValue(QStringLiteral("quelto.labels.filter.genres"), QStringLiteral("Kept"));
    LabelFilterState state;
    state.genres = {QStringLiteral("New")};
    saveLabelFilters(preferences, state);
    EXPECT_EQ(preferences.stringValue(QStringLiteral("quelto.labels.filter.genres")), QStringLiteral("Kept"));
    LabelFilterState restored;
    restoreLabelFilters(preferences, restored);
    EXPECT_FALSE(restored.hasActiveFilters());
}

TEST(LabelTextBindings, WholeNumbers)
{
    // Empty braces stand for no value. Nothing is trimmed, so a space on either side is enough to
    // refuse the text. Only ASCII digits count: the Arabic-Indic digits in the last row are
    // refused. The two long rows lie on either side of the qint64 limit.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"120", 120},  {"+5", 5},      {"-3", -3},    {"0", 0},          {"007", 7},
        {" 5", {}},    {"5 ", {}},     {"1.5", {}},   {"1,000", {}},     {"12a", {}},
        {"-", {}},     {"", {}},       {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", {}},   {"١٢", {}},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(optionalIntFrom(QString::fromUtf8(text)), value) << text;
    }
    EXPECT_EQ(textOf(std::optional<qint64>(7)), QStringLiteral("7"));
    EXPECT_EQ(textOf(std::optional<qint64>()), QString());
}

TEST(LabelTextBindings, Texts)
{
    EXPECT_EQ(optionalTextFrom(QString()), std::nullopt);
    EXPECT_EQ(optionalTextFrom(QStringLiteral(" ")), QStringLiteral(" "));
    EXPECT_EQ(textOf(std::optional<QString>()), QString());
}

TEST(LabelTextBindings, WebAddresses)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {QStringLiteral("  example.com \n"), QStringLiteral("https://example.com")},
        {QStringLiteral("HTTP://x"), QStringLiteral("HTTP://x")},
        {QStringLiteral("https://a b"), QStringLiteral("https://a b")},
        {QStringLiteral("ftp://files"), QStringLiteral("https://ftp://files")},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, address] : cases) {
        EXPECT_EQ(normalizedWebURL(text), address) << text.value_or(QStringLiteral("(none)")).toStdString();
    }
}

TEST(LabelColumnLayout, RoundTripAndRepair)
{
    LabelColumnLayout layout = defaultLabelColumnLayout();
    ASSERT_EQ(layout.size(), 12u);
    // Order, visibility and width are all changed from the default, so losing any of them in the
    // encoded text makes the round trip fail.
    std::swap(layout[0], layout[3]);
    layout[1].visible = false;
    layout[1].width = 95;
    EXPECT_EQ(decodeLabelColumnLayout(encodeLabelColumnLayout(layout)), layout);

    // Unknown ids, the last column, repeats and out-of-range widths.
    const LabelColumnLayout repaired = decodeLabelColumnLayout(QStringLiteral(
        R"({"columns":[{"id":"rating","visible":true,"width":10},{"id":"viewTracks","width":300},)"
        R"({"id":"bogus"},{"id":"rating","width":99},{"id":"labelType","width":500}]})"));
    // Of the five stored entries only the first rating and labelType are usable. The other ten
    // columns are filled in, so the layout is complete again.
    ASSERT_EQ(repaired.size(), 12u);
    // Missing columns join after the declared column before them.
    EXPECT_EQ(repaired[0].column, LabelColumn::Name);
    EXPECT_EQ(repaired[4].column, LabelColumn::Rating);
    // The first entry for a column wins: its width of 10 is raised to the minimum of 60, and the
    // later 99 is ignored.
    EXPECT_EQ(repaired[4].width, 60);
    EXPECT_EQ(repaired[5].column, LabelColumn::Type);
    // The two stored columns keep their order, and this missing one lands right behind Type.
    EXPECT_EQ(repaired[6].column, LabelColumn::AvgBpm);
    const auto type = std::find_if(repaired.begin(), repaired.end(),
                                   [](const auto& e) { return e.column == LabelColumn::Type; });
    // The stored 500 is cut to the maximum for this column.
    EXPECT_EQ(type->width, 140);
    // Text that cannot be parsed gives the whole default layout, not an empty one.
    EXPECT_EQ(decodeLabelColumnLayout(QStringLiteral("not json")), defaultLabelColumnLayout());
}

}  // namespace
}  // namespace quelto::labels
