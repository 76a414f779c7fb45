#include "ui/selection_anchor.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace quelto::ui {

bool SelectionAnchor::follow(const QSet<QString>& ids, const RowOf& rowOf)
{
    if (ids.contains(m_id)) {
        return false;
    }
    QString first;
    int firstRow = -1;
    for (const QString& id : ids) {
        const int row = rowOf(id);
        const bool shown = row >= 0;
        // A shown id goes before any hidden one; among hidden ones the least id, so that the
        // choice does not hang on the set's order.
        if (first.isNull() || (shown && (firstRow < 0 || row < firstRow)) ||
            (!shown && firstRow < 0 && id < first)) {
            first = id;
            firstRow = row;
        }
    }
    const bool moved = first != m_id;
    m_id = first;
    return moved;
}

void SelectionAnchor::followIn(QAbstractItemView& view, const QSet<QString>& ids,
                               const RowOf& rowOf)
{
    if (follow(ids, rowOf)) {
        m_currentPending = true;
    }
    placeCurrentIn(view, rowOf);
}

void SelectionAnchor::placeCurrentIn(QAbstractItemView& view, const RowOf& rowOf)
{
    const QModelIndex current = view.currentIndex();
    if (!m_currentPending && current.isValid()) {
        return;
    }
    const int anchor = row(rowOf);
    QItemSelectionModel* selection = view.selectionModel();
    if (anchor < 0 || !selection || !view.model()) {
        return;  // pending until the anchor's row is shown
    }
    m_currentPending = false;
    if (current.row() == anchor) {
        return;
    }
    int column = current.column();
    if (column < 0) {
        const auto* table = qobject_cast<const QTableView*>(&view);
        column = table ? std::max(0, table->horizontalHeader()->logicalIndexAt(0)) : 0;
    }
    // The view scrolls to a new current cell; the app scrolls where it means to on its own.
    const bool scrolls = view.hasAutoScroll();
    view.setAutoScroll(false);
    selection->setCurrentIndex(view.model()->index(anchor, column), QItemSelectionModel::NoUpdate);
    view.setAutoScroll(scrolls);
}

}  // namespace quelto::ui
