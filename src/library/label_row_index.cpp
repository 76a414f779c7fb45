#include "library/label_row_index.h"

#include <QElapsedTimer>
#include <algorithm>
#include <utility>

#include "labels/label_keys.h"
#include "storage/list_capacity.h"

namespace quelto::library {

namespace {

// Rows indexed between two looks at the clock.
constexpr size_t kRowsBetweenLooks = 256;

}  // namespace

void LabelRowIndex::reset()
{
    m_groups.clear();
    m_rowKeys.clear();
    m_built = 0;
}

QHash<QString, std::vector<int>> LabelRowIndex::takeGroups()
{
    QHash<QString, std::vector<int>> groups = std::exchange(m_groups, {});
    reset();
    return groups;
}

void LabelRowIndex::add(const std::vector<storage::Track>& tracks, size_t row)
{
    const std::optional<QString>& label = tracks[row].label;
    if (!label) {
        m_rowKeys.emplace_back();
        return;
    }
    const QString key = labels::labelKeyUntrimmed(*label);
    auto group = m_groups.find(key);
    if (group == m_groups.end()) {
        group = m_groups.insert(key, {});
    }
    group->push_back(int(row));
    m_rowKeys.emplace_back(group.key());
}

bool LabelRowIndex::build(const std::vector<storage::Track>& tracks, std::optional<qint64> budgetNs)
{
    if (m_built > tracks.size()) {
        reset();  // the list was cut under the index without a word: start again
    }
    QElapsedTimer turn;
    turn.start();
    // Room for the whole list and the tracks appended after it when a build starts (the first
    // analysis result after a launch moved every key of a list built to its exact size), then
    // growth as a vector grows, since asking for exactly one more row moved every key the index
    // holds, once per appended track (an analysis result or an import at 50,000 tracks paid a
    // 1.6 MB move for each).
    if (m_built == 0) {
        m_rowKeys.reserve(storage::withRoomForAppends(tracks.size()));
    }
    while (m_built < tracks.size()) {
        const size_t end = budgetNs ? std::min(tracks.size(), m_built + kRowsBetweenLooks) : tracks.size();
        for (; m_built < end; ++m_built) {
            add(tracks, m_built);
        }
        if (budgetNs && turn.nsecsElapsed() >= *budgetNs) {
            break;
        }
    }
    return complete(tracks);
}

void LabelRowIndex::rowChanged(const std::vector<storage::Track>& tracks, int row)
{
    if (row < 0 || size_t(row) >= m_built || size_t(row) >= tracks.size()) {
        return;
    }
    const std::optional<QString>& label = tracks[size_t(row)].label;
    std::optional<QString> key;
    if (label) {
        key = labels::labelKeyUntrimmed(*label);
    }
    std::optional<QString>& was = m_rowKeys[size_t(row)];
    if (was == key) {
        return;
    }
    if (was) {
        auto group = m_groups.find(*was);
        if (group != m_groups.end()) {
            auto at = std::lower_bound(group->begin(), group->end(), row);
            if (at != group->end() && *at == row) {
                group->erase(at);
            }
            if (group->empty()) {
                m_groups.erase(group);
            }
        }
    }
    if (!key) {
        was.reset();
        return;
    }
    auto group = m_groups.find(*key);
    if (group == m_groups.end()) {
        group = m_groups.insert(*key, {});
    }
    group->insert(std::lower_bound(group->begin(), group->end(), row), row);
    was = group.key();
}

void LabelRowIndex::rowsAppended(const std::vector<storage::Track>& tracks, int first)
{
    if (first < 0 || size_t(first) != m_built) {
        return;  // the build has not reached them yet, and takes them when it does
    }
    build(tracks);
}

const std::vector<int>& LabelRowIndex::rowsOf(const QString& key) const
{
    static const std::vector<int> none;
    const auto found = m_groups.constFind(key);
    return found == m_groups.constEnd() ? none : *found;
}

}  // namespace quelto::library
