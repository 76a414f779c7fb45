/*
 * Drives the filter bar of the tracks tab through a real MyTracksView over an in-memory track
 * list. A test fills the list first; the fixture then builds and shows the view when it is first
 * asked for. The menu helpers emit aboutToShow before they read, so a test sees the entries of a
 * fresh opening, and picks are made by triggering an action. Results are read back from the view's
 * state, the labels of the controls, the preferences and the displayed ids. Option lists are
 * brought up to date by a key press on a control or by refreshOptions().
 */
#include "mytracks/views/my_tracks_filter_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "library/track_list.h"
#include "library/views/library_toolbar_controls.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "support/track_list_fill.h"
#include "ui/filter_dropdown.h"
#include "ui/flow_layout.h"
#include "ui/more_filters_label.h"

namespace quelto::mytracks {
namespace {

// The entries of a menu as it opens now: texts, "-" for a divider, a trailing " ✓" when marked.
QStringList entries(QMenu* menu)
{
    // Emitting the signal by hand runs whatever is connected to the opening of the menu, without
    // putting a popup on the screen.
    Q_EMIT menu->aboutToShow();
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out << QStringLiteral("-");
        } else {
            out << action->text() + (action->isChecked() ? QStringLiteral(" \u2713") : QString());
        }
    }
    return out;
}

