#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "storage/track_record.h"

namespace quelto::library {

// Which rows of the track list carry each label: the folded label text (untrimmed) to the
// rows in list order. It follows the list's rows as they change in place or are appended, so an
// analysis result or an edit costs the rows it touched, not a pass over the whole library; it
// can be built a few rows at a time while the window is idle. What it was not told of (rows
// removed, moved or inserted before others) is only mended by a reset and a new build.
class LabelRowIndex {
public:
    // Forgets every row; the next build starts from the first.
    void reset();
    // Indexes rows from where the last build stopped, until every row of `tracks` is or
    // `budgetNs` has passed (none: until the end). True once every row is indexed.
    bool build(const std::vector<storage::Track>& tracks, std::optional<qint64> budgetNs = std::nullopt);
    bool complete(const std::vector<storage::Track>& tracks) const { return m_built == tracks.size(); }

    // Row `row` of `tracks` may carry another label now. Rows the build has not reached are
    // left to it.
    void rowChanged(const std::vector<storage::Track>& tracks, int row);
    // Rows from `first` on were appended to `tracks`; taken when the build had reached them.
    void rowsAppended(const std::vector<storage::Track>& tracks, int first);

    // How many rows the index has room for before its per-row storage moves.
    size_t capacity() const { return m_rowKeys.capacity(); }

    // The rows of the label whose key is `key` (labelKeyUntrimmed), in list order.
    const std::vector<int>& rowsOf(const QString& key) const;
    const QHash<QString, std::vector<int>>& groups() const { return m_groups; }
    // Takes the groups out, for freeing elsewhere; the index is reset.
    QHash<QString, std::vector<int>> takeGroups();

private:
    void add(const std::vector<storage::Track>& tracks, size_t row);

    QHash<QString, std::vector<int>> m_groups;
    // Each indexed row's key (the group's own, shared with it), none for a row with no label.
    std::vector<std::optional<QString>> m_rowKeys;
    size_t m_built = 0;
};

}  // namespace quelto::library
