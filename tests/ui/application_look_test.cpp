#include "ui/application_look.h"

#include <gtest/gtest.h>

#include <memory>

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTest>

namespace quelto::ui {
namespace {

// A filter menu of thousands of artists: one column that scrolls, within the screen, instead
// of columns spread across it with most entries out of reach.
TEST(ApplicationLook, MenusTallerThanTheScreenScrollInOneColumn)
{
    std::unique_ptr<QStyle> style(createApplicationStyle());
    EXPECT_EQ(style->styleHint(QStyle::SH_Menu_Scrollable), 1);

    QMenu single;
    single.setStyle(style.get());
    single.addAction(QStringLiteral("Artist 2999"));
    QMenu menu;
    menu.setStyle(style.get());
    for (int i = 0; i < 3000; ++i) {
        menu.addAction(QStringLiteral("Artist %1").arg(i));
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    menu.popup(screen.topLeft());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_LE(menu.height(), screen.height());
    EXPECT_LT(menu.width(), 2 * single.sizeHint().width()) << "one column";
    menu.hide();
}

}  // namespace
}  // namespace quelto::ui
