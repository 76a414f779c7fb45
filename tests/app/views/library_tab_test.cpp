#include "app/views/library_tab.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_notifications.h"
#include "app/column_layouts.h"
#include "app/main_window_state.h"
#include "app/views/loading_view.h"
#include "import/import_session_store.h"
#include "library/library_browser_engine.h"
#include "library/library_filter_persistence.h"
#include "library/library_table_model.h"
#include "library/track_list.h"
#include "support/track_list_fill.h"
#include "library/views/library_header.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "mytracks/my_tracks_table_model.h"
#include "platform/preferences.h"
#include "ui/action_button.h"
#include "support/fake_shell_models.h"
#include "ui/info_strip.h"
#include "ui/ui_test_support.h"

namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;

using testing_support::FakeShellModels;

QAbstractButton* button(QWidget* strip, const QString& title)
{
    return ui::test::buttonTitled(strip, title);
}

class LibraryTabTest : public testing::Test {
protected:
    LibraryTab& tab()
    {
        if (!m_tab) {
            m_tab = std::make_unique<LibraryTab>(models, prefs, OnboardingPage::Actions{},
                                                 &sessions, linksTo(nullptr));
            m_tab->setFolderChooser([this] { return folder; });
            m_tab->resize(1000, 700);
            m_tab->show();
        }
        return *m_tab;
    }

    // Tracks "T0".."T<n-1>" titled "Song <n-1-i>", so title order reverses list order.
    void fill(int count, const std::function<void(int, storage::Track&)>& adjust = {})
    {
        library::test::fillTrackList(live, count, adjust,
                                     [count](int i) { return QStringLiteral("Song %1").arg(count - 1 - i); });
    }

    // The fixture's lists, and the selection kept in `state` when one is given (as the app does).
    LibraryTab::Links linksTo(MainWindowState* state)
    {
        LibraryTab::Links links;
        links.tracks = &live;
        links.trashedTracks = &trash;
        links.state = state;
        return links;
    }

    QStringList rowIds() const
    {
        QStringList ids;
        for (int row = 0; row < m_tab->tableModel().rowCount(); ++row) {
            ids << m_tab->tableModel().trackIdAt(row);
        }
        return ids;
    }

    library::TrackList live;
    library::TrackList trash;
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    FakeShellModels models;
    import::ImportSessionStore sessions;
    QString folder = QStringLiteral("/music/new");
    std::unique_ptr<LibraryTab> m_tab;
};

