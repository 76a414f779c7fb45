/*
 * Drives a real LibraryHeader over a LibraryBrowserEngine and checks both directions between them:
 * clicks, keys and menu entries must change the engine's filter state, and state set on the engine
 * must show in button faces, pills, chips and tooltips. The fixture owns the track lists, the
 * engine and a shown header, and records what the header hands to its callbacks; the helpers look
 * up menu entries by their text and trigger them. Much of the checked behaviour comes later than
 * its cause (the search pause, new menu options, deletion of replaced widgets), so the tests run
 * events or wait before they look. When QUELTO_SHOTS_DIR names a folder, some tests also save
 * pictures of the menus and the toolbar.
 */
#include "library/views/library_header.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>

#include "library/library_browser_engine.h"
#include "library/track_list.h"
#include "library/views/library_toolbar_controls.h"
#include "support/track_list_fill.h"
#include "ui/action_button.h"
#include "ui/active_filter_pill.h"
#include "ui/filter_dropdown.h"
#include "ui/application_look.h"
#include "ui/menu_mark_style.h"
#include "ui/more_filters_label.h"
#include "ui/tag_chip.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

// The entry showing `text`; an entry whose long name is cut is found by its whole name, which
// its tooltip shows (on lines of their own where a word is too wide for one).
QAction* menuEntry(QMenu* menu, const QString& text)
{
    // The menu is not popped up here, so the signal a real opening would send is sent by hand,
    // giving the menu the chance to bring its entries up to date. The recursive call below does
    // the same for each submenu it enters.
    Q_EMIT menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        // A QAction without a tooltip of its own reports its text as the tooltip, so the second
        // comparison matters for cut names. Removing the line breaks joins a name that the tooltip
        // spreads over several lines.
        if (action->text() == text ||
            (!action->toolTip().isEmpty() &&
             QTextDocumentFragment::fromHtml(action->toolTip()).toPlainText().remove(u'\n') == text)) {
            return action;
        }
        // The search goes depth first and the first match wins. An entry that opens a submenu is
        // compared itself before its submenu is searched.
        if (QMenu* sub = action->menu()) {
            if (QAction* inner = menuEntry(sub, text)) {
                return inner;
            }
        }
    }
    return nullptr;
}

// Looks for `text` one level down, inside the submenu called `submenu`, so an equal text elsewhere
// in the menu is not picked. Unlike menuEntry it compares the shown text alone. A null result
// means that the submenu or the option is not there, which one test below expects.
QAction* moreFiltersEntry(QMenu* menu, const QString& submenu, const QString& text)
{
    // The signal is sent for the outer menu alone, so the submenus must have their options by the
    // time it returns.
    Q_EMIT menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == submenu) {
            for (QAction* inner : action->menu()->actions()) {
                if (inner->text() == text) {
                    return inner;
                }
            }
        }
    }
    return nullptr;
}

// Wires just the export, find-new and import callbacks. Tests that trigger playlist commands build
// a second header over the same engine, so both headers then follow one filter state.
class LibraryHeaderTest : public testing::Test {
protected:
    LibraryHeaderTest()
    {
        LibraryHeader::Actions actions;
        // The callbacks write into members declared after `header`; those are already constructed
        // when this constructor body runs.
        actions.exportTracks = [this](const std::optional<QStringList>& ids, const QString& part) {
            exports.push_back({ids, part});
        };
        actions.findNewFiles = [this] { ++findNewCalls; };
        actions.importTracks = [this] { ++importCalls; };
        header = std::make_unique<LibraryHeader>(engine, actions);
        header->resize(1100, 200);
        // isVisible() is true only when the parents are shown too, so the later checks on the
        // pills strip, the clear button and the tag row need the header on screen.
        header->show();
    }

    // The menus take new options in the turn after the list changed, before the user can open
    // one.
    void fill(int count, const std::function<void(int, storage::Track&)>& adjust = {})
    {
        // Running the events here lets that later turn happen before the test goes on. A test that
        // wants to see the menus before they follow must change `live` directly.
        test::fillTrackList(live, count, adjust);
        QCoreApplication::processEvents();
    }

    // Acts through the menu entry, not the engine, so the path from the dropdown to the filter
    // state is covered. A failed ASSERT leaves this helper but not the calling test, which then
    // goes on without the choice made.
    void choose(const QString& dropdownTitle, const QString& entry)
    {
        ui::FilterDropdownBase* dropdown = header->dropdown(dropdownTitle);
        ASSERT_NE(dropdown, nullptr) << dropdownTitle.toStdString();
        QAction* action = menuEntry(dropdown->menu(), entry);
        ASSERT_NE(action, nullptr) << entry.toStdString();
        action->trigger();
    }

    // Like choose(), but the option is taken from the named submenu, and it must be in the menu
    // now: an option that no row offers any longer fails the ASSERT.
    void chooseMore(const QString& submenu, const QString& entry)
    {
        QAction* action = moreFiltersEntry(header->moreFiltersMenu(), submenu, entry);
        ASSERT_NE(action, nullptr) << submenu.toStdString() << " > " << entry.toStdString();
        action->trigger();
    }

    // A reference into the engine, so each call sees the current state. Copy it to change a field
    // or to keep an earlier value.
    const LibraryFilterState& state() const { return engine.filterState(); }

    // Declaration order matters: members are destroyed in reverse, so the header goes before the
    // engine it works on, and the engine before the two lists it was built over.
    TrackList live;
    TrackList trash;
    LibraryBrowserEngine engine{live, trash};
    std::unique_ptr<LibraryHeader> header;
    // One entry per export call. No value in the first part stands for the whole library, while an
    // empty list stands for a filter that matched nothing; the two must not be mixed up.
    std::vector<std::pair<std::optional<QStringList>, QString>> exports;
    int findNewCalls = 0;
    int importCalls = 0;
};

