#include "library/track_list.h"

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <tuple>

#include "platform/heap_release.h"
#include "platform/parallel_chunks.h"
#include "storage/list_capacity.h"

namespace quelto::library {

using storage::Track;

namespace {

// One sequence for every list of the process: a track moving from one list to another never
// meets the number it had there.
quint64 nextRowVersion()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

}  // namespace

TrackList::TrackList(QObject* parent) : QAbstractListModel(parent), m_listVersion(nextRowVersion())
{
    // Connected first, so the number has changed when the other listeners are told.
    const auto changed = [this] { ++m_structureVersion; };
    connect(this, &QAbstractItemModel::modelReset, this, changed);
    connect(this, &QAbstractItemModel::rowsInserted, this, changed);
    connect(this, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(this, &QAbstractItemModel::rowsMoved, this, changed);
    connect(this, &QAbstractItemModel::layoutChanged, this, changed);
}

const Track* TrackList::find(const QString& trackId) const
{
    const int row = rowOf(trackId);
    return row < 0 ? nullptr : &m_tracks[static_cast<size_t>(row)];
}

namespace {

// Freeing a whole library's rows (tens of thousands of tracks, each with many strings) takes
// longer than building their index: a large list goes on a pool thread to be freed there.
// The listeners' prepared data, which now holds what they kept of the old list, goes with it.
void releaseRows(std::vector<Track> rows, QHash<QString, int> index,
                 std::vector<std::pair<int, PreparedData>> derived)
{
    if (rows.size() < 2000) {
        return;
    }
    auto* doomed = new std::tuple(std::move(rows), std::move(index), std::move(derived));
    QThreadPool::globalInstance()->start([doomed] {
        delete doomed;
        // A whole library's records were just freed: malloc keeps such memory for later use,
        // so the process would hold the old list's size for good.
        releaseFreedHeapSoon();
    });
}

}  // namespace

void TrackList::replaceAll(std::vector<Track> tracks)
{
    replaceAllPrepared(prepare(std::move(tracks), {}));
}

void TrackList::replaceAllPrepared(PreparedTracks prepared)
{
    beginResetModel();
    ++m_changes;
    std::vector<Track> previous = std::exchange(m_tracks, std::move(prepared.tracks));
    QHash<QString, int> previousRows = std::exchange(m_rows, std::move(prepared.rows));
    m_hashes = std::move(prepared.hashes);
    m_hashes.resize(m_tracks.size(), 0);
    // Every row was read again: any of them may have been written meanwhile.
    m_listVersion = nextRowVersion();
    m_rowVersions.clear();
    m_announcedPrepared = &prepared.derived;
    endResetModel();
    m_announcedPrepared = nullptr;
    releaseRows(std::move(previous), std::move(previousRows), std::move(prepared.derived));
}

PreparedTracks TrackList::prepare(std::vector<Track> tracks, const PrepareJobs& jobs)
{
    PreparedTracks prepared;
    prepared.rows.reserve(static_cast<qsizetype>(storage::withRoomForAppends(tracks.size())));
    size_t kept = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        // One probe per track: the slot is new exactly when the hash grew.
        const qsizetype before = prepared.rows.size();
        int& row = prepared.rows[tracks[i].id.value];
        if (prepared.rows.size() == before) {
            continue;
        }
        row = static_cast<int>(kept);
        if (kept != i) {
            tracks[kept] = std::move(tracks[i]);
        }
        ++kept;
    }
    tracks.resize(kept);
    // Room for appended tracks, made here off the GUI thread.
    tracks.reserve(storage::withRoomForAppends(kept));
    prepared.tracks = std::move(tracks);
    prepared.hashes.reserve(storage::withRoomForAppends(kept));
    prepared.hashes.resize(kept);
    // The listeners' jobs are independent of each other: they run at the same time, and beside
    // them the rows' content hashes, in chunks.
    std::vector<PreparedData> made(jobs.size());
    const ChunkPlan hashing = planChunks(kept);
    runChunks(static_cast<int>(jobs.size()) + hashing.count, [&](int i) {
        if (static_cast<size_t>(i) >= jobs.size()) {
            const int chunk = i - static_cast<int>(jobs.size());
            for (size_t row = hashing.begin(chunk); row < hashing.end(chunk); ++row) {
                prepared.hashes[row] = prepared.tracks[row].contentHash();
            }
        } else if (const PrepareJob& job = jobs[static_cast<size_t>(i)].second) {
            made[static_cast<size_t>(i)] = job(prepared.tracks);
        }
    });
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].second) {
            prepared.derived.emplace_back(jobs[i].first, std::move(made[i]));
        }
    }
    return prepared;
}

