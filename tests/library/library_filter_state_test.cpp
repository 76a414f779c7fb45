/*
 * Checks the rules that work on the library's filter state: its text signature, whether filters
 * are active, clearing, the counted button title, and the changes caused by notices, vanished
 * tags, vanished playlists and shrinking track lists. The functions change a state passed by
 * reference or compute a result from it, so the tests set fields, make the call and compare, often
 * the entire state. Several of them report through a bool or an optional whether anything changed.
 * Code point ordering and scope titles are covered at the end.
 */
#include "library/library_filter_state.h"

#include <functional>

#include <gtest/gtest.h>

#include "support/filter_fixtures.h"

namespace quelto::library {
namespace {

// Needed for expected texts with characters outside Latin-1, here the U+2212 minus in the loudness
// range and the characters of the ordering test.
QString text(const char16_t* s) { return QString::fromUtf16(s); }

QSet<QString> set(std::initializer_list<const char*> items) { return test::textSet(items); }

TEST(FilterStateSignature, FreshStateHasEighteenEmptySegments)
{
    const QString signature = filterStateSignature(LibraryFilterState{});
    EXPECT_EQ(signature.count(u'|'), 17);
    // Segments without a value stay in place as empty text, so the position alone identifies the
    // filter. Unset BPM, minimum rating and own work are written as -1, and the scope as "all".
    EXPECT_EQ(signature, QStringLiteral("||||-1|||-1||-1|||||||all|"));
}

TEST(FilterStateSignature, EverySegmentInPlace)
{
    LibraryFilterState s;
    // Sets have no fixed iteration order, so the signature sorts them; otherwise equal states
    // could give different texts. "b", "a" must come out as "a,b".
    s.labelFilters = set({"b", "a"});
    s.selectedKeys = set({"C#", "A"});
    s.selectedCamelotKeys = set({"8A"});
    // The 3 tells numeric from text order: as numbers the years give 3,2019,2020, as text the 3
    // would come last.
    s.selectedYears = {2020, 2019, 3};
    s.selectedBpmBucket = BpmBucket{120};
    s.selectedLufsBucket = LufsBucket::Loud;
    s.selectedDurationBucket = DurationBucket::SevenPlus;
    s.selectedMinRating = 3;
    s.selectedPlayedFilter = PlayedFilter::Played;
    // Gives 0 in the signature, distinct from the -1 of an unset value.
    s.selectedOwnWork = false;
    s.selectedFileTypes = set({"MP3", "FLAC"});
    s.selectedMixTypes = set({"Remix"});
    s.selectedGenres = set({"House"});
    s.artistFilters = set({"Zed", "Amy"});
    s.selectedActionFilter = ActionFilter::NoKey;
    s.activeTagFilter = set({"tag2", "tag1"});
    s.selectedPlaylist = PlaylistSelection::userPlaylist(QStringLiteral("P1"));
    s.unreachableVolumeFilter = QStringLiteral("Drive");
    // The search text and the scan set are given values that must not appear. Code that relies on
    // the signature to notice changes will not see these two.
    s.searchQuery = QStringLiteral("not part of it");
    s.addedScanIDs = QSet<QString>{};
    EXPECT_EQ(filterStateSignature(s),
              text(u"a,b|A,C#|8A|3,2019,2020|120|Loud (\u22127 to \u22129)|7:00+|3|Played|0|"
                   u"FLAC,MP3|Remix|House|Amy,Zed|noKey|tag1,tag2|pl:P1|Drive"));
    // The scope segment carries a "pl:" prefix for a playlist and a fixed word otherwise, so a
    // playlist whose id is "trash" cannot be mistaken for the deleted tracks.
    s.selectedPlaylist = PlaylistSelection::recentlyDeleted();
    EXPECT_TRUE(filterStateSignature(s).endsWith(QStringLiteral("|trash|Drive")));
}

struct ActiveCase {
    const char* name;
    std::function<void(LibraryFilterState&)> set;
    bool active;
};

class HasActiveFilters : public testing::TestWithParam<ActiveCase> {};

TEST_P(HasActiveFilters, Table)
{
    LibraryFilterState s;
    GetParam().set(s);
    EXPECT_EQ(hasActiveFilters(s), GetParam().active);
    // Runs for the inactive rows as well, so clearing must never turn a filter on.
    clearAllFilters(s);
    EXPECT_FALSE(hasActiveFilters(s)) << "clearing resets it";
}

// For optional fields, having a value is what counts, not what it holds: an empty scan set, false,
// a rating of 0 and an empty volume name are all active. The typed query counts at once, the
// settled one does not count by itself, and position order is a sort, not a filter.
const ActiveCase kActiveCases[] = {
    {"Nothing", [](LibraryFilterState&) {}, false},
    {"TypedButNotSettled", [](LibraryFilterState& s) { s.searchQuery = QStringLiteral("d"); }, true},
    {"SettledQueryAlone",
     [](LibraryFilterState& s) { s.debouncedSearchQuery = QStringLiteral("d"); }, false},
    {"EmptyAddedScanSet", [](LibraryFilterState& s) { s.addedScanIDs = QSet<QString>{}; }, true},
    {"EmptyMissingScanSet", [](LibraryFilterState& s) { s.missingScanIDs = QSet<QString>{}; },
     true},
    {"RecentlyDeleted",
     [](LibraryFilterState& s) { s.selectedPlaylist = PlaylistSelection::recentlyDeleted(); },
     true},
    {"Playlist",
     [](LibraryFilterState& s) { s.selectedPlaylist = PlaylistSelection::userPlaylist({}); },
     true},
    {"OwnWorkFalse", [](LibraryFilterState& s) { s.selectedOwnWork = false; }, true},
    {"MinRatingZero", [](LibraryFilterState& s) { s.selectedMinRating = 0; }, true},
    {"Volume", [](LibraryFilterState& s) { s.unreachableVolumeFilter = QString(); }, true},
    {"Tag", [](LibraryFilterState& s) { s.activeTagFilter = set({"t"}); }, true},
    {"SortByPositionAlone", [](LibraryFilterState& s) { s.sortByPosition = true; }, false},
};

INSTANTIATE_TEST_SUITE_P(FilterState, HasActiveFilters, testing::ValuesIn(kActiveCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ClearAllFilters, ResetsScopeAndPositionOrder)
{
    LibraryFilterState s;
    // Entering a playlist also turns on position order, which is why clearing has to reset more
    // than the filters.
    applyScopeChange(s, PlaylistSelection::userPlaylist(QStringLiteral("P")));
    EXPECT_TRUE(s.sortByPosition);
    s.debouncedSearchQuery = QStringLiteral("x");
    clearAllFilters(s);
    // Compares the full state, so a field that clearing forgets fails here as long as the test has
    // set it first.
    EXPECT_EQ(s, LibraryFilterState{});
}

struct MoreFiltersCase {
    const char* name;
    std::function<void(LibraryFilterState&)> set;
    const char* title;
};

class MoreFilters : public testing::TestWithParam<MoreFiltersCase> {};

TEST_P(MoreFilters, Title)
{
    LibraryFilterState s;
    GetParam().set(s);
    EXPECT_EQ(moreFiltersTitle(s), QString::fromLatin1(GetParam().title));
}

// The number counts kinds of filter, not chosen values: loudness plus two years is 2. With none
// counted the title has no number at all.
const MoreFiltersCase kMoreFiltersCases[] = {
    {"KeyLabelTagDoNotCount",
     [](LibraryFilterState& s) {
         // Key roots stay out of the count, although Camelot codes, set in the last row, are
         // included.
         s.selectedKeys = set({"A"});
         s.labelFilters = set({"L"});
         s.activeTagFilter = set({"t"});
     },
     "More Filters"},
    {"LoudnessAndTwoYears",
     [](LibraryFilterState& s) {
         s.selectedLufsBucket = LufsBucket::Loud;
         s.selectedYears = {2019, 2020};
     },
     "More Filters (2)"},
    {"AllEight",
     [](LibraryFilterState& s) {
         s.selectedBpmBucket = BpmBucket{120};
         s.selectedLufsBucket = LufsBucket::Loud;
         s.selectedDurationBucket = DurationBucket::UnderOne;
         s.selectedYears = {2019};
         s.selectedFileTypes = set({"MP3"});
         s.selectedMixTypes = set({"Dub"});
         s.selectedPlayedFilter = PlayedFilter::Played;
         s.selectedCamelotKeys = set({"1A"});
     },
     "More Filters (8)"},
};

INSTANTIATE_TEST_SUITE_P(FilterState, MoreFilters, testing::ValuesIn(kMoreFiltersCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ActionFilterNotice, ReplacesDropdownFiltersAndKeepsTheRest)
{
    LibraryFilterState s;
    // The search, the tag, the played filter and the playlist scope must survive the notice. The
    // label, genre, BPM, own work and artist filters set below must not.
    s.searchQuery = s.debouncedSearchQuery = QStringLiteral("deep");
    s.activeTagFilter = set({"t1"});
    s.selectedPlayedFilter = PlayedFilter::Played;
    s.labelFilters = set({"L"});
    s.selectedGenres = set({"House"});
    s.selectedBpmBucket = BpmBucket{120};
    s.selectedOwnWork = true;
    s.artistFilters = set({"A"});
    s.selectedPlaylist = PlaylistSelection::recentlyDeleted();

    LibraryFilterState unchanged = s;
    // Three ways to be refused: a filter name that is not accepted, a value that is not text, and
    // no entry at all. A refused notice must return false before it clears anything, hence the
    // comparison with the copy.
    EXPECT_FALSE(applyActionFilterNotice(s, {{QStringLiteral("filter"), QStringLiteral("notAnalyzed")}}));
    EXPECT_FALSE(applyActionFilterNotice(s, {{QStringLiteral("filter"), 3}}));
    EXPECT_FALSE(applyActionFilterNotice(s, {}));
    EXPECT_EQ(s, unchanged);

    ASSERT_TRUE(applyActionFilterNotice(s, {{QStringLiteral("filter"), QStringLiteral("analysisFailed")}}));
    // Built from defaults plus the survivors, so every field not named here is required to be
    // reset.
    LibraryFilterState expected;
    expected.searchQuery = expected.debouncedSearchQuery = QStringLiteral("deep");
    expected.activeTagFilter = set({"t1"});
    expected.selectedPlayedFilter = PlayedFilter::Played;
    expected.selectedPlaylist = PlaylistSelection::recentlyDeleted();
    expected.selectedActionFilter = ActionFilter::AnalysisFailed;
    EXPECT_EQ(s, expected);
}

// The two scan notices read their "trackIDs" alike and differ in the set they fill.
struct ScanNoticeCase {
    const char* name;
    // The function and the two members are held as pointers, so one test body serves both notices
    // with the roles of the sets swapped.
    bool (*apply)(LibraryFilterState&, const QVariantMap&);
    std::optional<QSet<QString>> LibraryFilterState::*ids;
    std::optional<QSet<QString>> LibraryFilterState::*otherIds;
};

const ScanNoticeCase kScanNotices[] = {
    {"ShowMissingTracks", applyShowMissingTracksNotice, &LibraryFilterState::missingScanIDs,
     &LibraryFilterState::addedScanIDs},
    {"ShowAddedTracks", applyShowAddedTracksNotice, &LibraryFilterState::addedScanIDs,
     &LibraryFilterState::missingScanIDs},
};

class ScanNotice : public testing::TestWithParam<ScanNoticeCase> {};

TEST_P(ScanNotice, EmptyOrMistypedListsChangeNothing)
{
    const ScanNoticeCase& c = GetParam();
    LibraryFilterState s;
    s.labelFilters = set({"L"});
    // Filled beforehand so that a refused notice can be seen to leave the other scan's set alone,
    // and an accepted one to clear it.
    s.*c.otherIds = set({"T9"});
    const LibraryFilterState before = s;
    EXPECT_FALSE(c.apply(s, {}));
    EXPECT_FALSE(c.apply(s, {{QStringLiteral("trackIDs"), QStringList{}}}));
    EXPECT_FALSE(c.apply(s, {{QStringLiteral("trackIDs"), QStringLiteral("T1")}}));
    // One entry that is not text rejects the whole list; the valid "T1" is not used on its own.
    EXPECT_FALSE(c.apply(s, {{QStringLiteral("trackIDs"), QVariantList{QStringLiteral("T1"), 2}}}));
    EXPECT_EQ(s, before);

    // "T1" appears twice and is kept once, so four entries give a set of three.
    const QStringList three{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"),
                            QStringLiteral("T1")};
    ASSERT_TRUE(c.apply(s, {{QStringLiteral("trackIDs"), three}}));
    EXPECT_TRUE(s.labelFilters.isEmpty());
    EXPECT_EQ(s.*c.ids, set({"T1", "T2", "T3"}));
    EXPECT_FALSE(s.*c.otherIds);  // cleared with every other filter
}

INSTANTIATE_TEST_SUITE_P(Notices, ScanNotice, testing::ValuesIn(kScanNotices),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TagFilterPruning, GoesByTagId)
{
    LibraryFilterState s;
    s.activeTagFilter = set({"tag1", "tag2"});
    // Returns whether the filter changed. Known tags that are not in the filter, such as tag3, are
    // neither added nor reported.
    EXPECT_FALSE(pruneTagFilter(s, set({"tag1", "tag2", "tag3"})));
    EXPECT_TRUE(pruneTagFilter(s, set({"tag2"})));
    EXPECT_EQ(s.activeTagFilter, set({"tag2"}));
    // With no tags left the filter ends up empty, which means no tag filtering, instead of holding
    // an id that could match nothing.
    EXPECT_TRUE(pruneTagFilter(s, {}));
    EXPECT_TRUE(s.activeTagFilter.isEmpty());
}

TEST(PlaylistsChange, ScopeOnAVanishedPlaylistFallsBack)
{
    LibraryFilterState s;
    applyScopeChange(s, PlaylistSelection::userPlaylist(QStringLiteral("P1")));
    // The playlist still exists, so neither the scope nor its position order may be touched.
    EXPECT_FALSE(handlePlaylistsChange(s, set({"P1", "P2"})));
    EXPECT_TRUE(s.sortByPosition);
    // Once P1 is gone the scope falls back to all tracks, and position order goes with it, since
    // it was switched on for the playlist.
    EXPECT_TRUE(handlePlaylistsChange(s, set({"P2"})));
    EXPECT_TRUE(s.selectedPlaylist.isAllTracks());
    EXPECT_FALSE(s.sortByPosition);
}

struct PruneCase {
    const char* name;
    PlaylistSelection scope;
    TrackListKind list;
    // The selection to write, or no value when there is nothing to write. No value is not the same
    // as an empty set, which would mean deselecting everything.
    std::optional<QSet<QString>> expected;
};

class SelectionPruning : public testing::TestWithParam<PruneCase> {};

TEST_P(SelectionPruning, WritesOnlyOnChange)
{
    // "b" is missing from the list and must go; "c" is in the list but was not selected and must
    // not be added. The result is therefore "a".
    const QSet<QString> selection = set({"a", "b"});
    const QSet<QString> listIds = set({"a", "c"});
    EXPECT_EQ(pruneSelection(selection, GetParam().scope, GetParam().list,
                             [&listIds](const QString& id) { return listIds.contains(id); }),
              GetParam().expected);
}

// A list may prune the selection only while its own scope is shown. If the trash list could prune
// while all tracks are shown, selected live tracks would be dropped simply because they are not in
// the trash.
const PruneCase kPruneCases[] = {
    {"LiveListInAllTracks", PlaylistSelection::allTracks(), TrackListKind::Live, set({"a"})},
    {"LiveListInPlaylist", PlaylistSelection::userPlaylist(QStringLiteral("P")),
     TrackListKind::Live, set({"a"})},
    {"LiveListWhileTrashShown", PlaylistSelection::recentlyDeleted(), TrackListKind::Live,
     std::nullopt},
    {"TrashListInAllTracks", PlaylistSelection::allTracks(), TrackListKind::Trash, std::nullopt},
    {"TrashListWhileTrashShown", PlaylistSelection::recentlyDeleted(), TrackListKind::Trash,
     set({"a"})},
};

INSTANTIATE_TEST_SUITE_P(FilterState, SelectionPruning, testing::ValuesIn(kPruneCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SelectionPruning, UnchangedSelectionIsNotWritten)
{
    // "a" is still listed, so the result has no value even though scope and list match, sparing
    // the caller a write of the same set.
    EXPECT_FALSE(pruneSelection(set({"a"}), PlaylistSelection::allTracks(), TrackListKind::Live,
                                [](const QString& id) { return id == QStringLiteral("a"); }));
}

TEST(CodePointOrder, CanonicalFormsThenScalarValues)
{
    const QString decomposed = text(u"e\u0301a");
    const QString precomposed = text(u"\u00e9b");
    // U+1F600 is stored in UTF-16 as a surrogate pair starting with D83D, which is below FF21.
    // Comparing code units would put it before the full-width A; comparing code points puts it
    // after.
    const QString emoji = text(u"\U0001F600");
    const QString fullwidthA = text(u"\uFF21");
    const QStringList sorted = sortedByCodePoints(
        QStringList{emoji, fullwidthA, precomposed, decomposed, QStringLiteral("Z"), QStringLiteral("a")});
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("Z"), QStringLiteral("a"), decomposed,
                                   precomposed, fullwidthA, emoji}));
    EXPECT_GT(compareCodePoints(emoji, fullwidthA), 0) << "not UTF-16 order";
}

TEST(ScopeTitles, PlaylistNameOrAllTracks)
{
    storage::Playlist playlist;
    playlist.id = storage::PlaylistId{QStringLiteral("P1")};
    playlist.name = QStringLiteral("Warm-up");
    EXPECT_EQ(scopeTitle(PlaylistSelection::userPlaylist(QStringLiteral("P1")), {playlist}),
              QStringLiteral("Warm-up"));
    // An id without a playlist falls back to the general title instead of giving an empty one.
    EXPECT_EQ(scopeTitle(PlaylistSelection::userPlaylist(QStringLiteral("P9")), {playlist}),
              QStringLiteral("All Tracks"));
    EXPECT_EQ(scopeTitle(PlaylistSelection::recentlyDeleted(), {}),
              QStringLiteral("Recently Deleted"));
    // A playlist scope with an empty id is still a playlist scope, so the kind has to take part in
    // equality and not just the id.
    EXPECT_NE(PlaylistSelection::userPlaylist(QString()), PlaylistSelection::allTracks());
    EXPECT_EQ(qHash(PlaylistSelection::userPlaylist(QStringLiteral("P1"))),
              qHash(PlaylistSelection::userPlaylist(QStringLiteral("P1"))));
}

}  // namespace
}  // namespace quelto::library