// Follows two copies of the search text. `searchQuery` changes with the typing and drives the
// tooltip and the pills row, while `debouncedSearchQuery` changes after the pause and drives the
// rows.
TEST_F(LibraryHeaderTest, TypingFiltersOnceAfterThePauseWhileTheTooltipFlipsAtOnce)
{
    fill(3, [](int i, storage::Track& t) { t.title = i == 1 ? u"abc tune"_s : u"other"_s; });
    // Starts with the value before typing, so one settled write gives exactly two entries. A write
    // per key would add "a" and "ab" and fail the comparison below.
    QStringList settled{engine.filterState().debouncedSearchQuery};
    QObject::connect(&engine, &LibraryBrowserEngine::filterStateChanged, [&] {
        // The signal can come for other state changes as well, so a value is noted only when it
        // differs from the last one.
        if (settled.isEmpty() || settled.last() != engine.filterState().debouncedSearchQuery) {
            settled << engine.filterState().debouncedSearchQuery;
        }
    });
    QTest::keyClicks(header->searchField(), u"abc"_s);
    EXPECT_EQ(state().searchQuery, u"abc"_s);
    EXPECT_TRUE(state().debouncedSearchQuery.isEmpty());
    EXPECT_EQ(engine.displayedCount(), 3) << "the list waits for the pause";
    EXPECT_EQ(header->exportButton()->toolTip(), header_texts::kExportFiltered);
    EXPECT_TRUE(header->pillsStrip()->isVisible()) << "the row shows for a search alone";
    // A search has no pill of its own, which leaves the clear-all button as the row's single
    // entry.
    EXPECT_EQ(header->pillTexts(), QStringList{header_texts::kClearAll});

    // Waits for the pause to end (a fixed wait can end before a late timer on a busy machine).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !header->isSearchPending(); }, 5000));
    // The end of the pause and the narrowed rows are waited for separately, so the test does not
    // depend on both happening in the same turn. Of the three rows just index 1 has "abc" in its
    // title, hence T1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine.displayedCount() == 1; }, 5000));
    EXPECT_EQ(settled, (QStringList{QString(), u"abc"_s})) << "one write, with the whole text";
    EXPECT_EQ(engine.displayedTrackIds(), QStringList{u"T1"_s});

    // The clear button, too, reaches the list only after the pause; it goes at once.
    QAbstractButton* clear = header->searchBox()->clearButton();
    ASSERT_TRUE(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(header->searchField()->text().isEmpty()) << "the placeholder shows again";
    EXPECT_TRUE(state().searchQuery.isEmpty());
    EXPECT_EQ(header->exportButton()->toolTip(), header_texts::kExportAll);
    // Still one row: the raw query is empty by now, but the rows follow the debounced one, which
    // holds "abc" until the next pause ends.
    EXPECT_EQ(engine.displayedCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine.displayedCount() == 3; }, 5000));

    // A reset stops a pending search.
    QTest::keyClicks(header->searchField(), u"x"_s);
    // The reset comes from the engine, not from the header's own controls. The header has to drop
    // its pending search and empty the field in answer, or the "x" could come back as a filter
    // after the reset.
    engine.clearAllFilters();
    EXPECT_FALSE(header->isSearchPending());
    EXPECT_TRUE(header->searchField()->text().isEmpty());
}

TEST_F(LibraryHeaderTest, ExportSendsEveryDisplayedIdWhenFilteredElseAll)
{
    // Gives 1200 House rows and 100 Dub rows, so the filtered count (1200) differs from the whole
    // library (1300).
    fill(1300, [](int i, storage::Track& t) { t.genre = i < 1200 ? u"House"_s : u"Dub"_s; });
    header->exportButton()->triggered();
    ASSERT_EQ(exports.size(), 1U);
    // Without a filter no ids are passed at all, rather than a list of all 1300.
    EXPECT_FALSE(exports[0].first.has_value());
    EXPECT_EQ(exports[0].second, u"tracks"_s);

    choose(u"Genre"_s, u"House"_s);
    ASSERT_EQ(engine.displayedCount(), 1200);
    // The table is still limited to its first page here. The export must therefore take its ids
    // from the engine's full result and not from the rows the table holds.
    ASSERT_EQ(engine.tableRowLimit(), LibraryBrowserEngine::kRowPage);
    header->exportButton()->triggered();
    ASSERT_EQ(exports.size(), 2U);
    // This must be an ASSERT, as the next check dereferences the optional.
    ASSERT_TRUE(exports[1].first.has_value());
    EXPECT_EQ(*exports[1].first, engine.displayedTrackIds()) << "all of them, in display order";
    EXPECT_EQ(exports[1].second, u"tracks-filtered"_s);

    // A filter that matches nothing still exports, an empty list.
    LibraryFilterState s = state();
    // No track has this genre, so the filter is active while its result is empty.
    s.selectedGenres = {u"Polka"_s};
    engine.setFilterState(s);
    header->exportButton()->triggered();
    ASSERT_EQ(exports.size(), 3U);
    // An optional without a value is not equal to an empty list, so this fails if the export falls
    // back to the whole library when nothing matches.
    EXPECT_EQ(exports[2].first, QStringList{});
}

TEST_F(LibraryHeaderTest, ToolbarButtonsFollowTheWatchAndAnalysisState)
{
    // The first three fields are inputs, the rest the expected result. In the rows below, the
    // find-new button depends on `watched` and `finding`, the import button on `analysing` alone,
    // and the export button on none of them.
    struct Case {
        bool watched;
        bool finding;
        bool analysing;
        bool findNewEnabled;
        QString findNewTip;
        bool importEnabled;
        QString importTip;
    };
    const Case cases[] = {
        {false, false, false, false, header_texts::kNoWatchedFolders, true,
         header_texts::kImportHelp},
        {true, false, false, true, header_texts::kFindNewHelp, true, header_texts::kImportHelp},
        {true, true, false, false, header_texts::kFindingNewFiles, true,
         header_texts::kImportHelp},
        {true, false, true, true, header_texts::kFindNewHelp, false,
         header_texts::kImportWaitForAnalysis},
    };
    for (const Case& c : cases) {
        header->setWatchState(c.watched, c.finding);
        header->setAnalysisInFlight(c.analysing);
        EXPECT_EQ(header->findNewButton()->isActionEnabled(), c.findNewEnabled);
        EXPECT_EQ(header->findNewButton()->toolTip(), c.findNewTip);
        EXPECT_EQ(header->findNewButton()->title(), u"Find new"_s);
        EXPECT_EQ(header->importButton()->isActionEnabled(), c.importEnabled);
        EXPECT_EQ(header->importButton()->toolTip(), c.importTip);
        EXPECT_TRUE(header->exportButton()->isActionEnabled());
    }
    // The last row left importing disabled, so both buttons are enabled again before their clicks
    // are counted.
    header->setWatchState(true, false);
    header->setAnalysisInFlight(false);
    QTest::mouseClick(header->findNewButton(), Qt::LeftButton);
    QTest::mouseClick(header->importButton(), Qt::LeftButton);
    EXPECT_EQ(findNewCalls, 1);
    EXPECT_EQ(importCalls, 1);
}

