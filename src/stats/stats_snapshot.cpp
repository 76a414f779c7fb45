#include "stats/stats_snapshot.h"

#include "stats/stats_accumulator.h"

namespace quelto::stats {

StatsSnapshot computeStatsSnapshot(const Tracks& tracks, const std::vector<labels::Label>& labels,
                                   const std::vector<storage::Submission>& submissions)
{
    // One way of counting for the whole list and for the running totals of the window.
    StatsAccumulator totals;
    for (const storage::Track& track : tracks) {
        totals.add(trackFacts(track));
    }
    return totals.snapshot(labels, submissions);
}

std::vector<TopCount> firstEntries(const std::vector<TopCount>& counts, int limit)
{
    if (limit < 0 || size_t(limit) >= counts.size()) {
        return counts;
    }
    return {counts.begin(), counts.begin() + limit};
}

}  // namespace quelto::stats
