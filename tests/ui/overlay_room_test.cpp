#include "ui/overlay_room.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "library/views/batch_tag_field.h"
#include "ui/genre_token_field.h"
#include "ui/layout_settle.h"
#include "ui/suggesting_info_row.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

constexpr int kRowHeight = 20;

// A host like a tab: a list with a count strip under it, and a panel of buttons beside it; and a
// card over the host's bottom-right corner, across the panel and the list's right end.
class OverlayRoomTest : public test::UiTest {
protected:
    OverlayRoomTest()
    {
        host.resize(600, 400);
        auto* row = new QHBoxLayout(&host);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* column = new QVBoxLayout;
        list = new QTableView(&host);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->verticalHeader()->hide();
        list->setShowGrid(false);
        list->verticalHeader()->setMinimumSectionSize(kRowHeight);
        list->verticalHeader()->setDefaultSectionSize(kRowHeight);
        list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        rows.setColumnCount(1);
        addRows(100);
        list->setModel(&rows);
        column->addWidget(list, 1);
        strip = new QWidget(&host);
        strip->setFixedHeight(30);
        column->addWidget(strip);
        row->addLayout(column, 1);
        panel = new QScrollArea(&host);
        panel->setFixedWidth(200);
        panel->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* buttons = new QVBoxLayout(content);
        for (int i = 0; i < 12; ++i) {
            lastButton = new QPushButton(u"Button %1"_s.arg(i), content);
            lastButton->setFixedHeight(30);
            buttons->addWidget(lastButton);
        }
        panel->setWidget(content);
        row->addWidget(panel);
        card = new QWidget(&host);
        card->setGeometry(host.width() - 250 - 12, host.height() - 100 - 12, 250, 100);
        room = new OverlayRoom(host);
        EXPECT_TRUE(test::showActive(&host));
    }

    void addRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            rows.appendRow(new QStandardItem(u"Row %1"_s.arg(rows.rowCount())));
        }
    }

    // The host's rectangle of a widget.
    QRect inHost(const QWidget* widget) const
    {
        return {widget->mapTo(&host, QPoint(0, 0)), widget->size()};
    }

    // The list's own end of range: its rows less its viewport.
    int listEnd() const { return rows.rowCount() * kRowHeight - list->viewport()->height(); }

    // The list's last row in the host, with the list scrolled to its end.
    QRect lastRowAtTheEnd() const
    {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const QRect row = list->visualRect(rows.index(rows.rowCount() - 1, 0));
        return row.translated(list->viewport()->mapTo(&host, QPoint(0, 0)));
    }

    QWidget host;
    QStandardItemModel rows;
    QTableView* list = nullptr;
    QWidget* strip = nullptr;
    QScrollArea* panel = nullptr;
    QPushButton* lastButton = nullptr;
    QWidget* card = nullptr;
    OverlayRoom* room = nullptr;
};

// Each area under the card can scroll its end right above the card, and keeps its size; the room
// is what the card covers of it, and goes with the card.
TEST_F(OverlayRoomTest, GivesEachCoveredAreaTheRoomTheCardTakes)
{
    const QSize listSize = list->size();
    const QSize panelSize = panel->size();
    room->setCover(card->geometry());
    EXPECT_EQ(list->size(), listSize);
    EXPECT_EQ(panel->size(), panelSize);
    EXPECT_EQ(bottomRoom(*list), inHost(list->viewport()).bottom() + 1 - card->y());
    EXPECT_EQ(lastRowAtTheEnd().bottom() + 1, card->y()) << "the last row right above the card";

    panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_LT(inHost(lastButton).bottom(), card->y());
    EXPECT_TRUE(inHost(panel->viewport()).contains(inHost(lastButton)));

    room->setCover({});
    EXPECT_EQ(bottomRoom(*list), 0);
    EXPECT_EQ(bottomRoom(*panel), 0);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), listEnd());
    EXPECT_EQ(lastRowAtTheEnd().bottom(), inHost(list->viewport()).bottom());
}

