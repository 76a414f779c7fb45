/*
 * Checks how filter and sort choices survive a trip through the settings file and what happens to
 * stored values of the wrong type or content. Tests fill one store, sync it, and read through a
 * second store on the same path. The small readers for text and integer sets are tested first,
 * then restoring and saving the whole filter state, then the sort order. Filters and sort each
 * have their own switch in the settings, and nothing is restored or saved while that switch is off
 * or absent.
 */
#include "library/library_filter_persistence.h"

#include <functional>

#include <gtest/gtest.h>

#include "support/filter_fixtures.h"

#include <QTemporaryDir>

#include "platform/preferences.h"

namespace quelto::library {
namespace {

QSet<QString> set(std::initializer_list<const char*> items) { return test::textSet(items); }

// Takes a UTF-16 literal so that characters outside Latin-1, such as the U+2212 minus sign in the
// loudness names, arrive intact.
QString text(const char16_t* s) { return QString::fromUtf16(s); }

// A real settings file: values are written, synced, and read back by a fresh store, so they
// cross the file's own encoding.
class SettingsFile : public testing::Test {
protected:
    // Created anew for each test and deleted with its contents afterwards, so no stored value
    // leaks from one case into the next.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("settings.json")); }

    // The store lives only inside this call, so it is gone before reopen() builds the one that
    // reads. Values that must be in the file have to be set inside fill, ahead of the sync.
    void write(const std::function<void(Preferences&)>& fill)
    {
        Preferences prefs(path());
        fill(prefs);
        // A failed assertion here returns from write() alone; the calling test is marked as failed
        // but carries on.
        ASSERT_TRUE(prefs.sync());
    }
    std::unique_ptr<Preferences> reopen() { return std::make_unique<Preferences>(path()); }
};

struct StringSetCase {
    const char* name;
    QVariant stored;
    QSet<QString> expected;
};

class StringSetReader : public SettingsFile, public testing::WithParamInterface<StringSetCase> {};

TEST_P(StringSetReader, Table)
{
    // The lambda needs no capture because GetParam() is a static member of the parameter
    // interface.
    write([](Preferences& p) { p.setValue(QStringLiteral("k"), GetParam().stored); });
    // The temporary store lives until the whole comparison has been evaluated, so dereferencing it
    // in place is fine.
    EXPECT_EQ(readStringSetDefault(*reopen(), QStringLiteral("k")), GetParam().expected);
}

// A lone value reads as a set of one, and a lone number becomes its text, so 5 gives "5". A list
// is all or nothing: the 5 next to "House" empties the result instead of being skipped or
// converted. Text is not trimmed, and empty text gives an empty set, not a set holding an empty
// string.
const StringSetCase kStringSetCases[] = {
    {"List", QStringList{QStringLiteral("House"), QStringLiteral("Techno"), QStringLiteral("House")},
     set({"House", "Techno"})},
    {"SingleText", QStringLiteral("House"), set({"House"})},
    {"UntrimmedText", QStringLiteral(" House"), set({" House"})},
    {"EmptyText", QString(), {}},
    {"EmptyList", QStringList{}, {}},
    {"MixedList", QVariantList{QStringLiteral("House"), 5}, {}},
    {"SingleNumber", 5, set({"5"})},
    {"SingleReal", 2019.5, set({"2019.5"})},
    {"Absent", QVariant(), {}},
};

INSTANTIATE_TEST_SUITE_P(Persistence, StringSetReader, testing::ValuesIn(kStringSetCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct IntSetCase {
    const char* name;
    QVariant stored;
    QSet<qint64> expected;
};

class IntSetReader : public SettingsFile, public testing::WithParamInterface<IntSetCase> {};

TEST_P(IntSetReader, Table)
{
    write([](Preferences& p) { p.setValue(QStringLiteral("k"), GetParam().stored); });
    EXPECT_EQ(readIntSetDefault(*reopen(), QStringLiteral("k")), GetParam().expected);
}

// Stricter than the text reader: "2019" as text is not parsed, a bool is not taken as 1, and
// 2019.5 is refused rather than rounded. One bad element empties the whole list. 1e300 has no
// fraction but lies far outside the qint64 range, so it is refused as well.
const IntSetCase kIntSetCases[] = {
    {"List", QVariantList{2019, 2020}, {2019, 2020}},
    {"SingleNumber", 2019, {2019}},
    {"Text", QStringLiteral("2019"), {}},
    {"ListWithText", QVariantList{2019, QStringLiteral("x")}, {}},
    {"Real", 2019.5, {}},
    {"ListWithReal", QVariantList{2019, 2019.5}, {}},
    {"Bool", true, {}},
    {"Huge", 1e300, {}},
    {"Absent", QVariant(), {}},
};

INSTANTIATE_TEST_SUITE_P(Persistence, IntSetReader, testing::ValuesIn(kIntSetCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct RestoreCase {
    const char* name;
    std::function<void(Preferences&)> stored;
    std::function<void(const LibraryFilterState&)> check;
};

class RestoreFilterState : public SettingsFile, public testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreFilterState, Table)
{
    write([](Preferences& p) {
        // Without this switch nothing would be restored, and the rows that expect an empty result
        // would pass for the wrong reason.
        p.setValue(keys::kPersistFilterState, true);
        GetParam().stored(p);
    });
    // Starts from defaults, so a rejected value shows up as an empty set or an unset optional.
    LibraryFilterState state;
    restoreFilterState(*reopen(), state);
    GetParam().check(state);
}

// Sets of keys and Camelot codes are filtered element by element, unlike a list of years, where
// one bad entry discards all. Own work takes any nonzero number as true but ignores text. The BPM
// value is accepted as stored: 122 stays 122 and is not rounded to a multiple of five.
const RestoreCase kRestoreCases[] = {
    {"KeysOnlyRoots",
     [](Preferences& p) {
         // Only "A" and "G#" survive: a minor key, a flat spelling and a lower-case letter are not
         // among the accepted roots.
         p.setValue(keys::kFilterKey, QStringList{QStringLiteral("A"), QStringLiteral("G#"),
                                                   QStringLiteral("Am"), QStringLiteral("Db"),
                                                   QStringLiteral("c")});
     },
     [](const LibraryFilterState& s) { EXPECT_EQ(s.selectedKeys, set({"A", "G#"})); }},
    {"CamelotOnlyCodes",
     [](Preferences& p) {
         // The match is exact. 13 is beyond the Camelot wheel's 12 positions, "8a" has the wrong
         // case and "08A" a leading zero, so only "8A" stays.
         p.setValue(keys::kFilterCamelot,
                    QStringList{QStringLiteral("8A"), QStringLiteral("13B"), QStringLiteral("8a"),
                                QStringLiteral("08A")});
     },
     [](const LibraryFilterState& s) { EXPECT_EQ(s.selectedCamelotKeys, set({"8A"})); }},
    {"YearMixedList",
     [](Preferences& p) { p.setValue(keys::kFilterYear, QVariantList{2019, QStringLiteral("x")}); },
     [](const LibraryFilterState& s) { EXPECT_TRUE(s.selectedYears.isEmpty()); }},
    {"YearReal", [](Preferences& p) { p.setValue(keys::kFilterYear, 2019.5); },
     [](const LibraryFilterState& s) { EXPECT_TRUE(s.selectedYears.isEmpty()); }},
    {"YearSingle", [](Preferences& p) { p.setValue(keys::kFilterYear, 2019); },
     [](const LibraryFilterState& s) { EXPECT_EQ(s.selectedYears, QSet<qint64>{2019}); }},
    {"OwnWorkNonZero", [](Preferences& p) { p.setValue(keys::kFilterOwnWork, 7); },
     [](const LibraryFilterState& s) { EXPECT_EQ(s.selectedOwnWork, true); }},
    {"OwnWorkZero", [](Preferences& p) { p.setValue(keys::kFilterOwnWork, 0); },
     [](const LibraryFilterState& s) { EXPECT_EQ(s.selectedOwnWork, false); }},
    {"OwnWorkText", [](Preferences& p) { p.setValue(keys::kFilterOwnWork, QStringLiteral("1")); },
     [](const LibraryFilterState& s) { EXPECT_FALSE(s.selectedOwnWork); }},
    {"BpmNotMultipleOfFive", [](Preferences& p) { p.setValue(keys::kFilterBpmBucketLow, 122); },
     [](const LibraryFilterState& s) { EXPECT_EQ(s.selectedBpmBucket, BpmBucket{122}); }},
    {"BpmText", [](Preferences& p) { p.setValue(keys::kFilterBpmBucketLow, QStringLiteral("120")); },
     [](const LibraryFilterState& s) { EXPECT_FALSE(s.selectedBpmBucket); }},
    {"LufsUnknownText",
     [](Preferences& p) { p.setValue(keys::kFilterLufsBucket, QStringLiteral("Loud")); },
     [](const LibraryFilterState& s) { EXPECT_FALSE(s.selectedLufsBucket); }},
    {"LufsRawValue",
     [](Preferences& p) { p.setValue(keys::kFilterLufsBucket, text(u"Dynamic (< \u221211)")); },
     [](const LibraryFilterState& s) { EXPECT_EQ(s.selectedLufsBucket, LufsBucket::Dynamic); }},
    {"DurationAndPlayed",
     [](Preferences& p) {
         // Buckets and the played filter are stored as their display text, the minimum rating as a
         // plain number.
         p.setValue(keys::kFilterDurationBucket, QStringLiteral("7:00+"));
         p.setValue(keys::kFilterPlayed, QStringLiteral("Never played"));
         p.setValue(keys::kFilterMinRating, 3);
     },
     [](const LibraryFilterState& s) {
         EXPECT_EQ(s.selectedDurationBucket, DurationBucket::SevenPlus);
         EXPECT_EQ(s.selectedPlayedFilter, PlayedFilter::NeverPlayed);
         EXPECT_EQ(s.selectedMinRating, 3);
     }},
    {"GenrePlainText", [](Preferences& p) { p.setValue(keys::kFilterGenre, QStringLiteral("House")); },
     [](const LibraryFilterState& s) { EXPECT_EQ(s.selectedGenres, set({"House"})); }},
};

INSTANTIATE_TEST_SUITE_P(Persistence, RestoreFilterState, testing::ValuesIn(kRestoreCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsFile, AbsentOptionalsLeaveThosePropertiesAsTheyWere)
{
    // Only the switch is stored, so restoring does run but finds no filter values.
    write([](Preferences& p) { p.setValue(keys::kPersistFilterState, true); });
    LibraryFilterState state;
    // These start as set, because a fresh state could not show the difference between a property
    // left alone and one reset to nothing.
    state.selectedLufsBucket = LufsBucket::Loud;
    state.selectedPlayedFilter = PlayedFilter::Played;
    state.selectedBpmBucket = BpmBucket{120};
    restoreFilterState(*reopen(), state);
    EXPECT_EQ(state.selectedLufsBucket, LufsBucket::Loud);
    EXPECT_EQ(state.selectedPlayedFilter, PlayedFilter::Played);
    // The BPM bucket is the exception: a missing key clears it, so restoring into a state already
    // in use can drop a bucket while the loudness and played filters stay.
    EXPECT_FALSE(state.selectedBpmBucket) << "always assigned";
}

TEST_F(SettingsFile, SwitchOffOrAbsentMeansNoReadAndNoWrite)
{
    // Stores a genre without ever writing the switch, the situation of a settings file where the
    // choice has not been made.
    write([](Preferences& p) { p.setValue(keys::kFilterGenre, QStringLiteral("House")); });
    auto prefs = reopen();
    LibraryFilterState state;
    restoreFilterState(*prefs, state);
    EXPECT_TRUE(state.selectedGenres.isEmpty());
    // Differs from the stored "House", so an unwanted write would be visible in the next
    // comparison.
    state.selectedGenres = set({"Techno"});
    saveFilterState(*prefs, state);
    EXPECT_EQ(prefs->value(keys::kFilterGenre), QVariant(QStringLiteral("House")));

    // An explicit false must behave just like the absent switch above.
    prefs->setValue(keys::kPersistFilterState, false);
    saveFilterState(*prefs, state);
    EXPECT_EQ(prefs->value(keys::kFilterGenre), QVariant(QStringLiteral("House")));
}

TEST_F(SettingsFile, SaveWritesCanonicalFormsThatRestore)
{
    // Sets every property that is meant to be stored, so the equality check further down covers
    // them together. A newly persisted property belongs here too, or its loss would go unnoticed.
    LibraryFilterState saved;
    saved.labelFilters = set({"Label A"});
    saved.selectedYears = {2019, 2020};
    saved.selectedBpmBucket = BpmBucket{125};
    saved.selectedLufsBucket = LufsBucket::Moderate;
    saved.selectedDurationBucket = DurationBucket::OneToThree;
    saved.selectedMinRating = 4;
    saved.selectedPlayedFilter = PlayedFilter::Played;
    // False rather than true, to prove that a stored "no" comes back as false and is not confused
    // with "not set".
    saved.selectedOwnWork = false;
    saved.selectedFileTypes = set({"MP3"});
    saved.selectedMixTypes = set({"Dub"});
    saved.selectedGenres = set({"House"});
    saved.artistFilters = set({"A", "B"});
    saved.selectedKeys = set({"C#"});
    saved.selectedCamelotKeys = set({"12B"});
    // The tag filter is not persisted. It is set here on purpose and cleared again before the
    // comparison, which shows that restoring leaves it empty.
    saved.activeTagFilter = set({"not stored"});
    write([&](Preferences& p) {
        // Has to come before the save, which checks the switch in the same store and would
        // otherwise write nothing.
        p.setValue(keys::kPersistFilterState, true);
        saveFilterState(p, saved);
    });
    auto prefs = reopen();
    // Checks the stored shapes themselves, not just the round trip: even a single genre is written
    // as a list, though the reader would also take plain text.
    EXPECT_EQ(prefs->value(keys::kFilterYear).typeId(), QMetaType::QVariantList);
    EXPECT_EQ(prefs->stringListValue(keys::kFilterGenre), QStringList{QStringLiteral("House")});
    LibraryFilterState restored;
    restoreFilterState(*prefs, restored);
    saved.activeTagFilter.clear();
    EXPECT_EQ(restored, saved);

    LibraryFilterState cleared;
    // The switch was read back from the file as on, so this save takes effect. Unset optionals
    // must remove their keys: a value left from the first save would bring a cleared filter back
    // at the next restore.
    saveFilterState(*prefs, cleared);
    for (const QString& key : {keys::kFilterBpmBucketLow, keys::kFilterLufsBucket,
                               keys::kFilterDurationBucket, keys::kFilterMinRating,
                               keys::kFilterPlayed, keys::kFilterOwnWork}) {
        EXPECT_FALSE(prefs->contains(key)) << key.toStdString();
    }
    // The set-valued filters are not in the loop above; a cleared one is only required to read
    // back as an empty list.
    EXPECT_EQ(prefs->stringListValue(keys::kFilterLabel), QStringList{});
}

struct SortCase {
    const char* name;
    std::function<void(Preferences&)> stored;
    TrackComparator expected;
};

class InitialSortOrder : public SettingsFile, public testing::WithParamInterface<SortCase> {};

TEST_P(InitialSortOrder, Table)
{
    write(GetParam().stored);
    // The result is always a full sort order with one comparator, so callers get a usable order
    // even from an empty settings file.
    EXPECT_EQ(initialSortOrder(*reopen()), TrackSortOrder{GetParam().expected});
}

// Writes what a kept sort consists of: the switch, the column and the direction. A null direction
// leaves that key out, which is how the row without a direction is made.
void storeSort(Preferences& p, const char* column, const char* direction)
{
    p.setValue(keys::kPersistSortOrder, true);
    p.setValue(keys::kSortColumnId, QString::fromLatin1(column));
    if (direction) {
        p.setValue(keys::kSortDirection, QString::fromLatin1(direction));
    }
}

// The fallback whenever the stored sort is switched off, incomplete or names an unknown column. It
// must stay above the table, whose rows copy it.
const TrackComparator kTitleAsc{TrackSortKey::Title, SortDirection::Forward};

// Column and direction are used together or not at all: "bpm" without a direction falls back to
// title, not to ascending BPM. A direction that is present but not exactly "asc" counts as
// descending, as "ASC" shows.
const SortCase kSortCases[] = {
    {"NothingStored", [](Preferences&) {}, kTitleAsc},
    {"BpmAsc", [](Preferences& p) { storeSort(p, "bpm", "asc"); },
     {TrackSortKey::Bpm, SortDirection::Forward}},
    {"BpmDesc", [](Preferences& p) { storeSort(p, "bpm", "desc"); },
     {TrackSortKey::Bpm, SortDirection::Reverse}},
    {"BpmCapitalAsc", [](Preferences& p) { storeSort(p, "bpm", "ASC"); },
     {TrackSortKey::Bpm, SortDirection::Reverse}},
    {"UnknownColumn", [](Preferences& p) { storeSort(p, "waveform", "desc"); }, kTitleAsc},
    {"NoDirection", [](Preferences& p) { storeSort(p, "bpm", nullptr); }, kTitleAsc},
    {"SwitchNeverWritten",
     [](Preferences& p) {
         storeSort(p, "bpm", "asc");
         // Removed after the helper has set it, leaving a valid column and direction that must be
         // ignored without the switch.
         p.remove(keys::kPersistSortOrder);
     },
     kTitleAsc},
};

INSTANTIATE_TEST_SUITE_P(Persistence, InitialSortOrder, testing::ValuesIn(kSortCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsFile, SortIsWrittenOnlyWhenKeptAndNamed)
{
    auto prefs = reopen();
    const TrackSortOrder titleDesc{{TrackSortKey::Title, SortDirection::Reverse}};
    // This store has no file behind it yet and no switch, so saving must leave no trace.
    saveSortOrder(*prefs, titleDesc);
    EXPECT_FALSE(prefs->contains(keys::kSortColumnId)) << "persistSortOrder absent is off";

    prefs->setValue(keys::kPersistSortOrder, true);
    saveSortOrder(*prefs, titleDesc);
    EXPECT_EQ(prefs->stringValue(keys::kSortColumnId), QStringLiteral("title"));
    EXPECT_EQ(prefs->stringValue(keys::kSortDirection), QStringLiteral("desc"));

    // Neither an enum value without a column name nor an empty order can be stored. Both calls
    // must leave the earlier title and "desc" untouched, rather than writing an empty column or
    // erasing the pair.
    saveSortOrder(*prefs, {{static_cast<TrackSortKey>(99), SortDirection::Forward}});
    saveSortOrder(*prefs, {});
    EXPECT_EQ(prefs->stringValue(keys::kSortColumnId), QStringLiteral("title"));
    EXPECT_EQ(prefs->stringValue(keys::kSortDirection), QStringLiteral("desc"));

    // A valid order still replaces both values, so the calls before it were skipped for their
    // content and did not block later saves.
    saveSortOrder(*prefs, {{TrackSortKey::Lufs, SortDirection::Forward}});
    EXPECT_EQ(prefs->stringValue(keys::kSortColumnId), QStringLiteral("lufs"));
    EXPECT_EQ(prefs->stringValue(keys::kSortDirection), QStringLiteral("asc"));
}

}  // namespace
}  // namespace quelto::library
