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
        connect(tracks, &QAbstractItemModel::modelReset, this, [this] {
            m_totalsStale = true;
            markDirty();
        });
        connect(tracks, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    addRows(first, last);
                    markDirty();
                });
        connect(tracks, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { removeRows(first, last); });
        connect(tracks, &QAbstractItemModel::rowsRemoved, this, [this] { markDirty(); });
        connect(tracks, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    replaceRows(topLeft.row(), bottomRight.row());
                    markDirty();
                });
    }
    if (const labels::LabelsViewModel* labels = m_sources.labels) {
        connect(labels, &labels::LabelsViewModel::labelsChanged, this, [this] { submissionsChanged(); });
    }
}

void StatsModel::rebuildTotals() const
{
    m_totals.clear();
    m_facts.clear();
    if (const library::TrackList* tracks = m_sources.tracks) {
        m_facts.reserve(tracks->size());
        for (const storage::Track& track : tracks->tracks()) {
            TrackFacts facts = trackFacts(track);
            m_totals.add(facts);
            const QString id = facts.id;
            m_facts.insert(id, std::move(facts));
        }
    }
    m_totalsStale = false;
}

void StatsModel::addRows(int first, int last)
{
    if (m_totalsStale) {
        return;  // counted with everything else when next needed
    }
    for (int row = first; row <= last; ++row) {
        TrackFacts facts = trackFacts(m_sources.tracks->at(row));
        if (const auto old = m_facts.constFind(facts.id); old != m_facts.cend()) {
            m_totals.remove(*old);
        }
        m_totals.add(facts);
        const QString id = facts.id;
        m_facts.insert(id, std::move(facts));
    }
}

void StatsModel::removeRows(int first, int last)
{
    if (m_totalsStale) {
        return;
    }
    for (int row = first; row <= last; ++row) {
        if (const auto old = m_facts.constFind(m_sources.tracks->at(row).id.value); old != m_facts.cend()) {
            m_totals.remove(*old);
            m_facts.erase(old);
        }
    }
}

void StatsModel::replaceRows(int first, int last)
{
    if (first < 0 || last < first) {
        return;
    }
    // Each replaced row alone (a batch is announced over the rows it spans); addRows takes
    // each track's old facts away first.
    m_sources.tracks->forEachChangedRow(first, last, [this](int row) { addRows(row, row); });
}

void StatsModel::submissionsChanged()
{
    m_submissionsStale = true;
    markDirty();
}

StatsSnapshot StatsModel::computeNow() const
{
    if (m_totalsStale) {
        rebuildTotals();
    }
    if (m_submissionsStale) {
        static const std::vector<labels::Label> noLabels;
        const std::vector<labels::Label>& labels = m_sources.labels ? m_sources.labels->labels() : noLabels;
        const std::vector<storage::Submission> submissions =
            m_sources.submissions ? m_sources.submissions() : std::vector<storage::Submission>{};
        m_submitted = library::liveSubmissionTrackIds(submissions);
        m_summary = submissionsByStatus(submissions, labels);
        m_submissionsStale = false;
    }
    return m_totals.snapshot(m_submitted, m_summary);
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
    StatsSnapshot fresh = computeNow();
    // A change the figures do not show (a rating, a note) repaints nothing.
    if (m_published && fresh == m_snapshot) {
        return;
    }
    m_snapshot = std::move(fresh);
    m_published = true;
    Q_EMIT snapshotChanged();
}

}  // namespace quelto::stats
