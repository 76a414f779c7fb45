#include "ui/active_filter_pill.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

namespace quelto::ui {
namespace {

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

}  // namespace
}  // namespace quelto::ui
