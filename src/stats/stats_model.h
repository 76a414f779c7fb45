#pragma once

#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QTimer>

#include "stats/stats_accumulator.h"
#include "stats/stats_snapshot.h"

namespace quelto::library {
class TrackList;
}
namespace quelto::storage {
struct RowSplice;
}
namespace quelto::labels {
class LabelsViewModel;
}

namespace quelto::stats {

// Follows the live tracks, the labels and the submissions and publishes one snapshot of the
// library's statistics. Running totals follow each added, changed or removed track, so one
// analysis result costs a few microseconds; a new list (a reload) is counted again from scratch
// when next needed. Publishing is gathered: while active (the Statistics window shows) at most
// four snapshots a second; while inactive none, and activating brings the snapshot up to date.
// Lives on the GUI thread.
//
// Nothing here holds the GUI thread for long, whatever the size of the library:
// - A whole list is counted in slices of at most kSliceMs, one slice per turn of the event
//   loop, while the list goes on changing (rows are counted in order; a change to a row already
//   counted updates the totals, a row not reached yet is counted as it is when reached). A copy
//   of the rows for another thread would cost about as much as counting them.
// - A snapshot is made on a pool thread from a copy of the totals (their tables are shared
//   until either side changes them), and comes back as a value. Each request is numbered; a
//   result older than the snapshot already taken is dropped. The pool thread holds nothing of
//   the model's, so the model (and its window) may go while it runs.
// Until the first count is done and made into a snapshot, hasFigures() is false.
class StatsModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinIntervalMs = 250;
    // The longest turn of the event loop that counting a whole list takes.
    static constexpr int kSliceMs = 8;

    struct Sources {
        const library::TrackList* tracks = nullptr;      // none: no tracks
        const labels::LabelsViewModel* labels = nullptr;  // none: no labels
        // The live submissions (none: no submissions). Tell submissionsChanged() when they change.
        std::function<std::vector<storage::Submission>()> submissions;
    };
    // Starts a snapshot job off this thread; by default on the global thread pool.
    using JobRunner = std::function<QFuture<StatsSnapshot>(std::function<StatsSnapshot()>)>;

    explicit StatsModel(Sources sources, QObject* parent = nullptr);

    const StatsSnapshot& snapshot() const { return m_snapshot; }
    // Whether snapshot() shows the library yet; until then it is empty.
    bool hasFigures() const { return m_published; }
    // Whether a whole list is being counted, slice by slice.
    bool isCounting() const { return m_totals == Totals::Counting; }

    // The snapshot of the lists as they are now, whatever the gathering holds back. Made at
    // once on this thread (a count under way is finished first).
    StatsSnapshot computeNow();
    // The same as a job for any thread: the totals as they are now, made into a snapshot when
    // the job runs. A count under way is finished first, here.
    std::function<StatsSnapshot()> snapshotJob();

    // Tests set their own, to finish jobs in the order they choose.
    void setJobRunner(JobRunner run) { m_runJob = std::move(run); }
    // Tests make slices short; 0: a few dozen rows a slice.
    void setSliceMs(int ms) { m_sliceMs = ms; }

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The submissions' owner calls this after each change of its list.
    void submissionsChanged();

Q_SIGNALS:
    void snapshotChanged();

private:
    enum class Totals {
        Stale,     // not counted; changes are ignored until a count starts
        Counting,  // rows [0, m_counted) counted, the rest follow slice by slice
        Current,   // every row counted
    };

    void markDirty();
    void recompute();
    void take(quint64 generation, StatsSnapshot fresh);
    void startCount();
    // Counts on from m_counted, for at most `budgetMs` (negative: to the end).
    void countSlice(int budgetMs);
    bool isCounted(int row) const;
    void countRow(int row);
    void refreshSubmissions();
    void addRows(int first, int last);
    void removeRows(int first, int last);
    // Rows removed in place, announced as a reset (removed rows ascending, by their old rows).
    void removeSplicedRows(const storage::RowSplice& splice);
    // Takes a counted track's facts out of the totals; nothing for a track not counted.
    void forgetFacts(const QString& trackId);
    void replaceRows(int first, int last);

    Sources m_sources;
    JobRunner m_runJob;
    // The totals and the facts each counted track was counted with, by track id.
    StatsAccumulator m_accumulator;
    QHash<QString, TrackFacts> m_facts;
    Totals m_totals = Totals::Stale;
    int m_counted = 0;
    int m_sliceMs = kSliceMs;
    QTimer m_countTimer;  // one slice per turn while counting and active
    // The submissions' figures, worked out again only when submissions or labels change.
    QSet<QString> m_submitted;
    SubmissionSummary m_summary;
    bool m_submissionsStale = true;
    StatsSnapshot m_snapshot;
    quint64 m_requested = 0;  // the number of the latest snapshot requested
    quint64 m_taken = 0;      // the number of the snapshot in m_snapshot
    bool m_published = false;  // snapshotChanged has announced m_snapshot once
    bool m_active = false;
    bool m_dirty = true;
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
};

}  // namespace quelto::stats
