#include "ui/selection_anchor.h"

namespace quelto::ui {

void SelectionAnchor::follow(const QSet<QString>& ids, const RowOf& rowOf)
{
    if (ids.contains(m_id)) {
        return;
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
    m_id = first;
}

}  // namespace quelto::ui
