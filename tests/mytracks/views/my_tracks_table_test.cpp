/*
 * Drives the My Tracks table through a real widget and checks columns, header sorting, row
 * selection, sent counts and tooltips. Each test fills the fixture's tracks, acts through the view
 * or through simulated mouse events, calls flush where later checks need the pending list work
 * done, and then reads the header, selection model or table model. The fixture members that the
 * view's links read stand in for the submissions and record drag prefetches, so a test steers the
 * view by changing them. Dropping the view and asking for it again plays the part of a restart,
 * with the stored preferences as what carries over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <functional>

#include "library/library_table_columns.h"
#include "library/track_list.h"
#include "library/track_sort.h"
#include "library/views/library_track_table.h"
#include "mytracks/my_tracks_table_model.h"
#include "mytracks/views/my_tracks_view.h"
#include "mytracks/views/my_tracks_view_fixture.h"
#include "platform/preferences.h"
#include "ui/application_look.h"
#include "ui/theme_environment.h"
#include "ui/ui_test_support.h"

namespace quelto::mytracks {
namespace {

using namespace Qt::StringLiterals;
using library::TableColumn;

const QString kLayoutKey = kMyTracksColumnLayoutKey.toString();

// Adds to the shared fixture a view size and links backed by plain members, plus helpers that
// address columns by meaning rather than by position on screen.
class MyTracksTableTest : public test::MyTracksViewFixture {
protected:
    MyTracksTableTest()
    {
        viewSize = QSize(1400, 700);
        // The lambdas capture the fixture and look at its members when called, so a test can
        // replace the hashes after the view exists. An id missing from the counts gives 0, and one
        // missing from the summaries gets a made-up text holding its id.
        adjustLinks = [this](MyTracksView::Links& links) {
            links.prefetchDrag = [this](const QStringList& ids) { prefetched.append(ids); };
            links.sent.count = [this](const QString& id) { return sent.value(id); };
            links.sent.summary = [this](const QString& id) {
                return summaries.value(id, u"Deep Current (sent) %1"_s.arg(id));
            };
        };
    }
    // Fetched anew on each call, because a test may reset the view and a kept header pointer would
    // then dangle.
    QHeaderView* header() { return view().table()->horizontalHeader(); }
    // Gives the logical index, which stays the same when the user moves a column. The visual
    // index, the place on screen, has to be asked of the header.
    int columnOf(TableColumn column) { return myTracksColumns().indexOf(column); }
    // Clicks the middle of the section, away from the edges where a press would start a resize,
    // then flushes so that the new order can be read at once. The section must be visible and
    // within the viewport.
    void clickHeader(TableColumn column)
    {
        const int logical = columnOf(column);
        const QPoint at(header()->sectionViewportPosition(logical) + header()->sectionSize(logical) / 2,
                        header()->height() / 2);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, at);
        view().flush();
    }
    // Gives the column id of the first sort criterion, the one that decides before the others, or
    // nothing when no sort is set.
    std::optional<QString> leadingSort()
    {
        const library::TrackSortOrder& order = view().state().sortOrder;
        return order.empty() ? std::nullopt : library::trackSortColumnID(order.front());
    }

    QList<QStringList> prefetched;
    QHash<QString, int> sent;
    QHash<QString, QString> summaries;
};

TEST_F(MyTracksTableTest, DefaultColumnsAndAnOlderStoredLayout)
{
    fill(2);
    QStringList hidden;
    for (int c = 0; c < header()->count(); ++c) {
        if (header()->isSectionHidden(c)) {
            hidden.append(myTracksColumns().at(c).id.toString());
        }
    }
    EXPECT_EQ(hidden, (QStringList{u"mixType"_s, u"album"_s, u"camelot"_s, u"duration"_s,
                                   u"rms"_s, u"added"_s}));
    EXPECT_EQ(header()->visualIndex(columnOf(TableColumn::Sent)), 3);

    // A layout stored before the Sent column existed: its order and widths hold, Sent joins
    // after the artist.
    library::ColumnLayout older = library::defaultColumnLayout();
    // Positions in the layout are visual positions, so after the swap the title is entry 2 and the
    // width below belongs to it. With Sent put in after the artist, the expected order is artist
    // 1, Sent 2, title 3.
    std::swap(older[1], older[2]);  // artist before title
    older[2].width = 260;
    prefs.setValue(kLayoutKey, library::encodeColumnLayout(older));
    // The next header() call builds a new view, which reads the layout just written.
    m_view.reset();
    EXPECT_EQ(header()->visualIndex(columnOf(TableColumn::Artist)), 1);
    EXPECT_EQ(header()->visualIndex(columnOf(TableColumn::Sent)), 2);
    EXPECT_EQ(header()->visualIndex(columnOf(TableColumn::Title)), 3);
    EXPECT_EQ(header()->sectionSize(columnOf(TableColumn::Title)), 260);

    // A moved column is stored by id and survives the next view.
    header()->moveSection(header()->visualIndex(columnOf(TableColumn::Lufs)), 1);
    // Read back from the preferences rather than from the header, to show that the move itself
    // stored the layout before the view goes away.
    const library::ColumnLayout stored =
        library::decodeColumnLayout(prefs.stringValue(kLayoutKey).value_or(QString()), myTracksColumns());
    EXPECT_EQ(stored[1].column, TableColumn::Lufs);
    m_view.reset();
    EXPECT_EQ(header()->visualIndex(columnOf(TableColumn::Lufs)), 1);
}

TEST_F(MyTracksTableTest, HeaderClicksLeadTheSortAndUnsortableColumnsKeepTheIndicator)
{
    // Labels run against the ids: T0 gets Label 2, T1 Label 1 and T2 Label 0, so an ascending
    // label sort puts T2 first and the reversed one T0.
    fill(3, [](int i, storage::Track& t) { t.label = u"Label %1"_s.arg(2 - i); });  // T2 first
    clickHeader(TableColumn::Label);
    EXPECT_EQ(leadingSort(), u"label"_s);
    EXPECT_EQ(view().displayedIds().first(), u"T2"_s);
    clickHeader(TableColumn::Label);  // it led: reversed
    EXPECT_EQ(view().state().sortOrder.front().direction, library::SortDirection::Reverse);
    EXPECT_EQ(view().displayedIds().first(), u"T0"_s);
    const library::TrackSortOrder before = view().state().sortOrder;
    // A header may move its own sort arrow on a click, so the indicator is checked as well as the
    // sort order: both must still name the label column, reversed.
    for (TableColumn column : {TableColumn::Sent, TableColumn::Waveform, TableColumn::Artwork}) {
        clickHeader(column);
        EXPECT_EQ(view().state().sortOrder.size(), before.size());
        EXPECT_EQ(leadingSort(), u"label"_s);
        EXPECT_EQ(header()->sortIndicatorSection(), columnOf(TableColumn::Label));
        EXPECT_EQ(header()->sortIndicatorOrder(), Qt::DescendingOrder);
    }
}

TEST_F(MyTracksTableTest, SelectionIsMirroredInRowRangesAndPrefetchedForADrag)
{
    fill(6);
    view().setSelection({u"T1"_s, u"T2"_s, u"T4"_s});
    ASSERT_FALSE(prefetched.isEmpty());
    QStringList asked = prefetched.last();
    // Sorted before comparing, since the order in which the ids are handed over is not part of
    // what is tested.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{u"T1"_s, u"T2"_s, u"T4"_s}));
    QItemSelectionModel* selection = view().table()->selectionModel();
    // Counts ranges, not rows: T1 and T2 are neighbours and share one range, T4 is alone, so three
    // rows make two ranges.
    EXPECT_EQ(selection->selection().size(), 2);
    EXPECT_EQ(selection->selectedRows().size(), 3);

    // The list re-sorts (a reset): the mirrored rows follow the ids.
    library::TrackSortOrder byTitle{
        library::trackSortComparator(u"title", library::SortDirection::Reverse)};
    // A model reset clears a Qt selection model, so the rows found afterwards must have been
    // selected again from the ids.
    view().setSortOrder(byTitle);
    view().flush();
    QList<int> rows;
    for (const QModelIndex& index : selection->selectedRows()) {
        rows.append(index.row());
    }
    // The selection model promises no row order.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{1, 2, 4}));  // T0 leads now: T1, T2, then T4
}

// A shift-click extends from the row the user last saw selected: the reveal of the playing
// track (the window selects it, then the tab brings it into view) and a sort that keeps the
// selection move the anchor to the row they select, never leaving it at an earlier click.
TEST_F(MyTracksTableTest, AShiftClickExtendsFromTheRowLastSelected)
{
    fill(12);
    library::LibraryTrackTable* table = view().table();
    const library::LibraryTableModel& model = table->tableModel();
    // A failed assertion inside this lambda leaves only the lambda, not the test. The row is
    // looked up at click time because sorting moves the tracks.
    const auto click = [&](const QString& id, Qt::KeyboardModifiers mods = {}) {
        const int row = model.rowOf(id);
        ASSERT_GE(row, 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, mods,
                          QPoint(250, table->rowViewportPosition(row) + table->rowHeight(row) / 2));
    };
    // Collects the ids of both end rows and those between them. Either end may be the upper one,
    // as the sort direction decides.
    const auto between = [&](const QString& from, const QString& to) {
        QSet<QString> ids;
        const int a = model.rowOf(from);
        const int b = model.rowOf(to);
        for (int row = std::min(a, b); row <= std::max(a, b); ++row) {
            ids.insert(model.trackIdAt(row));
        }
        return ids;
    };
    const auto reveal = [&](const QString& id) {
        view().setSelection({id});
        view().revealTrack(id);
    };
    const auto sortByTitle = [&](library::SortDirection direction) {
        view().setSortOrder({library::trackSortComparator(u"title", direction)});
        view().flush();
    };
    // Each case names the row that should be the anchor. In the first, an anchor left at the
    // earlier click would span T2 to T7 instead of T9 to T7.
    const struct {
        const char* name;
        std::function<void()> before;
        QString anchor;
        QString shiftClicked;
    } cases[] = {
        {"after the reveal", [&] { click(u"T2"_s); reveal(u"T9"_s); }, u"T9"_s, u"T7"_s},
        {"after a sort that keeps the selection",
         [&] { click(u"T3"_s); sortByTitle(library::SortDirection::Reverse); }, u"T3"_s, u"T6"_s},
        {"after the reveal and a sort",
         [&] {
             click(u"T0"_s);
             reveal(u"T8"_s);
             sortByTitle(library::SortDirection::Reverse);
         },
         u"T8"_s, u"T10"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one view, and some leave it in reverse order with rows selected, so each
        // starts from the same sort and no selection.
        sortByTitle(library::SortDirection::Forward);
        view().setSelection({});
        c.before();
        // Worked out after the case's steps, since a sort changes which tracks lie between the two
        // ends, and before the shift-click.
        const QSet<QString> expected = between(c.anchor, c.shiftClicked);
        ASSERT_GT(expected.size(), 1);
        click(c.shiftClicked, Qt::ShiftModifier);
        EXPECT_EQ(table->selectedIds(), expected);
    }
}

// Each painted cell asks the selection model, which walks its ranges: a selection scattered
// over hundreds of ranges stays in the id set alone.
TEST_F(MyTracksTableTest, AWidelyScatteredSelectionIsNotMirrored)
{
    fill(600);
    // Lets the list hold all 600 tracks, so that a row limit is not what keeps the selection
    // small.
    view().setRowLimit(600);
    view().flush();
    QSet<QString> everyOther;
    // Takes the 300 even ids, T0 to T598, so that ids next to each other in number are never both
    // selected.
    for (int i = 0; i < 600; i += 2) {
        everyOther.insert(u"T%1"_s.arg(i));
    }
    view().setSelection(everyOther);
    EXPECT_TRUE(view().table()->selectionModel()->selection().isEmpty());
    EXPECT_EQ(view().selection(), everyOther);
    // A small selection is mirrored again afterwards, so skipping the wide one is not a lasting
    // state.
    view().setSelection({u"T1"_s, u"T2"_s});
    EXPECT_EQ(view().table()->selectionModel()->selectedRows().size(), 2);
}

TEST_F(MyTracksTableTest, SentCellsFollowTheSubmissions)
{
    fill(2);
    sent = {{u"T1"_s, 2}};
    MyTracksTableModel& model = *view().tableModel();
    const auto count = [&](const QString& id) {
        return model.index(model.rowOf(id), columnOf(TableColumn::Sent))
            .data(library::LibraryTableModel::SentCountRole)
            .toInt();
    };
    EXPECT_EQ(count(u"T1"_s), 2);
    // The new hash no longer holds T1, so its count falls back to 0. Both tracks are checked: one
    // gains a count and the other loses it.
    sent = {{u"T0"_s, 1}};
    view().submissionsChanged();
    EXPECT_EQ(count(u"T0"_s), 1);
    EXPECT_EQ(count(u"T1"_s), 0);
}

// The tooltip of a cell that holds outside text (the submissions' labels, a failure reason): the
// whole text, shown as written, wrapped at a readable width instead of one line running past a
// laptop screen's edge.
TEST_F(MyTracksTableTest, LongTooltipsWrapAndShowTheWholeText)
{
    // The phrase is 34 characters long, so seven copies give 238 and the cut leaves 200, ending in
    // a letter rather than a space.
    const QString label = u"Midnight Harbour Sound Collective "_s.repeated(7).left(200);
    // The tags and the ampersand would vanish or change if the tooltip read the text as rich text,
    // which makes the comparison below fail.
    const QString reason = u"Decoder gave up at <b>frame</b> 12 & more: "_s + label;
    fill(2, [&reason](int i, storage::Track& t) {
        if (i == 1) {
            t.analysisStatus = analysis::AnalysisStatus::Failed;
            t.analysisFailureReason = reason;
        }
    });
    sent = {{u"T0"_s, 1}};
    summaries = {{u"T0"_s, label + u" (accepted)"_s}};
    view().submissionsChanged();
    ASSERT_TRUE(ui::test::showActive(&view()));
    struct Case {
        const char* name;
        QString id;
        TableColumn column;
        QString whole;
    };
    const Case cases[] = {
        {"Sent", u"T0"_s, TableColumn::Sent, label + u" (accepted)"_s},
        {"failure reason", u"T1"_s, TableColumn::Title, reason},
    };
    MyTracksTableModel& model = *view().tableModel();
    QAbstractItemView* table = view().table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel* tip = ui::test::toolTipOver(table, model.index(model.rowOf(c.id), columnOf(c.column)));
        ASSERT_NE(tip, nullptr);
        // The wrapped text is brought back to one line first, so that the line breaks don't count
        // as a difference.
        EXPECT_EQ(ui::test::toolTipOneLine(tip->text()), c.whole) << "whole, and not read as markup";
        EXPECT_LE(tip->width(), 640) << "wrapped, not one line across the screen";
        EXPECT_GE(tip->height(), 3 * tip->fontMetrics().height()) << "on several lines";
        // The tip has to be gone before the next case looks for its own.
        ASSERT_TRUE(ui::test::hideToolTip(tip));
    }
}

// Pictures of the table for review: written only when QUELTO_SHOTS_DIR is set.
TEST_F(MyTracksTableTest, Shots)
{
    const QString dirPath = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (dirPath.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR not set";
    }
    QDir().mkpath(dirPath);
    // The running application's look: its fonts and the scheme's palette.
    ui::setUpApplicationLook();
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that run after this one.
    const QPalette stock = QApplication::palette();
    QApplication::setPalette(ui::paletteFor(*ui::applicationScheme()));
    // The remainders vary the cells from row to row and leave some empty. Track 12, for example,
    // has no artist, the label Night Shift, a flac path, year 2022 and a loudness of -8.96.
    fill(60, [](int i, storage::Track& t) {
        t.title = u"Song %1"_s.arg(i, 3, 10, QLatin1Char('0'));
        t.artist = i % 4 ? std::optional<QString>(u"Nova Drift"_s) : std::nullopt;
        t.label = i % 3 ? u"Deep Current"_s : u"Night Shift"_s;
        t.genre = u"Melodic Techno"_s;
        t.year = 2020 + i % 5;
        t.bpm = 118.0 + (i % 12);
        t.musicalKey = u"A minor"_s;
        t.durationSeconds = 300.0 + i;
        t.lufsIntegrated = -7.96 - (i % 5) * 0.5;
        t.lufsRange = i % 7 ? std::optional<double>(5.0 + i % 3) : std::nullopt;
        t.crestFactor = 9.0 + (i % 4) * 0.3;
        t.starRating = i % 6;
        t.playCount = i % 2;
        t.filePath = u"/home/u/%1.%2"_s.arg(i).arg(i % 3 ? u"wav"_s : u"flac"_s);
        if (i == 5) {
            t.analysisStatus = analysis::AnalysisStatus::Unreachable;
        } else if (i == 6) {
            t.analysisStatus = analysis::AnalysisStatus::Failed;
        }
    });
    sent = {{u"T0"_s, 1}, {u"T2"_s, 3}, {u"T3"_s, 2}, {u"T7"_s, 1}};
    view().submissionsChanged();
    view().setCurrentTrack(u"T3"_s, true);
    view().setSelection({u"T8"_s, u"T9"_s});
    view().flush();
    ui::test::showActive(&view());
    // Runs the event loop for a moment so that pending layout and paint events are handled before
    // the picture is taken.
    QTest::qWait(50);
    view().grab().save(QDir(dirPath).filePath(u"mytracks-table.png"_s));
    // The view goes before the palette is put back, so it never sees that change.
    m_view.reset();
    QApplication::setPalette(stock);
}

}  // namespace
}  // namespace quelto::mytracks