// Finds an entry by its raw action text, so an ampersand has to be given doubled, as in "Night &&
// Day". Gives null when no entry matches.
QAction* entry(QMenu* menu, const QString& text)
{
    Q_EMIT menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Null both when the title is missing and when the entry opens no submenu. The parent gets its
// opening signal here, the submenu gets its own once it is passed to entries() or entry().
QMenu* submenu(QMenu* menu, const QString& title)
{
    QAction* action = entry(menu, title);
    return action ? action->menu() : nullptr;
}

class MyTracksFilterBarTest : public testing::Test {
protected:
    // Built at the first call, so that a test can fill the list and set preferences before the
    // view exists. Later calls give the same view.
    MyTracksView& view()
    {
        if (!m_view) {
            MyTracksView::Links links;
            links.tracks = &live;
            links.preferences = &prefs;
            m_view = std::make_unique<MyTracksView>(std::move(links));
            m_view->resize(1000, 600);
            m_view->show();
            m_view->flush();
        }
        return *m_view;
    }
    MyTracksFilterBar& bar() { return *view().filterBar(); }
    // Looks a control up by its fixed title: "Genre" still finds it when its label already reads
    // "Techno". The check is an EXPECT because gtest's ASSERT macros need a function that returns
    // void.
    ui::FilterDropdown& dropdown(const char* title)
    {
        ui::FilterDropdown* control = bar().dropdown(QString::fromLatin1(title));
        EXPECT_NE(control, nullptr) << title;
        return *control;
    }
    // Own tracks "T0".. with genre, label and BPM cycling as given (empty: none).
    void fill(int count, QStringList genres = {}, QStringList labels = {})
    {
        library::test::fillTrackList(live, count, [&](int i, storage::Track& t) {
            // The tab shows own work, so a track without this flag would not be displayed.
            t.isOwnWork = true;
            if (!genres.isEmpty()) {
                t.genre = genres[i % genres.size()];
                // BPM comes along with the genres: 120.5, 125.5, 130.5 and so on. Two tracks
                // already fall into two different BPM entries.
                t.bpm = 120.5 + 5 * i;
            }
            if (!labels.isEmpty()) {
                t.label = labels[i % labels.size()];
            }
        });
    }

    // The order matters: the preferences take their path from the folder, and the view points to
    // the preferences and the list. Members are destroyed in reverse, so the view goes first and
    // the folder last.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    library::TrackList live;
    std::unique_ptr<MyTracksView> m_view;
};

TEST_F(MyTracksFilterBarTest, InlineMenusOfferTheirValuesAndAPickSetsTheFacet)
{
    fill(4, {QStringLiteral("Techno"), QStringLiteral("House")}, {QStringLiteral("Night & Day")});
    // The lists are read when a menu is about to open: a key press on the control.
    QTest::keyClick(&dropdown("Genre"), Qt::Key_Shift);
    // Four tracks cycle through Techno and House. A repeated genre gives one entry, and the
    // entries are sorted: House stands first although T0 is Techno.
    EXPECT_EQ(entries(dropdown("Genre").menu()),
              (QStringList{QStringLiteral("All Genres \u2713"), QStringLiteral("-"),
                           QStringLiteral("House"), QStringLiteral("Techno")}));
    // The stored label has a single ampersand. QAction reads one as a shortcut marker, so the menu
    // text doubles it.
    EXPECT_EQ(entries(dropdown("Label").menu()),
              (QStringList{QStringLiteral("All Labels \u2713"), QStringLiteral("-"),
                           QStringLiteral("Night && Day")}));
    // The 2 is the reset entry and its divider. Four tracks cannot supply twelve keys, so this
    // list does not depend on the tracks.
    EXPECT_EQ(entries(dropdown("Key").menu()).size(), 2 + 12);
    EXPECT_EQ(entries(dropdown("Key").menu()).front(), QStringLiteral("All keys \u2713"));
    EXPECT_EQ(entries(dropdown("Rating").menu()),
              (QStringList{QStringLiteral("All Ratings \u2713"), QStringLiteral("-"),
                           QString::fromUtf16(u"\u2605\u2605\u2605\u2605\u2605"),
                           QString::fromUtf16(u"\u2605\u2605\u2605\u2605+"),
                           QString::fromUtf16(u"\u2605\u2605\u2605+"),
                           QString::fromUtf16(u"\u2605\u2605+"), QString::fromUtf16(u"\u2605+")}));

    entry(dropdown("Genre").menu(), QStringLiteral("Techno"))->trigger();
    entry(dropdown("Rating").menu(), QString::fromUtf16(u"\u2605\u2605\u2605+"))->trigger();
    EXPECT_EQ(view().state().facets.genre, QStringLiteral("Techno"));
    // The entry with three stars and a plus sets a lower bound, not an exact rating.
    EXPECT_EQ(view().state().facets.minRating, 3);
    EXPECT_EQ(dropdown("Genre").labelText(), QStringLiteral("Techno"));
    view().flush();
    // Genre alone would leave T0 and T2. The facets apply together, so the rating bound removes
    // these two as well.
    EXPECT_EQ(view().displayedIds().size(), 0) << "no track is rated";
    EXPECT_EQ(view().state().tableRowLimit, kMyTracksPageSize);
}

TEST_F(MyTracksFilterBarTest, EmptyListsLeaveTheResetEntryAlone)
{
    // Filling without genres also leaves the BPM unset, so both lists have no value to offer. The
    // divider is then left out along with the values.
    fill(2);
    bar().refreshOptions();
    EXPECT_EQ(entries(dropdown("Genre").menu()), QStringList{QStringLiteral("All Genres \u2713")});
    QMenu* more = bar().moreFiltersMenu();
    EXPECT_EQ(entries(submenu(more, QStringLiteral("BPM"))),
              QStringList{QStringLiteral("All BPMs \u2713")});
    // Two tracks cannot supply 24 values, so these entries are fixed, like the two under Played. A
    // list of this kind keeps its divider even when the tracks carry nothing.
    EXPECT_EQ(entries(submenu(more, QStringLiteral("Camelot"))).size(), 2 + 24);
    EXPECT_EQ(entries(submenu(more, QStringLiteral("Played"))),
              (QStringList{QStringLiteral("All Tracks \u2713"), QStringLiteral("-"),
                           QStringLiteral("Never played"), QStringLiteral("Played")}));
}

TEST_F(MyTracksFilterBarTest, ANewValueShowsAtTheNextOpening)
{
    fill(2, {QStringLiteral("Techno")});
    bar().refreshOptions();
    // Works on a copy and puts it back with replace(), so the track in the list is not edited in
    // place.
    storage::Track changed = *live.find(QStringLiteral("T1"));
    changed.genre = QStringLiteral("Dub");
    live.replace(changed);
    // The press lands on Artist, while the new value is expected under Genre: opening one control
    // has to bring the others up to date too.
    QTest::keyClick(&dropdown("Artist"), Qt::Key_Shift);
    EXPECT_EQ(entries(dropdown("Genre").menu()),
              (QStringList{QStringLiteral("All Genres \u2713"), QStringLiteral("-"),
                           QStringLiteral("Dub"), QStringLiteral("Techno")}));
    // The edit left the BPMs of 120.5 and 125.5 alone, so there are two entries after the reset
    // entry and the divider.
    EXPECT_EQ(entries(submenu(bar().moreFiltersMenu(), QStringLiteral("BPM"))).size(), 2 + 2);
}

TEST_F(MyTracksFilterBarTest, ARestoredValueNoOptionCarriesMarksNothingUntilReset)
{
    fill(2, {QStringLiteral("Techno")});
    // Neither value occurs in the list: the genre of both tracks is Techno, and no track offers a
    // year.
    MyTracksFacets facets;
    facets.genre = QStringLiteral("Gone");
    facets.year = 1999;
    view().setFacets(facets);
    bar().refreshOptions();
    EXPECT_EQ(dropdown("Genre").labelText(), QStringLiteral("Gone"));
    // The reset entry has no mark either, since a mark there would say that no genre filter is
    // set. The label above still names the missing value.
    EXPECT_EQ(entries(dropdown("Genre").menu()),
              (QStringList{QStringLiteral("All Genres"), QStringLiteral("-"), QStringLiteral("Techno")}));
    EXPECT_EQ(entries(submenu(bar().moreFiltersMenu(), QStringLiteral("Year"))),
              QStringList{QStringLiteral("All Years")});
    // Triggering the unmarked reset entry must clear its own facet. After both resets the facets
    // equal a default set, so nothing else was left behind.
    entry(dropdown("Genre").menu(), QStringLiteral("All Genres"))->trigger();
    entry(submenu(bar().moreFiltersMenu(), QStringLiteral("Year")), QStringLiteral("All Years"))
        ->trigger();
    EXPECT_EQ(view().state().facets, MyTracksFacets{});
    EXPECT_EQ(dropdown("Genre").labelText(), QStringLiteral("Genre"));
}

TEST_F(MyTracksFilterBarTest, MoreFiltersCountsItsEightAndARepeatedPickChangesNothing)
{
    fill(3, {QStringLiteral("Techno")});
    // Has to be on for the end of the test: with saving off, the key would be absent whatever the
    // repeated pick did.
    prefs.setValue(QStringLiteral("persistFilterState"), true);
    int edits = 0;
    QObject::connect(&bar(), &MyTracksFilterBar::facetsEdited, [&edits] { ++edits; });
    QMenu* more = bar().moreFiltersMenu();
    entry(submenu(more, QStringLiteral("Format")), QStringLiteral("WAV"))->trigger();
    // T0 has a BPM of 120.5 and so supplies the entry from 120 to 124. The facet stores the bucket
    // by its lower end, 120.
    entry(submenu(bar().moreFiltersMenu(), QStringLiteral("BPM")),
          QString::fromUtf16(u"120\u2013124"))
        ->trigger();
    EXPECT_EQ(bar().moreFilters()->label(), QStringLiteral("More Filters (2)"));
    EXPECT_EQ(bar().moreFilters()->activeCount(), 2);
    bar().refreshOptions();
    entry(dropdown("Genre").menu(), QStringLiteral("Techno"))->trigger();
    // Genre has its own control on the bar and is not counted here, although its pick is the third
    // edit.
    EXPECT_EQ(bar().moreFilters()->label(), QStringLiteral("More Filters (2)"));
    EXPECT_EQ(edits, 3);
    EXPECT_EQ(view().state().facets.fileType, QStringLiteral("WAV"));
    EXPECT_EQ(view().state().facets.bpmBucket, library::BpmBucket{120});

    // The marked entry again: the facet keeps its value and nothing is saved anew.
    prefs.remove(QStringLiteral("quelto.mytracks.filter.fileType"));
    // Fetched after the removal above: if the repeated pick saved again, the key would be back.
    QMenu* format = submenu(bar().moreFiltersMenu(), QStringLiteral("Format"));
    EXPECT_EQ(entries(format), (QStringList{QStringLiteral("All Formats"), QStringLiteral("-"),
                                            QStringLiteral("WAV \u2713")}));
    entry(format, QStringLiteral("WAV"))->trigger();
    EXPECT_EQ(edits, 3);
    EXPECT_EQ(view().state().facets.fileType, QStringLiteral("WAV"));
    EXPECT_FALSE(prefs.contains(QStringLiteral("quelto.mytracks.filter.fileType")));

    // Cleared elsewhere (a chip, Clear All): the controls follow.
    view().clearAllFilters();
    // The test makes no refreshOptions() call in between, so the labels have to follow the cleared
    // state on their own.
    EXPECT_EQ(bar().moreFilters()->label(), QStringLiteral("More Filters"));
    EXPECT_EQ(dropdown("Genre").labelText(), QStringLiteral("Genre"));
}

TEST_F(MyTracksFilterBarTest, ControlsWrapWithinTheToolbarRowsWidthAndStayInPlace)
{
    fill(1);
    {
        // A second view that is never shown, on the same list and preferences. The block destroys
        // it before the fixture's view is built.
        MyTracksView::Links links;
        links.tracks = &live;
        links.preferences = &prefs;
        MyTracksView hidden(std::move(links));
        EXPECT_EQ(hidden.filterBarWidth(), 0.0) << "nothing reported yet";
    }
    view();
    // Lets pending events run, so that the width reported by the shown toolbar row has arrived.
    QCoreApplication::processEvents();
    const QWidget* toolbarRow = view().searchBox()->parentWidget();
    EXPECT_EQ(view().filterBarWidth(), toolbarRow->width());
    EXPECT_EQ(bar().flow()->computeRows(bar().width()).size(), 1);

    // Two reports in one pass: the larger holds.
    view().reportToolbarWidth(260);
    view().reportToolbarWidth(300);
    QCoreApplication::processEvents();
    // The larger value wins among reports of the same pass only. The wider toolbar row from before
    // no longer counts, or the width could never shrink.
    EXPECT_EQ(view().filterBarWidth(), 300.0);
    // Applies the new width to the layout now, so that the bar's width and rows below are measured
    // after the change.
    view().layout()->activate();
    QCoreApplication::processEvents();
    EXPECT_LE(bar().width(), 300);
    EXPECT_GT(bar().flow()->computeRows(bar().width()).size(), 1) << "the controls wrap";
    EXPECT_EQ(bar().flow()->count(), 6) << "no control moves into More Filters";
    EXPECT_LE(bar().moreFilters()->geometry().right(), 300);
}

TEST_F(MyTracksFilterBarTest, SearchFieldShowsItsClearButtonForAnyTextEvenABlank)
{
    fill(3);
    QLineEdit* search = view().searchField();
    QAbstractButton* clear = view().searchBox()->clearButton();
    EXPECT_EQ(search->placeholderText(), QString::fromUtf16(u"Search tracks\u2026"));
    // isHidden() reads the button's own hide flag and does not depend on whether its parents are
    // on screen.
    EXPECT_TRUE(clear->isHidden());
    // One blank is text too: neither the button nor the chips may trim the input before they
    // decide.
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_FALSE(clear->isHidden());
    EXPECT_EQ(view().chipLabels(), QStringList{QStringLiteral("Clear All")})
        << "a typed blank counts as an active filter";
    // The search settles after its pause; a fixed wait can end before a late timer on a busy
    // machine.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view().state().debouncedSearchQuery == QStringLiteral(" "); }, 5000));
    view().flush();
    // Text, button and chips must change at once. The settled query follows after its pause, hence
    // the second wait.
    clear->click();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(clear->isHidden());
    EXPECT_TRUE(view().chipLabels().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view().state().debouncedSearchQuery.isEmpty(); }, 5000));
    view().flush();
    EXPECT_EQ(view().displayedIds().size(), 3);
}

