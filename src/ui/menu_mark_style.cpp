/*
 * Draws menu entries through the base style and paints its own check symbol over them. drawControl
 * sends dividers and other controls straight to the base style, pop-up list entries to
 * drawPopupEntry and the rest to drawEntry, recoloured first when their action is marked
 * destructive. Both of those give the base style a copy of the entry without its check state, then
 * paint what was taken out from the original option. Widths and positions for pop-up lists rest on
 * one shared indent, so the size methods and popupTextRect have to change together.
 */
#include "ui/menu_mark_style.h"

#include <QAction>
#include <QComboBox>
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

// In a pop-up list, the room from the entry's left edge to its text: the mark and a gap.
constexpr int kPopupTextIndent = kMarkInset + kMarkSize + 4;

const char* const kDestructiveProperty = "queltoDestructive";

// A combo box's pop-up list hands its entries to the style as menu entries of the box.
bool isPopupListEntry(const QStyleOption* option, const QWidget* widget)
{
    // Either sign is enough: the widget is the box itself, or the style object carries the
    // property. A property that was never set reads as false.
    return qobject_cast<const QComboBox*>(widget) != nullptr ||
           (option->styleObject != nullptr &&
            option->styleObject->property("_q_isComboBoxPopupItem").toBool());
}

// The entry of `menu` that `item` draws, found by its place.
const QAction* entryOf(const QWidget* widget, const QStyleOptionMenuItem& item)
{
    const auto* menu = qobject_cast<const QMenu*>(widget);
    // The lookup works only while item.rect is in the menu's own coordinates. A widget that is no
    // QMenu, or a null one, gives null, which isDestructive answers with false.
    return menu != nullptr ? menu->actionAt(item.rect.center()) : nullptr;
}

}  // namespace

void markDestructive(QAction* action)
{
    // The flag lives on the action as a dynamic property, so no subclass is needed. Unlike
    // isDestructive, this needs a non-null action.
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
    // The + 1 makes up for QRect's centre rounding down at even heights: an entry at top 0 and 24
    // px high has its centre at 11, so the mark starts at 4 and leaves 4 px above and below.
    return {itemRect.left() + kMarkInset, itemRect.center().y() - kMarkSize / 2 + 1, kMarkSize,
            kMarkSize};
}

QRect MenuMarkStyle::popupTextRect(const QRect& itemRect)
{
    // An entry 200 px wide at left 0 gets its text from x = 24, 172 px wide, with 4 px left free
    // at the right.
    return itemRect.adjusted(kPopupTextIndent, 0, -kMarkInset, 0);
}

QRect MenuMarkStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl subControl, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control == CC_ComboBox && subControl == SC_ComboBoxListBoxPopup) {
        rect.setWidth(rect.width() + kPopupTextIndent);
    }
    return rect;
}

void MenuMarkStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The cast gives null for an option of another type, so this test has to come before anything
    // reads `item`.
    if (element != CE_MenuItem || item == nullptr ||
        item->menuItemType == QStyleOptionMenuItem::Separator) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (isPopupListEntry(option, widget)) {
        drawPopupEntry(item, painter, widget);
        return;
    }
    if (isDestructive(entryOf(widget, *item))) {
        QStyleOptionMenuItem tinted(*item);
        const QColor error = schemeFor(widget)->error;
        // The Disabled group is left as it is, so a disabled destructive entry keeps its usual
        // disabled colours.
        tinted.palette.setColor(QPalette::Active, QPalette::Text, error);
        tinted.palette.setColor(QPalette::Inactive, QPalette::Text, error);
        tinted.palette.setColor(QPalette::Active, QPalette::ButtonText, error);
        tinted.palette.setColor(QPalette::Inactive, QPalette::ButtonText, error);
        drawEntry(&tinted, painter, widget);
        return;
    }
    drawEntry(item, painter, widget);
}

QSize MenuMarkStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem && option != nullptr && isPopupListEntry(option, widget)) {
        result.rwidth() += kPopupTextIndent;
    }
    return result;
}

void MenuMarkStyle::drawPopupEntry(const QStyleOptionMenuItem* item, QPainter* painter,
                                   const QWidget* widget) const
{
    // Background and highlight as Fusion draws them, without its text.
    QStyleOptionMenuItem plain(*item);
    // What the copy loses here is painted by hand below, from `item`, which still has it.
    plain.checkType = QStyleOptionMenuItem::NotCheckable;
    plain.checked = false;
    plain.text.clear();
    plain.icon = QIcon();
    QProxyStyle::drawControl(CE_MenuItem, &plain, painter, widget);

    const bool enabled = (item->state & State_Enabled) != 0;
    // A disabled entry never counts as highlighted, even while selected, so its text and mark keep
    // the disabled colour.
    const bool highlighted = (item->state & State_Selected) && enabled;
    const QPalette::ColorRole role = highlighted ? QPalette::HighlightedText : QPalette::Text;
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    painter->save();
    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        symbols::draw(*painter, QRectF(markRect(item->rect)), u"checkmark",
                      item->palette.color(group, role), kMarkPixelSize);
    }
    QRect textRect = popupTextRect(item->rect);
    if (!item->icon.isNull()) {
        const int side = pixelMetric(PM_SmallIconSize, item, widget);
        const QRect iconRect(textRect.left(), textRect.center().y() - side / 2 + 1, side, side);
        item->icon.paint(painter, iconRect, Qt::AlignCenter,
                         enabled ? QIcon::Normal : QIcon::Disabled);
        // With a 16 px icon at x = 24, the icon ends at 39 and the text starts at 44.
        textRect.setLeft(iconRect.right() + 1 + kMarkInset);
    }
    painter->setFont(item->font);
    // Cut only now, once an icon has taken its share of the width. The measuring fits the drawing
    // only if item->fontMetrics belongs to item->font, set on the painter above.
    const QString text = item->fontMetrics.elidedText(item->text, Qt::ElideRight, textRect.width());
    drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 item->palette, enabled, text, role);
    painter->restore();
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
    // A checked entry with an icon shows no check symbol here, unlike in a pop-up list, where the
    // icon is moved past the mark.
    if (!item->checked || !item->icon.isNull()) {
        return;
    }
    const bool highlighted = (item->state & State_Selected) && (item->state & State_Enabled);
    const QPalette::ColorGroup group =
        (item->state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
    // `item` may be the tinted copy from drawControl, so a destructive entry's mark takes the
    // error colour too, unless the entry is highlighted or disabled.
    const QColor colour = item->palette.color(
        group, highlighted ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    symbols::draw(*painter, QRectF(markRect(item->rect)), u"checkmark", colour, kMarkPixelSize);
    painter->restore();
}

}  // namespace quelto::ui