TEST_F(LibraryHeaderTest, WithoutAnExportTheButtonIsDisabledAndSaysWhy)
{
    // All callbacks are empty here. Calling an empty std::function throws, so
    // exportVisibleTracks() has to test for one itself: this direct call goes past the disabled
    // button.
    LibraryHeader bare(engine, LibraryHeader::Actions{});
    EXPECT_FALSE(bare.exportButton()->isActionEnabled());
    EXPECT_EQ(bare.exportButton()->toolTip(), header_texts::kExportMissing);
    bare.exportVisibleTracks();  // nothing to call: no crash
}

TEST_F(LibraryHeaderTest, DropdownFacesShowTheChoice)
{
    fill(4, [](int i, storage::Track& t) {
        // The row index picks from a list of four, so the count given to fill() must not exceed 4.
        // The rows get ratings 1 to 4 and years 2020 to 2023, and the years picked below are among
        // them.
        t.genre = QStringList{u"House"_s, u"Techno"_s, u"Dub"_s, u"Dub"_s}[i];
        t.starRating = i + 1;
        t.year = 2020 + i;
        t.lufsIntegrated = -8.0;
    });
    ui::FilterDropdownBase* genre = header->dropdown(u"Genre"_s);
    EXPECT_EQ(genre->labelText(), u"Genre"_s);
    choose(u"Genre"_s, u"House"_s);
    EXPECT_EQ(genre->labelText(), u"House"_s);
    choose(u"Genre"_s, u"Techno"_s);
    // One choice shows its own name, several show the title with their count. Genres add up:
    // picking Techno keeps House.
    EXPECT_EQ(genre->labelText(), u"Genre (2)"_s);
    EXPECT_EQ(state().selectedGenres, (QSet<QString>{u"House"_s, u"Techno"_s}));
    // "All" empties the whole selection in one step instead of switching off the genres one by
    // one.
    choose(u"Genre"_s, u"All"_s);
    EXPECT_EQ(genre->labelText(), u"Genre"_s);
    EXPECT_TRUE(state().selectedGenres.isEmpty());

    choose(u"Rating"_s, u"★★★+"_s);
    EXPECT_EQ(state().selectedMinRating, 3);
    EXPECT_EQ(header->dropdown(u"Rating"_s)->labelText(), u"★★★+"_s);
    choose(u"Origin"_s, u"Reference"_s);
    // Reference is stored as false and My Own Work as true, so false is a chosen filter here and
    // must not be read as "nothing chosen".
    EXPECT_EQ(state().selectedOwnWork, false);
    EXPECT_EQ(header->dropdown(u"Origin"_s)->labelText(), u"Reference"_s);

    // Keys, labels and tags do not count for "More Filters".
    choose(u"Key"_s, u"C#"_s);
    // By now a rating, an origin and a key are chosen, yet the label carries no count.
    EXPECT_EQ(header->moreFilters()->label(), u"More Filters"_s);
    chooseMore(u"LUFS"_s, u"Loud (−7 to −9)"_s);
    chooseMore(u"Year"_s, u"2021"_s);
    chooseMore(u"Year"_s, u"2022"_s);
    // The count goes by kinds of filter, not by chosen values: LUFS is one and Year is one, though
    // two years are picked. That gives 2, not 3.
    EXPECT_EQ(header->moreFilters()->label(), u"More Filters (2)"_s);
    EXPECT_EQ(header->moreFilters()->activeCount(), 2);
    EXPECT_EQ(state().selectedYears, (QSet<qint64>{2021, 2022}));

    // Choosing a one-of option twice keeps it.
    chooseMore(u"Duration"_s, u"7:00+"_s);
    chooseMore(u"Duration"_s, u"7:00+"_s);
    EXPECT_EQ(state().selectedDurationBucket, DurationBucket::SevenPlus);
    // As a second pick does not switch the option off, its "All" entry is the way back to no
    // filter.
    chooseMore(u"Duration"_s, u"All Durations"_s);
    EXPECT_FALSE(state().selectedDurationBucket.has_value());
}

// A chosen option can vanish from its menu when the last row that offers it goes. The filter then
// stays in force and counted, so the user can still see why the list is empty and can undo it.
TEST_F(LibraryHeaderTest, AStaleSelectionStillFiltersAndCountsUntilItsAllItem)
{
    fill(2, [](int i, storage::Track& t) { t.filePath = i == 0 ? u"/a/x.wav"_s : u"/a/y.mp3"_s; });
    chooseMore(u"Format"_s, u"WAV"_s);
    // The formats come from the file extension: T0 ends in .wav, T1 in .mp3.
    EXPECT_EQ(engine.displayedTrackIds(), QStringList{u"T0"_s});
    fill(1, [](int, storage::Track& t) { t.filePath = u"/a/y.mp3"_s; });  // the WAV is gone
    EXPECT_EQ(moreFiltersEntry(header->moreFiltersMenu(), u"Format"_s, u"WAV"_s), nullptr);
    // The remaining row is an MP3, and the WAV filter still applies to it.
    EXPECT_EQ(engine.displayedCount(), 0);
    EXPECT_EQ(header->moreFilters()->label(), u"More Filters (1)"_s);
    // WAV itself can no longer be clicked off, so this entry has to be there whatever options the
    // menu has.
    chooseMore(u"Format"_s, u"All Formats"_s);
    EXPECT_EQ(engine.displayedCount(), 1);
    EXPECT_EQ(header->moreFilters()->label(), u"More Filters"_s);
}

