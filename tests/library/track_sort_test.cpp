/*
 * Checks how a column id and a direction become a track comparator, and in what order tracks come
 * out for it. One table of cases resolves ids to comparators and back; another sorts small
 * hand-made lists and compares the ids that result, so other fields matter only as sort input. The
 * remaining tests take the text collation, the natural sort keys and the playlist position order
 * directly.
 */
#include "library/track_sort.h"

#include <gtest/gtest.h>

namespace quelto::library {
namespace {

using storage::Track;

// The id also forms the file path, so `track("a")` has /music/a.flac. Title, loudness and musical
// key are not set here; the cases that sort by them fill them in.
Track track(const char* id)
{
    Track t;
    t.id = storage::TrackId{QString::fromLatin1(id)};
    t.filePath = QStringLiteral("/music/%1.flac").arg(t.id.value);
    t.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    return t;
}

std::vector<std::string> ids(const std::vector<Track>& tracks)
{
    std::vector<std::string> out;
    for (const Track& t : tracks) {
        out.push_back(t.id.value.toStdString());
    }
    return out;
}

QStringList texts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items) {
        out << QString::fromLatin1(item);
    }
    return out;
}

using Ids = std::vector<std::string>;

// `asked` is the direction handed in and `direction` the one expected to come out; they differ
// when the id is not recognised. `mappedBack` is then not the id that went in either.
struct ComparatorCase {
    const char* name;
    const char16_t* id;
    SortDirection asked;
    TrackSortKey key;
    SortDirection direction;
    const char16_t* mappedBack;
};

class SortColumnIds : public testing::TestWithParam<ComparatorCase> {};

TEST_P(SortColumnIds, ComparatorAndBack)
{
    const ComparatorCase& c = GetParam();
    const TrackComparator comparator = trackSortComparator(QString::fromUtf16(c.id), c.asked);
    EXPECT_EQ(comparator.key, c.key);
    EXPECT_EQ(comparator.direction, c.direction);
    EXPECT_EQ(trackSortColumnID(comparator), QString::fromUtf16(c.mappedBack));
}

// Ids match by exact case, and one that is no sort column gives title, forward, even when Reverse
// was asked: `Title` with Reverse becomes Title, Forward and maps back to `title`. Asking for
// Forward there would not show that the direction is dropped.
const ComparatorCase kComparatorCases[] = {
    {"Title", u"title", SortDirection::Reverse, TrackSortKey::Title, SortDirection::Reverse,
     u"title"},
    {"CapitalTitleIsUnknown", u"Title", SortDirection::Reverse, TrackSortKey::Title,
     SortDirection::Forward, u"title"},
    {"BpmReverse", u"bpm", SortDirection::Reverse, TrackSortKey::Bpm, SortDirection::Reverse,
     u"bpm"},
    {"DurationReverse", u"duration", SortDirection::Reverse, TrackSortKey::Duration,
     SortDirection::Reverse, u"duration"},
    {"Waveform", u"waveform", SortDirection::Reverse, TrackSortKey::Title,
     SortDirection::Forward, u"title"},
    {"FileType", u"fileType", SortDirection::Forward, TrackSortKey::FileType,
     SortDirection::Forward, u"fileType"},
    {"Added", u"added", SortDirection::Forward, TrackSortKey::Added, SortDirection::Forward,
     u"added"},
};

