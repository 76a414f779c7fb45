#include "stats/stats_model.h"

#include <algorithm>

#include "labels/labels_view_model.h"
#include "library/track_list.h"

namespace quelto::stats {

StatsModel::StatsModel(Sources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StatsModel::recompute);
    if (const library::TrackList* tracks = m_sources.tracks) {
        const auto changed = [this] { markDirty(); };
        connect(tracks, &QAbstractItemModel::modelReset, this, changed);
        connect(tracks, &QAbstractItemModel::dataChanged, this, changed);
        connect(tracks, &QAbstractItemModel::rowsInserted, this, changed);
        connect(tracks, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(tracks, &QAbstractItemModel::rowsMoved, this, changed);
    }
    if (const labels::LabelsViewModel* labels = m_sources.labels) {
        connect(labels, &labels::LabelsViewModel::labelsChanged, this, [this] { markDirty(); });
    }
}

StatsSnapshot StatsModel::computeNow() const
{
    static const Tracks noTracks;
    static const std::vector<labels::Label> noLabels;
    const Tracks& tracks = m_sources.tracks ? m_sources.tracks->tracks() : noTracks;
    const std::vector<labels::Label>& labels = m_sources.labels ? m_sources.labels->labels() : noLabels;
    const std::vector<storage::Submission> submissions =
        m_sources.submissions ? m_sources.submissions() : std::vector<storage::Submission>{};
    return computeStatsSnapshot(tracks, labels, submissions);
}

void StatsModel::setActive(bool active)
{
    m_active = active;
    if (!active) {
        m_timer.stop();
    } else if (m_dirty) {
        recompute();
    }
}

void StatsModel::markDirty()
{
    m_dirty = true;
    if (!m_active || m_timer.isActive()) {
        return;
    }
    const qint64 since = m_sinceLast.isValid() ? m_sinceLast.elapsed() : kMinIntervalMs;
    m_timer.start(int(std::max<qint64>(0, kMinIntervalMs - since)));
}

void StatsModel::recompute()
{
    m_timer.stop();
    m_dirty = false;
    m_sinceLast.start();
    m_snapshot = computeNow();
    Q_EMIT snapshotChanged();
}

}  // namespace quelto::stats
