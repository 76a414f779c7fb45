/*
 * Wraps items into rows, the height depending on the width. Measuring and placing both go through
 * computeRows(), so the height heightForWidth() reports is that of the rows setGeometry() lays out
 * at the same width. The rows carry sizes but no items: setGeometry() matches them by position to
 * visibleItems(), so both must see the same items in the same order. Margins stay out of the row
 * arithmetic and are taken off or added around it.
 */
#include "ui/flow_layout.h"

#include <QWidget>

namespace quelto::ui {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items and QLayout does not delete them. Deleting a widget's item leaves
    // the widget itself to its parent.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

int FlowLayout::spacing() const
{
    return m_spacing;
}

void FlowLayout::setSpacing(int spacing)
{
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // value() gives null for an index outside the list, which is how Qt's walks over a layout find
    // its end.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem*> FlowLayout::visibleItems() const
{
    QList<QLayoutItem*> items;
    for (QLayoutItem* item : m_items) {
        // Spacer items report themselves empty too, so they add no gap.
        if (!item->isEmpty()) items.append(item);
    }
    return items;
}

// With a limit of 100 and a spacing of 6, widths 40, 50 and 30 give 40 + 6 + 50 = 96, then 96 + 6
// + 30 = 132 is too wide, so the rows are 96 and 30 wide. A row exactly at the limit still fits.
QList<FlowLayout::Row> FlowLayout::computeRows(std::optional<int> widthLimit) const
{
    QList<Row> rows;
    Row current;
    for (QLayoutItem* item : visibleItems()) {
        QSize size = item->sizeHint();
        if (widthLimit && size.width() > *widthLimit) {
            // Asked again at the limit: the width is cut to it, the height follows it.
            const int height = item->hasHeightForWidth() ? item->heightForWidth(*widthLimit)
                                                         : size.height();
            size = QSize(*widthLimit, height);
        }
        // A row that holds nothing yet is not closed, so no empty row comes out, even when the
        // first item fills the limit.
        if (!current.sizes.isEmpty() && widthLimit &&
            current.width + m_spacing + size.width() > *widthLimit) {
            rows.append(current);
            current = Row{{size}, size.width(), size.height()};
            continue;
        }
        current.width = current.sizes.isEmpty() ? size.width()
                                                : current.width + m_spacing + size.width();
        current.height = std::max(current.height, size.height());
        current.sizes.append(size);
    }
    if (!current.sizes.isEmpty()) {
        rows.append(current);
    }
    return rows;
}

QSize FlowLayout::sizeThatFits(std::optional<int> proposedWidth) const
{
    const QList<Row> rows = computeRows(proposedWidth);
    int widest = 0;
    int height = 0;
    for (const Row& row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    // Without rows the count less one would be negative and take a gap off the height.
    if (!rows.isEmpty()) {
        height += m_spacing * int(rows.size() - 1);
    }
    const int width = proposedWidth ? std::min(*proposedWidth, std::max(0, widest)) : widest;
    return {width, height};
}

QSize FlowLayout::marginsSize() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

int FlowLayout::heightForWidth(int width) const
{
    return sizeThatFits(std::max(0, width - marginsSize().width())).height() +
           marginsSize().height();
}

QSize FlowLayout::sizeHint() const
{
    return sizeThatFits(std::nullopt) + marginsSize();
}

QSize FlowLayout::minimumSize() const
{
    // Narrow down to the widest item's own minimum; the height then comes from heightForWidth.
    int width = 0;
    for (QLayoutItem* item : visibleItems()) {
        width = std::max(width, item->minimumSize().width());
    }
    return QSize(width, 0) + marginsSize();
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<Row> rows = computeRows(area.width());
    const QList<QLayoutItem*> items = visibleItems();
    int index = 0;
    int y = area.top();
    for (const Row& row : rows) {
        int x = area.left();
        for (const QSize& size : row.sizes) {
            items[index]->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + m_spacing;
            ++index;
        }
        y += row.height + m_spacing;
    }
}

}  // namespace quelto::ui