int TrackList::addPreparer(std::function<PrepareJob()> preparer) const
{
    const int token = m_nextPreparerToken++;
    m_preparers.emplace_back(token, std::move(preparer));
    return token;
}

void TrackList::removePreparer(int token) const
{
    std::erase_if(m_preparers, [token](const auto& entry) { return entry.first == token; });
}

PrepareJobs TrackList::prepareJobs() const
{
    PrepareJobs jobs;
    jobs.reserve(m_preparers.size());
    for (const auto& [token, preparer] : m_preparers) {
        jobs.emplace_back(token, preparer());
    }
    return jobs;
}

PreparedData TrackList::preparedFor(int token) const
{
    if (!m_announcedPrepared) {
        return {};
    }
    for (const auto& [owner, data] : *m_announcedPrepared) {
        if (owner == token) {
            return data;
        }
    }
    return {};
}

bool TrackList::replace(const Track& track)
{
    const int row = rowOf(track.id.value);
    if (row < 0) {
        return false;
    }
    renewIfRewritten(m_tracks[static_cast<size_t>(row)], track);
    m_tracks[static_cast<size_t>(row)] = track;
    m_hashes[static_cast<size_t>(row)] = 0;
    ++m_changes;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
    return true;
}

void TrackList::append(const Track& track)
{
    Q_ASSERT(!contains(track.id.value));
    const int row = size();
    beginInsertRows(QModelIndex(), row, row);
    ++m_changes;
    m_tracks.push_back(track);
    m_hashes.push_back(0);
    m_rows.insert(track.id.value, row);
    renewRow(track.id.value);
    endInsertRows();
}

void TrackList::prepend(const Track& track)
{
    Q_ASSERT(!contains(track.id.value));
    beginInsertRows(QModelIndex(), 0, 0);
    ++m_changes;
    m_tracks.insert(m_tracks.begin(), track);
    m_hashes.insert(m_hashes.begin(), 0);
    reindexFrom(0);
    renewRow(track.id.value);
    endInsertRows();
}

bool TrackList::remove(const QString& trackId)
{
    const int row = rowOf(trackId);
    if (row < 0) {
        return false;
    }
    // A copy: the id given may be the text of the track's own row, which the erase below
    // overwrites with the next row's.
    const QString id = trackId;
    beginRemoveRows(QModelIndex(), row, row);
    ++m_changes;
    m_tracks.erase(m_tracks.begin() + row);
    m_hashes.erase(m_hashes.begin() + row);
    m_rows.remove(id);
    m_rowVersions.remove(id);
    reindexFrom(row);
    endRemoveRows();
    return true;
}

namespace {

// Rows ascending, without repeats, as [first, last] runs of neighbours.
std::vector<std::pair<int, int>> runsOf(const std::vector<int>& rows)
{
    std::vector<std::pair<int, int>> runs;
    for (int row : rows) {
        if (!runs.empty() && runs.back().second + 1 == row) {
            runs.back().second = row;
        } else {
            runs.emplace_back(row, row);
        }
    }
    return runs;
}

}  // namespace

int TrackList::replaceMany(std::vector<Track> tracks)
{
    std::vector<int> rows;
    rows.reserve(tracks.size());
    for (Track& track : tracks) {
        const int row = rowOf(track.id.value);
        if (row >= 0) {
            renewIfRewritten(m_tracks[static_cast<size_t>(row)], track);
            m_tracks[static_cast<size_t>(row)] = std::move(track);
            m_hashes[static_cast<size_t>(row)] = 0;
            rows.push_back(row);
        }
    }
    return announceReplaced(std::move(rows));
}

