#pragma once

#include <QStringList>
#include <QThreadPool>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/free_elsewhere.h"
#include "platform/parallel_chunks.h"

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

// How a whole new list of displayed ids came about, which says how a table takes it.
enum class DisplayedChange {
    Any,        // rows that stay are worked out and kept
    Reorder,    // the same ids in a new order (a sort): the rows are reset at once
    Scattered,  // ids came and went in many places: no rows could stay, reset at once
};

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

// The capacity to give a list of `size` ids that steps will change in place: room for the ids
// the steps insert.
inline qsizetype withPatchRoom(qsizetype size)
{
    return size + std::max<qsizetype>(256, size / 32);
}

// A copy of the first `count` ids (all of them if negative) that later steps change in place. A
// list shared with another, or without room for the ids a step inserts, is copied whole by the
// step: 50,000 ids, into pages the system hands out afresh. A list that steps will change is
// made at once with room to spare, and kept apart from the lists that read it.
//
// A list of `count` ids, `idAt(i)` giving the i-th, with that room. Copying an id touches its
// text's shared count, a miss of the cache for each of 50,000 ids (about 5 ms on one core at
// each sort with every row shown, and a sort made three such lists): a long list is filled on
// the machine's cores, so `idAt` must be safe to call from several threads at once.
template <class IdAt>
QStringList gatherIds(qsizetype count, IdAt idAt)
{
    QStringList ids;
    ids.reserve(withPatchRoom(count));
    ids.resize(count);
    QString* const out = ids.data();
    const ChunkPlan plan = planChunks(static_cast<std::size_t>(count));
    runChunks(plan.count, [&](int chunk) {
        for (std::size_t i = plan.begin(chunk); i < plan.end(chunk); ++i) {
            out[i] = idAt(static_cast<qsizetype>(i));
        }
    });
    return ids;
}

inline QStringList patchableCopy(const QStringList& ids, qsizetype count = -1)
{
    const qsizetype size = count < 0 ? ids.size() : std::min(count, ids.size());
    return gatherIds(size, [&ids](qsizetype i) -> const QString& { return ids.at(i); });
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

// From this many ids on, a displayed list that a new one replaces is let go of off the GUI thread.
inline constexpr qsizetype kIdsFreedElsewhere = 4096;

// Lets go of `held` (a list of `count` ids, or what was made from one), moved from. Dropping the
// last reference to 50,000 ids releases each id's string and a mapping of over a megabyte,
// which took more of the frame in which a search emptied the table than the search itself: a
// long list goes to a thread of the global pool instead.
template <class T>
void letGoOfIds(T&& held, qsizetype count)
{
    if (count >= kIdsFreedElsewhere) {
        freeOn(*QThreadPool::globalInstance(), std::forward<T>(held));
    } else {
        [[maybe_unused]] std::decay_t<T> gone = std::forward<T>(held);
    }
}

}  // namespace quelto::library
