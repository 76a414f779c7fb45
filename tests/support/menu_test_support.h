#pragma once

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>

namespace quelto::test {

// A menu's item titles in order, "|" for a separator.
inline QStringList menuTitles(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions()) {
        out << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    return out;
}

// The submenu titled `title`, filled as when it is about to show; null when there is none.
inline QMenu* shownSubmenu(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == title) {
            Q_EMIT action->menu()->aboutToShow();
            return action->menu();
        }
    }
    return nullptr;
}

}  // namespace quelto::test
