#pragma once

#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "stats/stats_accumulator.h"
#include "stats/stats_snapshot.h"

namespace quelto::library {
class TrackList;
}
namespace quelto::labels {
class LabelsViewModel;
}

namespace quelto::stats {

// Follows the live tracks, the labels and the submissions and publishes one snapshot of the
// library's statistics. Running totals follow each added, changed or removed track, so one
// analysis result costs a few microseconds and a new snapshot is made from the totals without
// walking the library; a new list (a reload) is counted again from scratch when next needed.
// Publishing is gathered: while active (the Statistics window shows) at most four snapshots a
// second; while inactive none, and activating brings the snapshot up to date at once. Lives on
// the GUI thread.
class StatsModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinIntervalMs = 250;

    struct Sources {
        const library::TrackList* tracks = nullptr;      // none: no tracks
        const labels::LabelsViewModel* labels = nullptr;  // none: no labels
        // The live submissions (none: no submissions). Tell submissionsChanged() when they change.
        std::function<std::vector<storage::Submission>()> submissions;
    };

    explicit StatsModel(Sources sources, QObject* parent = nullptr);

    const StatsSnapshot& snapshot() const { return m_snapshot; }
    // A snapshot of the lists as they are now, whatever the gathering holds back.
    StatsSnapshot computeNow() const;

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The submissions' owner calls this after each change of its list.
    void submissionsChanged();

Q_SIGNALS:
    void snapshotChanged();

private:
    void markDirty();
    void recompute();
    void rebuildTotals() const;
    void addRows(int first, int last);
    void removeRows(int first, int last);
    void replaceRows(int first, int last);

    Sources m_sources;
    // The totals and the facts each track was counted with, by track id; rebuilt lazily.
    mutable StatsAccumulator m_totals;
    mutable QHash<QString, TrackFacts> m_facts;
    mutable bool m_totalsStale = true;
    // The submissions' figures, worked out again only when submissions or labels change.
    mutable QSet<QString> m_submitted;
    mutable SubmissionSummary m_summary;
    mutable bool m_submissionsStale = true;
    StatsSnapshot m_snapshot;
    bool m_published = false;  // snapshotChanged has announced m_snapshot once
    bool m_active = false;
    bool m_dirty = true;
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
};

}  // namespace quelto::stats