// The list lays itself out again as rows come and go and as it resizes: the room stays on top of
// its own range, and a position inside the room is kept when rows are added.
TEST_F(OverlayRoomTest, TheRoomOutlivesTheAreasOwnChanges)
{
    room->setCover(card->geometry());
    const int extra = bottomRoom(*list);
    ASSERT_GT(extra, 0);
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int atTheEnd = bar->value();

    addRows(7);
    QCoreApplication::processEvents();  // the list's posted layout
    EXPECT_EQ(bar->maximum(), listEnd() + extra);
    EXPECT_EQ(bar->value(), atTheEnd) << "kept, not bounded to the list's own end";

    rows.removeRows(0, 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->maximum(), listEnd() + extra);

    host.resize(600, 360);
    room->setCover(card->geometry().translated(0, -40));
    QCoreApplication::processEvents();
    EXPECT_EQ(lastRowAtTheEnd().bottom() + 1, card->y() - 40);
}

// A list scrolled into the room that shrinks until it fits (a search that leaves a few rows)
// shows them from its top, not scrolled away above an empty view.
TEST_F(OverlayRoomTest, AListThatShrinksUntilItFitsShowsItsRows)
{
    room->setCover(card->geometry());
    QScrollBar* bar = list->verticalScrollBar();
    for (const int kept : {1, 4}) {
        SCOPED_TRACE(kept);
        addRows(100 - rows.rowCount());
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum());
        rows.removeRows(kept, rows.rowCount() - kept);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(list->visualRect(rows.index(0, 0)).top(), 0);
        EXPECT_GT(bottomRoom(*list), 0) << "the room stays for the rows under the card";
    }
}

// Rows added by exactly the room make the list set its range to the very end the room had made,
// which announces nothing; reaching the end measures again.
TEST_F(OverlayRoomTest, RowsAddingUpToTheRoomStillLeaveIt)
{
    card->move(card->x(), inHost(list->viewport()).bottom() + 1 - 5 * kRowHeight);
    room->setCover(card->geometry());
    const int extra = bottomRoom(*list);
    ASSERT_EQ(extra, 5 * kRowHeight);
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);
    addRows(extra / kRowHeight);
    QCoreApplication::processEvents();

    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->maximum(), listEnd() + extra);
    EXPECT_EQ(lastRowAtTheEnd().bottom() + 1, card->y());
}

// A list that fits, under the card by less than a scroll bar's width: the room brings the scroll
// bar, which narrows the list's viewport, and the room stays all the same (the owner places the
// card again on each change, as the main window does).
TEST_F(OverlayRoomTest, TheScrollBarTheRoomBringsLeavesTheRoomAsItIs)
{
    rows.removeRows(3, rows.rowCount() - 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->verticalScrollBar()->isVisible(); }, 1000));
    const QRect cover(inHost(list).right() - 4, 200, 250, 100);
    int placings = 0;
    QObject::connect(room, &OverlayRoom::placementChanged, room, [&] {
        ++placings;
        room->setCover(cover);
    });
    room->setCover(cover);
    QTest::qWait(300);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_GT(bottomRoom(*list), 0);
    EXPECT_LE(placings, 3) << "settled";
}

// A list wider than its view shows a sideways scroll bar at its foot, under the card: the room is
// what the card covers of the view that holds the rows, so the last row still ends right above
// the card.
TEST_F(OverlayRoomTest, ASidewaysScrollBarUnderTheCardTakesNoRoom)
{
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setColumnWidth(0, 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->horizontalScrollBar()->isVisible(); }, 1000));
    ASSERT_TRUE(inHost(list->horizontalScrollBar()).intersects(card->geometry()));
    room->setCover(card->geometry());
    EXPECT_EQ(bottomRoom(*list), inHost(list->viewport()).bottom() + 1 - card->y());
    EXPECT_EQ(lastRowAtTheEnd().bottom() + 1, card->y()) << "the last row right above the card";
}

