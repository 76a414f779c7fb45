/*
 * Builds and empties submenus of checkable entries for filter menus. An entry belongs to its
 * submenu and is deleted with it, and its callback is copied into the connection, so the caller's
 * choices need not outlive the call.
 */
#include "ui/filter_submenu.h"

#include <QAction>
#include <QMenu>

#include "ui/menu_names.h"

namespace quelto::ui {

namespace {

QAction* addMarkedEntry(QMenu* menu, const QString& text, bool checked,
                        const std::function<void()>& choose)
{
    auto* action = new QAction(menu);
    setMenuEntryName(action, menu->font(), text);
    action->setCheckable(true);
    action->setChecked(checked);
    // Calling an empty std::function throws, so an entry without a callback is left unconnected.
    if (choose) {
        QObject::connect(action, &QAction::triggered, menu, [choose] { choose(); });
    }
    menu->addAction(action);
    return action;
}

}  // namespace

QString menuSafeText(QString text)
{
    // "R&B" becomes "R&&B", which Qt draws as "R&B".
    return text.replace(u'&', QStringLiteral("&&"));
}

QMenu* addFilterSubmenu(QMenu* menu, const QString& title, const QString& resetText,
                        bool resetChecked, std::function<void()> reset,
                        const std::vector<FilterMenuChoice>& choices)
{
    QMenu* submenu = menu->addMenu(menuSafeText(title));
    submenu->setToolTipsVisible(true);  // a cut option's whole text
    addMarkedEntry(submenu, resetText, resetChecked, reset);
    if (!choices.empty()) {
        submenu->addSeparator();
    }
    for (const FilterMenuChoice& choice : choices) {
        addMarkedEntry(submenu, choice.text, choice.checked, choice.choose);
    }
    return submenu;
}

void clearFilterMenu(QMenu* menu)
{
    const QList<QMenu*> submenus = menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    menu->clear();
    for (QMenu* submenu : submenus) {
        submenu->hide();
        // Deletion waits for the event loop, so a submenu whose own signal led here is not
        // destroyed while still delivering it.
        submenu->deleteLater();
    }
}

}  // namespace quelto::ui