TEST_F(LibraryTabTest, AnEmptyLibraryShowsTheOnboardingWhichImportsTheChosenFolder)
{
    ASSERT_TRUE(tab().isShowingOnboarding());
    EXPECT_TRUE(tab().onboarding()->isVisible());
    QTest::mouseClick(tab().onboarding()->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(models.calls, QStringList{QStringLiteral("importFolder(/music/new)")});

    folder.clear();  // the chooser was cancelled
    QTest::mouseClick(tab().onboarding()->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(models.calls.size(), 1);

    models.importWired = false;
    models.setLiveTracks({});
    EXPECT_FALSE(tab().isShowingOnboarding()) << "no first run without imports";
    EXPECT_EQ(tab().pane()->countText(), QStringLiteral("0 tracks"));
}

// A library with tracks never needs the first-run page: it is made only once the last track
// goes, and then shows as in an empty library.
TEST_F(LibraryTabTest, TheOnboardingIsMadeOnlyWhenTheLibraryEmpties)
{
    fill(3);
    tab();
    EXPECT_TRUE(tab().findChildren<OnboardingPage*>().isEmpty());
    EXPECT_FALSE(tab().isShowingOnboarding());

    live.replaceAll({});
    ASSERT_TRUE(tab().isShowingOnboarding());
    EXPECT_TRUE(tab().onboarding()->isVisible());
    EXPECT_EQ(tab().findChildren<OnboardingPage*>().size(), 1);
}

TEST_F(LibraryTabTest, ScanPromptsShowAsStripsAboveTheOnboarding)
{
    tab();
    EXPECT_FALSE(tab().newFilesStrip()->isVisible());
    const QStringList found{QStringLiteral("/music/w/a.wav"), QStringLiteral("/music/w/b.wav")};
    sessions.setWatchImportPrompt(import::WatchImportPrompt{found, QStringLiteral("2 new files")});
    ASSERT_TRUE(tab().newFilesStrip()->isVisible()) << "also above the first-run page";
    EXPECT_TRUE(tab().isShowingOnboarding());
    EXPECT_EQ(tab().newFilesStrip()->text(), QStringLiteral("New files have been found."));
    QTest::mouseClick(button(tab().newFilesStrip(), QStringLiteral("Import")), Qt::LeftButton);
    EXPECT_EQ(models.calls,
              QStringList{QStringLiteral("importPaths(/music/w/a.wav,/music/w/b.wav)")});
    EXPECT_FALSE(sessions.watchImportPrompt());
}

TEST_F(LibraryTabTest, LaterOnTheMissingFilesStripEndsItsNarrowing)
{
    tab();
    sessions.setWatchMissingPrompt(
        import::WatchMissingPrompt{QStringLiteral("1 missing"), {storage::TrackId{QStringLiteral("T1")}}});
    QTest::mouseClick(button(tab().missingFilesStrip(), QStringLiteral("Show")), Qt::LeftButton);
    ASSERT_TRUE(tab().missingScanIds().has_value());
    EXPECT_EQ(*tab().missingScanIds(), QSet<QString>{QStringLiteral("T1")});
    EXPECT_TRUE(tab().pane()->hasActiveFilters());

    QTest::mouseClick(button(tab().missingFilesStrip(), QStringLiteral("Later")), Qt::LeftButton);
    EXPECT_FALSE(sessions.watchMissingPrompt());
    EXPECT_FALSE(tab().missingScanIds().has_value());
    EXPECT_FALSE(tab().pane()->hasActiveFilters());
}

TEST_F(LibraryTabTest, TheColumnLayoutComesBackFromTheSettings)
{
    library::ColumnLayout layout = library::defaultColumnLayout();
    layout[3].visible = true;
    prefs.setValue(library::kColumnLayoutKey.toString(), library::encodeColumnLayout(layout));
    EXPECT_EQ(tab().pane()->table()->columnLayout(), layout);
}

TEST_F(LibraryTabTest, AColumnLayoutResetShowsAtOnceAndIsNotWrittenOver)
{
    library::ColumnLayout custom = library::defaultColumnLayout();
    custom[3].visible = !custom[3].visible;
    custom[1].width += 120;
    prefs.setValue(library::kColumnLayoutKey.toString(), library::encodeColumnLayout(custom));
    prefs.setValue(QStringLiteral("quelto.labels.colLayout"), QStringLiteral("{}"));
    ASSERT_EQ(tab().pane()->table()->columnLayout(), custom);

    resetColumnLayouts(prefs);
    EXPECT_EQ(tab().pane()->table()->columnLayout(), library::defaultColumnLayout());
    QCoreApplication::processEvents();
    EXPECT_EQ(prefs.stringValue(library::kColumnLayoutKey.toString()),
              library::encodeColumnLayout(library::defaultColumnLayout()));
    // My Tracks gets its own defaults (its Sent column and narrower Added), not the Library's.
    const std::optional<QString> myTracks = prefs.stringValue(QStringLiteral("quelto.mytracks.colLayout"));
    ASSERT_TRUE(myTracks);
    EXPECT_EQ(*myTracks, library::encodeColumnLayout(library::defaultColumnLayout(mytracks::myTracksColumns())));
    EXPECT_EQ(library::decodeColumnLayout(*myTracks, mytracks::myTracksColumns()),
              library::defaultColumnLayout(mytracks::myTracksColumns()));
    EXPECT_FALSE(prefs.contains(QStringLiteral("quelto.labels.colLayout")));
}

TEST_F(LibraryTabTest, TheTableShowsTheEnginesFilteredSortedTracks)
{
    fill(4, [](int i, storage::Track& t) {
        if (i == 1) {
            t.artist = QStringLiteral("Kraftwerk");
        }
    });
    tab();
    EXPECT_FALSE(tab().isShowingOnboarding());
    EXPECT_EQ(rowIds(), (QStringList{u"T3"_s, u"T2"_s, u"T1"_s, u"T0"_s})) << "title order";

    library::LibraryFilterState state = tab().engine().filterState();
    state.searchQuery = state.debouncedSearchQuery = QStringLiteral("kraft");
    tab().engine().setFilterState(state);
    EXPECT_EQ(rowIds(), QStringList{u"T1"_s});
    EXPECT_TRUE(tab().pane()->hasActiveFilters());
    EXPECT_EQ(tab().pane()->countText(), QStringLiteral("1 of 4 tracks"));

    tab().clearAllFilters();
    EXPECT_EQ(rowIds().size(), 4);
    EXPECT_FALSE(tab().pane()->hasActiveFilters());

    // A new track is placed where the sort puts it.
    storage::Track added;
    added.id = storage::TrackId{u"T9"_s};
    added.title = u"Aardvark"_s;
    added.filePath = u"/home/u/9.wav"_s;
    added.analysisStatus = analysis::AnalysisStatus::Completed;
    live.append(added);
    QCoreApplication::processEvents();
    EXPECT_EQ(rowIds().value(0), u"T9"_s);
}

TEST_F(LibraryTabTest, AHeaderClickSortsThroughTheEngineAndTheSortShowsOnTheHeader)
{
    fill(3);
    library::LibraryTrackTable* table = tab().pane()->table();
    QHeaderView* header = table->horizontalHeader();
    const int titleColumn = header->sortIndicatorSection();
    ASSERT_GE(titleColumn, 0) << "title ascending is shown from the start";
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    header->setSortIndicator(titleColumn, Qt::DescendingOrder);  // what a click does
    ASSERT_FALSE(tab().engine().sortOrder().empty());
    EXPECT_EQ(tab().engine().sortOrder().front().key, library::TrackSortKey::Title);
    EXPECT_EQ(tab().engine().sortOrder().front().direction, library::SortDirection::Reverse);
    EXPECT_EQ(rowIds(), (QStringList{u"T0"_s, u"T1"_s, u"T2"_s}));

    // A sort set elsewhere moves the indicator and asks for no other sort.
    tab().engine().setSortOrder({library::TrackComparator{}});
    EXPECT_EQ(header->sortIndicatorSection(), titleColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(rowIds(), (QStringList{u"T2"_s, u"T1"_s, u"T0"_s}));
}

TEST_F(LibraryTabTest, StoredFiltersAreBackBeforeTheTabIsFirstShown)
{
    fill(3, [](int i, storage::Track& t) {
        t.genre = i == 2 ? QStringLiteral("House") : QStringLiteral("Techno");
    });
    prefs.setValue(library::keys::kPersistFilterState, true);
    prefs.setValue(library::keys::kFilterGenre, QStringList{u"House"_s});
    LibraryTab::Links links;
    links.tracks = &live;
    links.trashedTracks = &trash;
    LibraryTab hidden(models, prefs, OnboardingPage::Actions{}, &sessions, links);
    EXPECT_EQ(hidden.engine().filterState().selectedGenres, QSet<QString>{u"House"_s});
    EXPECT_EQ(hidden.tableModel().displayedIds(), QStringList{u"T2"_s});
    EXPECT_TRUE(hidden.pane()->hasActiveFilters());
}

TEST_F(LibraryTabTest, PagingFollowsTheEnginesRowLimitBothWays)
{
    fill(1200);
    tab();
    EXPECT_EQ(tab().tableModel().rowCount(), library::LibraryBrowserEngine::kRowPage);
    EXPECT_EQ(tab().tableModel().displayedCount(), 1200);
    ASSERT_TRUE(tab().pane()->pagingBar()->isVisible());

    QAbstractButton* showAll = nullptr;
    for (QAbstractButton* b : tab().pane()->pagingBar()->findChildren<QAbstractButton*>()) {
        if (b->text().startsWith(u"Show"_s)) {
            showAll = b;
        }
    }
    ASSERT_NE(showAll, nullptr) << tab().pane()->pagingButtonTitles().join(u", ").toStdString();
    QTest::mouseClick(showAll, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(tab().engine().tableRowLimit(), library::kAllRowsLimit);
    EXPECT_EQ(tab().tableModel().rowCount(), 1200);

    // A new search starts again at the first page.
    library::LibraryFilterState state = tab().engine().filterState();
    state.searchQuery = state.debouncedSearchQuery = QStringLiteral("Song 1");
    tab().engine().setFilterState(state);
    EXPECT_LE(tab().tableModel().rowCount(), library::LibraryBrowserEngine::kRowPage);

    tab().engine().showAllRows();
    EXPECT_EQ(tab().tableModel().rowCount(), tab().engine().displayedCount());
}

TEST_F(LibraryTabTest, RequestsFromElsewhereNarrowTheListWhileAnotherTabShows)
{
    fill(3, [](int i, storage::Track& t) {
        t.label = i == 0 ? u"Warp"_s : u"Ninja"_s;
        t.artist = i == 2 ? u"Bonobo"_s : u"Aphex"_s;
        t.bpm = i == 1 ? std::optional<double>() : std::optional<double>(120.0);
    });
    NotificationBus bus;
    MainWindowState state(bus, models);
    LibraryTab::Links links = linksTo(&state);
    links.bus = &bus;
    LibraryTab hidden(models, prefs, OnboardingPage::Actions{}, &sessions, links);  // never shown

    library::LibraryFilterState kept = hidden.engine().filterState();
    kept.searchQuery = kept.debouncedSearchQuery = u"a"_s;
    kept.selectedGenres = {u"House"_s};
    kept.selectedPlayedFilter = library::PlayedFilter::NeverPlayed;
    hidden.engine().setFilterState(kept);

    bus.post(note::kApplyActionFilter, {{u"filter"_s, u"notAnalyzed"_s}});
    EXPECT_EQ(hidden.engine().filterState(), kept) << "a bad raw value changes nothing";
    bus.post(note::kApplyActionFilter, {{u"filter"_s, u"noBpm"_s}});
    const library::LibraryFilterState& after = hidden.engine().filterState();
    EXPECT_EQ(after.selectedActionFilter, library::ActionFilter::NoBpm);
    EXPECT_TRUE(after.selectedGenres.isEmpty());
    EXPECT_EQ(after.searchQuery, u"a"_s);
    EXPECT_EQ(after.selectedPlayedFilter, library::PlayedFilter::NeverPlayed);

    // Label and artist requests apply alone, and the window's sets follow.
    bus.post(note::kViewTracksForLabel, {{u"labelName"_s, u"Warp"_s}});
    EXPECT_EQ(hidden.engine().filterState().labelFilters, QSet<QString>{u"Warp"_s});
    EXPECT_FALSE(hidden.engine().filterState().selectedActionFilter.has_value());
    EXPECT_EQ(state.libraryLabelFilters(), QSet<QString>{u"Warp"_s});
    EXPECT_EQ(hidden.tableModel().displayedIds(), QStringList{u"T0"_s});

    // From the no-match state too.
    library::LibraryFilterState none = hidden.engine().filterState();
    none.searchQuery = none.debouncedSearchQuery = u"zzz"_s;
    hidden.engine().setFilterState(none);
    ASSERT_EQ(hidden.engine().displayedCount(), 0);
    bus.post(note::kViewArtistInLibrary, {{u"artistName"_s, u"Bonobo"_s}});
    EXPECT_EQ(hidden.tableModel().displayedIds(), QStringList{u"T2"_s});
    EXPECT_EQ(state.libraryArtistFilters(), QSet<QString>{u"Bonobo"_s});
    EXPECT_TRUE(state.libraryLabelFilters().isEmpty());

    // The window's label set drives the tab as well.
    state.setLibraryLabelFilters({u"Ninja"_s});
    EXPECT_EQ(hidden.engine().filterState().labelFilters, QSet<QString>{u"Ninja"_s});

    bus.post(note::kClearOnscreenFilters);
    EXPECT_FALSE(library::hasActiveFilters(hidden.engine().filterState()));
    EXPECT_TRUE(state.libraryArtistFilters().isEmpty());
}

TEST_F(LibraryTabTest, RecentlyDeletedListsItsTracksWithNoLiveTrackLeft)
{
    library::test::fillTrackList(trash, 2);
    ASSERT_TRUE(tab().isShowingOnboarding());
    library::LibraryFilterState state = tab().engine().filterState();
    library::applyScopeChange(state, library::PlaylistSelection::recentlyDeleted());
    tab().engine().setFilterState(state);
    EXPECT_FALSE(tab().isShowingOnboarding()) << "the deleted tracks stay restorable";
    EXPECT_EQ(rowIds(), (QStringList{u"T0"_s, u"T1"_s}));
    ASSERT_NE(tab().tableModel().trackAt(0), nullptr);
    EXPECT_EQ(tab().tableModel().trackAt(0)->title, u"Song 0"_s);

    tab().clearAllFilters();
    EXPECT_TRUE(tab().isShowingOnboarding());
}

TEST_F(LibraryTabTest, TheMainAreaFollowsTheLibraryTheScopeAndTheFilters)
{
    const auto scope = [this](const library::PlaylistSelection& to) {
        library::LibraryFilterState state = tab().engine().filterState();
        library::applyScopeChange(state, to);
        tab().engine().setFilterState(state);
    };
    models.initialLoadDone = false;
    tab();
    EXPECT_TRUE(tab().pane()->isShowingFirstRun()) << "no table until the first load";
    const auto* opening = tab().findChild<LoadingView*>();
    ASSERT_NE(opening, nullptr);
    EXPECT_TRUE(opening->isVisibleTo(&tab())) << "the opening indicator, not a blank area";
    EXPECT_FALSE(tab().isShowingOnboarding());
    EXPECT_FALSE(tab().isShowingAnalysingNote());
    EXPECT_FALSE(tab().header()->isVisible());

    models.initialLoadDone = true;
    models.analysisInFlight = true;
    Q_EMIT models.analysisInFlightChanged(true);
    EXPECT_TRUE(tab().isShowingAnalysingNote());
    EXPECT_FALSE(opening->isVisibleTo(&tab()));
    EXPECT_TRUE(tab().header()->isVisible()) << "an analysis in flight shows the header";

    models.analysisInFlight = false;
    Q_EMIT models.analysisInFlightChanged(false);
    EXPECT_TRUE(tab().isShowingOnboarding());
    EXPECT_FALSE(tab().header()->isVisible()) << "the first run has no header";

    library::test::fillTrackList(trash, 1);
    EXPECT_TRUE(tab().header()->isVisible()) << "the scope can still reach Recently Deleted";
    EXPECT_TRUE(tab().isShowingOnboarding());

    // With live tracks: Recently Deleted with nothing in it says so.
    fill(3);
    trash.replaceAll({});
    scope(library::PlaylistSelection::recentlyDeleted());
    EXPECT_TRUE(tab().pane()->isShowingEmptyScope());
    EXPECT_FALSE(tab().pane()->isShowingNoMatches());
    // ... while tracks there that the filters hide give the no-match state.
    library::test::fillTrackList(trash, 2);
    EXPECT_FALSE(tab().pane()->isShowingEmptyScope());
    library::LibraryFilterState hidden = tab().engine().filterState();
    hidden.searchQuery = hidden.debouncedSearchQuery = u"zzz"_s;
    tab().engine().setFilterState(hidden);
    EXPECT_TRUE(tab().pane()->isShowingNoMatches());

    // An empty playlist counts as a filter: the no-match state, whose button returns to all.
    tab().clearAllFilters();
    scope(library::PlaylistSelection::userPlaylist(u"p1"_s));
    EXPECT_TRUE(tab().pane()->isShowingNoMatches());
    tab().clearAllFilters();
    EXPECT_EQ(tab().tableModel().displayedCount(), 3);
    EXPECT_TRUE(tab().header()->isVisible());
}

TEST_F(LibraryTabTest, ImportAsksForFilesAndFoldersAndACancelChangesNothing)
{
    fill(2);
    QStringList chosen{u"/music/a.wav"_s, u"/music/crate"_s};
    tab().setFilesChooser([&chosen] { return chosen; });
    const library::LibraryFilterState before = tab().engine().filterState();
    ui::ActionButton* import = tab().header()->importButton();
    ASSERT_TRUE(import->isVisible());
    QTest::mouseClick(import, Qt::LeftButton);
    EXPECT_EQ(models.calls, QStringList{u"importPaths(/music/a.wav,/music/crate)"_s});

    chosen.clear();  // the panel was cancelled
    QTest::mouseClick(import, Qt::LeftButton);
    EXPECT_EQ(models.calls.size(), 1);
    EXPECT_EQ(tab().engine().filterState(), before);
}

TEST_F(LibraryTabTest, TracksLeavingTheListLeaveTheSelection)
{
    fill(3);
    NotificationBus bus;
    MainWindowState state(bus, models);
    LibraryTab tabWithState(models, prefs, OnboardingPage::Actions{}, &sessions, linksTo(&state));
    state.setLibrarySelection({u"T0"_s, u"T1"_s});
    int writes = 0;
    QObject::connect(&state, &MainWindowState::selectionsChanged, [&] { ++writes; });

    storage::Track extra;
    extra.id = storage::TrackId{u"T7"_s};
    live.append(extra);
    EXPECT_EQ(writes, 0) << "an import leaves the selection unwritten";

    fill(1);  // T0 stays, T1 goes
    EXPECT_EQ(state.librarySelection(), QSet<QString>{u"T0"_s});
    trash.replaceAll({});
    EXPECT_EQ(state.librarySelection(), QSet<QString>{u"T0"_s}) << "the trash is not in scope";
}

// A batch of changes that keeps the displayed ids (ratings) repaints the rows: the current row
// stays, and so does the place the keyboard goes on from.
TEST_F(LibraryTabTest, ChangedRowsKeepTheCurrentRow)
{
    fill(60);
    library::LibraryTrackTable* table = tab().pane()->table();
    QAbstractItemModel* model = table->model();
    table->setCurrentIndex(model->index(40, 1));
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    std::vector<storage::Track> rated;
    for (int row : {3, 40, 55}) {
        rated.push_back(*live.find(tab().tableModel().trackIdAt(row)));
        rated.back().starRating = 5;
    }
    live.replaceMany(rated);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(table->currentIndex().row(), 40);
    EXPECT_EQ(model->index(40, 0).data(library::LibraryTableModel::RatingRole).toInt(), 5);
}

// Analysis results that bring tracks into the sorted list, and a track that leaves it, reach
// the table as a patch of its list: its rows move around the current one, nothing resets, and
// the table lists what the engine lists.
TEST_F(LibraryTabTest, TracksThatComeAndGoPatchTheTableAroundTheCurrentRow)
{
    fill(60);
    library::LibraryTrackTable* table = tab().pane()->table();
    QAbstractItemModel* model = table->model();
    table->setCurrentIndex(model->index(40, 1));
    const QString current = tab().tableModel().trackIdAt(40);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    std::vector<storage::Track> added;
    for (const QString& title : {u"Aardvark"_s, u"Song 25a"_s}) {
        storage::Track t = live.at(0);
        t.id = storage::TrackId{u"new-"_s + title};
        t.filePath = u"/home/u/"_s + title + u".wav"_s;
        t.title = title;
        added.push_back(t);
    }
    live.appendMany(added);
    live.remove(tab().tableModel().trackIdAt(5));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(tab().tableModel().displayedIds(), tab().engine().displayedTrackIds());
    EXPECT_NE(tab().tableModel().displayedIds().constData(),
              tab().engine().displayedTrackIds().constData())
        << "the table patched its own copy; a whole new list would share the engine's";
    EXPECT_EQ(rowIds(), tab().engine().rowLimitedTrackIds());
    EXPECT_EQ(rowIds().value(0), u"new-Aardvark"_s);
    EXPECT_EQ(tab().tableModel().trackIdAt(table->currentIndex().row()), current);
}

// The row menus act on the selection: a filter that hides selected rows takes them out of it
// (Ctrl+A over every row, then a narrower list, must not leave hidden tracks to be rated or
// retried). The row limit is no filter: tracks past the loaded page are still listed and stay
// selected, whether Clear All or a track sorted in ahead of them put them there.
TEST_F(LibraryTabTest, TheSelectionKeepsTheListedTracks)
{
    fill(700, [](int i, storage::Track& t) { t.genre = i % 7 == 0 ? u"Dub"_s : u"House"_s; });
    NotificationBus bus;
    MainWindowState state(bus, models);
    LibraryTab tabWithState(models, prefs, OnboardingPage::Actions{}, &sessions, linksTo(&state));
    library::LibraryBrowserEngine& engine = tabWithState.engine();
    const library::LibraryTableModel& model = tabWithState.tableModel();
    const auto shownRows = [&] {
        QSet<QString> ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids.insert(model.trackIdAt(row));
        }
        return ids;
    };
    const auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    engine.showAllRows();
    settle();
    QSet<QString> everything;
    QSet<QString> dub;
    for (const storage::Track& t : live.tracks()) {
        everything.insert(t.id.value);
        if (t.genre == u"Dub"_s) {
            dub.insert(t.id.value);
        }
    }
    state.setLibrarySelection(everything);  // Ctrl+A over every row
    ASSERT_EQ(shownRows(), everything);

    library::LibraryFilterState dubOnly = engine.filterState();
    dubOnly.selectedGenres = {u"Dub"_s};
    engine.setFilterState(dubOnly);
    settle();
    EXPECT_EQ(state.librarySelection(), dub);
    EXPECT_EQ(state.librarySelection(), shownRows());

    // Back to every track: one page shows, and every selected track stays, loaded or not.
    engine.clearAllFilters();
    settle();
    ASSERT_EQ(model.rowCount(), library::LibraryBrowserEngine::kRowPage);
    EXPECT_EQ(state.librarySelection(), dub);
    EXPECT_FALSE(shownRows().contains(dub)) << "some selected tracks lie past the page";

    // The last row of the page, pushed past it by a new track that sorts first.
    const QString last = model.trackIdAt(library::LibraryBrowserEngine::kRowPage - 1);
    state.setLibrarySelection({last});
    storage::Track first;
    first.id = storage::TrackId{u"N1"_s};
    first.title = u"A first song"_s;
    live.append(first);
    settle();
    ASSERT_EQ(model.rowOf(last), -1);
    ASSERT_EQ(model.displayedPosition(last), library::LibraryBrowserEngine::kRowPage);
    EXPECT_EQ(state.librarySelection(), QSet<QString>{last});
}

// With every row shown and a selection held, sorts and the steps between them (a track edited
// out of the filter, a removed track) are checked against the selection without the rows'
// index: a track that leaves the list leaves the selection, after any number of sorts, and the
// rest stay.
TEST_F(LibraryTabTest, TheSelectionFollowsSortsAndStepsWithEveryRowShown)
{
    // More rows than a page, so that the rows' index is not the cheap answer.
    fill(1400, [](int i, storage::Track& t) {
        t.genre = i % 2 == 0 ? u"Dub"_s : u"House"_s;
        t.bpm = 60 + (i * 37) % 120;
    });
    NotificationBus bus;
    MainWindowState state(bus, models);
    LibraryTab tabWithState(models, prefs, OnboardingPage::Actions{}, &sessions, linksTo(&state));
    library::LibraryBrowserEngine& engine = tabWithState.engine();
    const library::LibraryTableModel& model = tabWithState.tableModel();
    const auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    const auto sortBy = [&](const char* column) {
        engine.setSortOrder({library::trackSortComparator(QString::fromLatin1(column),
                                                          library::SortDirection::Forward)});
        settle();
    };
    library::LibraryFilterState dubOnly = engine.filterState();
    dubOnly.selectedGenres = {u"Dub"_s};
    engine.setFilterState(dubOnly);
    engine.showAllRows();
    settle();
    QSet<QString> selected(model.displayedIds().cbegin(), model.displayedIds().cend());
    ASSERT_EQ(selected.size(), 700);
    ASSERT_EQ(model.rowCount(), 700);
    state.setLibrarySelection(selected);

    sortBy("title");
    EXPECT_EQ(state.librarySelection(), selected);

    storage::Track edited = *live.find(model.displayedIds().at(3));
    edited.genre = u"House"_s;
    live.replace(edited);
    settle();
    selected.remove(edited.id.value);
    EXPECT_EQ(state.librarySelection(), selected) << "a track the filter now hides leaves";

    sortBy("bpm");
    sortBy("title");
    edited.genre = u"Dub"_s;
    live.replace(edited);  // back in the list, not in the selection
    settle();
    const QString removed = model.displayedIds().at(50);
    live.remove(removed);
    settle();
    selected.remove(removed);
    EXPECT_EQ(state.librarySelection(), selected) << "a removed track leaves";
    ASSERT_EQ(model.displayedIds(), engine.displayedTrackIds());

    const QString hidden = model.displayedIds().at(10);
    ASSERT_TRUE(selected.contains(hidden));
    sortBy("bpm");
    storage::Track hiddenTrack = *live.find(hidden);
    hiddenTrack.genre = u"Techno"_s;
    live.replace(hiddenTrack);
    settle();
    selected.remove(hidden);
    EXPECT_EQ(state.librarySelection(), selected);
}

// Tracks that arrive in many places at once (a cancelled run's tracks, back as failed) reset
// the rows at once, with no search for rows that could stay, and the table lists what the
// engine lists; a selection among the rows keeps its listed tracks.
TEST_F(LibraryTabTest, TracksArrivingInManyPlacesResetTheRowsOnce)
{
    fill(1400);
    NotificationBus bus;
    MainWindowState state(bus, models);
    LibraryTab tabWithState(models, prefs, OnboardingPage::Actions{}, &sessions, linksTo(&state));
    library::LibraryBrowserEngine& engine = tabWithState.engine();
    const library::LibraryTableModel& model = tabWithState.tableModel();
    engine.setSortOrder({library::trackSortComparator(u"title", library::SortDirection::Forward)});
    engine.showAllRows();
    QCoreApplication::processEvents();
    const QSet<QString> selected{model.trackIdAt(3), model.trackIdAt(700), model.trackIdAt(1399)};
    state.setLibrarySelection(selected);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    std::vector<library::DisplayedChange> told;
    QObject::connect(&engine, &library::LibraryBrowserEngine::displayedTracksChanged, &engine,
                     [&] { told.push_back(engine.displayedChange()); });
    std::vector<storage::Track> arriving;
    for (int i = 0; i < 300; ++i) {
        storage::Track t = live.at(0);
        t.id = storage::TrackId{u"new-%1"_s.arg(i)};
        t.filePath = u"/home/u/new %1.wav"_s.arg(i);
        t.title = u"Song %1a"_s.arg(i * 4);  // each after another row, spread over the list
        arriving.push_back(t);
    }
    live.appendMany(arriving);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(told, std::vector{library::DisplayedChange::Scattered});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.displayedIds(), engine.displayedTrackIds());
    EXPECT_EQ(model.displayedCount(), 1700);
    // A sort of them all is the same tracks in a new order.
    told.clear();
    engine.setSortOrder({library::trackSortComparator(u"bpm", library::SortDirection::Forward)});
    EXPECT_EQ(told, std::vector{library::DisplayedChange::Reorder});
    EXPECT_EQ(model.rowCount(), 1700) << "after \"Show all\" the tracks that came are rows too";
    EXPECT_EQ(state.librarySelection(), selected) << "tracks pushed past the limit stay selected";
}

// A sort publishes its list as the same tracks in a new order only when it is: rows let in or
// out with it make it a change of the list like any other.
TEST(SortReorders, OnlyTheSameRowsInAnotherOrder)
{
    struct Case {
        std::vector<int> before;
        std::vector<int> after;
        bool same;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {3, 1, 0, 2}, true},
        {{}, {}, true},
        {{0, 1, 2}, {0, 1, 3}, false},     // one row swapped for another
        {{0, 1, 2}, {0, 1}, false},        // one left
        {{0, 1, 2}, {2, 2, 1}, false},     // one twice, one gone
        {{0, 1, 2}, {0, 1, 9}, false},     // a row the list does not hold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library::LibraryBrowserEngine::sameRowsReordered(c.before, c.after, 4), c.same);
    }
}

}  // namespace
}  // namespace quelto::app