// Fills several kinds of filter at once, out of order, to fix both the order of the kinds and the
// order inside each kind.
TEST_F(LibraryHeaderTest, PillsListTheFiltersInOrderAndEachRemovesOne)
{
    LibraryFilterState s;
    // The expected order puts capitals before small letters: House, ambient, techno. Keys are
    // ordered as text as well, so "12B" and "13C" come before "1A", while the years go by number.
    s.selectedGenres = {u"techno"_s, u"House"_s, u"ambient"_s};
    // "13C" is not a Camelot key (they run from 1A to 12B), but it still gets a pill, so a filter
    // with an odd value can be seen and removed.
    s.selectedCamelotKeys = {u"12B"_s, u"1A"_s, u"2A"_s, u"13C"_s};
    s.selectedYears = {2021, 2019, 2020};
    // Five stars is the top rating, so its pill has no "+", unlike the three-star pill "★★★+".
    s.selectedMinRating = 5;
    // A bucket is named by its lower end and spans five whole values: 95 shows as "95–99".
    s.selectedBpmBucket = BpmBucket{95};
    s.labelFilters = {u"Warp"_s};
    s.artistFilters = {u"Aphex"_s};
    // A set without ids is still a filter that has been set, so it gets its pill. What counts is
    // that there is a set, not that it holds ids.
    s.addedScanIDs = QSet<QString>{};
    engine.setFilterState(s);
    EXPECT_EQ(header->pillTexts(),
              (QStringList{u"Warp"_s, u"House"_s, u"ambient"_s, u"techno"_s, u"12B"_s, u"13C"_s,
                           u"1A"_s, u"2A"_s, u"2019"_s, u"2020"_s, u"2021"_s, u"95–99"_s, u"★★★★★"_s,
                           u"Aphex"_s, u"Added in this scan"_s, header_texts::kClearAll}));

    // The pill of "ambient" removes just that genre.
    for (ui::ActiveFilterPill* pill : header->findChildren<ui::ActiveFilterPill*>()) {
        // findChildren() also returns hidden pills, so a pill that is no longer shown is passed
        // over.
        if (pill->label() == u"ambient"_s && !pill->isHidden()) {
            QTest::mouseClick(pill->removeButton(), Qt::LeftButton);
            // Stop at once: the click changes the pills, and the remaining pointers in this list
            // may not outlive that.
            break;
        }
    }
    EXPECT_EQ(state().selectedGenres, (QSet<QString>{u"House"_s, u"techno"_s}));
    EXPECT_FALSE(header->pillTexts().contains(u"ambient"_s));

    QAbstractButton* clearAll = nullptr;
    // The button is found by its caption, as it sits in the same strip as the remove buttons of
    // the pills.
    for (QAbstractButton* b : header->pillsStrip()->findChildren<QAbstractButton*>()) {
        if (b->text() == header_texts::kClearAll) {
            clearAll = b;
        }
    }
    ASSERT_NE(clearAll, nullptr);
    QTest::mouseClick(clearAll, Qt::LeftButton);
    EXPECT_FALSE(hasActiveFilters(state()));
    EXPECT_FALSE(header->pillsStrip()->isVisible());
}

// Needs no widget: activeFilterPills() turns a filter state into pills, each with a text and a
// function that removes its filter from a given state. Each case starts from a default state and
// sets one field, so the texts come from that field alone.
TEST(ActiveFilterPillsTest, SingleValuesScopesAndScans)
{
    struct Case {
        std::function<void(LibraryFilterState&)> set;
        QStringList texts;
    };
    // Stands in for the playlist lookup. An unknown id gives an empty name, and a playlist without
    // a name gets no pill, as the "gone" case shows.
    const auto names = [](const QString& id) {
        return id == u"p1"_s ? u"Mix"_s : QString();
    };
    // Two cases expect no pill although a field is set: a playlist that cannot be named and a
    // search text. The empty scan set does expect one.
    const Case cases[] = {
        {[](LibraryFilterState& s) { s.selectedMinRating = 3; }, {u"★★★+"_s}},
        {[](LibraryFilterState& s) { s.selectedLufsBucket = LufsBucket::Loud; },
         {u"Loud (−7 to −9)"_s}},
        {[](LibraryFilterState& s) { s.selectedPlayedFilter = PlayedFilter::NeverPlayed; },
         {u"Never played"_s}},
        {[](LibraryFilterState& s) { s.selectedOwnWork = true; }, {u"My Own Work"_s}},
        {[](LibraryFilterState& s) { s.selectedActionFilter = ActionFilter::NoBpm; },
         {u"Action: No BPM"_s}},
        {[](LibraryFilterState& s) { s.unreachableVolumeFilter = u"Disk"_s; },
         {u"Volume: Disk"_s}},
        {[](LibraryFilterState& s) { s.selectedPlaylist = PlaylistSelection::recentlyDeleted(); },
         {u"Recently Deleted"_s}},
        {[](LibraryFilterState& s) { s.selectedPlaylist = PlaylistSelection::userPlaylist(u"p1"_s); },
         {u"Mix"_s}},
        {[](LibraryFilterState& s) { s.selectedPlaylist = PlaylistSelection::userPlaylist(u"gone"_s); },
         {}},
        {[](LibraryFilterState& s) { s.missingScanIDs = QSet<QString>{}; }, {u"Missing"_s}},
        {[](LibraryFilterState& s) { s.searchQuery = u"x"_s; }, {}},
    };
    for (const Case& c : cases) {
        LibraryFilterState state;
        c.set(state);
        const std::vector<FilterPill> pills = activeFilterPills(state, names);
        QStringList texts;
        for (const FilterPill& pill : pills) {
            texts << pill.text;
        }
        EXPECT_EQ(texts, c.texts);
        for (const FilterPill& pill : pills) {
            // Each pill works on a fresh copy of the state and must leave no pill behind. This
            // holds for cases with one pill; a case with two would fail here, since removing one
            // leaves the other.
            LibraryFilterState removed = state;
            pill.remove(removed);
            EXPECT_TRUE(activeFilterPills(removed, names).empty()) << pill.text.toStdString();
        }
    }
}

