/*
 * Breaks a track down into the facts it adds to the statistics and keeps running totals of them.
 * Adding and removing both end in apply, which walks the same fields with sign +1 or -1, so
 * removing the very facts that were added cancels their counts. The totals hold texts before
 * canonical merging; merging, ranking and cutting wait until snapshot, which calls the same
 * rankCounts as the functions of library_stats.cpp.
 */
#include "stats/stats_accumulator.h"

#include <cmath>

#include "platform/values.h"

namespace quelto::stats {

using storage::Track;

namespace {

QString trimmedKey(const std::optional<QString>& text)
{
    if (!text) {
        return {};
    }
    QString trimmed = text->trimmed();
    // Null rather than empty, because apply skips a text by isNull alone.
    return trimmed.isEmpty() ? QString() : trimmed;
}

// Drops an entry that falls to 0, so the tables hold only what some track still has. Without this,
// a year whose last track went would stay in the snapshot as a row with count 0.
template <class Map, class Key>
void bump(Map& map, const Key& key, int sign)
{
    auto& count = map[key];
    count += sign;
    if (count <= 0) {
        map.erase(map.find(key));
    }
}

template <class Map, class Row, class Make>
std::vector<Row> rows(const Map& map, Make make)
{
    std::vector<Row> out;
    out.reserve(map.size());
    for (const auto& [key, count] : map) {
        out.push_back(make(key, count));
    }
    return out;
}

}  // namespace

TrackFacts trackFacts(const Track& t)
{
    TrackFacts f;
    f.id = t.id.value;
    if (t.artist) {
        if (!t.artist->contains(u',')) {
            if (QString key = trimmedKey(t.artist); !key.isNull()) {
                f.artists.append(std::move(key));
            }
        } else {
            f.artists = storage::splitCommaList(t.artist);
        }
    }
    f.label = trimmedKey(t.label);
    f.genre = trimmedKey(t.genre);
    f.key = trimmedKey(t.musicalKey);
    if (t.mixType && !t.mixType->isEmpty()) {
        f.mixType = *t.mixType;
    }
    f.fileType = t.fileType();
    f.hasYear = t.year.has_value();
    f.year = t.year.value_or(0);
    // The buckets of lufsRanges (width 2) and bpmBuckets (width 5).
    if (const auto lufs = finiteOrAbsent(t.lufsIntegrated)) {
        // -9.5 becomes -4.75, floored to -5, so bucket -10. The next line turns -0.0 into 0.0.
        const double low = std::floor(*lufs / 2.0) * 2.0;
        f.lufsLow = low == 0 ? 0.0 : low;
    }
    if (const auto bpm = finiteOrAbsent(t.bpm); bpm && std::fabs(*bpm) <= 9.0e15) {
        f.hasBpmLow = true;
        // 174.6 becomes 174, then 34, so bucket 170.
        f.bpmLow = qint64(std::trunc(*bpm)) / 5 * 5;
    }
    f.seconds = finiteOrAbsent(t.durationSeconds).value_or(0);
    f.bytes = t.fileSize.value_or(0);
    f.completed = t.analysisStatus == analysis::AnalysisStatus::Completed;
    // The order must match the averages array in snapshot, which pairs with it by index alone.
    const std::optional<double> Track::*fields[] = {&Track::lufsIntegrated, &Track::crestFactor, &Track::bpm,
                                                    &Track::devLow,         &Track::devMid,      &Track::devHigh};
    for (size_t i = 0; i < 6; ++i) {
        f.averaged[i] = finiteOrAbsent(t.*fields[i]).value_or(TrackFacts::kNone);
    }
    // The first six filters are settled here, once per track. The seventh count depends on
    // submissions and is made in snapshot from m_ownWork.
    const auto& filters = library::allActionFilters();
    static const QSet<QString> noSubmissions;
    for (size_t i = 0; i < 6; ++i) {
        f.needs[i] = library::actionFilterMatches(filters[i], t, noSubmissions);
    }
    f.ownWork = t.isOwnWork;
    return f;
}

void StatsAccumulator::apply(const TrackFacts& f, int sign)
{
    m_tracks += sign;
    m_completed += f.completed ? sign : 0;
    // Where long double is wider than double, the rounding left over from many additions and
    // removals stays smaller.
    m_seconds += sign * static_cast<long double>(f.seconds);
    m_bytes += sign * f.bytes;
    for (const QString& artist : f.artists) {
        bump(m_artists, artist, sign);
    }
    const std::pair<QHash<QString, qint64>*, const QString*> texts[] = {
        {&m_labels, &f.label}, {&m_genres, &f.genre}, {&m_keys, &f.key}, {&m_mixTypes, &f.mixType}};
    for (const auto& [map, value] : texts) {
        if (!value->isNull()) {
            bump(*map, *value, sign);
        }
    }
    // No null test: a file without an extension counts too, as in fileTypeCounts.
    bump(m_fileTypes, f.fileType, sign);
    // NaN compares false with everything, which would break the ordering of the std::map.
    if (!std::isnan(f.lufsLow)) {
        bump(m_lufs, f.lufsLow, sign);
    }
    if (f.hasBpmLow) {
        bump(m_bpm, f.bpmLow, sign);
    }
    if (f.hasYear) {
        bump(m_years, f.year, sign);
    }
    for (size_t i = 0; i < 6; ++i) {
        // A NaN added once could not be subtracted again, as NaN minus NaN is NaN; the sum would
        // stay lost until clear.
        if (!std::isnan(f.averaged[i])) {
            m_sums[i] += sign * static_cast<long double>(f.averaged[i]);
            m_counts[i] += sign;
        }
        m_needs[i] += f.needs[i] ? sign : 0;
    }
    // Ids rather than a count, because the submitted tracks are known only when a snapshot is
    // made.
    if (f.ownWork) {
        if (sign > 0) {
            m_ownWork.insert(f.id);
        } else {
            m_ownWork.remove(f.id);
        }
    }
}

StatsSnapshot StatsAccumulator::snapshot(const std::vector<labels::Label>& labels,
                                         const std::vector<storage::Submission>& submissions) const
{
    return snapshot(library::liveSubmissionTrackIds(submissions), submissionsByStatus(submissions, labels));
}

StatsSnapshot StatsAccumulator::snapshot(const QSet<QString>& submitted, const SubmissionSummary& summary) const
{
    StatsSnapshot s;
    s.trackCount = m_tracks;
    s.totalHours = double(m_seconds / 3600.0L);
    s.librarySizeGB = double(m_bytes) / 1'000'000'000.0;
    s.analysis = {m_completed, m_tracks - m_completed};
    const int top = StatsSnapshot::kWindowTopLimit;
    s.artists = rankCounts(m_artists, top);
    s.labels = rankCounts(m_labels, top);
    s.genres = rankCounts(m_genres, top);
    s.keys = rankCounts(m_keys, top);
    s.mixTypes = rankCounts(m_mixTypes, top);
    s.fileTypes = rankCounts(m_fileTypes, -1);
    s.lufsRanges = rows<std::map<double, qint64>, LufsRangeCount>(
        m_lufs, [](double low, qint64 count) { return LufsRangeCount{low, count}; });
    s.bpmBuckets = rows<std::map<qint64, qint64>, BpmBucketCount>(
        m_bpm, [](qint64 low, qint64 count) { return BpmBucketCount{low, count}; });
    s.years = rows<std::map<qint64, qint64>, YearCount>(
        m_years, [](qint64 year, qint64 count) { return YearCount{year, count}; });
    std::optional<double>* averages[] = {&s.avgLufs, &s.avgCrest, &s.avgBpm,
                                         &s.avgDevLow, &s.avgDevMid, &s.avgDevHigh};
    for (size_t i = 0; i < 6; ++i) {
        // Avoids 0/0 when no track in the totals has a value for the field.
        if (m_counts[i] > 0) {
            *averages[i] = double(m_sums[i] / static_cast<long double>(m_counts[i]));
        }
    }
    for (size_t i = 0; i < 6; ++i) {
        s.actionCounts[i] = m_needs[i];
    }
    // Own work A, B and C with B among the submitted ids gives 2. Submissions can change while the
    // tracks stay the same, so this is worked out afresh for each snapshot.
    qint64 notSubmitted = 0;
    for (const QString& id : m_ownWork) {
        notSubmitted += submitted.contains(id) ? 0 : 1;
    }
    s.actionCounts[6] = notSubmitted;
    s.submissions = summary;
    return s;
}

}  // namespace quelto::stats
