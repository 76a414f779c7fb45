#include "library/library_browser_engine.h"

#include <algorithm>
#include <functional>
#include <future>
#include <random>

#include <gtest/gtest.h>

#include "support/filter_fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "library/library_filter_persistence.h"
#include "platform/preferences.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;
using analysis::AnalysisStatus;
using storage::Track;
using test::Ids;

QSet<QString> set(std::initializer_list<const char*> items) { return test::textSet(items); }

Ids ids(const QStringList& list) { return test::idsOf(list); }

Ids ids(const std::vector<Track>& tracks) { return test::idsOf(tracks); }

Track titled(const QString& id, const QString& title)
{
    Track t;
    t.id = storage::TrackId{id};
    t.filePath = QStringLiteral("/music/%1.flac").arg(id);
    t.title = title;
    t.analysisStatus = AnalysisStatus::Completed;
    t.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    return t;
}

// Lets the coalesced single-row changes run.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class EngineTest : public testing::Test {
protected:
    TrackList live;
    TrackList trashed;
    QLocale locale{QLocale::English, QLocale::UnitedStates};

    std::unique_ptr<LibraryBrowserEngine> makeEngine()
    {
        auto engine = std::make_unique<LibraryBrowserEngine>(live, trashed);
        engine->setCollationLocale(locale);
        return engine;
    }
};

TEST_F(EngineTest, RowLimitPagesAndSnapsBackOnFilterAndSearchChanges)
{
    std::vector<Track> tracks;
    for (int i = 0; i < 1200; ++i) {
        tracks.push_back(titled(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')),
                                QStringLiteral("Track %1").arg(i)));
    }
    live.replaceAll(tracks);
    auto engine = makeEngine();
    ASSERT_EQ(engine->displayedCount(), 1200);
    EXPECT_EQ(engine->tableRowLimit(), 500);
    const QStringList limited = engine->rowLimitedTrackIds();
    ASSERT_EQ(limited.size(), 500);
    EXPECT_EQ(limited, engine->displayedTrackIds().first(500)) << "first 500 in display order";
    EXPECT_EQ(limited.at(2), QStringLiteral("T0002")) << "Track 2 before Track 10";

    engine->loadMoreRows();
    EXPECT_EQ(engine->rowLimitedTrackIds().size(), 1000);
    engine->showAllRows();
    EXPECT_EQ(engine->rowLimitedTrackIds().size(), 1200);
    // Tracks listed after "Show all" (analysis results) are rows too, and so is a sort of them.
    live.append(titled(QStringLiteral("N0"), QStringLiteral("Track 0a")));
    live.append(titled(QStringLiteral("N1"), QStringLiteral("Track 9999")));
    settle();
    EXPECT_EQ(engine->rowLimitedTrackIds(), engine->displayedTrackIds());
    EXPECT_EQ(engine->rowLimitedTrackIds().size(), 1202);
    engine->setSortOrder({trackSortComparator(u"title"_s, SortDirection::Reverse)});
    EXPECT_EQ(engine->rowLimitedTrackIds().size(), 1202);

    LibraryFilterState state = engine->filterState();
    state.searchQuery = QStringLiteral("Track 1");  // typing alone keeps the limit
    engine->setFilterState(state);
    EXPECT_EQ(engine->tableRowLimit(), kAllRowsLimit);
    state.debouncedSearchQuery = state.searchQuery;
    engine->setFilterState(state);
    EXPECT_EQ(engine->tableRowLimit(), 500);

    engine->showAllRows();
    state.selectedMinRating = 0;
    engine->setFilterState(state);
    EXPECT_EQ(engine->tableRowLimit(), 500) << "signature change";

    engine->showAllRows();
    engine->clearAllFilters();
    EXPECT_EQ(engine->tableRowLimit(), 500);
    engine->showAllRows();
    engine->clearAllFilters();
    EXPECT_EQ(engine->tableRowLimit(), 500) << "even when nothing was set";
}

TEST_F(EngineTest, RepublishedTrackJoinsLeavesAndMoves)
{
    live.replaceAll({titled(QStringLiteral("a"), QStringLiteral("Alpha deep")),
                     titled(QStringLiteral("b"), QStringLiteral("Beta deep")),
                     titled(QStringLiteral("c"), QStringLiteral("Gamma"))});
    auto engine = makeEngine();
    LibraryFilterState state;
    state.debouncedSearchQuery = QStringLiteral("deep");
    engine->setFilterState(state);
    ASSERT_EQ(ids(engine->displayedTrackIds()), (Ids{"a", "b"}));
    QSignalSpy changed(engine.get(), &LibraryBrowserEngine::displayedTracksChanged);

    live.replace(titled(QStringLiteral("c"), QStringLiteral("Another deep")));  // joins, first
    live.replace(titled(QStringLiteral("a"), QStringLiteral("Zeta deep")));     // moves to last
    EXPECT_EQ(changed.count(), 0) << "coalesced until the event loop turns";
    settle();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"c", "b", "a"}));

    live.replace(titled(QStringLiteral("b"), QStringLiteral("Beta")));  // leaves
    settle();
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"c", "a"}));
}

