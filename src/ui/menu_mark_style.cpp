#include "ui/menu_mark_style.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

// Fusion's check column: a 16 px square, 4 px in from the entry's left edge.
constexpr int kMarkInset = 4;
constexpr int kMarkSize = 16;
constexpr double kMarkPixelSize = 15.0;

const char* const kDestructiveProperty = "queltoDestructive";

// The entry of `menu` that `item` draws, found by its place.
const QAction* entryOf(const QWidget* widget, const QStyleOptionMenuItem& item)
{
    const auto* menu = qobject_cast<const QMenu*>(widget);
    return menu != nullptr ? menu->actionAt(item.rect.center()) : nullptr;
}

}  // namespace

void markDestructive(QAction* action)
{
    action->setProperty(kDestructiveProperty, true);
}

bool isDestructive(const QAction* action)
{
    return action != nullptr && action->property(kDestructiveProperty).toBool();
}

MenuMarkStyle::MenuMarkStyle(QStyle* base)
    : QProxyStyle(base != nullptr ? base : QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QRect MenuMarkStyle::markRect(const QRect& itemRect)
{
    return {itemRect.left() + kMarkInset, itemRect.center().y() - kMarkSize / 2 + 1, kMarkSize,
            kMarkSize};
}

void MenuMarkStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || item == nullptr ||
        item->menuItemType == QStyleOptionMenuItem::Separator) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (isDestructive(entryOf(widget, *item))) {
        QStyleOptionMenuItem tinted(*item);
        const QColor error = schemeFor(widget)->error;
        tinted.palette.setColor(QPalette::Active, QPalette::Text, error);
        tinted.palette.setColor(QPalette::Inactive, QPalette::Text, error);
        tinted.palette.setColor(QPalette::Active, QPalette::ButtonText, error);
        tinted.palette.setColor(QPalette::Inactive, QPalette::ButtonText, error);
        drawEntry(&tinted, painter, widget);
        return;
    }
    drawEntry(item, painter, widget);
}

void MenuMarkStyle::drawEntry(const QStyleOptionMenuItem* item, QPainter* painter,
                              const QWidget* widget) const
{
    if (item->checkType == QStyleOptionMenuItem::NotCheckable) {
        QProxyStyle::drawControl(CE_MenuItem, item, painter, widget);
        return;
    }
    // The entry as a plain one (the menu still keeps the column for marks), then the mark.
    QStyleOptionMenuItem plain(*item);
    plain.checkType = QStyleOptionMenuItem::NotCheckable;
    plain.checked = false;
    QProxyStyle::drawControl(CE_MenuItem, &plain, painter, widget);
    if (!item->checked || !item->icon.isNull()) {
        return;
    }
    const bool highlighted = (item->state & State_Selected) && (item->state & State_Enabled);
    const QPalette::ColorGroup group =
        (item->state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
    const QColor colour = item->palette.color(
        group, highlighted ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    symbols::draw(*painter, QRectF(markRect(item->rect)), u"checkmark", colour, kMarkPixelSize);
    painter->restore();
}

}  // namespace quelto::ui
