/*
 * Checks the submenus that addFilterSubmenu hangs under a parent menu: a reset entry, then a
 * divider and the choices, if there are choices. Menus are read back as lists of strings and
 * entries are triggered directly, so nothing has to be shown on screen. Refilling a cleared parent
 * is checked for left-over child menus.
 */
#include "ui/filter_submenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace quelto::ui {
namespace {

// A separator reads as "-", so one list comparison covers both the order of the entries and the
// place of the divider.
QStringList texts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions()) {
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return out;
}

TEST(FilterSubmenu, ResetEntryThenADividerAndChoicesOnlyWhenThereAreAny)
{
    QMenu menu;
    int resets = 0;
    QString picked;
    QMenu* empty = addFilterSubmenu(&menu, QStringLiteral("BPM"), QStringLiteral("All BPMs"), true,
                                    [&resets] { ++resets; }, {});
    EXPECT_EQ(texts(empty), QStringList{QStringLiteral("All BPMs")});
    EXPECT_TRUE(empty->actions().front()->isChecked());

    QMenu* formats = addFilterSubmenu(
        &menu, QStringLiteral("Format"), QStringLiteral("All Formats"), false, [&resets] { ++resets; },
        {{QStringLiteral("R&B"), true, [&picked] { picked = QStringLiteral("R&B"); }},
         {QStringLiteral("WAV"), false, [&picked] { picked = QStringLiteral("WAV"); }}});
    // Qt takes a single ampersand in an action's text as a shortcut mark, so "R&B" has to be
    // stored as "R&&B".
    EXPECT_EQ(texts(formats), (QStringList{QStringLiteral("All Formats"), QStringLiteral("-"),
                                           QStringLiteral("R&&B"), QStringLiteral("WAV")}))
        << "an ampersand shows as itself";
    EXPECT_FALSE(formats->actions()[0]->isChecked());
    EXPECT_TRUE(formats->actions()[2]->isChecked());
    formats->actions()[3]->trigger();
    EXPECT_EQ(picked, QStringLiteral("WAV"));
    formats->actions()[0]->trigger();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(texts(&menu), (QStringList{QStringLiteral("BPM"), QStringLiteral("Format")}));
}

TEST(FilterSubmenu, RefillingAMenuLeavesNoOldSubmenusBehind)
{
    QMenu menu;
    for (int round = 0; round < 5; ++round) {
        clearFilterMenu(&menu);
        addFilterSubmenu(&menu, QStringLiteral("Year"), QStringLiteral("All Years"), true, {}, {});
        addFilterSubmenu(&menu, QStringLiteral("Played"), QStringLiteral("All Tracks"), true, {}, {});
        // Objects given to deleteLater() outside a running event loop stay alive through
        // processEvents(). Sending the deletions by hand keeps them out of the child count below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 2);
    EXPECT_EQ(menu.actions().size(), 2);
}

}  // namespace
}  // namespace quelto::ui