int TrackList::patchMany(const QStringList& trackIds, const std::function<void(Track&)>& patch)
{
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(trackIds.size()));
    for (const QString& id : trackIds) {
        const int row = rowOf(id);
        if (row < 0) {
            continue;
        }
        Track& track = m_tracks[static_cast<size_t>(row)];
        const QString updatedAt = track.updatedAt;
        const std::optional<QString> artworkPath = track.artworkPath;
        patch(track);
        Q_ASSERT(track.id.value == id);
        if (track.updatedAt != updatedAt || track.artworkPath != artworkPath) {
            renewRow(id);
        }
        m_hashes[static_cast<size_t>(row)] = 0;
        rows.push_back(row);
    }
    return announceReplaced(std::move(rows));
}

int TrackList::announceReplaced(std::vector<int> rows)
{
    if (rows.empty()) {
        return 0;
    }
    ++m_changes;
    const int replaced = static_cast<int>(rows.size());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    m_announcedRows = &rows;
    Q_EMIT dataChanged(index(rows.front()), index(rows.back()));
    m_announcedRows = nullptr;
    return replaced;
}

void TrackList::appendMany(const std::vector<Track>& tracks)
{
    if (tracks.empty()) {
        return;
    }
    const int first = size();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(tracks.size()) - 1);
    ++m_changes;
    for (const Track& track : tracks) {
        Q_ASSERT(!contains(track.id.value));
        m_rows.insert(track.id.value, size());
        m_tracks.push_back(track);
        m_hashes.push_back(0);
        renewRow(track.id.value);
    }
    endInsertRows();
}

void TrackList::prependMany(const std::vector<Track>& tracks)
{
    if (tracks.empty()) {
        return;
    }
    beginInsertRows(QModelIndex(), 0, static_cast<int>(tracks.size()) - 1);
    ++m_changes;
    m_tracks.insert(m_tracks.begin(), tracks.begin(), tracks.end());
    m_hashes.insert(m_hashes.begin(), tracks.size(), 0);
    reindexFrom(0);
    for (const Track& track : tracks) {
        renewRow(track.id.value);
    }
    endInsertRows();
}

int TrackList::removeMany(const QStringList& trackIds)
{
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(trackIds.size()));
    for (const QString& id : trackIds) {
        const int row = rowOf(id);
        if (row >= 0) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    removeRows(rows);
    return static_cast<int>(rows.size());
}

void TrackList::removeRows(const std::vector<int>& rows)
{
    if (rows.empty()) {
        return;
    }
    const std::vector<std::pair<int, int>> runs = runsOf(rows);
    if (runs.size() > 1) {
        // Rows of two runs or more close up in one pass, announced as one reset that carries
        // the splice. Run by run, each run moved every row below it, and every listener went
        // over its own rows again: a dozen rows spread over 50,000 held the window 60 ms.
        TrackListSteps steps;
        steps.removedRows = rows;
        spliceInPlace(steps);
        return;
    }
    const auto [first, last] = runs.front();
    ++m_changes;
    beginRemoveRows(QModelIndex(), first, last);
    for (int row = first; row <= last; ++row) {
        m_rows.remove(m_tracks[static_cast<size_t>(row)].id.value);
        m_rowVersions.remove(m_tracks[static_cast<size_t>(row)].id.value);
    }
    m_tracks.erase(m_tracks.begin() + first, m_tracks.begin() + last + 1);
    m_hashes.erase(m_hashes.begin() + first, m_hashes.begin() + last + 1);
    shiftIndex(last + 1, first - last - 1);
    endRemoveRows();
}

void TrackList::insertRows(int row, std::span<TrackListSteps::Coming> coming)
{
    if (coming.empty()) {
        return;
    }
    const int count = static_cast<int>(coming.size());
    beginInsertRows(QModelIndex(), row, row + count - 1);
    ++m_changes;
    // Each track is moved once, from the steps to its row: the rows below make room in place.
    const std::size_t end = m_tracks.size();
    m_tracks.resize(end + coming.size());
    std::move_backward(m_tracks.begin() + row, m_tracks.begin() + static_cast<std::ptrdiff_t>(end), m_tracks.end());
    m_hashes.insert(m_hashes.begin() + row, coming.size(), 0);
    shiftIndex(row, count);
    for (std::size_t i = 0; i < coming.size(); ++i) {
        const auto at = static_cast<std::size_t>(row) + i;
        m_tracks[at] = std::move(*coming[i].track);
        m_hashes[at] = coming[i].hash;
        const QString& id = m_tracks[at].id.value;
        Q_ASSERT(!contains(id));
        renewRow(id);
        m_rows.insert(id, static_cast<int>(at));
    }
    endInsertRows();
}