TEST_F(LibraryHeaderTest, TheScopeMenuListsScopesAndOffersPlaylistCommandsOnAPlaylist)
{
    LibraryHeader::Actions actions;
    QStringList calls;
    actions.createPlaylist = [&] { calls << u"create"_s; };
    actions.renamePlaylist = [&](const QString& id, const QString& name) {
        calls << u"rename "_s + id + u' ' + name;
    };
    actions.deletePlaylist = [&](const QString& id) { calls << u"delete "_s + id; };
    LibraryHeader scoped(engine, actions);
    scoped.setPlaylists({{u"p1"_s, u"Mix"_s}});
    scoped.setTrashedCount(3);
    // Sends the opening signal before reading, so each call sees the entries for the current
    // scope.
    const auto titles = [&scoped] {
        Q_EMIT scoped.scopeMenu()->aboutToShow();
        QStringList texts;
        for (QAction* a : scoped.scopeMenu()->actions()) {
            texts << (a->isSeparator() ? u"-"_s : a->text());
        }
        return texts;
    };
    EXPECT_EQ(titles(), (QStringList{u"All Tracks"_s, u"Recently Deleted (3)"_s, u"-"_s, u"Mix"_s,
                                     u"-"_s, u"Create New Playlist…"_s}));
    EXPECT_EQ(scoped.scopeButton()->text(), u"Playlist: All Tracks"_s);
    EXPECT_FALSE(scoped.scopeButton()->isScoped());

    menuEntry(scoped.scopeMenu(), u"Mix"_s)->trigger();
    EXPECT_EQ(state().selectedPlaylist, PlaylistSelection::userPlaylist(u"p1"_s));
    EXPECT_TRUE(state().sortByPosition) << "a playlist opens in its own order";
    EXPECT_EQ(scoped.scopeButton()->text(), u"Playlist: Mix"_s);
    EXPECT_TRUE(scoped.scopeButton()->isScoped()) << "the face stands out off All Tracks";
    EXPECT_EQ(scoped.pillTexts(), (QStringList{u"Mix"_s, header_texts::kClearAll}));
    // Skips the first five entries, which are the two fixed scopes, a divider, Mix and another
    // divider, and so leaves just the commands.
    EXPECT_EQ(titles().mid(5), (QStringList{u"Create New Playlist…"_s, u"Rename Playlist…"_s,
                                            u"Delete Playlist…"_s}));
    EXPECT_TRUE(ui::isDestructive(menuEntry(scoped.scopeMenu(), u"Delete Playlist…"_s)));
    // Pictures are taken on request only. The result of save() is checked, and the folder must
    // exist already because save() does not create it.
    if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
        ui::setUpApplicationLook();
        scoped.show();
        scoped.scopeMenu()->popup(scoped.mapToGlobal(QPoint(20, 20)));
        QTest::qWait(100);
        EXPECT_TRUE(scoped.scopeMenu()->grab().save(folder + u"/scope_menu_playlist.png"_s));
        scoped.scopeMenu()->hide();
    }
    EXPECT_FALSE(ui::isDestructive(menuEntry(scoped.scopeMenu(), u"Rename Playlist…"_s)));
    // The recording callbacks leave the playlist itself alone, so "p1" stays chosen and its
    // commands stay on offer for all three clicks. Renaming is given the current name along with
    // the id; deleting gets the id alone.
    menuEntry(scoped.scopeMenu(), u"Rename Playlist…"_s)->trigger();
    menuEntry(scoped.scopeMenu(), u"Delete Playlist…"_s)->trigger();
    menuEntry(scoped.scopeMenu(), u"Create New Playlist…"_s)->trigger();
    EXPECT_EQ(calls, (QStringList{u"rename p1 Mix"_s, u"delete p1"_s, u"create"_s}));

    // The playlist is still the scope here, so leaving position order is due to the sort and not
    // to a change of scope.
    engine.setSortOrder({TrackComparator{TrackSortKey::Artist}});
    EXPECT_FALSE(state().sortByPosition) << "a column sort ends position order";

    // The entry is found with its count, as shown in the menu; the button's face below leaves the
    // count out.
    menuEntry(scoped.scopeMenu(), u"Recently Deleted (3)"_s)->trigger();
    EXPECT_TRUE(state().selectedPlaylist.isRecentlyDeleted());
    EXPECT_EQ(scoped.scopeButton()->text(), u"Playlist: Recently Deleted"_s);
}

// The scope menu's entries in order: the two fixed scopes, the playlists after a divider when
// there are any, a divider, then the playlist commands; the trash's count only while it holds
// tracks. "-" stands for a divider, " ✓" follows the current scope.
TEST_F(LibraryHeaderTest, TheScopeMenuListsItsEntriesInOrder)
{
    // `scope` is set on the engine, the other inputs on the header. `name` marks the failing case
    // in the test output.
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> playlists;
        int trashed;
        PlaylistSelection scope;
        QStringList entries;
    };
    const QString create = u"Create New Playlist…"_s;
    const Case cases[] = {
        {"no playlists, empty trash", {}, 0, PlaylistSelection::allTracks(),
         {u"All Tracks ✓"_s, u"Recently Deleted"_s, u"-"_s, create}},
        {"no playlists, three trashed", {}, 3, PlaylistSelection::allTracks(),
         {u"All Tracks ✓"_s, u"Recently Deleted (3)"_s, u"-"_s, create}},
        {"no playlists, on the trash", {}, 3, PlaylistSelection::recentlyDeleted(),
         {u"All Tracks"_s, u"Recently Deleted (3) ✓"_s, u"-"_s, create}},
        {"playlists, empty trash", {{u"p1"_s, u"Demos"_s}, {u"p2"_s, u"Mix"_s}}, 0,
         PlaylistSelection::allTracks(),
         {u"All Tracks ✓"_s, u"Recently Deleted"_s, u"-"_s, u"Demos"_s, u"Mix"_s, u"-"_s, create}},
        {"playlists, three trashed, on a playlist", {{u"p1"_s, u"Demos"_s}, {u"p2"_s, u"Mix"_s}}, 3,
         PlaylistSelection::userPlaylist(u"p2"_s),
         {u"All Tracks"_s, u"Recently Deleted (3)"_s, u"-"_s, u"Demos"_s, u"Mix ✓"_s, u"-"_s, create,
          u"Rename Playlist…"_s, u"Delete Playlist…"_s}},
    };
    LibraryHeader::Actions actions;
    actions.createPlaylist = [] {};
    actions.renamePlaylist = [](const QString&, const QString&) {};
    actions.deletePlaylist = [](const QString&) {};
    LibraryHeader scoped(engine, actions);
    // One header goes through all the cases, so each case sets its playlists, trash count and
    // scope anew. A menu that kept entries from the case before would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scoped.setPlaylists(c.playlists);
        scoped.setTrashedCount(c.trashed);
        // Changes the scope in a copy of the current state and hands the copy back whole, so the
        // other filters stay as they are.
        engine.setFilterState([&] {
            LibraryFilterState s = engine.filterState();
            s.selectedPlaylist = c.scope;
            return s;
        }());
        Q_EMIT scoped.scopeMenu()->aboutToShow();
        QStringList entries;
        for (const QAction* action : scoped.scopeMenu()->actions()) {
            // The mark comes from the action's checked state, not from its text, so this also
            // proves that the current scope alone is checked.
            entries << (action->isSeparator()
                            ? u"-"_s
                            : action->text() + (action->isChecked() ? u" ✓"_s : QString()));
        }
        EXPECT_EQ(entries, c.entries);
    }
}

