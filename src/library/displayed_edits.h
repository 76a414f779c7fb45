#pragma once

#include <QStringList>
#include <vector>

namespace quelto::library {

// One step of a change of a displayed id list: at `position` of the list as the steps before
// left it, `removed` ids go and the `inserted` ids of the new list at that position come. The
// steps of a change run from the top down, so each leaves the list equal to the new one up to
// position + inserted.
struct DisplayedEdit {
    qsizetype position = 0;
    qsizetype removed = 0;
    qsizetype inserted = 0;

    friend bool operator==(const DisplayedEdit&, const DisplayedEdit&) = default;
};
using DisplayedEdits = std::vector<DisplayedEdit>;

// Whether the steps take a list of `from` ids to one of `to`.
inline bool displayedEditsFit(const DisplayedEdits& edits, qsizetype from, qsizetype to)
{
    qsizetype size = from;
    for (const DisplayedEdit& edit : edits) {
        if (edit.position < 0 || edit.removed < 0 || edit.inserted < 0 ||
            edit.position + edit.removed > size || edit.position + edit.inserted > to) {
            return false;
        }
        size += edit.inserted - edit.removed;
    }
    return size == to;
}

// Brings `ids` (the old list) to the new one by the steps, in place, `idAt(i)` giving the new
// list's id at i: the ids after each step move, none is copied but the inserted ones. The steps
// must fit (displayedEditsFit).
template <class IdAt>
void applyDisplayedEdits(QStringList& ids, const DisplayedEdits& edits, IdAt&& idAt)
{
    for (const DisplayedEdit& edit : edits) {
        ids.remove(edit.position, edit.removed);
        if (edit.inserted > 0) {
            ids.insert(edit.position, edit.inserted, QString());
            for (qsizetype i = edit.position; i < edit.position + edit.inserted; ++i) {
                ids[i] = idAt(i);
            }
        }
    }
}

}  // namespace quelto::library