namespace {

// The runs of neighbouring rows among the removed and among the inserted rows of steps.
template <class Items, class PositionOf>
int runCount(const Items& items, PositionOf positionOf)
{
    int count = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        count += i == 0 || positionOf(items[i]) != positionOf(items[i - 1]) + 1 ? 1 : 0;
    }
    return count;
}

int removedRuns(const TrackListSteps& steps)
{
    return runCount(steps.removedRows, [](int row) { return row; });
}

int insertedRuns(const TrackListSteps& steps)
{
    return runCount(steps.inserted, [](const TrackListSteps::Coming& c) { return c.place; });
}

}  // namespace

TrackListSnapshot TrackList::snapshot()
{
    // Rows changed since their hash was known: a few, unless the list was just edited at large
    // (a rescan that finds a drive gone marks most of the library), when hashing them on this
    // thread alone held the window for most of 100 ms. They are hashed on the machine's cores.
    std::vector<size_t> unknown;
    for (size_t row = 0; row < m_hashes.size(); ++row) {
        if (m_hashes[row] == 0) {
            unknown.push_back(row);
        }
    }
    const ChunkPlan plan = planChunks(unknown.size());
    runChunks(plan.count, [&](int chunk) {
        for (size_t i = plan.begin(chunk); i < plan.end(chunk); ++i) {
            m_hashes[unknown[i]] = m_tracks[unknown[i]].contentHash();
        }
    });
    TrackListSnapshot snapshot;
    snapshot.ids.reserve(size());
    for (const storage::Track& track : m_tracks) {
        snapshot.ids.append(track.id.value);
    }
    snapshot.hashes = m_hashes;
    snapshot.changes = m_changes;
    return snapshot;
}

bool TrackList::applySteps(TrackListSteps steps)
{
    return applyStepsInPart(steps, std::numeric_limits<std::size_t>::max());
}

bool TrackList::applyStepsInPart(TrackListSteps& steps, std::size_t mostRows)
{
    if (steps.fromChanges != m_changes) {
        return false;
    }
    // A row that moved unchanged is copied from its old place before any row goes; every other
    // coming track moves once, from the steps to its row.
    for (TrackListSteps::Coming& row : steps.inserted) {
        if (!row.track) {
            row.track = m_tracks[static_cast<size_t>(row.oldRow)];
            row.hash = m_hashes[static_cast<size_t>(row.oldRow)];
        }
    }
    // The runs are those of the whole steps: a first call splices them all, or no call does.
    if (removedRuns(steps) > kMaxAnnouncedRuns ||
        insertedRuns(steps) > kMostInsertedRunsOneByOne) {
        spliceInPlace(steps);
        replaceMany(std::exchange(steps.replaced, {}));
        steps.removedRows.clear();
        steps.insertedDone = steps.inserted.size();
        steps.fromChanges = m_changes;
        return true;
    }
    removeRows(std::exchange(steps.removedRows, {}));
    replaceMany(std::exchange(steps.replaced, {}));
    // From the top down: the rows above each run are the new list's already, so the rows after
    // a part go in just as well by a later call.
    const std::span<TrackListSteps::Coming> coming =
        std::span(steps.inserted).subspan(steps.insertedDone, std::min(mostRows, steps.inserted.size() - steps.insertedDone));
    for (size_t i = 0; i < coming.size();) {
        size_t end = i + 1;
        while (end < coming.size() && coming[end].place == coming[end - 1].place + 1) {
            ++end;
        }
        insertRows(coming[i].place, coming.subspan(i, end - i));
        i = end;
    }
    steps.insertedDone += coming.size();
    steps.fromChanges = m_changes;
    return true;
}