TEST_F(EngineTest, InsertsAndRemovalsApplyAtOnceAndStaySafe)
{
    live.replaceAll({titled(QStringLiteral("b"), QStringLiteral("Beta")),
                     titled(QStringLiteral("d"), QStringLiteral("Delta"))});
    auto engine = makeEngine();
    live.append(titled(QStringLiteral("a"), QStringLiteral("Alpha")));
    live.prepend(titled(QStringLiteral("c"), QStringLiteral("Gamma")));
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"a", "b", "d", "c"}));

    // A change still pending when its row shifts and a shown track is deleted.
    live.replace(titled(QStringLiteral("d"), QStringLiteral("Aardvark")));
    ASSERT_TRUE(live.remove(QStringLiteral("b")));
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"d", "a", "c"}));
    for (int row = 0; row < engine->displayedCount(); ++row) {
        ASSERT_NE(engine->displayedTrack(row), nullptr);
        EXPECT_EQ(engine->displayedTrack(row)->id.value, engine->displayedTrackIds().at(row));
    }
    EXPECT_EQ(engine->displayedTrack(3), nullptr);
    ASSERT_TRUE(live.remove(QStringLiteral("d")));
    ASSERT_TRUE(live.remove(QStringLiteral("a")));
    ASSERT_TRUE(live.remove(QStringLiteral("c")));
    settle();
    EXPECT_EQ(engine->displayedCount(), 0);

    // Other tracks at the same rows in the same order (a reload, a removal and an addition)
    // are published although the rows are alike.
    live.replaceAll({titled(QStringLiteral("x"), QStringLiteral("Alpha")),
                     titled(QStringLiteral("y"), QStringLiteral("Beta"))});
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"x", "y"}));
    live.replaceAll({titled(QStringLiteral("z"), QStringLiteral("Alpha")),
                     titled(QStringLiteral("w"), QStringLiteral("Beta"))});
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"z", "w"}));
    ASSERT_TRUE(live.remove(QStringLiteral("w")));
    live.append(titled(QStringLiteral("v"), QStringLiteral("Beta")));
    settle();
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"z", "v"}));
}

// Rows that come or change (an analysis result, an import, an edit) take the place a sort of
// the whole list gives them, among tracks of equal titles too (ties go by the list's order),
// whether one row comes or several, and in a list long enough that they are placed by search.
TEST_F(EngineTest, ComingAndChangedRowsTakeTheirPlaceInAFullSort)
{
    const auto song = [](int n) { return QStringLiteral("Song %1").arg(n % 20); };
    std::vector<Track> tracks;
    for (int i = 0; i < 400; ++i) {
        tracks.push_back(titled(QStringLiteral("t%1").arg(i), song(i * 7)));
    }
    live.replaceAll(tracks);
    auto engine = makeEngine();
    engine->setSortOrder({{TrackSortKey::Title, SortDirection::Forward}});
    const auto fullSort = [&] {
        auto fresh = makeEngine();
        fresh->setSortOrder({{TrackSortKey::Title, SortDirection::Forward}});
        return fresh->displayedTrackIds();
    };

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"one row comes at the end", [&] { live.append(titled(u"n1"_s, song(5))); }},
        {"one row comes at the top", [&] { live.prepend(titled(u"n2"_s, song(5))); }},
        {"a few rows come together",
         [&] { live.appendMany({titled(u"n3"_s, song(3)), titled(u"n4"_s, song(17)), titled(u"n5"_s, song(3))}); }},
        {"one row changes its title to one many rows share",
         [&] { live.replace(titled(u"t10"_s, song(11))); }},
        {"a few rows change together",
         [&] { live.replaceMany({titled(u"t200"_s, song(0)), titled(u"t3"_s, song(19)), titled(u"t399"_s, song(0))}); }},
        {"many rows come together", [&] {
             std::vector<Track> many;
             for (int i = 0; i < 150; ++i) {
                 many.push_back(titled(QStringLiteral("m%1").arg(i), song(i)));
             }
             live.appendMany(many);
         }},
    };
    for (const Change& change : changes) {
        change.apply();
        settle();
        EXPECT_EQ(engine->displayedTrackIds(), fullSort()) << change.what;
    }
}

TEST_F(EngineTest, ScopeSetsPositionOrderAndASortChangeTurnsItOff)
{
    live.replaceAll({titled(QStringLiteral("t1"), QStringLiteral("One")),
                     titled(QStringLiteral("t2"), QStringLiteral("Two")),
                     titled(QStringLiteral("t3"), QStringLiteral("Three"))});
    auto engine = makeEngine();
    engine->setPlaylists(set({"P"}), {{QStringLiteral("P"), {QStringLiteral("t3"), QStringLiteral("t1"),
                                                            QStringLiteral("t2")}}});
    LibraryFilterState state;
    state.selectedPlaylist = PlaylistSelection::userPlaylist(QStringLiteral("P"));
    engine->setFilterState(state);
    EXPECT_TRUE(engine->filterState().sortByPosition);
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"t3", "t1", "t2"}));

    engine->setSortOrder({{TrackSortKey::Title, SortDirection::Forward}});
    EXPECT_FALSE(engine->filterState().sortByPosition);
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"t1", "t3", "t2"}));

    engine->setPlaylists({}, {});
    EXPECT_TRUE(engine->filterState().selectedPlaylist.isAllTracks()) << "playlist deleted";
}

TEST_F(EngineTest, TagFilterIsPrunedByTagId)
{
    live.replaceAll({titled(QStringLiteral("a"), QStringLiteral("A"))});
    auto engine = makeEngine();
    const QHash<QString, QSet<QString>> map{{QStringLiteral("a"), set({"tag1", "tag2"})}};
    engine->setTags(set({"tag1", "tag2"}), map);
    LibraryFilterState state;
    state.activeTagFilter = set({"tag1", "tag2"});
    engine->setFilterState(state);
    EXPECT_EQ(engine->displayedCount(), 1);
    engine->setTags(set({"tag2"}), {{QStringLiteral("a"), set({"tag2"})}});
    EXPECT_EQ(engine->filterState().activeTagFilter, set({"tag2"}));
    EXPECT_EQ(engine->displayedCount(), 1);
}

