#include "stats/stats_snapshot.h"

namespace quelto::stats {

using storage::Track;

StatsSnapshot computeStatsSnapshot(const Tracks& tracks, const std::vector<labels::Label>& labels,
                                   const std::vector<storage::Submission>& submissions)
{
    StatsSnapshot s;
    s.trackCount = qint64(tracks.size());
    s.totalHours = totalHours(tracks);
    s.librarySizeGB = librarySizeGB(tracks);
    s.analysis = analysisCounts(tracks);
    const int top = StatsSnapshot::kWindowTopLimit;
    s.artists = topArtists(tracks, top);
    s.labels = topLabels(tracks, top);
    s.genres = topGenres(tracks, top);
    s.keys = topKeys(tracks, top);
    s.mixTypes = topMixTypes(tracks, top);
    s.fileTypes = fileTypeCounts(tracks);
    s.lufsRanges = lufsRanges(tracks, 2.0);
    s.bpmBuckets = bpmBuckets(tracks, 5);
    s.years = yearCounts(tracks);
    s.avgLufs = averageValue(&Track::lufsIntegrated, tracks);
    s.avgCrest = averageValue(&Track::crestFactor, tracks);
    s.avgBpm = averageValue(&Track::bpm, tracks);
    s.avgDevLow = averageValue(&Track::devLow, tracks);
    s.avgDevMid = averageValue(&Track::devMid, tracks);
    s.avgDevHigh = averageValue(&Track::devHigh, tracks);
    // One set of submitted track ids, not a scan of the submissions per track.
    const QSet<QString> submitted = library::liveSubmissionTrackIds(submissions);
    const auto& filters = library::allActionFilters();
    for (size_t i = 0; i < filters.size(); ++i) {
        s.actionCounts[i] = actionItemCount(filters[i], tracks, submitted);
    }
    s.submissions = submissionsByStatus(submissions, labels);
    return s;
}

std::vector<TopCount> firstEntries(const std::vector<TopCount>& counts, int limit)
{
    if (limit < 0 || size_t(limit) >= counts.size()) {
        return counts;
    }
    return {counts.begin(), counts.begin() + limit};
}

}  // namespace quelto::stats