INSTANTIATE_TEST_SUITE_P(Sort, SortColumnIds, testing::ValuesIn(kComparatorCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SortColumnIds, EveryColumnMapsToItself)
{
    for (TrackSortKey key : allTrackSortKeys()) {
        for (SortDirection d : {SortDirection::Forward, SortDirection::Reverse}) {
            const TrackComparator c = trackSortComparator(columnId(key), d);
            EXPECT_EQ(c, (TrackComparator{key, d}));
            EXPECT_EQ(trackSortColumnID(c), columnId(key));
        }
    }
    // 99 stands for a key without a column: the result has to test false instead of falling back
    // to title.
    EXPECT_FALSE(trackSortColumnID(TrackComparator{static_cast<TrackSortKey>(99), {}}));
}

// `tracks` is a function and not a list, because sorting works in place and each case runs once
// per locale; every call hands over a fresh list in the original order.
struct OrderCase {
    const char* name;
    const char16_t* column;
    SortDirection direction;
    std::function<std::vector<Track>()> tracks;
    Ids expected;
};

class SortOrder : public testing::TestWithParam<OrderCase> {};

std::vector<Track> titled(std::initializer_list<std::pair<const char*, const char16_t*>> rows)
{
    std::vector<Track> tracks;
    for (const auto& [id, title] : rows) {
        Track t = track(id);
        if (title) {
            t.title = QString::fromUtf16(title);
        }
        tracks.push_back(t);
    }
    return tracks;
}

std::vector<Track> loudness()
{
    std::vector<Track> tracks{track("quiet"), track("none"), track("loud")};
    tracks[0].lufsIntegrated = -40.0;
    tracks[2].lufsIntegrated = -6.0;
    return tracks;
}

std::vector<Track> keyed()
{
    std::vector<Track> tracks{track("11B"), track("none"), track("2A")};
    tracks[0].musicalKey = QStringLiteral("11B");
    tracks[2].musicalKey = QStringLiteral("2A");
    return tracks;
}

// Ties keep the input order in both directions. With x1 `Same`, b `Aaa`, x2 `Same`, Reverse gives
// x1, x2, b: the comparison is turned round, not the finished list, which would give x2, x1, b. A
// missing loudness counts as lowest, so it comes first going forward and last in reverse. Camelot
// keys go by number, 2 before 11, where plain text would put `11B` first.
const OrderCase kOrderCases[] = {
    {"NumbersByValue", u"title", SortDirection::Forward,
     [] { return titled({{"t10", u"Track 10"}, {"t2", u"Track 2"}}); }, {"t2", "t10"}},
    {"CaseInsensitive", u"title", SortDirection::Forward,
     [] { return titled({{"beta", u"Beta"}, {"alpha", u"alpha"}, {"zed", u"Zed"}}); },
     {"alpha", "beta", "zed"}},
    {"MissingTitleFirst", u"title", SortDirection::Forward,
     [] { return titled({{"a", u"a"}, {"none", nullptr}}); }, {"none", "a"}},
    {"TiesKeepModelOrder", u"title", SortDirection::Forward,
     [] { return titled({{"x1", u"Same"}, {"b", u"Aaa"}, {"x2", u"same"}, {"x3", u"Same"}}); },
     {"b", "x1", "x2", "x3"}},
    {"TiesKeepModelOrderReversed", u"title", SortDirection::Reverse,
     [] { return titled({{"x1", u"Same"}, {"b", u"Aaa"}, {"x2", u"Same"}}); },
     {"x1", "x2", "b"}},
    {"UnmeasuredLoudnessFirst", u"lufs", SortDirection::Forward, loudness,
     {"none", "quiet", "loud"}},
    {"UnmeasuredLoudnessLastDescending", u"lufs", SortDirection::Reverse, loudness,
     {"loud", "quiet", "none"}},
    {"CamelotByNumber", u"camelot", SortDirection::Forward, keyed, {"none", "2A", "11B"}},
};

INSTANTIATE_TEST_SUITE_P(Sort, SortOrder, testing::ValuesIn(kOrderCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_P(SortOrder, InUsEnglishAndInTheCLocale)
{
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        const TextCollation collation(locale);
        std::vector<Track> tracks = GetParam().tracks();
        sortTracks(tracks, {trackSortComparator(QString::fromUtf16(GetParam().column),
                                                GetParam().direction)},
                   collation);
        EXPECT_EQ(ids(tracks), GetParam().expected);
    }
}

TEST(TextCollation, CLocaleFallsBackToAWorkingOrder)
{
    const TextCollation collation(QLocale::c());
    EXPECT_LT(collation.compare(QStringLiteral("Track 2"), QStringLiteral("Track 10")), 0);
    EXPECT_LT(collation.compare(QStringLiteral("alpha"), QStringLiteral("Beta")), 0);
    EXPECT_LT(collation.sortKey(QStringLiteral("Track 2"))
                  .compare(collation.sortKey(QStringLiteral("Track 10"))),
              0);
}

TEST(TextCollation, NaturalKeysOrderNumbersByValueAndIgnoreCase)
{
    const auto before = [](const char* a, const char* b) {
        return naturalSortKey(QString::fromLatin1(a)) < naturalSortKey(QString::fromLatin1(b));
    };
    EXPECT_TRUE(before("Track 2", "Track 10"));
    EXPECT_TRUE(before("track 007", "Track 10"));
    EXPECT_TRUE(before("alpha", "Beta"));
    EXPECT_TRUE(before("", "a"));
    // Case and leading zeros leave no trace in a key, so these two names are equal, not merely
    // neighbours.
    EXPECT_EQ(naturalSortKey(QStringLiteral("ABC 1")), naturalSortKey(QStringLiteral("abc 01")));
}

TEST(PlaylistPositionOrder, PositionedFirstThenTheRestInTheirOrder)
{
    std::vector<Track> tracks{track("A"), track("C"), track("B"), track("D")};
    // Positions are looked up by track id. B has 0 and A has 1, so they lead; C and D have none
    // and follow in the order they had.
    sortTracksByPlaylistPosition(tracks, {{QStringLiteral("B"), 0}, {QStringLiteral("A"), 1}});
    EXPECT_EQ(ids(tracks), (Ids{"B", "A", "C", "D"}));

    std::vector<Track> listed{track("t1"), track("t2"), track("t3")};
    sortTracksByPlaylistPosition(listed, playlistPositions(texts({"t3", "t1", "t2"})));
    EXPECT_EQ(ids(listed), (Ids{"t3", "t1", "t2"}));

    std::vector<Track> none;
    sortTracksByPlaylistPosition(none, {});
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace quelto::library
