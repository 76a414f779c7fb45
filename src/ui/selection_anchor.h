#pragma once

#include <functional>

#include <QSet>
#include <QString>

class QAbstractItemView;

namespace quelto::ui {

// The row a shift-click or a shift-arrow extends a selection from, kept as the id of the row's
// item: it follows the item through sorts, inserts and resets, and never names a row that now
// holds another item. Every writer of the selection moves it: a click or a key to the row it
// lands on (moveTo), a selection the app sets to the row that selection selects (follow).
class SelectionAnchor {
public:
    // The display row of an id; -1 when it is not shown.
    using RowOf = std::function<int(const QString& id)>;

    void moveTo(const QString& id)
    {
        m_id = id;
        m_currentPending = false;
    }
    const QString& id() const { return m_id; }

    // The selection became `ids` by the app (the reveal of a track, a new or pasted record, a
    // restored selection, rows sorted or filtered under it): the anchor stays when it is one of
    // them, else it moves to the first of them in display order (to the least id when none is
    // shown); no ids clear it. True when the anchor moved.
    bool follow(const QSet<QString>& ids, const RowOf& rowOf);

    // As follow, and the view's current cell, where a Shift+arrow goes on from, comes to the
    // anchor's row when the anchor moved or the view has none (a reset drops it), so that the
    // keyboard extends from the same row as a shift-click. Neither selects nor scrolls.
    void followIn(QAbstractItemView& view, const QSet<QString>& ids, const RowOf& rowOf);

    // Places the current cell as followIn does, once the anchor's row is shown: a selection
    // set on a track past the loaded page moves the current cell when the page grows to it.
    void placeCurrentIn(QAbstractItemView& view, const RowOf& rowOf);

    // The anchor's row now; -1 when there is none or its item is not shown.
    int row(const RowOf& rowOf) const { return m_id.isEmpty() ? -1 : rowOf(m_id); }

private:
    QString m_id;
    bool m_currentPending = false;  // the anchor moved; the current cell is not on its row yet
};

}  // namespace quelto::ui