// Pictures of the filter bar for review: written only when QUELTO_SHOTS_DIR is set.
TEST_F(MyTracksFilterBarTest, Shots)
{
    const QString dirPath = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (dirPath.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR not set";
    }
    QDir().mkpath(dirPath);
    // Both lists have two entries and cycle in step, so a Melodic Techno track also carries the
    // label Night Shift.
    fill(60, {QStringLiteral("Melodic Techno"), QStringLiteral("Deep House")},
         {QStringLiteral("Night Shift"), QStringLiteral("Deep Current")});
    MyTracksFacets facets;
    facets.genre = QStringLiteral("Melodic Techno");
    facets.label = QStringLiteral("Night Shift");
    facets.bpmBucket = library::BpmBucket{120};
    facets.year = 2024;
    facets.minRating = 3;
    facets.played = library::PlayedFilter::NeverPlayed;
    view().setFacets(facets);
    // Waits briefly before the grab so that layout and painting can finish. The widget is a
    // parameter because a popup menu is a window of its own and is missing from a picture of the
    // view.
    const auto shoot = [&](QWidget* widget, const char* name) {
        view().flush();
        QTest::qWait(50);
        widget->grab().save(QDir(dirPath).filePath(QString::fromLatin1(name)));
    };
    view().resize(1100, 420);
    shoot(&view(), "mytracks-filterbar-chips.png");
    view().resize(620, 420);
    shoot(&view(), "mytracks-filterbar-wrapped.png");
    QMenu* more = bar().moreFiltersMenu();
    // popup() returns at once, unlike exec(), so the picture can be taken while the menu is open.
    // It then has to be hidden by hand.
    more->popup(view().mapToGlobal(QPoint(20, 100)));
    QTest::qWait(50);
    shoot(more, "mytracks-filterbar-more-menu.png");
    QMenu* lufs = submenu(more, QStringLiteral("LUFS"));
    lufs->popup(view().mapToGlobal(QPoint(200, 100)));
    QTest::qWait(50);
    shoot(lufs, "mytracks-filterbar-lufs-menu.png");
    lufs->hide();
    more->hide();
    QMenu* picker = view().scopeMenu();
    picker->popup(view().mapToGlobal(QPoint(300, 40)));
    QTest::qWait(50);
    shoot(picker, "mytracks-playlist-picker.png");
    picker->hide();
}

}  // namespace
}  // namespace quelto::mytracks