void TrackList::spliceInPlace(TrackListSteps& steps)
{
    TrackListSplice splice;
    splice.removedRows = steps.removedRows;
    splice.removedIds.reserve(static_cast<qsizetype>(steps.removedRows.size()));
    for (int row : steps.removedRows) {
        splice.removedIds.append(m_tracks[static_cast<size_t>(row)].id.value);
    }
    splice.insertedRows.reserve(steps.inserted.size());
    for (const TrackListSteps::Coming& row : steps.inserted) {
        splice.insertedRows.push_back(row.place);
    }
    // Where each row that stays lands: the rows after take the places the inserted ones leave.
    splice.newRowOfOld.assign(m_tracks.size(), -1);
    {
        auto gone = splice.removedRows.begin();
        auto taken = splice.insertedRows.begin();
        int next = 0;
        for (int row = 0; row < static_cast<int>(m_tracks.size()); ++row) {
            if (gone != splice.removedRows.end() && *gone == row) {
                ++gone;
                continue;
            }
            while (taken != splice.insertedRows.end() && *taken == next) {
                ++taken;
                ++next;
            }
            splice.newRowOfOld[static_cast<size_t>(row)] = next++;
        }
    }
    beginResetModel();
    ++m_changes;
    for (const QString& id : std::as_const(splice.removedIds)) {
        m_rows.remove(id);
        m_rowVersions.remove(id);
    }
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        it.value() = splice.newRowOfOld[static_cast<size_t>(it.value())];
    }
    std::size_t next = 0;
    spliceRows(m_tracks, splice, [&](int) { return std::move(*steps.inserted[next++].track); });
    next = 0;
    spliceRows(m_hashes, splice, [&](int) { return steps.inserted[next++].hash; });
    for (int row : splice.insertedRows) {
        const QString& id = m_tracks[static_cast<size_t>(row)].id.value;
        Q_ASSERT(!m_rows.contains(id));
        m_rows.insert(id, row);
        renewRow(id);
    }
    m_announcedSplice = &splice;
    endResetModel();
    m_announcedSplice = nullptr;
}

void keptInOrder(const std::vector<int>& oldRowAt, std::size_t oldRows, std::vector<char>& placeStays,
                 std::vector<char>& rowStays)
{
    // The longest run of old rows that the new list keeps in their order (a longest increasing
    // subsequence of their old rows).
    const auto places = static_cast<int>(oldRowAt.size());
    std::vector<int> ends;  // ends[k]: the place ending the best run of k + 1
    std::vector<int> before(oldRowAt.size(), -1);
    for (int place = 0; place < places; ++place) {
        const int oldRow = oldRowAt[static_cast<size_t>(place)];
        if (oldRow < 0) {
            continue;
        }
        const auto at = std::lower_bound(ends.begin(), ends.end(), oldRow, [&oldRowAt](int end, int row) {
            return oldRowAt[static_cast<size_t>(end)] < row;
        });
        if (at != ends.begin()) {
            before[static_cast<size_t>(place)] = *(at - 1);
        }
        if (at == ends.end()) {
            ends.push_back(place);
        } else {
            *at = place;
        }
    }
    placeStays.assign(oldRowAt.size(), 0);
    rowStays.assign(oldRows, 0);
    for (int place = ends.empty() ? -1 : ends.back(); place >= 0; place = before[static_cast<size_t>(place)]) {
        placeStays[static_cast<size_t>(place)] = 1;
        rowStays[static_cast<size_t>(oldRowAt[static_cast<size_t>(place)])] = 1;
    }
}

// --- TrackListReread ---

TrackListReread::TrackListReread(TrackListSnapshot snapshot, std::size_t mostChanged)
    : m_from(std::move(snapshot)), m_mostChanged(mostChanged)
{
    m_rowOfHash.reserve(m_from.hashes.size());
    m_rowOfId.reserve(m_from.ids.size());
    for (size_t row = 0; row < m_from.hashes.size(); ++row) {
        m_rowOfHash.emplace(m_from.hashes[row], static_cast<int>(row));
        m_rowOfId.insert(m_from.ids.at(static_cast<qsizetype>(row)), static_cast<int>(row));
    }
}

void TrackListReread::count(std::size_t rows)
{
    m_oldRowAt.assign(rows, -1);
    m_unchanged.assign(rows, 0);
}

