/*
 * Checks which tracks a filter state lets through and how search text finds a track. One table of
 * cases runs twice over the same small library, through the plain function and through the browser
 * engine, and both must give the same tracks in the same order. The later tests go below that, to
 * the keys worked out from a track, such as its folded search text. A search first asks
 * mayMatch(), which may pass a track that lacks the query but must not drop one that holds it, and
 * then reads the text. Keys made with a shared pool must equal keys made without.
 */
#include "library/track_filter.h"

#include <functional>

#include <gtest/gtest.h>

#include "support/filter_fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include "library/library_browser_engine.h"
#include "library/track_list.h"
#include "platform/mount_watcher.h"

namespace quelto::library {
namespace {

using analysis::AnalysisStatus;
using storage::Track;
using test::Ids;

QSet<QString> set(std::initializer_list<const char*> items) { return test::textSet(items); }

// The id goes into the path and the title, so a search can also hit the default title. fill runs
// last and may replace any of these values; an empty one is skipped, since calling it would throw.
Track track(const char* id, const std::function<void(Track&)>& fill = {})
{
    Track t;
    t.id = storage::TrackId{QString::fromLatin1(id)};
    t.filePath = QStringLiteral("/music/%1.flac").arg(t.id.value);
    t.title = QStringLiteral("Title %1").arg(t.id.value);
    t.analysisStatus = AnalysisStatus::Completed;
    t.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    if (fill) {
        fill(t);
    }
    return t;
}

Ids ids(const std::vector<Track>& tracks) { return test::idsOf(tracks); }

Ids ids(const QStringList& list) { return test::idsOf(list); }

// A fixed little library that the pipeline cases filter.
std::vector<Track> library()
{
    // Many entries are near misses of each other: the label " Deep" differs by a space, "A & B" by
    // its separator, the tempos 124.99 and 125.0 lie on two sides of a bucket's edge, and the ids
    // "deep" and "DEEP" differ only in case.
    return {
        track("deep", [](Track& t) { t.label = QStringLiteral("deep"); t.year = 2019; }),
        track("DEEP", [](Track& t) { t.label = QStringLiteral("DEEP"); t.year = 2020; }),
        track("spaced", [](Track& t) { t.label = QStringLiteral(" Deep"); t.year = 2020; }),
        track("house", [](Track& t) { t.genre = QStringLiteral(" House \n"); t.starRating = 3; }),
        track("ab", [](Track& t) { t.artist = QStringLiteral("A, B"); t.starRating = 5; }),
        track("remixB", [](Track& t) { t.remixers = QStringLiteral("B"); t.starRating = 2; }),
        track("aandb", [](Track& t) { t.artist = QStringLiteral("A & B"); t.starRating = 4; }),
        track("xabcx", [](Track& t) { t.title = QStringLiteral("xabcx"); t.genre = QStringLiteral("Zouk"); }),
        track("cafe", [](Track& t) { t.title = QString::fromUtf16(u"Caf\u00e9 Noir"); }),
        track("key", [](Track& t) { t.musicalKey = QStringLiteral("Am"); t.bpm = 124.99; }),
        track("badkey", [](Track& t) { t.musicalKey = QStringLiteral("Q"); t.bpm = 125.0; }),
        track("mp3", [](Track& t) {
            t.filePath = QStringLiteral("/music/a.MP3");
            t.mixType = QStringLiteral("Remix");
        }),
        track("lower", [](Track& t) { t.mixType = QStringLiteral("remix"); t.isOwnWork = true; }),
        track("away", [](Track& t) {
            // Two tracks lie on this drive but only this one is marked unreachable, so the volume
            // filter has to look at the status as well as the path.
            t.filePath = QStringLiteral("/mnt/Drive/x.flac");
            t.analysisStatus = AnalysisStatus::Unreachable;
        }),
        track("awayok", [](Track& t) { t.filePath = QStringLiteral("/mnt/Drive/y.flac"); }),
    };
}

std::vector<Track> trash()
{
    return {track("gone", [](Track& t) { t.label = QStringLiteral("deep"); })};
}

TrackFilterContext context()
{
    TrackFilterContext c;
    c.trackTagMap.insert(QStringLiteral("deep"), set({"t1", "t2"}));
    c.trackTagMap.insert(QStringLiteral("DEEP"), set({"t1"}));
    // The playlist puts "house" before "deep", against the library's order, and names "nothere",
    // which no list holds and which results must skip.
    c.playlistTrackMap.insert(QStringLiteral("P1"),
                              {QStringLiteral("house"), QStringLiteral("nothere"), QStringLiteral("deep")});
    // The one track of own work counts as submitted, so the filter for own work not yet submitted
    // finds nothing.
    c.submittedTrackIds = set({"lower"});
    return c;
}

struct PipelineCase {
    const char* name;
    std::function<void(LibraryFilterState&)> set;
    Ids expected;  // in model order: the cases sort nothing
};

class Pipeline : public testing::TestWithParam<PipelineCase> {};

// A default state lets all fifteen live tracks through. A label filter folds case but keeps
// spaces, so Deep takes "deep" and "DEEP" and not " Deep". The artist filter B takes "A, B" and
// the remixer B; "A & B" is not split. One space is a real search text and misses only "xabcx",
// the one title without a space. An empty set of scan ids lets nothing through, while an unset one
// is no filter. The bucket 120 takes 124.99 and not 125.0, and "Q" is no musical key, so it
// selects nothing.
const PipelineCase kPipelineCases[] = {
    {"LabelLowerCasedUntrimmed", [](auto& s) { s.labelFilters = set({"Deep"}); }, {"deep", "DEEP"}},
    {"AndAcrossFilters",
     [](auto& s) {
         // The label alone takes "deep" and "DEEP", the year alone "DEEP" and "spaced"; only
         // "DEEP" passes both.
         s.labelFilters = set({"Deep"});
         s.selectedYears = {2020};
     },
     {"DEEP"}},
    {"AnyOfWithin", [](auto& s) { s.selectedYears = {2019, 2020}; }, {"deep", "DEEP", "spaced"}},
    {"TagsNeedAll", [](auto& s) { s.activeTagFilter = set({"t1", "t2"}); }, {"deep"}},
    {"OneTag", [](auto& s) { s.activeTagFilter = set({"t1"}); }, {"deep", "DEEP"}},
    {"GenreTrimmed", [](auto& s) { s.selectedGenres = set({"House"}); }, {"house"}},
    {"ArtistOrRemixerNotAmpersand", [](auto& s) { s.artistFilters = set({"B"}); }, {"ab", "remixB"}},
    {"SearchSubstringAnyCase",
     [](auto& s) { s.debouncedSearchQuery = QStringLiteral("ABC"); }, {"xabcx"}},
    {"SearchSkipsGenre", [](auto& s) { s.debouncedSearchQuery = QStringLiteral("zouk"); }, {}},
    {"SearchDecomposedFindsPrecomposed",
     [](auto& s) { s.debouncedSearchQuery = QString::fromUtf16(u"CAFE\u0301"); }, {"cafe"}},
    {"SearchOneSpace", [](auto& s) { s.debouncedSearchQuery = QStringLiteral(" "); },
     {"deep", "DEEP", "spaced", "house", "ab", "remixB", "aandb", "cafe", "key", "badkey", "mp3",
      "lower", "away", "awayok"}},
    {"SearchIgnoresRawFieldText",
     [](auto& s) { s.searchQuery = QStringLiteral("nothing matches"); },
     {"deep", "DEEP", "spaced", "house", "ab", "remixB", "aandb", "xabcx", "cafe", "key",
      "badkey", "mp3", "lower", "away", "awayok"}},
    {"EmptyAddedScanSet", [](auto& s) { s.addedScanIDs = QSet<QString>{}; }, {}},
    {"AddedScanSet", [](auto& s) { s.addedScanIDs = set({"ab", "key", "unknown"}); }, {"ab", "key"}},
    {"MissingScanSet", [](auto& s) { s.missingScanIDs = set({"house"}); }, {"house"}},
    {"MinRatingZero", [](auto& s) { s.selectedMinRating = 0; },
     {"deep", "DEEP", "spaced", "house", "ab", "remixB", "aandb", "xabcx", "cafe", "key",
      "badkey", "mp3", "lower", "away", "awayok"}},
    {"MinRatingThree", [](auto& s) { s.selectedMinRating = 3; }, {"house", "ab", "aandb"}},
    {"KeyRoot", [](auto& s) { s.selectedKeys = set({"A", "Q"}); }, {"key"}},
    {"Camelot", [](auto& s) { s.selectedCamelotKeys = set({"8A"}); }, {"key"}},
    {"BpmBucket", [](auto& s) { s.selectedBpmBucket = BpmBucket{120}; }, {"key"}},
    {"FileTypeUpperCase", [](auto& s) { s.selectedFileTypes = set({"MP3"}); }, {"mp3"}},
    {"MixTypeExact", [](auto& s) { s.selectedMixTypes = set({"Remix"}); }, {"mp3"}},
    {"OwnWork", [](auto& s) { s.selectedOwnWork = true; }, {"lower"}},
    {"SubmittedOwnWorkNeedsNoAction",
     [](auto& s) { s.selectedActionFilter = ActionFilter::OwnWorkNotSubmitted; }, {}},
    {"UnreachableOnVolumeIgnoringCase",
     [](auto& s) { s.unreachableVolumeFilter = QStringLiteral("drive"); }, {"away"}},
    {"PlaylistMembersInModelOrder",
     [](auto& s) { s.selectedPlaylist = PlaylistSelection::userPlaylist(QStringLiteral("P1")); },
     {"deep", "house"}},
    {"PlaylistInPositionOrder",
     [](auto& s) {
         s.selectedPlaylist = PlaylistSelection::userPlaylist(QStringLiteral("P1"));
         s.sortByPosition = true;
     },
     {"house", "deep"}},
    {"PlaylistWithoutEntry",
     [](auto& s) {
         s.selectedPlaylist = PlaylistSelection::userPlaylist(QStringLiteral("P2"));
         s.sortByPosition = true;
     },
     {}},
    {"RecentlyDeletedFiltersTheTrash",
     [](auto& s) {
         // The trash becomes the source in place of the live tracks, and the other filters still
         // apply to it: DEEP finds "gone", not the live "deep".
         s.selectedPlaylist = PlaylistSelection::recentlyDeleted();
         s.labelFilters = set({"DEEP"});
     },
     {"gone"}},
};

TEST_P(Pipeline, PlainLists)
{
    LibraryFilterState state;
    GetParam().set(state);
    const TrackFilterContext c = context();
    EXPECT_EQ(ids(displayedTracks(library(), trash(), state, c, {}, TextCollation())),
              GetParam().expected);
}

// The same through the engine, whose index and cached order must give the same answer.
TEST_P(Pipeline, Engine)
{
    TrackList live;
    TrackList trashed;
    live.replaceAll(library());
    trashed.replaceAll(trash());
    // The reader gives a default mount table, so the result does not depend on the drives of the
    // machine. Declared before the engine, the watcher is destroyed after it, and the pointer
    // passed below stays valid for the engine's whole life.
    MountWatcher mounts([] { return Result<MountTable>(MountTable{}); });
    LibraryBrowserEngine engine(live, trashed);
    const TrackFilterContext c = context();
    engine.setTags(set({"t1", "t2"}), c.trackTagMap);
    engine.setPlaylists(set({"P1", "P2"}), c.playlistTrackMap);
    engine.setSubmittedTrackIds(c.submittedTrackIds);
    engine.setMountWatcher(&mounts);
    engine.setSortOrder({});
    LibraryFilterState state;
    GetParam().set(state);
    const bool positions = state.sortByPosition;
    engine.setFilterState(state);
    // Taking a new filter state may leave sortByPosition other than asked. The second call starts
    // from the state the engine settled on and changes that field alone, so that P1 gives house,
    // deep with it set and deep, house without.
    if (positions != engine.filterState().sortByPosition) {
        state = engine.filterState();
        state.sortByPosition = positions;
        engine.setFilterState(state);
    }
    EXPECT_EQ(ids(engine.displayedTrackIds()), GetParam().expected);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, which the
// name of a new case has to keep to.
INSTANTIATE_TEST_SUITE_P(Filters, Pipeline, testing::ValuesIn(kPipelineCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TrackSearch, FieldsAreSearchedOneByOne)
{
    const Track t = track("t", [](Track& x) {
        x.title = QStringLiteral("ab");
        x.artist = QStringLiteral("cd");
    });
    EXPECT_TRUE(trackMatchesSearch(t, QStringLiteral("CD")));
    EXPECT_FALSE(trackMatchesSearch(t, QStringLiteral("bc"))) << "no match across two fields";
    // The search text joins fields with a null character, here "ab", null, "cd". A query holding
    // that character would match across the join as a plain substring, so it must find nothing.
    EXPECT_FALSE(trackMatchesSearch(t, QString(QChar(0)) + QStringLiteral("c")));
}

// A search first rules tracks out by the character pairs of their keys: no track that holds
// the query may be ruled out, whatever its case, composition or characters outside the BMP.
TEST(TrackSearch, EveryPartOfAFieldIsFound)
{
    const Track t = track("t", [](Track& x) {
        x.title = QStringLiteral("Shadow Dub (Cafe\u0301 Mix)");  // decomposed é
        x.artist = QStringLiteral("\u00C4RZTE & \U0001F3B9 Keys");  // Ä, then a keyboard emoji
        x.remixers = QStringLiteral("\u212Aelvin");                   // KELVIN SIGN folds to k
        x.album = QStringLiteral("Night\tDrive");
        x.label = QStringLiteral("A&R Records");
    });
    const QString folded[] = {QStringLiteral("shadow dub (caf\u00E9 mix)"),
                              QStringLiteral("\u00E4rzte & \U0001F3B9 keys"),
                              QStringLiteral("kelvin"), QStringLiteral("night\tdrive"),
                              QStringLiteral("a&r records")};
    const TrackFilterKeys keys = TrackFilterKeys::of(t);
    for (const QString& field : folded) {
        // Tries each substring: "kelvin" alone gives 6 + 5 + 4 + 3 + 2 + 1 = 21. Positions count
        // UTF-16 units, so some parts cut the emoji's surrogate pair in half, and parts of one
        // unit have no character pair at all; none of them may be ruled out.
        for (qsizetype from = 0; from < field.size(); ++from) {
            for (qsizetype length = 1; from + length <= field.size(); ++length) {
                const QString part = field.mid(from, length);
                SCOPED_TRACE(part.toStdString());
                EXPECT_TRUE(SearchQuery(part).mayMatch(keys));
                EXPECT_TRUE(SearchQuery(part.toUpper()).matches(t, keys));
            }
        }
    }
    // Apart from "zz", these run past the end of a word or field or, like "kelvin records", join
    // two fields. mayMatch() is not asked, since it may let such a track pass.
    for (const char* absent : {"shadows", "dubb", "mix)x", "kelvin records", "zz"}) {
        SCOPED_TRACE(absent);
        EXPECT_FALSE(SearchQuery(QString::fromLatin1(absent)).matches(t, keys));
    }
}

// A Greek word is found however its sigma is typed: final (ς), plain (σ) or capital (Σ), in the
// query and in the field alike. Lower case alone maps Σ to σ only, so "οδος" missed "ΟΔΟΣ".
// The character pairs that rule tracks out first must agree with the text: a pair of the
// query that the field's pairs lack would hide the track before its text is read.
TEST(TrackSearch, AWordMatchesHoweverItsSigmaIsTyped)
{
    // In "οδοι" only the last letter differs from "οδοσ": treating the sigmas as one letter must
    // not turn into ignoring the end of a word.
    const struct {
        const char* field;
        const char* query;
        bool found;
    } cases[] = {
        {"ΑΛΦΑ ΟΔΟΣ", "οδος", true},
        {"ΑΛΦΑ ΟΔΟΣ", "οδοσ", true},
        {"ΑΛΦΑ ΟΔΟΣ", "ΟΔΟΣ", true},
        {"ΑΛΦΑ ΟΔΟΣ", "ος", true},
        {"Άλφα οδος", "ΟΔΟΣ", true},
        {"Άλφα οδος", "οδοσ", true},
        {"Άλφα οδοσ", "οδος", true},
        {"οδος άλφα", "ος άλ", true},   // the final sigma before a space: its pair with it
        {"ΟΔΟΣ ΑΛΦΑ", "ος άλ", false},  // ά is not α
        {"ΟΔΟΣ ΑΛΦΑ", "ος αλ", true},
        {"Σοφία", "σοφ", true},
        {"Σοφία", "ςοφ", true},
        {"ΑΛΦΑ ΟΔΟΣ", "οδοι", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " / " + c.query);
        const Track t = track("t", [&](Track& x) { x.album = QString::fromUtf8(c.field); });
        const TrackFilterKeys keys = TrackFilterKeys::of(t);
        TrackKeyPool pool;
        const TrackFilterKeys pooled = TrackFilterKeys::of(t, &pool);
        const SearchQuery query(QString::fromUtf8(c.query));
        EXPECT_EQ(query.matches(t, keys), c.found);
        EXPECT_EQ(query.matches(t, pooled), c.found);
        EXPECT_EQ(trackMatchesSearch(t, QString::fromUtf8(c.query)), c.found);
        if (c.found) {
            EXPECT_TRUE(query.mayMatch(keys)) << "ruled out by its pairs";
        }
    }
}

// The label filter compares labels with their letter case folded away, a final sigma with it.
TEST(TrackFilter, TheLabelFilterTakesALabelHoweverItsSigmaIsTyped)
{
    LibraryFilterState state;
    state.labelFilters = {QString::fromUtf8("Οδος")};
    // Hides the helper function of the same name inside this test. It stays empty because a label
    // filter needs no tags or playlists.
    const TrackFilterContext context;
    const TrackFilter filter(state, context);
    // One pool serves all the labels here, so a near label such as "Οδοι" must not be given the
    // folded text of one seen before.
    TrackKeyPool pool;
    const struct {
        const char* label;
        bool kept;
    } cases[] = {{"ΟΔΟΣ", true}, {"οδος", true}, {"Οδοσ", true}, {"Οδοι", false}, {" Οδος", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Track t = track("t", [&](Track& x) { x.label = QString::fromUtf8(c.label); });
        EXPECT_EQ(filter.matches(t, TrackFilterKeys::of(t)), c.kept);
        EXPECT_EQ(filter.matches(t, TrackFilterKeys::of(t, &pool)), c.kept);
    }
}

// The shared pool works each repeated label, genre, key and file type out once; the keys it
// gives must be those worked out from scratch, whatever came before in the same pool.
TEST(TrackFilterKeys, PooledKeysEqualKeysWorkedOutAlone)
{
    // The order matters, since each track meets what earlier ones left in the pool. "c" repeats
    // the label, genre and key of "a"; "b" differs from "a" in the label's case and the spaces
    // around the genre; "d" has no suffix, an empty label and no valid key, and "e" follows with a
    // suffix that "c" already used.
    const std::vector<Track> tracks = {
        track("a",
              [](Track& x) {
                  x.title = QStringLiteral("Deep ROOM");
                  x.label = QStringLiteral("Label One");
                  x.genre = QStringLiteral(" House \n");
                  x.musicalKey = QStringLiteral("Am");
                  x.artist = QStringLiteral("Ann, Bob");
                  x.remixers = QStringLiteral("Cy");
              }),
        track("b",
              [](Track& x) {
                  x.filePath = QStringLiteral("/music/b.MP3");
                  x.title = QStringLiteral("Cafe\u0301 \u00C4RZTE");  // decomposed é, then Ä
                  x.label = QStringLiteral("label one");
                  x.genre = QStringLiteral("House");
                  x.musicalKey = QStringLiteral(" 8a ");
              }),
        track("c",
              [](Track& x) {
                  x.filePath = QStringLiteral("/music/c.mp3");
                  x.label = QStringLiteral("Label One");
                  x.genre = QStringLiteral(" House \n");
                  x.musicalKey = QStringLiteral("Am");
                  x.album = QStringLiteral("\u212Aelvin");  // KELVIN SIGN lower-cases to ASCII k
              }),
        track("d",
              [](Track& x) {
                  x.filePath = QStringLiteral("/music/no-suffix");
                  x.label = QStringLiteral("");
                  x.musicalKey = QStringLiteral("not a key");
              }),
        track("e", [](Track& x) { x.filePath = QStringLiteral("/music/e.mp3"); }),
    };
    // Kept outside the loop: a new pool for each track would start empty, and no value would be
    // reused from one track to the next.
    TrackKeyPool pool;
    for (const Track& t : tracks) {
        SCOPED_TRACE(t.id.value.toStdString());
        const TrackFilterKeys pooled = TrackFilterKeys::of(t, &pool);
        const TrackFilterKeys alone = TrackFilterKeys::of(t);
        EXPECT_EQ(pooled.searchText, alone.searchText);
        EXPECT_EQ(pooled.labelLower, alone.labelLower);
        EXPECT_EQ(pooled.genreTrimmed, alone.genreTrimmed);
        EXPECT_EQ(pooled.artistNames, alone.artistNames);
        EXPECT_EQ(pooled.keyRoot, alone.keyRoot);
        EXPECT_EQ(pooled.camelot, alone.camelot);
        EXPECT_EQ(pooled.bpmLow, alone.bpmLow);
        EXPECT_EQ(pooled.fileType, alone.fileType);
    }
    // Equal keys could both be wrong, so two tracks are also checked against texts written out by
    // hand. Fields that are not set leave no separator behind: "b" has only a title and a label to
    // search, thus one null character. Its genre is not part of the search text.
    const TrackFilterKeys b = TrackFilterKeys::of(tracks[1]);
    EXPECT_EQ(b.searchText,
              QStringLiteral("caf\u00E9 \u00E4rzte") + QChar(0) + QStringLiteral("label one"));
    EXPECT_EQ(b.fileType, QStringLiteral("MP3"));
    EXPECT_EQ(TrackFilterKeys::of(tracks[2]).searchText, QStringLiteral("title c") + QChar(0) +
                                                             QStringLiteral("kelvin") + QChar(0) +
                                                             QStringLiteral("label one"));
}

}  // namespace
}  // namespace quelto::library
