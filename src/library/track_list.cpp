#include "library/track_list.h"

#include <QFileInfo>

namespace quelto::library {

using storage::Track;

TrackList::TrackList(QObject* parent) : QAbstractListModel(parent) {}

const Track* TrackList::find(const QString& trackId) const
{
    const int row = rowOf(trackId);
    return row < 0 ? nullptr : &m_tracks[static_cast<size_t>(row)];
}

void TrackList::replaceAll(std::vector<Track> tracks)
{
    beginResetModel();
    m_tracks = std::move(tracks);
    m_rows.clear();
    m_rows.reserve(static_cast<qsizetype>(m_tracks.size()));
    size_t kept = 0;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        // One probe per track: the slot is new exactly when the hash grew.
        const qsizetype before = m_rows.size();
        int& row = m_rows[m_tracks[i].id.value];
        if (m_rows.size() == before) {
            continue;
        }
        row = static_cast<int>(kept);
        if (kept != i) {
            m_tracks[kept] = std::move(m_tracks[i]);
        }
        ++kept;
    }
    m_tracks.resize(kept);
    endResetModel();
}

bool TrackList::replace(const Track& track)
{
    const int row = rowOf(track.id.value);
    if (row < 0) {
        return false;
    }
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
    endInsertRows();
}

void TrackList::prepend(const Track& track)
{
    Q_ASSERT(!contains(track.id.value));
    beginInsertRows(QModelIndex(), 0, 0);
    m_tracks.insert(m_tracks.begin(), track);
    reindexFrom(0);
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
    reindexFrom(row);
    endRemoveRows();
    return true;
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
