#include "stats/stats_model.h"

#include <algorithm>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "labels/labels_view_model.h"
#include "library/track_list.h"

namespace quelto::stats {

namespace {

// Rows counted between two looks at the clock: about a quarter of a millisecond.
constexpr int kRowsPerLook = 64;

}  // namespace

StatsModel::StatsModel(Sources sources, QObject* parent)
    : QObject(parent),
      m_sources(std::move(sources)),
      m_runJob([](std::function<StatsSnapshot()> job) { return QtConcurrent::run(std::move(job)); })
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StatsModel::recompute);
    // Interval 0: one slice per turn, after the events that came in meanwhile.
    m_countTimer.setInterval(0);
    connect(&m_countTimer, &QTimer::timeout, this, [this] {
        countSlice(m_sliceMs);
        if (m_totals == Totals::Current && m_active) {
            recompute();
        }
    });
    if (const library::TrackList* tracks = m_sources.tracks) {
        connect(tracks, &QAbstractItemModel::modelReset, this, [this] {
            if (const library::TrackListSplice* splice = m_sources.tracks->announcedSplice();
                splice && splice->insertedRows.empty()) {
                // Rows that only went, wherever they lay: their facts go, as at a removal.
                removeSplicedRows(*splice);
                markDirty();
                return;
            }
            m_countTimer.stop();
            m_totals = Totals::Stale;
            m_accumulator.clear();
            m_facts.clear();
            if (m_active) {
                startCount();  // the new list, from its first row
            }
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

void StatsModel::startCount()
{
    m_accumulator.clear();
    m_facts.clear();
    m_facts.reserve(m_sources.tracks ? m_sources.tracks->size() : 0);
    m_counted = 0;
    m_totals = Totals::Counting;
    m_dirty = true;
    if (m_active) {
        m_countTimer.start();
    }
}

void StatsModel::countSlice(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const int size = m_sources.tracks ? m_sources.tracks->size() : 0;
    while (m_counted < size) {
        countRow(m_counted);
        ++m_counted;
        if (budgetMs >= 0 && m_counted % kRowsPerLook == 0 && clock.elapsed() >= budgetMs) {
            return;
        }
    }
    m_totals = Totals::Current;
    m_countTimer.stop();
}

bool StatsModel::isCounted(int row) const
{
    switch (m_totals) {
    case Totals::Stale:
        return false;
    case Totals::Counting:
        return row < m_counted;
    case Totals::Current:
        return true;
    }
    return false;
}

void StatsModel::countRow(int row)
{
    TrackFacts facts = trackFacts(m_sources.tracks->at(row));
    if (const auto old = m_facts.constFind(facts.id); old != m_facts.cend()) {
        m_accumulator.remove(*old);
    }
    m_accumulator.add(facts);
    const QString id = facts.id;
    m_facts.insert(id, std::move(facts));
}

void StatsModel::addRows(int first, int last)
{
    // Rows inserted before the count's position are counted now and move it on; rows at or
    // after it are reached in turn.
    if (!isCounted(first)) {
        return;
    }
    for (int row = first; row <= last; ++row) {
        countRow(row);
    }
    if (m_totals == Totals::Counting) {
        m_counted += last - first + 1;
    }
}

void StatsModel::removeRows(int first, int last)
{
    if (!isCounted(first)) {
        return;  // nothing of these rows was counted
    }
    const int lastCounted = m_totals == Totals::Counting ? std::min(last, m_counted - 1) : last;
    for (int row = first; row <= lastCounted; ++row) {
        forgetFacts(m_sources.tracks->at(row).id.value);
    }
    if (m_totals == Totals::Counting) {
        m_counted -= lastCounted - first + 1;
    }
}

void StatsModel::removeSplicedRows(const storage::RowSplice& splice)
{
    int counted = 0;
    for (std::size_t i = 0; i < splice.removedRows.size() && isCounted(splice.removedRows[i]); ++i) {
        forgetFacts(splice.removedIds.at(static_cast<qsizetype>(i)));
        ++counted;
    }
    if (m_totals == Totals::Counting) {
        m_counted -= counted;
    }
}

void StatsModel::forgetFacts(const QString& trackId)
{
    if (const auto old = m_facts.constFind(trackId); old != m_facts.cend()) {
        m_accumulator.remove(*old);
        m_facts.erase(old);
    }
}

void StatsModel::replaceRows(int first, int last)
{
    if (first < 0 || last < first) {
        return;
    }
    // Each replaced row alone (a batch is announced over the rows it spans); countRow takes
    // each track's old facts away first. Rows not counted yet are counted as they are then.
    m_sources.tracks->forEachChangedRow(first, last, [this](int row) {
        if (isCounted(row)) {
            countRow(row);
        }
    });
}

void StatsModel::submissionsChanged()
{
    m_submissionsStale = true;
    markDirty();
}

void StatsModel::refreshSubmissions()
{
    if (!m_submissionsStale) {
        return;
    }
    static const std::vector<labels::Label> noLabels;
    const std::vector<labels::Label>& labels = m_sources.labels ? m_sources.labels->labels() : noLabels;
    const std::vector<storage::Submission> submissions =
        m_sources.submissions ? m_sources.submissions() : std::vector<storage::Submission>{};
    m_submitted = library::liveSubmissionTrackIds(submissions);
    m_summary = submissionsByStatus(submissions, labels);
    m_submissionsStale = false;
}

std::function<StatsSnapshot()> StatsModel::snapshotJob()
{
    if (m_totals != Totals::Current) {
        if (m_totals == Totals::Stale) {
            startCount();
        }
        countSlice(-1);
        markDirty();  // the window follows the count finished here
    }
    refreshSubmissions();
    // Copies: the tables of the totals are shared until this model changes its own.
    return [totals = m_accumulator, submitted = m_submitted, summary = m_summary] {
        return totals.snapshot(submitted, summary);
    };
}

StatsSnapshot StatsModel::computeNow()
{
    return snapshotJob()();
}

void StatsModel::setActive(bool active)
{
    m_active = active;
    if (!active) {
        m_timer.stop();
        m_countTimer.stop();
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
    if (m_totals == Totals::Stale) {
        startCount();
    }
    if (m_totals == Totals::Counting) {
        m_countTimer.start();  // the count's last slice asks again
        return;
    }
    m_dirty = false;
    m_sinceLast.start();
    const quint64 generation = ++m_requested;
    auto* watcher = new QFutureWatcher<StatsSnapshot>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0) {
            take(generation, watcher->result());
        }
    });
    watcher->setFuture(m_runJob(snapshotJob()));
}

void StatsModel::take(quint64 generation, StatsSnapshot fresh)
{
    if (generation <= m_taken) {
        return;  // a snapshot requested later was taken already
    }
    m_taken = generation;
    // A change the figures do not show (a rating, a note) repaints nothing.
    if (m_published && fresh == m_snapshot) {
        return;
    }
    m_snapshot = std::move(fresh);
    m_published = true;
    Q_EMIT snapshotChanged();
}

}  // namespace quelto::stats
