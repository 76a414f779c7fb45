#include "ui/active_filter_pill.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "support/wheel_test_support.h"
#include "ui/pill_row.h"
#include "ui/text_elide.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using namespace Qt::StringLiterals;

TEST(ActiveFilterPillTest, OnlyTheRemoveButtonRunsTheActionAndAnIconWidensThePill)
{
    int removed = 0;
    ActiveFilterPill plain(std::nullopt, QStringLiteral("Night Shift Records"), [&] { ++removed; });
    ActiveFilterPill withIcon(QStringLiteral("tag.fill"), QStringLiteral("Night Shift Records"),
                              [&] { ++removed; });
    EXPECT_GT(withIcon.sizeHint().width(), plain.sizeHint().width());
    EXPECT_EQ(plain.label(), QStringLiteral("Night Shift Records"));

    plain.resize(plain.sizeHint());
    plain.show();
    QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(4, plain.height() / 2));
    EXPECT_EQ(removed, 0) << "the text is no button";
    QTest::mouseClick(plain.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(plain.removeButton()->geometry().right() < plain.width());
}

// A pill names its filter up to the bound the menus cut names at, with the whole text on
// hover, so that its remove button stays near. (A 200-character playlist made a chip about
// 1,130 px wide, its remove button and "Clear All" past the window's edge.)
TEST(ActiveFilterPillTest, ATextPastTheNameBoundIsCutAndWholeOnHover)
{
    const QString longName = u"Late Night Demos"_s.leftJustified(200, u'x');
    struct Case {
        QString label;
        bool cut;
    };
    for (const Case& c : {Case{u"Late Night Demos"_s, false}, Case{longName, true}}) {
        SCOPED_TRACE(c.label.left(20).toStdString());
        ActiveFilterPill pill(u"music.note.list"_s, c.label, [] {});
        EXPECT_LE(pill.sizeHint().width(), int(kNameWidth) + 60);
        EXPECT_EQ(test::toolTipOneLine(pill.toolTip()).contains(c.label), c.cut);
        EXPECT_EQ(pill.label(), c.label);
    }
}

class PillRowTest : public test::UiTest {
protected:
    int cleared = 0;
    QStringList removed;
    PillRow* row = new PillRow(u"Clear All"_s, [this] { ++cleared; });
    QWidget window;

    void SetUp() override
    {
        test::UiTest::SetUp();
        row->setParent(&window);
        window.resize(400, PillRow::kHeight);
        row->resize(window.size());
        std::vector<PillRow::Pill> pills;
        for (const QString& label : {u"Late Night Demos"_s.leftJustified(200, u'x'), u"House"_s,
                                     u"Techno"_s, u"Northern Lights Recordings"_s}) {
            pills.push_back({u"tag.fill"_s, label, [this, label] { removed << label; }});
        }
        row->setPills(pills);
        ASSERT_TRUE(test::showActive(&window));
    }
};

// The pills stay on one line 28 high and end with "Clear All"; what does not fit is reached by
// turning the ordinary wheel over the row, which scrolls it sideways (the My Tracks row
// ignored the wheel).
TEST_F(PillRowTest, OneLineThatTheOrdinaryWheelScrollsSideways)
{
    EXPECT_EQ(row->height(), PillRow::kHeight);
    EXPECT_EQ(row->pillLabels().size(), 4);
    EXPECT_EQ(row->pillLabels().at(1), u"House"_s);
    ASSERT_NE(row->clearAllButton(), nullptr);
    EXPECT_EQ(row->clearAllButton()->text(), u"Clear All"_s);
    EXPECT_FALSE(row->horizontalScrollBar()->isVisible()) << "no scroll bar";
    QScrollBar* bar = row->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the pills are wider than the row";
    for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i) {
        EXPECT_TRUE(quelto::test::turnWheel(row->viewport(), 1));
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    const QRect shown(row->viewport()->mapToGlobal(QPoint(0, 0)), row->viewport()->size());
    const QAbstractButton* clearAll = row->clearAllButton();
    EXPECT_TRUE(shown.contains(QRect(clearAll->mapToGlobal(QPoint(0, 0)), clearAll->size())))
        << "Clear All scrolled into view";
    quelto::test::turnWheel(row->viewport(), -40);
    EXPECT_EQ(bar->value(), 0) << "and back";
}

// The pills' and "Clear All"'s actions run; filling the row from an action leaves the pill
// that ran it alive until the event is over.
TEST_F(PillRowTest, ButtonsRunTheirActionsAndARefillFromOneIsSafe)
{
    QPointer<ActiveFilterPill> house = row->pills().at(1);
    row->setPills({{std::nullopt, u"Techno"_s, [this] { row->setPills({}); }}});
    EXPECT_FALSE(house.isNull()) << "deleted later";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(house.isNull());
    EXPECT_EQ(row->pillLabels(), QStringList{u"Techno"_s});
    QTest::mouseClick(row->pills().front()->removeButton(), Qt::LeftButton);
    EXPECT_TRUE(row->pillLabels().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(row->clearAllButton(), Qt::LeftButton);
    EXPECT_EQ(cleared, 1);
}

// The same pills again, as each key of a search gives them (the first one showing a row of
// "Clear All" alone): the row keeps its widgets, which run the actions given last; other pills
// make the row anew.
TEST_F(PillRowTest, TheSamePillsKeepTheirWidgetsAndRunTheActionsGivenLast)
{
    const QList<ActiveFilterPill*> before = row->pills();
    QPointer<QAbstractButton> clearAll = row->clearAllButton();
    QStringList ran;
    std::vector<PillRow::Pill> again;
    for (const ActiveFilterPill* pill : before) {
        again.push_back({pill->icon(), pill->label(), [&ran, label = pill->label()] { ran << label; }});
    }
    row->setPills(again);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(row->pills(), before);
    EXPECT_EQ(row->clearAllButton(), clearAll.data());
    QTest::mouseClick(row->pills().at(1)->removeButton(), Qt::LeftButton);
    EXPECT_EQ(ran, QStringList{u"House"_s});
    EXPECT_TRUE(removed.isEmpty()) << "the first action ran";

    again[1].icon = std::nullopt;  // the same label without its symbol is another pill
    row->setPills(again);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clearAll.isNull());
    EXPECT_EQ(row->pills().size(), 4);
    EXPECT_EQ(row->pills().at(1)->icon(), std::nullopt);

    PillRow empty(u"Clear All"_s, {});
    QPointer<QAbstractButton> alone = empty.clearAllButton();
    empty.setPills({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(empty.clearAllButton(), alone.data()) << "the row as built shows no pill either";
}

}  // namespace
}  // namespace quelto::ui