// No room where it would not help: a list scrolled per row, an area inside another's content
// (the outer one scrolls), an area that never scrolls vertically.
TEST_F(OverlayRoomTest, LeavesAreasThatCannotUseRoomAlone)
{
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    auto* inner = new QScrollArea(panel->widget());
    panel->widget()->layout()->addWidget(inner);
    auto* chips = new QScrollArea(&host);
    chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chips->setGeometry(0, 0, 300, 40);
    chips->show();
    card->setGeometry(host.rect());  // over all of them
    card->raise();
    QCoreApplication::processEvents();

    room->setCover(card->geometry());
    EXPECT_EQ(bottomRoom(*list), 0);
    EXPECT_EQ(bottomRoom(*inner), 0);
    EXPECT_EQ(bottomRoom(*chips), 0);
    EXPECT_GT(bottomRoom(*panel), 0);
    EXPECT_EQ(list->verticalScrollBar()->maximum(),
              rows.rowCount() - list->viewport()->height() / kRowHeight);
}

// A card over a floor's columns rests above the floor; a hidden floor, or one under other
// columns, holds nothing.
TEST_F(OverlayRoomTest, FloorsHoldTheCardAbove)
{
    OverlayRoom::markFloor(strip);
    const QRect floor = inHost(strip);
    EXPECT_EQ(room->floorFor(floor.right() - 10, floor.right() + 100), floor.top());
    EXPECT_EQ(room->floorFor(floor.right() + 1, host.width() - 1), host.height())
        << "beside the floor";
    strip->hide();
    EXPECT_EQ(room->floorFor(floor.left(), floor.right()), host.height());
}

