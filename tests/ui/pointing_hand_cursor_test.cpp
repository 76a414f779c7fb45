/*
 * Checks that a button shows the pointing hand only while its window is active, as activation
 * moves between two windows, and that mouse input still reaches it.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "ui/pointing_hand_cursor.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

using PointingHandCursorTest = test::UiTest;

bool showsHand(const QWidget& w)
{
    // cursor() alone can report a shape inherited from a parent, so the attribute must confirm
    // that the widget has a cursor of its own.
    return w.testAttribute(Qt::WA_SetCursor) && w.cursor().shape() == Qt::PointingHandCursor;
}

TEST_F(PointingHandCursorTest, ShowsTheHandOnlyWhileTheWindowIsActive)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    addPointingHandCursor(button);
    addPointingHandCursor(button);
    EXPECT_EQ(button->findChildren<QObject*>(QStringLiteral("_quelto_pointing_hand")).size(), 1)
        << "one helper however often it is added";
    EXPECT_FALSE(showsHand(*button)) << "hidden window";

    ASSERT_TRUE(test::showActive(&window));
    EXPECT_TRUE(showsHand(*button));

    QWidget other;
    ASSERT_TRUE(test::showActive(&other));
    EXPECT_FALSE(showsHand(*button)) << "another window is active";
    // Without a cursor of its own the button reports its parent's, here the default arrow.
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);

    ASSERT_TRUE(test::showActive(&window));
    EXPECT_TRUE(showsHand(*button));
}

TEST_F(PointingHandCursorTest, ClicksStillReachTheControl)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Go"));
    layout->addWidget(button);
    addPointingHandCursor(button);
    ASSERT_TRUE(test::showActive(&window));
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // mouseClick delivers to the button directly, so this lookup by screen position is what would
    // notice another widget covering it.
    EXPECT_EQ(QApplication::widgetAt(button->mapToGlobal(button->rect().center())), button);
}

}  // namespace
}  // namespace quelto::ui