// A long playlist name is cut inside a bounded scope button: choosing it neither widens the
// toolbar past the main window nor squeezes the search field.
TEST_F(LibraryHeaderTest, ALongPlaylistNameIsCutInsideTheScopeButton)
{
    // The phrase has 35 characters; six times that is 210, cut to 200. The cut falls inside
    // "Session", so the name does not end in a space.
    const QString longName = u"Late Night Deep House Session Vol. "_s.repeated(6).left(200);
    // The second name has no space to break at, which tests the tooltip and the widths with a
    // single word of 200 wide letters.
    const QString unbroken = QString(200, u'W');
    header->setPlaylists({{u"p1"_s, u"Mix"_s}, {u"p2"_s, longName}, {u"p3"_s, unbroken}});
    LibraryScopeButton* scope = header->scopeButton();

    menuEntry(header->scopeMenu(), u"Mix"_s)->trigger();
    EXPECT_EQ(scope->shownText(), u"Playlist: Mix"_s) << "a short name is shown whole";
    EXPECT_TRUE(scope->toolTip().isEmpty());

    for (const QString& name : {longName, unbroken}) {
        SCOPED_TRACE(name.left(12).toStdString());
        // The entry's text is cut, so menuEntry() finds it by the full name in its tooltip.
        menuEntry(header->scopeMenu(), name)->trigger();
        ASSERT_EQ(state().selectedPlaylist, PlaylistSelection::userPlaylist(name == longName ? u"p2"_s : u"p3"_s));
        // faceText() is the whole text and shownText() the part that fits, so a long name must
        // differ between the two.
        EXPECT_EQ(scope->faceText(), u"Playlist: "_s + name);
        // Both hints are bounded: a wide preferred size would take room from the search field, and
        // a wide minimum would force the window to grow.
        EXPECT_LE(scope->sizeHint().width(), LibraryScopeButton::kMaxWidth);
        EXPECT_LE(scope->minimumSizeHint().width(), LibraryScopeButton::kMaxWidth);
        EXPECT_TRUE(scope->shownText().startsWith(u"Playlist: "_s));
        EXPECT_TRUE(scope->shownText().endsWith(u'…'));
        EXPECT_EQ(QTextDocumentFragment::fromHtml(scope->toolTip()).toPlainText().remove(u'\n'), scope->faceText())
            << "the whole name on hover";
        EXPECT_LE(header->minimumSizeHint().width(), 1280) << "the main window does not grow";
        header->resize(1280, header->sizeHint().height());
        // Applies the new geometry now, without waiting for the event loop, so that the widths
        // read below belong to the new size.
        header->layout()->activate();
        EXPECT_GE(header->searchBox()->width(), 300) << "the search field keeps its room";
        EXPECT_LE(scope->width(), LibraryScopeButton::kMaxWidth);
    }
    if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
        ui::setUpApplicationLook();
        // The loop ended on the unbroken name, so the ordinary long name is chosen again for the
        // picture.
        menuEntry(header->scopeMenu(), longName)->trigger();
        header->resize(1280, header->sizeHint().height());
        header->layout()->activate();
        QTest::qWait(50);
        EXPECT_TRUE(header->grab().save(folder + u"/library_toolbar_long_playlist.png"_s));
    }
}

// The scope menu lists a 200-character playlist cut inside a bounded width, whole in the
// entry's tooltip; the menu stays a few hundred pixels wide, not 1,300.
TEST_F(LibraryHeaderTest, TheScopeMenuCutsALongPlaylistNameAndShowsItWholeOnHover)
{
    const QString longName = u"Late Night Deep House Session Vol. "_s.repeated(6).left(200);
    header->setPlaylists({{u"p1"_s, u"Mix"_s}, {u"p2"_s, longName}});
    QMenu* scope = header->scopeMenu();
    Q_EMIT scope->aboutToShow();
    // A QMenu does not show the tooltips of its entries unless told to, and without them the cut
    // name could not be read in full.
    EXPECT_TRUE(scope->toolTipsVisible());
    QAction* entry = menuEntry(scope, longName);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->text().startsWith(u"Late Night Deep House"_s));
    EXPECT_TRUE(entry->text().endsWith(u'…'));
    EXPECT_EQ(QTextDocumentFragment::fromHtml(entry->toolTip()).toPlainText().remove(u'\n'), longName);
    EXPECT_LE(scope->sizeHint().width(), 480);
    // QAction reports its text when no tooltip is set, so equality with the text is how a missing
    // tooltip looks here.
    EXPECT_EQ(menuEntry(scope, u"Mix"_s)->toolTip(), u"Mix"_s) << "no tooltip of its own";

    menuEntry(scope, longName)->trigger();  // chosen, it carries the mark and stays as narrow
    EXPECT_TRUE(menuEntry(scope, longName)->isChecked());
    EXPECT_LE(scope->sizeHint().width(), 480);
    if (const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !folder.isEmpty()) {
        ui::setUpApplicationLook();
        header->resize(1280, header->sizeHint().height());
        header->show();
        scope->popup(header->mapToGlobal(QPoint(20, 40)));
        QTest::qWait(100);
        EXPECT_TRUE(scope->grab().save(folder + u"/scope_menu_long_playlist.png"_s));
        scope->hide();
    }
}