TEST_F(EngineTest, OwnWorkFollowsTheSubmittedSet)
{
    Track own = titled(QStringLiteral("own"), QStringLiteral("Own"));
    own.isOwnWork = true;
    live.replaceAll({own, titled(QStringLiteral("ref"), QStringLiteral("Ref"))});
    auto engine = makeEngine();
    QVariantMap notice{{QStringLiteral("filter"), QStringLiteral("ownWorkNotSubmitted")}};
    engine->handleApplyActionFilterNotice(notice);
    EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"own"}));
    engine->setSubmittedTrackIds(set({"own"}));
    EXPECT_EQ(engine->displayedCount(), 0);
}

TEST_F(EngineTest, InspectedTrackNeedsExactlyOneKnownId)
{
    live.replaceAll({titled(QStringLiteral("a"), QStringLiteral("A"))});
    trashed.replaceAll({titled(QStringLiteral("x"), QStringLiteral("X"))});
    auto engine = makeEngine();
    LibraryFilterState state;
    state.debouncedSearchQuery = QStringLiteral("nothing");
    engine->setFilterState(state);
    ASSERT_NE(engine->inspectedTrack(set({"a"})), nullptr) << "filtered out still inspected";
    EXPECT_EQ(engine->inspectedTrack(set({"x"})), nullptr);
    EXPECT_EQ(engine->inspectedTrack(set({"a", "x"})), nullptr);
    EXPECT_EQ(engine->inspectedTrack({}), nullptr);
    state.selectedPlaylist = PlaylistSelection::recentlyDeleted();
    engine->setFilterState(state);
    EXPECT_NE(engine->inspectedTrack(set({"x"})), nullptr);
}

TEST_F(EngineTest, FiltersAndSortSurviveARelaunch)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        Preferences prefs(path);
        prefs.setValue(keys::kPersistFilterState, true);
        prefs.setValue(keys::kPersistSortOrder, true);
        prefs.setValue(keys::kFilterGenre, QStringLiteral("House"));  // a foreign plain string
        ASSERT_TRUE(prefs.sync());
    }
    Track house = titled(QStringLiteral("h"), QStringLiteral("H"));
    house.genre = QStringLiteral("House");
    house.bpm = 120;
    live.replaceAll({house, titled(QStringLiteral("o"), QStringLiteral("O"))});
    {
        Preferences prefs(path);
        auto engine = makeEngine();
        engine->setPreferences(&prefs);
        EXPECT_TRUE(engine->restoreFilterStateOnce());
        EXPECT_FALSE(engine->restoreFilterStateOnce());
        EXPECT_EQ(ids(engine->displayedTrackIds()), (Ids{"h"}));
        EXPECT_EQ(prefs.stringListValue(keys::kFilterGenre), QStringList{QStringLiteral("House")})
            << "rewritten as a list at once";

        LibraryFilterState state = engine->filterState();
        state.selectedBpmBucket = BpmBucket{120};
        engine->setFilterState(state);
        engine->setSortOrder({{TrackSortKey::Bpm, SortDirection::Reverse}});
        ASSERT_TRUE(prefs.sync());
    }
    Preferences prefs(path);
    auto engine = makeEngine();
    engine->setPreferences(&prefs);
    engine->restoreFilterStateOnce();
    EXPECT_EQ(engine->filterState().selectedBpmBucket, BpmBucket{120});
    EXPECT_EQ(engine->filterState().selectedGenres, set({"House"}));
    EXPECT_EQ(engine->sortOrder(),
              (TrackSortOrder{{TrackSortKey::Bpm, SortDirection::Reverse}}));
}

TEST_F(EngineTest, OptionsFollowTheLiveTracksOnly)
{
    Track a = titled(QStringLiteral("a"), QStringLiteral("A"));
    a.label = QStringLiteral("Deep ");
    live.replaceAll({a});
    trashed.replaceAll({titled(QStringLiteral("x"), QStringLiteral("X"))});
    auto engine = makeEngine();
    EXPECT_EQ(engine->filterOptions().labels, QStringList{QStringLiteral("Deep")});
    QSignalSpy optionsChanged(engine.get(), &LibraryBrowserEngine::filterOptionsChanged);
    a.label = QStringLiteral("Other");
    live.replace(a);
    EXPECT_EQ(engine->filterOptions().labels, QStringList{QStringLiteral("Other")});
    settle();  // the notice comes once, after the turn
    EXPECT_EQ(optionsChanged.count(), 1);
}

