/*
 * Checks how a list of tracks and a filter state become the ordered ids that the tab shows, and
 * how the state itself changes. The pipeline reads the caller's vector in place, keeps derived
 * data between calls and has to be told of changes through tracksChanged or trackReplaced before
 * the next displayedIds. Most pipeline tests go through a helper that builds a fresh pipeline, so
 * they see the plain rules; the cache tests keep one pipeline alive and change the vector under
 * it. The tests of the state cover scope and sort changes, filter chips, titles and signatures.
 */
#include "mytracks/my_tracks_pipeline.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "library/library_filter_state.h"

#include "support/filter_fixtures.h"

namespace quelto::mytracks {
namespace {

using library::test::Ids;
using storage::Track;

// Builds a track that passes with no filter set: own work, a .flac path and a title made from the
// id, so that title order follows id order. The fill function runs last and can therefore override
// any of these. It is tested first because calling an empty std::function throws.
Track own(const char* id, const std::function<void(Track&)>& fill = {})
{
    Track t;
    t.id = storage::TrackId{QString::fromLatin1(id)};
    t.filePath = QStringLiteral("/music/%1.flac").arg(t.id.value);
    t.title = QStringLiteral("Title %1").arg(t.id.value);
    t.isOwnWork = true;
    t.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    if (fill) {
        fill(t);
    }
    return t;
}

// A new pipeline for each call means that nothing cached can affect the result. This makes it the
// reference against which the patched order is compared further down.
Ids shown(const std::vector<Track>& tracks, const MyTracksState& state,
          const QHash<QString, QStringList>& playlists = {})
{
    MyTracksPipeline pipeline(tracks);
    return library::test::idsOf(pipeline.displayedIds(state, playlists));
}

TEST(MyTracksPipeline, ListsOwnWorkOnlyByTitleInCodePointOrder)
{
    // The tracks are deliberately not in the expected order, and "Beta" would come out between the
    // others if the filter on own work failed.
    std::vector<Track> tracks{
        own("a", [](Track& t) { t.title = QStringLiteral("alpha"); }),
        own("z", [](Track& t) { t.title = QStringLiteral("Zeta"); }),
        own("n", [](Track& t) { t.title.reset(); }),
        own("ref", [](Track& t) { t.isOwnWork = false; t.title = QStringLiteral("Beta"); }),
    };
    // No title sorts as empty text, capitals before small letters.
    EXPECT_EQ(shown(tracks, {}), (Ids{"n", "z", "a"}));
}

// Tracks 1 and 3 share 120 BPM and keep their library order in both directions. Simply turning the
// forward list round would put 3 before 1. The track without a BPM counts as lowest, so it is
// first going forward and last in reverse.
TEST(MyTracksPipeline, SortIsStableAndReversible)
{
    std::vector<Track> tracks{
        own("1", [](Track& t) { t.bpm = 120.0; }),
        own("2", [](Track& t) { t.bpm = 128.0; }),
        own("3", [](Track& t) { t.bpm = 120.0; }),
        own("4"),
    };
    MyTracksState state;
    applySortChange(state, {{library::TrackSortKey::Bpm, library::SortDirection::Forward}});
    EXPECT_EQ(shown(tracks, state), (Ids{"4", "1", "3", "2"}));
    applySortChange(state, {{library::TrackSortKey::Bpm, library::SortDirection::Reverse}});
    EXPECT_EQ(shown(tracks, state), (Ids{"2", "1", "3", "4"}));
}

// One row sets a value on a track and a facet on the state, then says whether the track stays. An
// empty fill leaves the track as own() makes it, which is how the cases for absent values work.
struct FacetCase {
    const char* name;
    std::function<void(Track&)> fill;
    std::function<void(MyTracksFacets&)> facet;
    bool matches;
};

class MyTracksFacet : public testing::TestWithParam<FacetCase> {};

TEST_P(MyTracksFacet, Table)
{
    const FacetCase& c = GetParam();
    std::vector<Track> tracks{own("t", c.fill)};
    MyTracksState state;
    c.facet(state.facets);
    // With a single track the result is either that id or nothing, so sorting has no part in these
    // cases.
    EXPECT_EQ(shown(tracks, state), c.matches ? Ids{"t"} : Ids{});
}

// These return a setter for the track. The number is captured by value because the setter is
// called long after the helper has returned.
const auto lufs = [](double v) { return [v](Track& t) { t.lufsIntegrated = v; }; };
const auto seconds = [](double v) { return [v](Track& t) { t.durationSeconds = v; }; };
const auto bpm = [](double v) { return [v](Track& t) { t.bpm = v; }; };

// The edges decide most of these cases. A BPM bucket holds its low bound and ends below the next
// one: 120 takes 124.9 but not 125.0. Durations work alike, so 60 seconds is no longer under one
// minute and 420 is already 7:00+. For loudness the edge belongs to the louder bucket: -7 is Very
// Loud, -9 Loud, -11 Moderate. An absent or infinite value fits no bucket. Text differs by field:
// labels ignore case but not spaces, genres ignore outer spaces but not case, and an artist may be
// one name in a comma list or a remixer.
INSTANTIATE_TEST_SUITE_P(
    Facets, MyTracksFacet,
    testing::Values(
        FacetCase{"BucketKeepsUpperEdge", bpm(124.9), [](auto& f) { f.bpmBucket = library::BpmBucket{120}; }, true},
        FacetCase{"BucketDropsNext", bpm(125.0), [](auto& f) { f.bpmBucket = library::BpmBucket{120}; }, false},
        FacetCase{"BucketNoBpm", {}, [](auto& f) { f.bpmBucket = library::BpmBucket{120}; }, false},
        FacetCase{"BucketInfiniteBpm", bpm(std::numeric_limits<double>::infinity()), [](auto& f) { f.bpmBucket = library::BpmBucket{0}; }, false},
        FacetCase{"Minus7VeryLoud", lufs(-7.0), [](auto& f) { f.lufsBucket = library::LufsBucket::VeryLoud; }, true},
        FacetCase{"Minus9Loud", lufs(-9.0), [](auto& f) { f.lufsBucket = library::LufsBucket::Loud; }, true},
        FacetCase{"Minus11Moderate", lufs(-11.0), [](auto& f) { f.lufsBucket = library::LufsBucket::Moderate; }, true},
        FacetCase{"Minus11NotDynamic", lufs(-11.0), [](auto& f) { f.lufsBucket = library::LufsBucket::Dynamic; }, false},
        FacetCase{"Sixty", seconds(60), [](auto& f) { f.durationBucket = library::DurationBucket::OneToThree; }, true},
        FacetCase{"SixtyNotUnderOne", seconds(60), [](auto& f) { f.durationBucket = library::DurationBucket::UnderOne; }, false},
        FacetCase{"FourTwenty", seconds(420), [](auto& f) { f.durationBucket = library::DurationBucket::SevenPlus; }, true},
        FacetCase{"NoDuration", {}, [](auto& f) { f.durationBucket = library::DurationBucket::UnderOne; }, false},
        FacetCase{"LabelOtherCase", [](Track& track) { track.label = QStringLiteral("LABEL"); }, [](auto& f) { f.label = QStringLiteral("label"); }, true},
        FacetCase{"LabelFinalSigma", [](Track& track) { track.label = QStringLiteral("ΟΔΟΣ"); }, [](auto& f) { f.label = QStringLiteral("Οδος"); }, true},
        FacetCase{"LabelUntrimmed", [](Track& track) { track.label = QStringLiteral(" label"); }, [](auto& f) { f.label = QStringLiteral("label"); }, false},
        FacetCase{"GenreTrimmed", [](Track& track) { track.genre = QStringLiteral(" Techno\n"); }, [](auto& f) { f.genre = QStringLiteral("Techno"); }, true},
        FacetCase{"GenreCaseCounts", [](Track& track) { track.genre = QStringLiteral("techno"); }, [](auto& f) { f.genre = QStringLiteral("Techno"); }, false},
        FacetCase{"ArtistAfterComma", [](Track& track) { track.artist = QStringLiteral("Ana, Bo"); }, [](auto& f) { f.artist = QStringLiteral("Bo"); }, true},
        FacetCase{"ArtistInRemixers", [](Track& track) { track.remixers = QStringLiteral("Cy"); }, [](auto& f) { f.artist = QStringLiteral("Cy"); }, true},
        FacetCase{"ArtistNone", {}, [](auto& f) { f.artist = QStringLiteral("Cy"); }, false},
        FacetCase{"KeyParsed", [](Track& track) { track.musicalKey = QStringLiteral("A minor"); }, [](auto& f) { f.key = QStringLiteral("A"); }, true},
        FacetCase{"CamelotOfKey", [](Track& track) { track.musicalKey = QStringLiteral("A minor"); }, [](auto& f) { f.camelot = QStringLiteral("8A"); }, true},
        FacetCase{"NeverPlayed", [](Track& track) { track.playCount = 1; }, [](auto& f) { f.played = library::PlayedFilter::NeverPlayed; }, false},
        FacetCase{"MinRating", [](Track& track) { track.starRating = 3; }, [](auto& f) { f.minRating = 3; }, true},
        FacetCase{"FileTypeUpper", {}, [](auto& f) { f.fileType = QStringLiteral("FLAC"); }, true},
        FacetCase{"MixTypeExact", [](Track& track) { track.mixType = QStringLiteral("remix"); }, [](auto& f) { f.mixType = QStringLiteral("Remix"); }, false},
        FacetCase{"Year", [](Track& track) { track.year = 2024; }, [](auto& f) { f.year = 2024; }, true}),
    [](const testing::TestParamInfo<FacetCase>& param) { return std::string(param.param.name); });

// The genre track holds the very word that is searched for, so it would appear if the search ever
// looked at genres.
TEST(MyTracksPipeline, SearchCoversRemixersInAnyCaseButNotGenre)
{
    std::vector<Track> tracks{
        own("r", [](Track& t) { t.remixers = QStringLiteral("DJ Quux"); }),
        own("g", [](Track& t) { t.genre = QStringLiteral("quux"); }),
    };
    MyTracksState state;
    state.debouncedSearchQuery = QStringLiteral("QUUX");
    EXPECT_EQ(shown(tracks, state), (Ids{"r"}));
    // Only the settled text filters.
    state.debouncedSearchQuery.clear();
    state.searchQuery = QStringLiteral("quux");
    // Both tracks are back, ordered by their titles "Title g" and "Title r" and not by their place
    // in the vector.
    EXPECT_EQ(shown(tracks, state), (Ids{"g", "r"}));
}

// Sigma has two small forms, and plain lower-casing keeps them apart, so this match needs case
// folding, which maps all three forms to one. The word is also found as the second word of an
// album, so the search covers albums and matches inside a text. The last track differs in its
// final letter and must stay out.
TEST(MyTracksPipeline, SearchFindsAGreekWordHoweverItsSigmaIsTyped)
{
    std::vector<Track> tracks{
        own("capital", [](Track& t) { t.album = QStringLiteral("ΑΛΦΑ ΟΔΟΣ"); }),
        own("final", [](Track& t) { t.title = QStringLiteral("οδος"); }),
        own("other", [](Track& t) { t.title = QStringLiteral("οδοι"); }),
    };
    MyTracksState state;
    for (const char* query : {"οδος", "οδοσ", "ΟΔΟΣ"}) {
        SCOPED_TRACE(query);
        state.debouncedSearchQuery = QString::fromUtf8(query);
        // The untouched title "Title capital" is Latin text and sorts before the Greek title by
        // code point.
        EXPECT_EQ(shown(tracks, state), (Ids{"capital", "final"}));
    }
}

TEST(MyTracksPipeline, PlaylistScopeAndPositionOrder)
{
    std::vector<Track> tracks{own("a"), own("b"), own("c")};
    // The playlist names c before a, so its own order differs from both the library order and the
    // title order, and each result shows which order was used.
    const QHash<QString, QStringList> playlists{{QStringLiteral("p"), {QStringLiteral("c"), QStringLiteral("a")}}};
    MyTracksState state;
    applyScopeChange(state, library::PlaylistSelection::userPlaylist(QStringLiteral("p")));
    // Entering a user playlist switches to its own order without a separate sort call.
    EXPECT_TRUE(state.sortByPosition);
    EXPECT_EQ(shown(tracks, state, playlists), (Ids{"c", "a"}));
    // Choosing the same playlist again changes nothing.
    applySortChange(state, {library::TrackComparator{}});
    applyScopeChange(state, library::PlaylistSelection::userPlaylist(QStringLiteral("p")));
    EXPECT_EQ(shown(tracks, state, playlists), (Ids{"a", "c"}));
    // All Tracks and back restores the playlist order.
    applyScopeChange(state, library::PlaylistSelection::allTracks());
    applyScopeChange(state, library::PlaylistSelection::userPlaylist(QStringLiteral("p")));
    EXPECT_EQ(shown(tracks, state, playlists), (Ids{"c", "a"}));
    // A playlist without an entry keeps nothing; a deleted one falls back to all tracks.
    EXPECT_EQ(shown(tracks, state, {}), Ids{});
    // Returns true because the state changed: the selected playlist is not in the new, empty list.
    // The order by position has to end with it, since all tracks together have no position.
    EXPECT_TRUE(handlePlaylistsChange(state, {}));
    EXPECT_TRUE(state.selectedPlaylist.isAllTracks());
    EXPECT_FALSE(state.sortByPosition);
}

// Covers a change of any size, where the vector may grow and move its elements. After
// tracksChanged the count, the order and the options all have to come from the new content.
TEST(MyTracksPipeline, CacheFollowsTrackChanges)
{
    std::vector<Track> tracks{own("a")};
    MyTracksPipeline pipeline(tracks);
    EXPECT_EQ(pipeline.ownWorkCount(), 1);
    // Adding one track and turning another into foreign work in a single step leaves the number of
    // own tracks at one, so a check that compared only counts would miss the change.
    tracks.push_back(own("b", [](Track& t) { t.title = QStringLiteral("A"); }));
    tracks[0].isOwnWork = false;
    pipeline.tracksChanged();
    EXPECT_EQ(library::test::idsOf(pipeline.displayedIds({}, {})), (Ids{"b"}));
    // Nothing sets a file type; the option is derived from the .flac ending of the path, in
    // capitals.
    EXPECT_EQ(pipeline.options().fileTypes, QStringList{QStringLiteral("FLAC")});
}

// trackReplaced takes the index in the vector and covers a change to that one element. It must not
// be used when tracks were added or removed, because that shifts the indexes; tracksChanged is for
// that.
TEST(MyTracksPipeline, ReplacedTrackPatchesItsKeysAndTheOrder)
{
    std::vector<Track> tracks{own("a", [](Track& t) { t.title = QStringLiteral("A"); }),
                              own("b", [](Track& t) { t.title = QStringLiteral("B"); })};
    MyTracksPipeline pipeline(tracks);
    MyTracksState state;
    state.facets.genre = QStringLiteral("House");
    // This first call also fills the cache, so the replacement below has to correct kept data and
    // cannot pass just because everything is computed for the first time.
    EXPECT_EQ(library::test::idsOf(pipeline.displayedIds(state, {})), Ids{});
    tracks[1].genre = QStringLiteral("House");
    pipeline.trackReplaced(1);
    EXPECT_EQ(library::test::idsOf(pipeline.displayedIds(state, {})), (Ids{"b"}));
    // A new title re-sorts; leaving the own tracks drops the row.
    tracks[0].title = QStringLiteral("C");
    pipeline.trackReplaced(0);
    // The title "C" now sorts behind "B", so a moves from the first place to the last.
    EXPECT_EQ(library::test::idsOf(pipeline.displayedIds({}, {})), (Ids{"b", "a"}));
    tracks[1].isOwnWork = false;
    pipeline.trackReplaced(1);
    EXPECT_EQ(library::test::idsOf(pipeline.displayedIds({}, {})), (Ids{"a"}));
    EXPECT_EQ(pipeline.ownWorkCount(), 1);
}

// Compares the order kept up to date by trackReplaced with the one a fresh pipeline sorts from
// nothing, over four rounds of changes. A wrong place among equal keys shows up here, because the
// whole list of ids is compared.
TEST(MyTracksPipeline, ChangedTracksTakeThePlaceAFullSortGivesThem)
{
    // Many equal keys, so the library order decides ties.
    std::vector<Track> tracks;
    for (int i = 0; i < 120; ++i) {
        // The byte array is a temporary that lives until the end of the full expression, which is
        // long enough because own() copies the id into a QString.
        tracks.push_back(own(QStringLiteral("t%1").arg(i).toLatin1().constData(), [i](Track& t) {
            // Seven titles and five BPM values give 35 combinations for 120 tracks, so three or
            // four tracks share each one.
            t.title = QStringLiteral("Song %1").arg(i % 7);
            t.bpm = 120.0 + i % 5;
        }));
    }
    MyTracksPipeline pipeline(tracks);
    MyTracksState state;
    // The two keys run in opposite directions, so the patched order has to respect the direction
    // of each key and not one for the whole list.
    state.sortOrder = {library::TrackComparator{library::TrackSortKey::Title,
                                                library::SortDirection::Forward},
                       library::TrackComparator{library::TrackSortKey::Bpm,
                                                library::SortDirection::Reverse}};
    // The result is not needed; the call makes the pipeline build the order that the replacements
    // then have to patch.
    pipeline.displayedIds(state, {});
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        for (int k = 0; k < 25; ++k) {
            // 37 and 120 have no common factor, so the 25 rows of a round are all different and
            // spread over the list. In round 1 they begin with 11, 48 and 85.
            const int row = (k * 37 + round * 11) % 120;
            // The new values go beyond the first ones, with titles up to "Song 8" and BPM from 118
            // to 124, so rows move to new places and not just between existing groups.
            tracks[static_cast<size_t>(row)].title = QStringLiteral("Song %1").arg((k + round) % 9);
            tracks[static_cast<size_t>(row)].bpm = 118.0 + (k * round) % 7;
            pipeline.trackReplaced(row);
            pipeline.trackReplaced(row);  // told twice
        }
        // The default state sorts differently, so in this round the order for the first state is
        // asked for again after another one was computed with the changes already in.
        if (round == 3) {
            MyTracksState other;
            pipeline.displayedIds(other, {});  // another order in between
        }
        // shown() sorts the same vector completely, which makes it the expected value.
        EXPECT_EQ(library::test::idsOf(pipeline.displayedIds(state, {})), shown(tracks, state));
    }
}

TEST(MyTracksState, ActiveFiltersTitlesAndTags)
{
    MyTracksState state;
    EXPECT_FALSE(hasActiveFilters(state));
    EXPECT_EQ(exportFileTag(state), QStringLiteral("my-tracks"));
    // A single space already counts as a filter, and it is the typed text that decides, not the
    // settled one, so the state turns active before the list changes.
    state.searchQuery = QStringLiteral(" ");
    EXPECT_TRUE(hasActiveFilters(state));
    EXPECT_EQ(exportFileTag(state), QStringLiteral("my-tracks-filtered"));
    state.searchQuery.clear();
    applyScopeChange(state, library::PlaylistSelection::userPlaylist(QStringLiteral("p")));
    EXPECT_TRUE(hasActiveFilters(state));

    MyTracksFacets facets;
    // Label and genre do not raise the number in the title, which stays plain with both set. Year
    // and played do, which gives 2.
    facets.label = QStringLiteral("L");
    facets.genre = QStringLiteral("G");
    EXPECT_EQ(moreFiltersTitle(facets), QStringLiteral("More Filters"));
    facets.year = 2020;
    facets.played = library::PlayedFilter::Played;
    EXPECT_EQ(moreFiltersTitle(facets), QStringLiteral("More Filters (2)"));

    // Clearing goes further than the facets: the playlist scope, the order by position and the
    // grown row limit all return to their starting values.
    state.tableRowLimit = 1500;
    state.facets = facets;
    clearAllFilters(state);
    EXPECT_FALSE(hasActiveFilters(state));
    EXPECT_EQ(state.tableRowLimit, kMyTracksPageSize);
    EXPECT_FALSE(state.sortByPosition);
}

// Joining the values with a hyphen would give "x-y" for both states, so the signature also has to
// tell which field a value belongs to. Equal facets must still give equal signatures.
TEST(MyTracksState, SignatureTellsFacetsApart)
{
    MyTracksFacets a;
    MyTracksFacets b;
    a.label = QStringLiteral("x-y");
    b.label = QStringLiteral("x");
    b.key = QStringLiteral("y");
    EXPECT_NE(filterStateSignature(a), filterStateSignature(b));
    EXPECT_NE(filterStateSignature({}), filterStateSignature(a));
    EXPECT_EQ(filterStateSignature(a), filterStateSignature(a));
}

// The optional result is empty when every selected id is still there, which tells the caller that
// nothing needs to change. A set comes back only when something was dropped.
TEST(MyTracksState, PrunedSelection)
{
    const QSet<QString> selection{QStringLiteral("a"), QStringLiteral("b")};
    // The returned predicate keeps its own copy of the set, because the parameter is gone once
    // this helper returns.
    const auto in = [](QSet<QString> live) {
        return [live](const QString& id) { return live.contains(id); };
    };
    EXPECT_FALSE(library::keptSelection(selection, in({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})));
    EXPECT_EQ(library::keptSelection(selection, in({QStringLiteral("b")})), (QSet<QString>{QStringLiteral("b")}));
}

TEST(MyTracksPipeline, LargeListExportsEveryDisplayedId)
{
    std::vector<Track> tracks;
    for (int i = 0; i < 1200; ++i) {
        // Padding to four digits makes the title order equal to the number order; without it "t10"
        // would sort before "t2".
        tracks.push_back(own(QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1().constData()));
    }
    MyTracksPipeline pipeline(tracks);
    // The ids are not cut to one page, so an export takes in the rows that the table has not
    // loaded yet.
    const QStringList ids = pipeline.displayedIds({}, {});
    ASSERT_EQ(ids.size(), 1200);
    EXPECT_EQ(ids.first(), QStringLiteral("t0000"));
    EXPECT_EQ(ids.last(), QStringLiteral("t1199"));
}

}  // namespace
}  // namespace quelto::mytracks