TEST_F(LibraryHeaderTest, TheFilterBarAndTagRowWrapAtTheToolbarsWidth)
{
    std::vector<std::pair<QString, QString>> tags;
    // Makes enough chips that the tag row needs more lines at 640 pixels than at 1280.
    for (int i = 0; i < 24; ++i) {
        tags.emplace_back(QString::number(i), u"Tag number %1"_s.arg(i));
    }
    header->setTags(tags);
    // The bar is reached as the parent of one of its dropdowns.
    QWidget* bar = header->dropdown(u"Genre"_s)->parentWidget();
    // A wrapping layout's height depends on its width, so both are set together. heightForWidth()
    // gives a negative value when the height does not depend on the width, and then the size hint
    // is used. The events are run so that nested layouts settle as well.
    const auto settle = [this](int width) {
        header->resize(width, header->heightForWidth(width) > 0 ? header->heightForWidth(width)
                                                                : header->sizeHint().height());
        header->layout()->activate();
        QCoreApplication::processEvents();
    };
    settle(1280);
    const int wideBar = bar->height();
    const int wideTags = header->tagRow()->height();
    // The 24 pixels are both side margins together: a header of 1280 leaves 1256 for the bar.
    EXPECT_EQ(bar->width(), header->width() - 24)
        << "the toolbar row's width, inside the header's margins";
    EXPECT_EQ(header->tagRow()->width(), bar->width());
    EXPECT_LE(header->searchBox()->width(), LibrarySearchBox::kMaxWidth);

    settle(640);
    EXPECT_EQ(bar->width(), header->width() - 24);
    EXPECT_GT(bar->height(), wideBar) << "the seven controls wrap onto another line";
    EXPECT_GT(header->tagRow()->height(), wideTags);
    // geometry() is relative to the parent, so this checks that the control was wrapped inside the
    // bar and not left past its right edge.
    EXPECT_LE(header->moreFilters()->geometry().right(), bar->width());
}

TEST_F(LibraryHeaderTest, TagChipsToggleTheTagFilter)
{
    EXPECT_FALSE(header->tagRow()->isVisible()) << "no tags, no row";
    header->setTags({{u"t1"_s, u"Warm"_s}, {u"t2"_s, u"Peak"_s}});
    ASSERT_TRUE(header->tagRow()->isVisible());
    // A chip is found by its object name, which is the tag's id. Hidden chips are skipped, as a
    // replaced one can still be a child of the row until it is deleted.
    const auto chip = [this](const QString& id) {
        for (ui::TagChip* c : header->tagRow()->findChildren<ui::TagChip*>(id)) {
            if (!c->isHidden()) {
                return c;
            }
        }
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return static_cast<ui::TagChip*>(nullptr);
    };
    ASSERT_NE(chip(u"t2"_s), nullptr);
    EXPECT_EQ(chip(u"t2"_s)->style(), ui::TagChip::Style::Neutral);
    EXPECT_FALSE(chip(u"t2"_s)->isRemovable());
    QTest::mouseClick(chip(u"t2"_s)->labelButton(), Qt::LeftButton);
    EXPECT_EQ(state().activeTagFilter, QSet<QString>{u"t2"_s});
    // Picking a tag makes the chips again. This deletes the old ones now, so that the lookups
    // below meet the new chips; processEvents() alone does not reliably run deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chip(u"t2"_s)->style(), ui::TagChip::Style::Selected);
    ASSERT_TRUE(chip(u"t2"_s)->isRemovable());
    // The second way round: the label switches the tag on, and the remove button, which an
    // unselected chip does not have, switches it off.
    QTest::mouseClick(chip(u"t2"_s)->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(state().activeTagFilter.isEmpty());
}

// Rows change while the user reads a filter menu (an analysis run, a batch edit): the menu stays
// open as it is, and shows the new options the next time it opens.
TEST_F(LibraryHeaderTest, AnOpenFilterMenuStaysOpenWhileRowsChange)
{
    fill(3, [](int i, storage::Track& t) { t.artist = i == 0 ? u"Ada"_s : u"Bo"_s; });
    // Lets pending menu updates finish first, so that the menu opened below is not about to change
    // because of the fill.
    QTest::qWait(10);
    ui::FilterDropdownBase* artist = header->dropdown(u"Artist"_s);
    ASSERT_NE(artist, nullptr);
    // The pointer is kept to prove later that the same menu is still in use, and not a new one
    // with equal entries.
    QMenu* open = artist->menu();
    open->popup(artist->mapToGlobal(QPoint(0, artist->height())));
    ASSERT_TRUE(open->isVisible());
    const auto entries = [](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
            }
        }
        return texts;
    };
    const QStringList before = entries(open);
    EXPECT_TRUE(before.contains(u"Ada"_s));

    // Turns the artist of each row into "Cy", so both old options lose their last row and a new
    // one appears: a menu that did not hold back would differ in all its artists.
    for (int row = 0; row < live.size(); ++row) {
        storage::Track t = live.at(row);
        t.artist = u"Cy"_s;
        live.replace(t);
    }
    // Gives a wrongly timed update the chance to happen. Checked at once, the test would pass even
    // if the menu changed a turn later.
    QTest::qWait(20);
    EXPECT_EQ(artist->menu(), open);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(entries(open), before);

    open->hide();
    // Once the menu is closed the held-back options may come in; Ada must go, as no row has that
    // artist now.
    QTest::qWait(20);
    EXPECT_TRUE(menuEntry(artist->menu(), u"Cy"_s) != nullptr);
    EXPECT_TRUE(menuEntry(artist->menu(), u"Ada"_s) == nullptr);
}