// Several rows that change places in one turn land where a full sort puts them, whether the
// list announces them one by one or as one batch.
TEST_F(EngineTest, CrossingChangesInOneTurnKeepTheOrder)
{
    struct Case {
        const char* name;
        std::vector<double> bpms;                   // row i is "R<i>"
        std::vector<std::pair<int, double>> edits;  // row, new BPM
        SortDirection direction;
    };
    const Case cases[] = {
        {"two crossing", {10, 20, 30, 40, 50, 60}, {{0, 25}, {3, 0}}, SortDirection::Forward},
        {"two crossing the other way", {10, 20, 30, 40, 50, 60}, {{3, 0}, {0, 25}},
         SortDirection::Forward},
        {"reverse", {10, 20, 30, 40, 50, 60}, {{0, 25}, {3, 0}}, SortDirection::Reverse},
        {"rotation", {10, 20, 30, 40, 50, 60}, {{0, 50}, {4, 30}, {2, 10}}, SortDirection::Forward},
        {"ends swap", {10, 20, 30, 40, 50, 60}, {{0, 60}, {5, 10}}, SortDirection::Forward},
        {"every row", {10, 20, 30, 40, 50, 60},
         {{0, 35}, {1, 5}, {2, 65}, {3, 15}, {4, 45}, {5, 25}}, SortDirection::Forward},
        {"onto ties", {10, 20, 30, 40, 50, 60}, {{5, 20}, {0, 20}, {3, 20}}, SortDirection::Forward},
    };
    const TextCollation collation(locale);
    for (const bool asBatch : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asBatch ? " (batch)" : " (one by one)"));
            std::vector<Track> tracks;
            for (size_t i = 0; i < c.bpms.size(); ++i) {
                Track t = titled(QStringLiteral("R%1").arg(i), QStringLiteral("T"));
                t.bpm = c.bpms[i];
                tracks.push_back(t);
            }
            live.replaceAll(tracks);
            auto engine = makeEngine();
            const TrackSortOrder sort{{TrackSortKey::Bpm, c.direction}};
            engine->setSortOrder(sort);
            std::vector<Track> edited;
            for (const auto& [row, bpm] : c.edits) {
                Track t = live.at(row);
                t.bpm = bpm;
                edited.push_back(t);
            }
            if (asBatch) {
                live.replaceMany(edited);
            } else {
                for (const Track& t : edited) {
                    live.replace(t);
                }
            }
            settle();
            EXPECT_EQ(ids(engine->displayedTrackIds()),
                      ids(displayedTracks(live.tracks(), {}, engine->filterState(),
                                          TrackFilterContext{}, sort, collation)));
        }
    }
}