// While a card shows, an area or floor that changes under the host asks for placing again, once;
// with no card, nothing asks.
TEST_F(OverlayRoomTest, AsksForPlacingWhenWhatLiesUnderChanges)
{
    OverlayRoom::markFloor(strip);
    QSignalSpy placing(room, &OverlayRoom::placementChanged);
    room->setCover(card->geometry());
    panel->setFixedWidth(180);
    strip->setFixedHeight(40);
    EXPECT_TRUE(placing.wait(1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(placing.count(), 1) << "the changes of one layout pass ask once";

    room->setCover({});
    placing.clear();
    panel->setFixedWidth(160);
    EXPECT_FALSE(placing.wait(200));
}

// The panel's buttons as they take the focus from the keyboard or from code: each ends clear of
// the card, with its clearance above it, the panel scrolling as far as the card's room allows.
TEST_F(OverlayRoomTest, AControlFocusedUnderTheCardScrollsClearOfIt)
{
    room->setCover(card->geometry());
    const QList<QPushButton*> buttons = panel->widget()->findChildren<QPushButton*>();
    QScrollBar* bar = panel->verticalScrollBar();
    // At least its clearance above the card (exactly, once scrolled there), or as near as the
    // room lets the panel's end come.
    const auto expectClear = [&](const QWidget* button, bool scrolledThere) {
        const int clearance = card->y() - (inHost(button).bottom() + 1);
        if (bar->value() == bar->maximum()) {
            EXPECT_GE(clearance, 0);
        } else if (scrolledThere) {
            EXPECT_EQ(clearance, OverlayRoom::kFocusClearance);
        } else {
            EXPECT_GE(clearance, OverlayRoom::kFocusClearance);
        }
        EXPECT_TRUE(inHost(panel->viewport()).contains(inHost(button)));
    };

    // From code: each button in turn, with the panel at its top.
    for (QPushButton* button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        bar->setValue(0);
        const bool covered =
            inHost(button).adjusted(0, 0, 0, OverlayRoom::kFocusClearance).intersects(card->geometry());
        button->setFocus();
        QTest::qWait(10);
        if (covered) {
            expectClear(button, true);
        } else {
            EXPECT_EQ(bar->value(), 0) << "what is in sight stays put";
        }
    }

    // With Tab from the first button to the last, and back with Backtab.
    bar->setValue(0);
    buttons.first()->setFocus(Qt::TabFocusReason);
    for (QPushButton* button : buttons.mid(1)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::qWait(10);
        SCOPED_TRACE(button->text().toStdString());
        expectClear(button, false);
    }
    EXPECT_GT(bar->value(), bar->maximum() - bottomRoom(*panel)) << "into the room";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::qWait(10);
    expectClear(buttons.at(buttons.size() - 2), false);
}

// The fields whose list of suggestions opens under them while they have the focus, each in a
// section of the panel with more controls below it. Typing opens the list; Tab goes on to the
// next control (or code gives it the focus), and the list closes as the field loses the focus.
// That control ends in sight, and clear of the card when one shows, not where it would have lain
// with the list still open.
TEST_F(OverlayRoomTest, AControlFocusedAsAListOfSuggestionsClosesAboveItShowsInSight)
{
    // A panel low enough that the open list (eight rows at most) is taller than what it shows
    // above the card, or above Qt's margin without one.
    host.resize(600, 220);
    card->setGeometry(host.width() - 250 - 12, host.height() - 100 - 12, 250, 100);
    QStringList names;
    for (int i = 0; i < 20; ++i) {
        names.append(u"tag %1"_s.arg(i));
    }
    const struct {
        const char* name;
        std::function<QLineEdit*(QWidget& section)> make;
    } fields[] = {
        {"a suggesting row",
         [&](QWidget& section) {
             auto* row = new SuggestingInfoRow(u"Tags"_s, names, 60, {}, false, {}, &section);
             section.layout()->addWidget(row);
             return row->lineEdit();
         }},
        {"a genre field",
         [&](QWidget& section) {
             auto* field = new GenreTokenField(names, {}, u"Add genre"_s, &section);
             section.layout()->addWidget(field);
             return field->inputEdit();
         }},
        {"a batch tag field",
         [&](QWidget& section) {
             auto* field = new library::BatchTagField(u"Add tag"_s, &section);
             field->setSuggestions(names);
             section.layout()->addWidget(field);
             return field->input();
         }},
    };
    auto* content = panel->widget();
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    for (int i = 0; i < 8; ++i) {  // enough below that the panel's end holds nothing back
        auto* more = new QPushButton(u"More %1"_s.arg(i), content);
        more->setFixedHeight(30);
        column->addWidget(more);
    }
    QWidget* before = column->itemAt(5)->widget();
    QWidget* next = column->itemAt(6)->widget();
    QScrollBar* bar = panel->verticalScrollBar();
    for (const auto& field : fields) {
        SCOPED_TRACE(field.name);
        // A level down, as in an inspector's section.
        auto* section = new QWidget(content);
        new QVBoxLayout(section);
        QLineEdit* edit = field.make(*section);
        column->insertWidget(6, section);
        QWidget::setTabOrder(before, edit);
        QWidget::setTabOrder(edit, next);
        const struct {
            const char* name;
            bool withCard;
            bool byCode;  // else with Tab
        } ways[] = {
            {"Tab, with the card", true, false},
            {"Tab, without a card", false, false},
            {"from code, with the card", true, true},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            room->setCover(way.withCard ? card->geometry() : QRect());
            // The widgets just placed show from the event loop, then lay out.
            QCoreApplication::processEvents();
            settleLayouts();
            bar->setValue(section->y());  // the field at the panel's top
            const int closed = content->height();
            edit->setFocus(Qt::TabFocusReason);
            edit->selectAll();  // what the last round typed
            QTest::keyClick(edit, Qt::Key_T);
            ASSERT_TRUE(QTest::qWaitFor([&] { return content->height() > closed + 150; }, 5000))
                << "the list opens";
            if (way.byCode) {
                next->setFocus();
            } else {
                QTest::keyClick(edit, Qt::Key_Tab);
            }
            ASSERT_EQ(QApplication::focusWidget(), next);
            ASSERT_TRUE(QTest::qWaitFor([&] { return content->height() == closed; }, 5000))
                << "the list closes";
            QTest::qWait(10);
            EXPECT_TRUE(inHost(panel->viewport()).contains(inHost(next))) << "in sight";
            if (way.withCard && bar->value() < bar->maximum()) {
                EXPECT_LE(inHost(next).bottom() + 1 + OverlayRoom::kFocusClearance, card->y())
                    << "clear of the card";
            }
        }
        delete section;
    }
}

// The list's current row moved with the keyboard, down row by row, a page, to the end: it ends
// clear of the card wherever it goes, right above it at the last row. A click on a row half under
// the card moves nothing, or the row would slip from under the pointer mid-click.
TEST_F(OverlayRoomTest, AListsCurrentRowMovedByKeysEndsClearOfTheCard)
{
    room->setCover(card->geometry());
    QScrollBar* bar = list->verticalScrollBar();
    list->setFocus();
    list->setCurrentIndex(rows.index(0, 0));
    bar->setValue(0);
    const auto rowInHost = [&](int row) {
        const QRect cell = list->visualRect(rows.index(row, 0));
        return QRect(list->viewport()->mapTo(&host, QPoint(0, cell.top())),
                     QSize(list->viewport()->width(), cell.height()));
    };
    const auto expectCurrentClear = [&] {
        QTest::qWait(10);
        const QRect current = rowInHost(list->currentIndex().row());
        EXPECT_FALSE(current.intersects(card->geometry())) << "clear of the card";
        EXPECT_TRUE(inHost(list->viewport()).contains(current)) << "in sight";
    };
    for (int row = 1; row < rows.rowCount(); ++row) {
        SCOPED_TRACE(row);
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentIndex().row(), row);
        expectCurrentClear();
    }
    EXPECT_EQ(rowInHost(rows.rowCount() - 1).bottom() + 1, card->y())
        << "the last row right above the card";
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } moves[] = {{"to the top", Qt::Key_Home, Qt::ControlModifier},
                 {"a page down", Qt::Key_PageDown, Qt::NoModifier},
                 {"another page down", Qt::Key_PageDown, Qt::NoModifier},
                 {"to the end", Qt::Key_End, Qt::ControlModifier}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        QTest::keyClick(list, move.key, move.modifiers);
        expectCurrentClear();
    }

    bar->setValue(0);
    QCoreApplication::processEvents();
    int straddling = 0;
    while (rowInHost(straddling).bottom() < card->y()) {
        ++straddling;
    }
    ASSERT_LT(rowInHost(straddling).top(), card->y()) << "a row half under the card";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(10, list->visualRect(rows.index(straddling, 0)).center().y()));
    QTest::qWait(10);
    EXPECT_EQ(list->currentIndex().row(), straddling);
    EXPECT_EQ(bar->value(), 0) << "a click moves nothing";
}

// A click's focus moves nothing, or the control would slip from under the pointer mid-click;
// and with no card, the focus scrolls the panel only as Qt does.
TEST_F(OverlayRoomTest, ClicksAndNoCardLeaveTheFocusAlone)
{
    room->setCover(card->geometry());
    QScrollBar* bar = panel->verticalScrollBar();
    QPushButton* straddling = nullptr;
    for (QPushButton* button : panel->widget()->findChildren<QPushButton*>()) {
        if (inHost(button).top() < card->y() && inHost(button).bottom() >= card->y()) {
            straddling = button;
        }
    }
    ASSERT_TRUE(straddling) << "a button half under the card";
    QTest::mousePress(straddling, Qt::LeftButton, {}, QPoint(10, 4));
    EXPECT_EQ(QApplication::focusWidget(), straddling);
    QTest::qWait(10);
    EXPECT_EQ(bar->value(), 0);
    QTest::mouseRelease(straddling, Qt::LeftButton, {}, QPoint(10, 4));

    room->setCover({});
    lastButton->setFocus();
    QTest::qWait(10);
    EXPECT_EQ(bar->value(), 0);
}

}  // namespace
}  // namespace quelto::ui
