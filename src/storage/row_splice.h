#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <utility>
#include <vector>

namespace quelto::storage {

// Many rows of a list removed and inserted at once, wherever they lie (a track list announces
// them as one reset): what a listener needs to patch what it keeps per row in one pass.
struct RowSplice {
    std::vector<int> removedRows;   // rows of the list before, ascending
    QStringList removedIds;         // the ids of those rows, in the same order
    std::vector<int> insertedRows;  // rows of the list after, ascending
    std::vector<int> newRowOfOld;   // per row before: its row after, -1 when removed
};

// Applies a splice to a vector kept per row, in place (no second vector): the elements of the
// removed rows go, and the element of each inserted row is made by make(row after), in
// ascending order, once every other element is in its place after.
template <class T, class Make>
void spliceRows(std::vector<T>& values, const RowSplice& splice, Make&& make)
{
    if (!splice.removedRows.empty()) {
        auto gone = splice.removedRows.begin();
        auto out = static_cast<std::size_t>(*gone);
        for (auto row = out; row < values.size(); ++row) {
            if (gone != splice.removedRows.end() && static_cast<std::size_t>(*gone) == row) {
                ++gone;
                continue;
            }
            values[out++] = std::move(values[row]);
        }
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(out), values.end());
    }
    if (splice.insertedRows.empty()) {
        return;
    }
    // From the end: each kept element moves down by the inserted rows above it.
    auto from = static_cast<std::ptrdiff_t>(values.size()) - 1;
    values.resize(values.size() + splice.insertedRows.size());
    auto coming = splice.insertedRows.rbegin();
    for (auto row = static_cast<std::ptrdiff_t>(values.size()) - 1; row >= 0 && coming != splice.insertedRows.rend(); --row) {
        if (*coming == row) {
            ++coming;
        } else {
            values[static_cast<std::size_t>(row)] = std::move(values[static_cast<std::size_t>(from--)]);
        }
    }
    for (int row : splice.insertedRows) {
        values[static_cast<std::size_t>(row)] = make(row);
    }
}

}  // namespace quelto::storage