// The filter menus follow a batch once, after it, and only when their values changed.
TEST_F(EngineTest, OptionsFollowABatchOnceAndOnlyWhenTheyChange)
{
    std::vector<Track> tracks;
    for (const char* id : {"a", "b", "c", "d"}) {
        Track t = titled(QString::fromUtf8(id), QStringLiteral("T"));
        t.label = QStringLiteral("Deep");
        t.genre = QStringLiteral("House");
        tracks.push_back(t);
    }
    live.replaceAll(tracks);
    auto engine = makeEngine();
    EXPECT_EQ(engine->filterOptions().labels, QStringList{QStringLiteral("Deep")});
    settle();
    QSignalSpy optionsChanged(engine.get(), &LibraryBrowserEngine::filterOptionsChanged);

    struct Step {
        const char* name;
        std::function<void(Track&)> edit;
        int notices;
        QStringList labels;
    };
    const Step steps[] = {
        {"ratings", [](Track& t) { t.starRating = 5; }, 0, {QStringLiteral("Deep")}},
        {"new label", [](Track& t) { t.label = QStringLiteral("Tall"); }, 1,
         {QStringLiteral("Deep"), QStringLiteral("Tall")}},
        {"same label, spaced", [](Track& t) { t.label = QStringLiteral(" Tall "); }, 0,
         {QStringLiteral("Deep"), QStringLiteral("Tall")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        optionsChanged.clear();
        for (const char* id : {"a", "c", "d"}) {  // one by one, in one turn
            Track t = *live.find(QString::fromUtf8(id));
            step.edit(t);
            live.replace(t);
        }
        settle();
        EXPECT_EQ(optionsChanged.count(), step.notices);
        EXPECT_EQ(engine->filterOptions().labels, step.labels);
    }
    // The last track with a value takes it out of the menu.
    optionsChanged.clear();
    live.remove(QStringLiteral("b"));
    settle();
    EXPECT_EQ(optionsChanged.count(), 1);
    EXPECT_EQ(engine->filterOptions().labels, QStringList{QStringLiteral("Tall")});
    EXPECT_EQ(engine->filterOptions(), computeFilterOptions(live.tracks()));
}

// Random libraries, filters, sorts and edits: the engine's incremental index must always
// list what the plain pipeline lists.
// Random filters, sorts and edits; after each, the engine lists what the plain pipeline does.
// A long list has its rows tested on several threads.
class EngineAgreement : public EngineTest, public testing::WithParamInterface<int> {};

TEST_P(EngineAgreement, AgreesWithThePlainPipelineThroughEdits)
{
    const int trackCount = GetParam();
    const int rounds = trackCount > 1000 ? 40 : 120;
    std::mt19937 random(7);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const QStringList words{QStringLiteral("deep"), QStringLiteral("Deep"), QStringLiteral("Track 2"),
                            QStringLiteral("Track 10"), QStringLiteral("alpha"), QStringLiteral("Beta")};
    int next = 0;
    const auto makeTrack = [&] {
        Track t = titled(QStringLiteral("R%1").arg(next++), words.at(pick(words.size())));
        if (pick(4) != 0) {
            t.label = words.at(pick(words.size()));
        }
        if (pick(3) != 0) {
            t.bpm = 100 + pick(40);
        }
        t.year = 2018 + pick(4);
        t.starRating = pick(6);
        t.lufsIntegrated = pick(3) == 0 ? std::optional<double>() : -5.0 - pick(10);
        return t;
    };
    std::vector<Track> initial;
    for (int i = 0; i < trackCount; ++i) {
        initial.push_back(makeTrack());
    }
    live.replaceAll(initial);
    auto engine = makeEngine();
    const TextCollation collation(locale);
    const TrackSortOrder sorts[] = {
        {},
        {{TrackSortKey::Title, SortDirection::Forward}},
        {{TrackSortKey::Label, SortDirection::Reverse}, {TrackSortKey::Year, SortDirection::Forward}},
        {{TrackSortKey::Lufs, SortDirection::Forward}},
        {{TrackSortKey::Bpm, SortDirection::Reverse}},
    };
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        LibraryFilterState state;
        switch (pick(4)) {
        case 0:
            state.debouncedSearchQuery = words.at(pick(words.size())).left(3);
            break;
        case 1:
            state.selectedMinRating = pick(6);
            break;
        case 2:
            state.selectedBpmBucket = BpmBucket{100 + 5 * pick(8)};
            break;
        default:
            break;
        }
        engine->setFilterState(state);
        const TrackSortOrder& sort = sorts[pick(std::size(sorts))];
        engine->setSortOrder(sort);

        switch (pick(5)) {
        case 0:
            live.append(makeTrack());
            break;
        case 1:
            if (live.size() > 0) {
                live.remove(live.at(pick(live.size())).id.value);
            }
            break;
        case 2:
            for (int k = 0; k < 3 && live.size() > 0; ++k) {
                Track changed = makeTrack();
                changed.id = live.at(pick(live.size())).id;
                live.replace(changed);
            }
            break;
        default: {
            // Crossing changes in one turn: rows hand their values on to each other, so each
            // new place lies beyond another changed row's old one. Sometimes as one batch.
            std::vector<Track> rotated;
            for (int k = 2 + pick(6); k > 0 && live.size() > 0; --k) {
                rotated.push_back(live.at(pick(live.size())));
            }
            std::vector<Track> changed = rotated;
            for (size_t k = 0; k < changed.size(); ++k) {
                const Track& from = rotated[(k + 1) % rotated.size()];
                changed[k].title = from.title;
                changed[k].label = from.label;
                changed[k].bpm = from.bpm;
                changed[k].year = from.year;
                changed[k].lufsIntegrated = from.lufsIntegrated;
            }
            if (pick(2) == 0) {
                live.replaceMany(changed);
            } else {
                for (const Track& t : changed) {
                    live.replace(t);
                }
            }
            break;
        }
        }
        if (trackCount > 1000 && round % 8 == 0) {
            // A batch edit of hundreds of rows, keyed again on several threads.
            std::vector<Track> batch;
            for (int k = 300 + pick(300); k > 0 && live.size() > 0; --k) {
                Track changed = live.at(pick(live.size()));
                const Track values = makeTrack();
                changed.title = values.title;
                changed.label = values.label;
                changed.bpm = values.bpm;
                changed.year = values.year;
                batch.push_back(std::move(changed));
            }
            live.replaceMany(std::move(batch));
        }
        settle();
        EXPECT_EQ(ids(engine->displayedTrackIds()),
                  ids(displayedTracks(live.tracks(), {}, engine->filterState(), TrackFilterContext{},
                                      sort, collation)));
        EXPECT_EQ(engine->filterOptions(), computeFilterOptions(live.tracks()));
        // What a selection is cut by: the engine's answer from its rows is the list's.
        const QSet<QString> shown(engine->displayedTrackIds().cbegin(), engine->displayedTrackIds().cend());
        int wrong = 0;
        for (const Track& t : live.tracks()) {
            wrong += engine->displays(t.id.value) != std::optional<bool>(shown.contains(t.id.value)) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(engine->displays(QStringLiteral("not a track")), std::optional<bool>(false));
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, EngineAgreement, testing::Values(120, 2600),
                         [](const testing::TestParamInfo<int>& param) {
                             return std::to_string(param.param) + "Tracks";
                         });

// A listener's copy of the engine's displayed ids: each published patch is applied to it, each
// new list taken whole, and the copy must then be the engine's list.
class DisplayedCopy {
public:
    QStringList ids;
    int patches = 0;
    int wholeLists = 0;

    explicit DisplayedCopy(LibraryBrowserEngine& engine) : ids(engine.displayedTrackIds())
    {
        m_connection = QObject::connect(&engine, &LibraryBrowserEngine::displayedTracksChanged, [this, &engine] {
            const QStringList& now = engine.displayedTrackIds();
            if (const DisplayedEdits* edits = engine.displayedEdits()) {
                ++patches;
                ASSERT_TRUE(displayedEditsFit(*edits, ids.size(), now.size()));
                applyDisplayedEdits(ids, *edits, [&now](qsizetype i) { return now.at(i); });
            } else {
                ++wholeLists;
                ids = now;
            }
            EXPECT_EQ(ids, now);
        });
    }
    ~DisplayedCopy() { QObject::disconnect(m_connection); }
    DisplayedCopy(const DisplayedCopy&) = delete;
    DisplayedCopy& operator=(const DisplayedCopy&) = delete;

private:
    QMetaObject::Connection m_connection;
};

// Under a steady filter and sort, a track that comes, goes, or moves is published as a patch of
// the last list; a listener that applies each patch to its copy holds the new list every time,
// and the list is the plain pipeline's.
TEST_F(EngineTest, APublishedPatchTurnsTheLastListIntoTheNewOne)
{
    std::mt19937 random(11);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int next = 0;
    const auto makeTrack = [&] {
        Track t = titled(QStringLiteral("P%1").arg(next++), QStringLiteral("Song %1").arg(pick(50)));
        t.starRating = pick(4);
        return t;
    };
    std::vector<Track> initial;
    for (int i = 0; i < 300; ++i) {
        initial.push_back(makeTrack());
    }
    live.replaceAll(initial);
    auto engine = makeEngine();
    const TrackSortOrder sort{{TrackSortKey::Title, SortDirection::Forward}};
    engine->setSortOrder(sort);
    LibraryFilterState state;
    state.selectedMinRating = 1;
    engine->setFilterState(state);

    DisplayedCopy copied(*engine);
    const QStringList& copy = copied.ids;
    const int& patches = copied.patches;
    const int& wholeLists = copied.wholeLists;
    const TextCollation collation(locale);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const int kind = pick(6);
        SCOPED_TRACE(kind);
        switch (kind) {
        case 0:
            live.append(makeTrack());
            break;
        case 1:
            live.appendMany({makeTrack(), makeTrack(), makeTrack()});
            break;
        case 2:
            live.remove(live.at(pick(live.size())).id.value);
            break;
        case 3: {
            // A few scattered rows: announced as one splice, still a patch of the displayed ids.
            QStringList gone;
            for (int k = 0; k < 3; ++k) {
                gone.append(live.at(pick(live.size())).id.value);
            }
            live.removeMany(gone);
            break;
        }
        case 4: {
            // Moves in the order, or joins or leaves the filtered list.
            Track changed = live.at(pick(live.size()));
            changed.title = QStringLiteral("Song %1").arg(pick(50));
            changed.starRating = pick(4);
            live.replace(changed);
            break;
        }
        default: {
            // A removal and an insertion in the same turn, before any listener looked.
            const QString gone = live.at(pick(live.size())).id.value;
            live.remove(gone);
            live.prepend(makeTrack());
            break;
        }
        }
        settle();
        EXPECT_EQ(copy, engine->displayedTrackIds());
        EXPECT_EQ(ids(engine->displayedTrackIds()),
                  ids(displayedTracks(live.tracks(), {}, engine->filterState(), TrackFilterContext{},
                                      sort, collation)));
    }
    EXPECT_GT(patches, 150);
    EXPECT_EQ(wholeLists, 0);

    // A new filter is a new list.
    state.selectedMinRating = 3;
    engine->setFilterState(state);
    EXPECT_EQ(wholeLists, 1);
    EXPECT_EQ(copy, engine->displayedTrackIds());
}

// A block of tracks that comes in one place of a long list (an import, a cancelled analysis that
// settles a folder) is published as a patch, however many hundreds: a new list of every
// displayed id costs more than the block.
TEST_F(EngineTest, ABlockOfManyTracksInALongListIsPublishedAsAPatch)
{
    std::vector<Track> initial;
    for (int i = 0; i < 4000; ++i) {
        initial.push_back(titled(QStringLiteral("L%1").arg(i), QStringLiteral("Song %1").arg(i % 50)));
    }
    live.replaceAll(initial);
    auto engine = makeEngine();
    const TrackSortOrder sort{{TrackSortKey::Title, SortDirection::Forward}};
    engine->setSortOrder(sort);
    DisplayedCopy copied(*engine);
    std::vector<Track> block;
    for (int i = 0; i < 480; ++i) {
        block.push_back(titled(QStringLiteral("B%1").arg(i), QStringLiteral("Added %1").arg(i, 3, 10, QLatin1Char('0'))));
    }
    live.appendMany(block);
    settle();
    EXPECT_EQ(copied.patches, 1);
    EXPECT_EQ(copied.wholeLists, 0);
    EXPECT_EQ(copied.ids, engine->displayedTrackIds());
    EXPECT_EQ(ids(engine->displayedTrackIds()),
              ids(displayedTracks(live.tracks(), {}, engine->filterState(), TrackFilterContext{}, sort,
                                  TextCollation(locale))));
}

// A list of ids gathered on the machine's cores (a long one is cut into chunks: a sort's list of
// 50,000 ids, the table's copies of it) holds every id of its source once, in order, in a list
// of its own with room for the ids steps insert, sharing each id's text; a copy of the first
// ids holds those alone.
TEST(DisplayedIds, AGatheredListHoldsEveryIdInOrderWithRoomForSteps)
{
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(2047), qsizetype(2048),
                                 qsizetype(50'001)}) {
        SCOPED_TRACE(size);
        QStringList source;
        for (qsizetype i = 0; i < size; ++i) {
            source.append(QStringLiteral("I%1").arg(i));
        }
        const QStringList copy = patchableCopy(source);
        EXPECT_EQ(copy, source);
        EXPECT_GE(copy.capacity(), withPatchRoom(size));
        if (size > 0) {
            EXPECT_NE(copy.constData(), source.constData()) << "a list of its own";
            EXPECT_EQ(copy.back().constData(), source.back().constData()) << "the ids' texts shared";
        }
        const qsizetype head = std::min<qsizetype>(size, 700);
        EXPECT_EQ(patchableCopy(source, 700), source.first(head));
        const QStringList reversed =
            gatherIds(size, [&source, size](qsizetype i) -> const QString& { return source.at(size - 1 - i); });
        ASSERT_EQ(reversed.size(), size);
        EXPECT_TRUE(std::equal(reversed.cbegin(), reversed.cend(), source.crbegin()));
        // A step inside the list fits its room: it is changed where it stands, the source not
        // at all. (Qt moves the whole list to make room at its head: a step there is left out.)
        QStringList patched = patchableCopy(source);
        const QString* before = patched.constData();
        applyDisplayedEdits(patched, {DisplayedEdit{size - size / 2, 0, 1}},
                            [](qsizetype) { return QStringLiteral("new"); });
        EXPECT_EQ(patched.constData(), before) << "the step made the list again";
        EXPECT_EQ(source.size(), size) << "the step reached the source";
    }
}

// A search over a long list and the emptied field after it list exactly what the plain
// pipeline lists: the ids of thousands of rows are gathered in chunks, in display order.
TEST_F(EngineTest, ASearchOfALongListAndItsEmptyingListWhatThePipelineLists)
{
    std::vector<Track> tracks;
    for (int i = 0; i < 9000; ++i) {
        tracks.push_back(titled(QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0')),
                                QStringLiteral("Song %1").arg((i * 7919) % 9000)));
    }
    live.replaceAll(tracks);
    auto engine = makeEngine();
    const TrackSortOrder sort{{TrackSortKey::Title, SortDirection::Forward}};
    engine->setSortOrder(sort);
    for (const QString& query : {u"song 1"_s, QString(), u"song 2"_s, QString()}) {
        SCOPED_TRACE(query.toStdString());
        LibraryFilterState state = engine->filterState();
        state.searchQuery = query;
        state.debouncedSearchQuery = query;
        engine->setFilterState(state);
        const std::vector<Track> expected = displayedTracks(
            live.tracks(), {}, engine->filterState(), TrackFilterContext{}, sort, TextCollation(locale));
        EXPECT_EQ(ids(engine->displayedTrackIds()), ids(expected));
        EXPECT_GT(engine->displayedCount(), 1000);
    }
}

// Loads `tracks` as the library model does: the listeners' jobs taken on this thread, run on
// another with the list, and the result swapped in.
void loadPrepared(TrackList& list, std::vector<Track> tracks)
{
    const PrepareJobs jobs = list.prepareJobs();
    list.replaceAllPrepared(std::async(std::launch::async, [&] {
                        return TrackList::prepare(std::move(tracks), jobs);
                    }).get());
}

// The engine's keys, option lists and order made on the loader's thread list, filter, sort and
// offer exactly what the engine makes from a list given on the GUI thread, and stay right when
// the sort or the collation changed while the list loaded.
// A sort of a list long enough to be cut into chunks (each sorted on its own core, then
// merged) orders as one stable sort does: ties by list order, text by the collation, numbers
// with absent values first.
TEST_F(EngineTest, ASortOfALongListOrdersAsTheStableSort)
{
    const QStringList titles{QStringLiteral("Track 10"), QStringLiteral("track 2"), QStringLiteral("Beta"),
                             QStringLiteral("alpha"), QStringLiteral("\u00c9clair"), QStringLiteral("eclair")};
    std::vector<Track> tracks;
    for (int i = 0; i < 6000; ++i) {
        Track t = titled(QStringLiteral("L%1").arg(i), titles.at((i * 7) % titles.size()));
        if (i % 5 != 0) {
            t.bpm = 120 + (i * 13) % 9;  // few values: long runs of ties
        }
        t.year = 2000 + (i * 11) % 4;
        t.label = titles.at(i % titles.size());
        tracks.push_back(t);
    }
    live.replaceAll(tracks);
    auto engine = makeEngine();
    const TextCollation collation(locale);
    const TrackSortOrder sorts[] = {
        {{TrackSortKey::Bpm, SortDirection::Forward}},
        {{TrackSortKey::Bpm, SortDirection::Reverse}},
        {{TrackSortKey::Title, SortDirection::Forward}},
        {{TrackSortKey::Label, SortDirection::Reverse}, {TrackSortKey::Year, SortDirection::Forward}},
    };
    for (const TrackSortOrder& order : sorts) {
        SCOPED_TRACE(static_cast<int>(order.front().key));
        engine->setSortOrder(order);
        EXPECT_EQ(ids(engine->displayedTrackIds()),
                  ids(displayedTracks(tracks, {}, LibraryFilterState{}, TrackFilterContext{}, order,
                                      collation)));
    }
}

TEST_F(EngineTest, APreparedLoadListsAndOffersWhatALoadOnTheGuiThreadDoes)
{
    std::mt19937 random(11);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const QStringList words{QStringLiteral("deep"),    QStringLiteral("Deep"),
                            QStringLiteral("Track 2"), QStringLiteral("Track 10"),
                            QStringLiteral("alpha"),   QStringLiteral("Beta"),
                            QStringLiteral("\u00c9lan"), QStringLiteral("elan"),
                            QStringLiteral(" Spaced ")};
    const QStringList suffixes{QStringLiteral("flac"), QStringLiteral("wav"), QStringLiteral("mp3")};
    std::vector<Track> tracks;
    std::vector<Track> trash;
    for (int i = 0; i < 300; ++i) {
        Track t = titled(QStringLiteral("P%1").arg(i), words.at(pick(words.size())));
        t.filePath = QStringLiteral("/music/P%1.%2").arg(i).arg(suffixes.at(pick(3)));
        t.artist = words.at(pick(words.size())) + QStringLiteral(", ") + words.at(pick(words.size()));
        if (pick(3) == 0) {
            t.remixers = words.at(pick(words.size()));
        }
        if (pick(4) != 0) {
            t.label = words.at(pick(words.size()));
        }
        if (pick(2) == 0) {
            t.genre = words.at(pick(words.size()));
        }
        if (pick(3) != 0) {
            t.bpm = 90 + pick(60);
        }
        t.year = 2015 + pick(8);
        t.musicalKey = pick(2) == 0 ? QStringLiteral("Am") : QStringLiteral("C#");
        t.createdAt = QStringLiteral("2026-01-%1T00:00:00Z").arg(1 + pick(28), 2, 10, QLatin1Char('0'));
        (i % 10 == 0 ? trash : tracks).push_back(t);
    }
    // Two duplicates: the first of an id stays in both paths.
    tracks.push_back(titled(QStringLiteral("P1"), QStringLiteral("Later P1")));

    const TrackSortOrder sorts[] = {
        {},
        {{TrackSortKey::Title, SortDirection::Forward}},
        {{TrackSortKey::Label, SortDirection::Reverse}, {TrackSortKey::Year, SortDirection::Forward}},
        {{TrackSortKey::Artist, SortDirection::Forward}, {TrackSortKey::Bpm, SortDirection::Reverse}},
        {{TrackSortKey::Added, SortDirection::Reverse}},
    };
    LibraryFilterState searched;
    searched.debouncedSearchQuery = QStringLiteral("elan");
    LibraryFilterState bpm;
    bpm.selectedBpmBucket = BpmBucket{100};
    LibraryFilterState deleted;
    deleted.selectedPlaylist = PlaylistSelection::recentlyDeleted();
    const LibraryFilterState states[] = {LibraryFilterState{}, searched, bpm, deleted};

    const QLocale german(QLocale::German, QLocale::Germany);
    // How the sort or the collation may change between the start of the load and its end.
    enum class Meanwhile { Nothing, NewSort, NewLocale };
    for (const Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::NewSort, Meanwhile::NewLocale}) {
        for (size_t s = 0; s < std::size(sorts); ++s) {
            for (const LibraryFilterState& state : states) {
                SCOPED_TRACE(testing::Message() << "meanwhile " << int(meanwhile) << " sort " << s
                                                << " query " << state.debouncedSearchQuery.toStdString());
                const TrackSortOrder& sort = sorts[s];
                const TrackSortOrder& later = sorts[(s + 1) % std::size(sorts)];
                TrackList plainLive, plainTrash, preparedLive, preparedTrash;
                LibraryBrowserEngine plain(plainLive, plainTrash);
                LibraryBrowserEngine prepared(preparedLive, preparedTrash);
                for (LibraryBrowserEngine* engine : {&plain, &prepared}) {
                    engine->setCollationLocale(locale);
                    engine->setSortOrder(sort);
                    engine->setFilterState(state);
                }
                const PrepareJobs liveJobs = preparedLive.prepareJobs();
                const PrepareJobs trashJobs = preparedTrash.prepareJobs();
                ASSERT_EQ(liveJobs.size(), 1u) << "the engine makes its keys ahead";
                auto made = std::async(std::launch::async, [&] {
                    return std::pair(TrackList::prepare(tracks, liveJobs),
                                     TrackList::prepare(trash, trashJobs));
                });
                for (LibraryBrowserEngine* engine : {&plain, &prepared}) {
                    if (meanwhile == Meanwhile::NewSort) {
                        engine->setSortOrder(later);
                    } else if (meanwhile == Meanwhile::NewLocale) {
                        engine->setCollationLocale(german);
                    }
                }
                auto [madeLive, madeTrash] = made.get();
                plainLive.replaceAll(tracks);
                plainTrash.replaceAll(trash);
                preparedLive.replaceAllPrepared(std::move(madeLive));
                preparedTrash.replaceAllPrepared(std::move(madeTrash));

                EXPECT_EQ(prepared.displayedTrackIds(), plain.displayedTrackIds());
                EXPECT_EQ(prepared.filterOptions(), plain.filterOptions());
                EXPECT_FALSE(prepared.displayedTrackIds().isEmpty() && state.debouncedSearchQuery.isEmpty());
                // Keys made ahead serve the next sort and filter too.
                for (LibraryBrowserEngine* engine : {&plain, &prepared}) {
                    engine->setSortOrder(sorts[(s + 2) % std::size(sorts)]);
                    engine->setFilterState(LibraryFilterState{});
                }
                EXPECT_EQ(prepared.displayedTrackIds(), plain.displayedTrackIds());
            }
        }
    }
}

// The engine's order over a prepared list is the one of the plain pipeline.
TEST_F(EngineTest, APreparedLoadSortsAsThePlainPipeline)
{
    std::vector<Track> tracks;
    const QStringList titles{QStringLiteral("Track 10"), QStringLiteral("track 2"), QStringLiteral("Beta"),
                             QStringLiteral("alpha"), QStringLiteral("\u00c9clair"), QStringLiteral("eclair")};
    for (int i = 0; i < titles.size(); ++i) {
        tracks.push_back(titled(QStringLiteral("S%1").arg(i), titles.at(i)));
    }
    auto engine = makeEngine();
    const TrackSortOrder order{{TrackSortKey::Title, SortDirection::Forward}};
    engine->setSortOrder(order);
    loadPrepared(live, tracks);
    const TextCollation collation(locale);
    EXPECT_EQ(ids(engine->displayedTrackIds()),
              ids(displayedTracks(tracks, {}, LibraryFilterState{}, TrackFilterContext{}, order,
                                  collation)));
    EXPECT_EQ(engine->displayedTrackIds().at(0), QStringLiteral("S3")) << "alpha first";
}

}  // namespace
}  // namespace quelto::library
