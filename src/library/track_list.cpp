#include "library/track_list.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <tuple>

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
#ifdef __GLIBC__
        // A whole library's records were just freed: malloc keeps such memory for later use,
        // so the process would hold the old list's size for good. Handed back to the system.
        malloc_trim(0);
#endif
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
    std::vector<Track> previous = std::exchange(m_tracks, std::move(prepared.tracks));
    QHash<QString, int> previousRows = std::exchange(m_rows, std::move(prepared.rows));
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
    // The listeners' jobs are independent of each other: they run at the same time.
    std::vector<PreparedData> made(jobs.size());
    runChunks(static_cast<int>(jobs.size()), [&](int i) {
        if (const PrepareJob& job = jobs[static_cast<size_t>(i)].second) {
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
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
    return true;
}

void TrackList::append(const Track& track)
{
    Q_ASSERT(!contains(track.id.value));
    const int row = size();
    beginInsertRows(QModelIndex(), row, row);
    m_tracks.push_back(track);
    m_rows.insert(track.id.value, row);
    renewRow(track.id.value);
    endInsertRows();
}

void TrackList::prepend(const Track& track)
{
    Q_ASSERT(!contains(track.id.value));
    beginInsertRows(QModelIndex(), 0, 0);
    m_tracks.insert(m_tracks.begin(), track);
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
    beginRemoveRows(QModelIndex(), row, row);
    m_tracks.erase(m_tracks.begin() + row);
    m_rows.remove(trackId);
    m_rowVersions.remove(trackId);
    reindexFrom(row);
    endRemoveRows();
    return true;
}

namespace {

// Sorted rows as [first, last] runs of neighbours.
std::vector<std::pair<int, int>> runsOf(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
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

int TrackList::replaceMany(const std::vector<Track>& tracks)
{
    std::vector<int> rows;
    rows.reserve(tracks.size());
    for (const Track& track : tracks) {
        const int row = rowOf(track.id.value);
        if (row >= 0) {
            renewIfRewritten(m_tracks[static_cast<size_t>(row)], track);
            m_tracks[static_cast<size_t>(row)] = track;
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        return 0;
    }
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
    for (const Track& track : tracks) {
        Q_ASSERT(!contains(track.id.value));
        m_rows.insert(track.id.value, size());
        m_tracks.push_back(track);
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
    m_tracks.insert(m_tracks.begin(), tracks.begin(), tracks.end());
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
    if (rows.empty()) {
        return 0;
    }
    const std::vector<std::pair<int, int>> runs = runsOf(std::move(rows));
    int removed = 0;
    for (const auto& [first, last] : runs) {
        removed += last - first + 1;
    }
    if (static_cast<int>(runs.size()) <= kMaxAnnouncedRuns) {
        // From the bottom up, so the rows of the runs still to go stay where they are.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            beginRemoveRows(QModelIndex(), run->first, run->second);
            for (int row = run->first; row <= run->second; ++row) {
                m_rows.remove(m_tracks[static_cast<size_t>(row)].id.value);
                m_rowVersions.remove(m_tracks[static_cast<size_t>(row)].id.value);
            }
            m_tracks.erase(m_tracks.begin() + run->first, m_tracks.begin() + run->second + 1);
            reindexFrom(run->first);
            endRemoveRows();
        }
        return removed;
    }
    beginResetModel();
    std::vector<bool> gone(m_tracks.size(), false);
    for (const auto& [first, last] : runs) {
        for (int row = first; row <= last; ++row) {
            gone[static_cast<size_t>(row)] = true;
        }
    }
    std::vector<Track> kept;
    kept.reserve(m_tracks.size() - static_cast<size_t>(removed));
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        if (!gone[i]) {
            kept.push_back(std::move(m_tracks[i]));
        } else {
            m_rowVersions.remove(m_tracks[i].id.value);
        }
    }
    m_tracks = std::move(kept);
    m_rows.clear();
    reindexFrom(0);
    endResetModel();
    return removed;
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