namespace quelto::mytracks {
namespace {

// The fields are set in another order than the chips come out in, so the order belongs to the chip
// list and not to the history of the state. The playlist comes last.
TEST(MyTracksState, ChipsInOrderWithTheirLabels)
{
    MyTracksState state;
    state.facets.minRating = 3;
    state.facets.bpmBucket = library::BpmBucket{120};
    state.facets.label = QStringLiteral("Lab");
    state.facets.played = library::PlayedFilter::NeverPlayed;
    applyScopeChange(state, library::PlaylistSelection::userPlaylist(QStringLiteral("p")));
    // Looks up a playlist name by id and gives nothing for an unknown id, which is how the chip
    // builder learns that a playlist no longer exists.
    const auto name = [](const QString& id) -> std::optional<QString> {
        return id == QStringLiteral("p") ? std::optional<QString>(QStringLiteral("Demos")) : std::nullopt;
    };
    std::vector<FilterChip> chips = activeFilterChips(state, name);
    QStringList labels;
    for (const FilterChip& chip : chips) {
        labels << chip.label;
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Lab"), QString::fromUtf16(u"120\u2013124"),
                                   QString::fromUtf16(u"\u2605\u2605\u2605+"),
                                   QStringLiteral("Never played"), QStringLiteral("Demos")}));
    // Removing a chip clears exactly its own field.
    chips[1].remove(state);
    EXPECT_FALSE(state.facets.bpmBucket);
    EXPECT_TRUE(state.facets.label);
    // The chips were built before the first removal and still work, since each acts on the state
    // it is given.
    chips.back().remove(state);
    EXPECT_TRUE(state.selectedPlaylist.isAllTracks());
    // A playlist that is gone has no chip; search alone has none either.
    MyTracksState searching;
    searching.searchQuery = QStringLiteral("x");
    EXPECT_TRUE(activeFilterChips(searching, name).empty());
    // Five stars carry no plus sign, unlike the three above, because there is no higher rating to
    // include.
    EXPECT_EQ(minimumRatingLabel(5), QString::fromUtf16(u"\u2605\u2605\u2605\u2605\u2605"));
    // Adding four to the largest qint64 would overflow, which is undefined for signed numbers. The
    // upper end is held at the maximum, so both ends show the same number; one arg() call fills
    // both places.
    EXPECT_EQ(bpmBucketLabel({std::numeric_limits<qint64>::max()}),
              QString::fromUtf16(u"%1\u2013%1").arg(std::numeric_limits<qint64>::max()));
}

TEST(MyTracksState, HeaderClickPutsColumnFirstAndEndsPositionOrder)
{
    MyTracksState state;
    applyScopeChange(state, library::PlaylistSelection::userPlaylist(QStringLiteral("p")));
    ASSERT_TRUE(state.sortByPosition);
    // The order is computed first and then applied, and it is applySortChange that ends the
    // playlist order.
    applySortChange(state, orderAfterHeaderClick(state.sortOrder, QStringLiteral("bpm"),
                                                 library::SortDirection::Reverse));
    EXPECT_FALSE(state.sortByPosition);
    // The clicked column goes in front and the former title order stays behind it to decide ties.
    // Asserted because the lines below index into the list.
    ASSERT_EQ(state.sortOrder.size(), 2U);
    EXPECT_EQ(state.sortOrder[0].key, library::TrackSortKey::Bpm);
    EXPECT_EQ(state.sortOrder[0].direction, library::SortDirection::Reverse);
    EXPECT_EQ(state.sortOrder[1].key, library::TrackSortKey::Title);
}

}  // namespace
}  // namespace quelto::mytracks