void TrackListReread::take(std::size_t place, Track&& track)
{
    const quint64 hash = track.contentHash();
    const auto same = m_rowOfHash.find(hash);
    if (same != m_rowOfHash.end() && m_from.ids.at(same->second) == track.id.value) {
        m_oldRowAt[place] = same->second;
        m_unchanged[place] = 1;
        return;
    }
    m_oldRowAt[place] = m_rowOfId.value(track.id.value, -1);
    std::lock_guard lock(m_mutex);
    if (m_read.size() >= m_mostChanged) {
        m_tooMany = true;
        return;
    }
    m_read.emplace_back(static_cast<int>(place), std::move(track));
    m_readHashes.emplace_back(static_cast<int>(place), hash);
}

std::optional<TrackListSteps> TrackListReread::steps()
{
    if (m_tooMany) {
        return std::nullopt;
    }
    const auto places = static_cast<int>(m_oldRowAt.size());
    std::vector<char> placeStays;
    std::vector<char> rowStays;
    keptInOrder(m_oldRowAt, static_cast<std::size_t>(m_from.ids.size()), placeStays, rowStays);

    TrackListSteps steps;
    steps.fromChanges = m_from.changes;
    for (size_t row = 0; row < rowStays.size(); ++row) {
        if (!rowStays[row]) {
            steps.removedRows.push_back(static_cast<int>(row));
        }
    }
    std::sort(m_read.begin(), m_read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(m_readHashes.begin(), m_readHashes.end());
    size_t read = 0;
    for (int place = 0; place < places; ++place) {
        const bool unchanged = m_unchanged[static_cast<size_t>(place)] != 0;
        if (placeStays[static_cast<size_t>(place)]) {
            if (!unchanged) {
                steps.replaced.push_back(std::move(m_read[read++].second));
            }
            continue;
        }
        TrackListSteps::Coming coming;
        coming.place = place;
        if (unchanged) {
            coming.oldRow = m_oldRowAt[static_cast<size_t>(place)];
        } else {
            coming.hash = m_readHashes[read].second;
            coming.track = std::move(m_read[read++].second);
        }
        steps.inserted.push_back(std::move(coming));
    }
    Q_ASSERT(read == m_read.size());
    // Announced in steps only when few: each run is a change every listener follows.
    const std::size_t changed = steps.removedRows.size() + steps.replaced.size() + steps.inserted.size();
    if (changed > m_mostChanged ||
        removedRuns(steps) > TrackList::kMaxAnnouncedRuns ||
        insertedRuns(steps) > TrackList::kMaxAnnouncedRuns) {
        return std::nullopt;
    }
    return steps;
}

void TrackList::renewRow(const QString& trackId) { m_rowVersions.insert(trackId, nextRowVersion()); }

void TrackList::renewIfRewritten(const Track& stored, const Track& fresh)
{
    // Every write of a row sets its update time; the artwork path is compared as well, for a
    // patch of the listed row that changes it alone.
    if (stored.updatedAt != fresh.updatedAt || stored.artworkPath != fresh.artworkPath) {
        renewRow(fresh.id.value);
    }
}

void TrackList::shiftIndex(int from, int by)
{
    if (by == 0) {
        return;
    }
    // Rows moved near the top of a long list: each index entry's row moved, and adding to
    // every entry costs less than hashing every moved id again.
    if (static_cast<qsizetype>(m_tracks.size()) - from < m_rows.size() / 8) {
        reindexFrom(from + by);
        return;
    }
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        if (it.value() >= from) {
            it.value() += by;
        }
    }
}

void TrackList::reindexFrom(int row)
{
    for (size_t i = static_cast<size_t>(row); i < m_tracks.size(); ++i) {
        m_rows.insert(m_tracks[i].id.value, static_cast<int>(i));
    }
}

int TrackList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : size(); }

QVariant TrackList::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Track& track = at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return track.title.value_or(QFileInfo(track.filePath).fileName());
        case TrackIdRole:
            return track.id.value;
        case StatusRole:
            return analysis::analysisStatusText(track.analysisStatus);
        default:
            return {};
    }
}

QHash<int, QByteArray> TrackList::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(TrackIdRole, "trackId");
    names.insert(StatusRole, "analysisStatus");
    return names;
}

}  // namespace quelto::library
