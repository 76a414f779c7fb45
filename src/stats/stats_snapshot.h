#pragma once

#include <array>
#include <optional>
#include <vector>

#include "stats/library_stats.h"

namespace quelto::stats {

// Everything the Statistics window and the report show, computed in one go from the live
// tracks, labels and submissions. A plain value: made on any thread, read on the GUI thread.
struct StatsSnapshot {
    static constexpr int kWindowTopLimit = 10;
    static constexpr int kReportTopLimit = 8;

    qint64 trackCount = 0;
    double totalHours = 0;
    double librarySizeGB = 0;
    AnalysisCounts analysis;

    // Cut to kWindowTopLimit; the report takes the first kReportTopLimit (ties are ordered by
    // name, so that is the same as cutting at eight). File types are not cut.
    std::vector<TopCount> artists;
    std::vector<TopCount> labels;
    std::vector<TopCount> genres;
    std::vector<TopCount> keys;
    std::vector<TopCount> mixTypes;
    std::vector<TopCount> fileTypes;

    std::vector<LufsRangeCount> lufsRanges;  // width 2
    std::vector<BpmBucketCount> bpmBuckets;  // width 5
    std::vector<YearCount> years;

    std::optional<double> avgLufs;
    std::optional<double> avgCrest;
    std::optional<double> avgBpm;
    std::optional<double> avgDevLow;
    std::optional<double> avgDevMid;
    std::optional<double> avgDevHigh;

    // In the order of library::allActionFilters().
    std::array<qint64, 7> actionCounts{};
    SubmissionSummary submissions;

    friend bool operator==(const StatsSnapshot&, const StatsSnapshot&) = default;
};

StatsSnapshot computeStatsSnapshot(const Tracks& tracks, const std::vector<labels::Label>& labels,
                                   const std::vector<storage::Submission>& submissions);

// The first `limit` entries.
std::vector<TopCount> firstEntries(const std::vector<TopCount>& counts, int limit);

}  // namespace quelto::stats