// The menus follow new options in a turn of their own, unless the user reaches for one first:
// a press or a key on a menu button brings every menu up to date before it can open.
TEST_F(LibraryHeaderTest, FilterMenusFollowNewOptionsAfterTheTurnOrWhenReachedFor)
{
    fill(2, [](int i, storage::Track& t) {
        t.artist = i == 0 ? u"Ada"_s : u"Bo"_s;
        t.genre = u"House"_s;
    });
    ui::FilterDropdownBase* artist = header->dropdown(u"Artist"_s);
    ui::FilterDropdownBase* genre = header->dropdown(u"Genre"_s);
    ASSERT_NE(artist, nullptr);
    ASSERT_NE(genre, nullptr);
    // Kept for comparison: the row added below has the same genre, so the genre options must come
    // out the same.
    const QVariantList shownGenres = genre->options();
    EXPECT_EQ(artist->options(), (QVariantList{u"Ada"_s, u"Bo"_s}));

    // Copies an existing row so that the other fields are filled in, then gives it an id and a
    // path of its own.
    storage::Track added = live.at(0);
    added.id = storage::TrackId{u"t-new"_s};
    added.filePath = u"/home/u/new.wav"_s;
    added.artist = u"Cy"_s;
    added.genre = u"House"_s;
    live.append(added);
    // No event has been run since the append, so the menus must still hold the old options.
    EXPECT_EQ(artist->options(), (QVariantList{u"Ada"_s, u"Bo"_s})) << "not in the list's turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(artist->options(), (QVariantList{u"Ada"_s, u"Bo"_s, u"Cy"_s}));
    EXPECT_EQ(genre->options(), shownGenres) << "an unchanged list is not given again";

    added.id = storage::TrackId{u"t-newer"_s};
    added.artist = u"Di"_s;
    live.append(added);
    // Shift types nothing and opens nothing, so the key press itself is what brings the options up
    // to date. It goes to the genre button while the artist options are checked, and sendEvent()
    // delivers it directly, with no turn of the event loop in between.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(genre, &key);
    EXPECT_EQ(artist->options(), (QVariantList{u"Ada"_s, u"Bo"_s, u"Cy"_s, u"Di"_s}))
        << "a key on any menu button";
}

// Typing a search or picking another filter leaves the tag chips as they are (recreating them
// re-lays out the window); new tags or a tag picked make them again.
TEST_F(LibraryHeaderTest, TagChipsAreMadeAgainOnlyForTagsOrTheirSelection)
{
    fill(3, [](int, storage::Track& t) { t.genre = u"House"_s; });
    header->setTags({{u"t1"_s, u"Warm"_s}, {u"t2"_s, u"Peak"_s}});
    // Clears away any chips replaced during the setup, so that `first` is one that stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto chip = [this](const QString& id) {
        for (ui::TagChip* c : header->tagRow()->findChildren<ui::TagChip*>(id)) {
            if (!c->isHidden()) {
                // A QPointer becomes null when its chip is deleted, so a new chip is noticed even
                // if it is given the address of the old one.
                return QPointer<ui::TagChip>(c);
            }
        }
        return QPointer<ui::TagChip>();
    };
    const QPointer<ui::TagChip> first = chip(u"t1"_s);
    ASSERT_FALSE(first.isNull());

    struct Step {
        const char* name;
        std::function<void()> act;
        bool madeAgain;
    };
    // The order matters: the second step waits for the search started by the first. The step with
    // equal tags shows that setTags() compares the tags rather than making the chips again on each
    // call.
    const Step steps[] = {
        {"a keystroke", [this] { QTest::keyClicks(header->searchField(), u"w"_s); }, false},
        {"the search settles",
         [this] {
             EXPECT_TRUE(QTest::qWaitFor([this] { return !header->isSearchPending(); }, 5000))
                 << "the search never settled";
         },
         false},
        {"another filter", [this] { choose(u"Genre"_s, u"House"_s); }, false},
        {"the same tags again",
         [this] { header->setTags({{u"t1"_s, u"Warm"_s}, {u"t2"_s, u"Peak"_s}}); }, false},
        {"a tag picked", [&] { QTest::mouseClick(chip(u"t1"_s)->labelButton(), Qt::LeftButton); },
         true},
    };
    QPointer<ui::TagChip> current = first;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Either sign counts as made again: the old chip is gone, or another one now answers to
        // the same id.
        EXPECT_EQ(current.isNull() || chip(u"t1"_s) != current, step.madeAgain);
        current = chip(u"t1"_s);
        ASSERT_FALSE(current.isNull());
    }
    // The last step picked this tag, so the new chip must show the selection from the start.
    EXPECT_EQ(current->style(), ui::TagChip::Style::Selected);
}

// The pills row is made again only when its pills change: a keystroke in the search field
// keeps it (making it again re-lays out the window at every key).
TEST_F(LibraryHeaderTest, ThePillsRowIsMadeAgainOnlyWhenItsPillsChange)
{
    fill(3, [](int, storage::Track& t) { t.genre = u"House"_s; });
    const auto row = [this] {
        // The strip is a scroll area that stays, while the row of pills is the widget inside it.
        // It is that inner widget whose replacement is watched.
        return QPointer<QWidget>(qobject_cast<QScrollArea*>(header->pillsStrip())->widget());
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool madeAgain;
    };
    // Keystrokes change the search text but no pill, so the row must survive them both before and
    // after the genre adds a pill.
    const Step steps[] = {
        {"a second keystroke", [this] { QTest::keyClicks(header->searchField(), u"o"_s); }, false},
        {"the search settles",
         [this] {
             EXPECT_TRUE(QTest::qWaitFor([this] { return !header->isSearchPending(); }, 5000))
                 << "the search never settled";
         },
         false},
        {"another filter", [this] { choose(u"Genre"_s, u"House"_s); }, true},
        {"a third keystroke", [this] { QTest::keyClicks(header->searchField(), u"u"_s); }, false},
    };
    // The first key makes the row appear, which is a change of its pills, so it is typed before
    // the steps and not counted among them.
    QTest::keyClicks(header->searchField(), u"h"_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPointer<QWidget> current = row();
    ASSERT_FALSE(current.isNull()) << "the first key shows the row";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(current.isNull() || row() != current, step.madeAgain);
        current = row();
        ASSERT_FALSE(current.isNull());
    }
    // The search text is "hou" by now and still adds nothing to the row.
    EXPECT_EQ(header->pillTexts(), (QStringList{u"House"_s, header_texts::kClearAll}));
    header->searchField()->clear();
    engine.clearAllFilters();
    // With no search and no filter left, the clear-all entry goes too, so the list of texts is
    // empty and not just short.
    EXPECT_TRUE(header->pillsStrip()->isHidden());
    EXPECT_TRUE(header->pillTexts().isEmpty());
}

}  // namespace
}  // namespace quelto::library
