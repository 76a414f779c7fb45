/*
 * Shows, hides and reshows a loading view, checking that its spinner follows visibility and its
 * appearance signal comes once.
 */
#include "app/views/loading_view.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ui/views/busy_spinner.h"

namespace quelto::app {
namespace {

TEST(LoadingViewTest, SpinsWhileShownAndAnnouncesItsFirstAppearanceOnce)
{
    LoadingView view;
    auto* spinner = view.findChild<ui::BusySpinner*>();
    ASSERT_NE(spinner, nullptr);
    QSignalSpy appeared(&view, &LoadingView::appeared);

    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(spinner->isSpinning());
    // QRectF keeps the half pixel that QRect's integer centre drops.
    EXPECT_EQ(QRectF(spinner->geometry()).center().x(), view.width() / 2.0);
    EXPECT_LT(QRectF(spinner->geometry()).center().y(), view.height() / 2.0) << "above the text";
    // The signal may have come during the exposure wait; wait() sees only later ones.
    ASSERT_TRUE(appeared.count() == 1 || appeared.wait(5000));

    view.hide();
    EXPECT_FALSE(spinner->isSpinning());
    view.show();
    // Runs events already posted, so a repeated signal among them would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(appeared.count(), 1) << "only the first appearance";
}

}  // namespace
}  // namespace quelto::app
