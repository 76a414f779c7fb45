/*
 * Computes library figures from scratch by walking the given list and adding up counts or sums.
 * Text figures go through TextCounter, which tallies raw texts and leaves merging, ordering and
 * cutting to rankCounts; number buckets and years collect in a std::map, so their rows come out in
 * ascending order. StatsAccumulator keeps the same track figures as running totals, and trackFacts
 * repeats the trimming and bucket rules, so a rule changed here has to change there too.
 */
#include "stats/library_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <QHash>

#include "platform/values.h"

namespace quelto::stats {

using namespace Qt::StringLiterals;
using storage::Track;

namespace {

// Counts texts as they come; rankCounts merges canonically equal ones when the list is made.
class TextCounter {
public:
    void add(const QString& text) { ++m_raw[text]; }
    std::vector<TopCount> sorted(int limit = -1) const { return rankCounts(m_raw, limit); }

private:
    QHash<QString, qint64> m_raw;
};

// Trimmed of white space and line breaks; none when nothing is left.
std::optional<QString> trimmedKey(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

template <class KeyOf>
std::vector<TopCount> topBy(const Tracks& tracks, int limit, KeyOf keyOf)
{
    TextCounter counter;
    for (const Track& track : tracks) {
        if (std::optional<QString> key = keyOf(track)) {
            counter.add(*key);
        }
    }
    // A negative limit means no cut to rankCounts, so it is raised to 0 here: topGenres(tracks,
    // -1) gives an empty list, not the whole one.
    return counter.sorted(std::max(limit, 0));
}

}  // namespace

// Merges by NFC form, then orders. An "é" counted 3 times as one code point and 2 times as "e"
// plus a combining accent is two raw entries but one result with count 5.
std::vector<TopCount> rankCounts(const QHash<QString, qint64>& raw, int limit)
{
    // Each distinct raw text is normalised once; equal raw texts were counted in one probe.
    QHash<QString, qsizetype> byKey;  // canonical form -> index in counts
    std::vector<TopCount> counts;
    counts.reserve(size_t(raw.size()));
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        if (it.value() <= 0) {
            continue;
        }
        const QString key = it.key().normalized(QString::NormalizationForm_C);
        const auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            byKey.insert(key, qsizetype(counts.size()));
            counts.push_back({key, it.value()});
        } else {
            counts[size_t(*found)].count += it.value();
        }
    }
    // QHash has no fixed iteration order, so the comparison must leave no ties; names are unique
    // after the merge, which ensures that.
    const auto order = [](const TopCount& a, const TopCount& b) {
        if (a.count != b.count) {
            return a.count > b.count;
        }
        // Comparing QString directly goes by UTF-16 units, where U+1F600 (first unit D83D) would
        // come before U+FF21; the UCS-4 form puts it after.
        return a.name.toUcs4() < b.name.toUcs4();
    };
    if (limit >= 0 && size_t(limit) < counts.size()) {
        std::partial_sort(counts.begin(), counts.begin() + limit, counts.end(), order);
        counts.resize(size_t(limit));
    } else {
        std::sort(counts.begin(), counts.end(), order);
    }
    return counts;
}

AnalysisCounts analysisCounts(const Tracks& tracks)
{
    AnalysisCounts counts;
    for (const Track& track : tracks) {
        // Every status other than Completed lands in notAnalysed, so the two counts add up to the
        // number of tracks.
        if (track.analysisStatus == analysis::AnalysisStatus::Completed) {
            ++counts.analysed;
        } else {
            ++counts.notAnalysed;
        }
    }
    return counts;
}

double totalHours(const Tracks& tracks)
{
    double seconds = 0;
    for (const Track& track : tracks) {
        if (const auto d = finiteOrAbsent(track.durationSeconds)) {
            seconds += *d;
        }
    }
    return seconds / 3600.0;
}

double librarySizeGB(const Tracks& tracks)
{
    // Summed as integers, so nothing is rounded while adding; 1,500,000,000 bytes give 1.5.
    qint64 bytes = 0;
    for (const Track& track : tracks) {
        bytes += track.fileSize.value_or(0);
    }
    return double(bytes) / 1'000'000'000.0;
}

std::vector<TopCount> topArtists(const Tracks& tracks, int limit)
{
    TextCounter counter;
    for (const Track& track : tracks) {
        if (!track.artist) {
            continue;
        }
        // A single name (the usual case) skips the split.
        if (!track.artist->contains(u',')) {
            if (auto key = trimmedKey(track.artist)) {
                counter.add(*key);
            }
            continue;
        }
        for (const QString& item : storage::splitCommaList(track.artist)) {
            counter.add(item);
        }
    }
    return counter.sorted(std::max(limit, 0));
}

std::vector<TopCount> topLabels(const Tracks& tracks, int limit)
{
    return topBy(tracks, limit, [](const Track& t) { return trimmedKey(t.label); });
}

std::vector<TopCount> topGenres(const Tracks& tracks, int limit)
{
    return topBy(tracks, limit, [](const Track& t) { return trimmedKey(t.genre); });
}

std::vector<TopCount> topKeys(const Tracks& tracks, int limit)
{
    return topBy(tracks, limit, [](const Track& t) { return trimmedKey(t.musicalKey); });
}

std::vector<TopCount> topMixTypes(const Tracks& tracks, int limit)
{
    return topBy(tracks, limit, [](const Track& t) -> std::optional<QString> {
        // A mix type of blanks only passes this test and counts.
        if (!t.mixType || t.mixType->isEmpty()) {
            return std::nullopt;
        }
        return t.mixType;
    });
}

std::vector<TopCount> fileTypeCounts(const Tracks& tracks)
{
    // topBy would turn -1 into 0 and return nothing, so the largest int stands for no cut. An
    // empty extension is still an optional with a value, so its track is counted.
    return topBy(tracks, std::numeric_limits<int>::max(),
                 [](const Track& t) -> std::optional<QString> { return t.fileType(); });
}

std::vector<LufsRangeCount> lufsRanges(const Tracks& tracks, double width)
{
    std::map<double, qint64> counts;
    for (const Track& track : tracks) {
        if (const auto lufs = finiteOrAbsent(track.lufsIntegrated)) {
            // floor goes down for negative loudness too: -13.2 with width 2 gives -6.6, then -7,
            // then -14, so the range -14 holds values from -14 up to but not including -12.
            double low = std::floor(*lufs / width) * width;
            if (low == 0) {
                low = 0;  // no "-0" bucket beside "0"
            }
            ++counts[low];
        }
    }
    std::vector<LufsRangeCount> ranges;
    ranges.reserve(counts.size());
    for (const auto& [low, count] : counts) {
        ranges.push_back({low, count});
    }
    return ranges;
}

QString lufsBoundLabel(double bound)
{
    if (!std::isfinite(bound)) {
        return u"–"_s;
    }
    // -0.5 truncates to -0.0, which is not below 0 and so gets no minus sign; fabs clears its sign
    // bit before the digits are made.
    const double whole = std::trunc(bound);
    const QString digits = QString::number(std::fabs(whole), 'f', 0);
    return whole < 0 ? u"\u2212"_s + digits : digits;
}

std::vector<BpmBucketCount> bpmBuckets(const Tracks& tracks, int width)
{
    std::map<qint64, qint64> counts;
    // Below 2^53, so whole numbers up to here are exact in a double, and well inside qint64;
    // converting a double beyond that range is undefined.
    constexpr double kLimit = 9.0e15;
    for (const Track& track : tracks) {
        const auto bpm = finiteOrAbsent(track.bpm);
        if (!bpm || std::fabs(*bpm) > kLimit) {
            continue;
        }
        const auto whole = qint64(std::trunc(*bpm));
        // Integer division drops toward zero, unlike the floor in lufsRanges: 128.9 with width 5
        // gives 128, 25, then 125, while -3.2 gives 0. The width must not be zero.
        ++counts[whole / width * width];
    }
    std::vector<BpmBucketCount> buckets;
    buckets.reserve(counts.size());
    for (const auto& [low, count] : counts) {
        buckets.push_back({low, count});
    }
    return buckets;
}

std::vector<YearCount> yearCounts(const Tracks& tracks)
{
    std::map<qint64, qint64> counts;
    for (const Track& track : tracks) {
        if (track.year) {
            ++counts[*track.year];
        }
    }
    std::vector<YearCount> years;
    years.reserve(counts.size());
    for (const auto& [year, count] : counts) {
        years.push_back({year, count});
    }
    return years;
}

SubmissionSummary submissionsByStatus(const std::vector<storage::Submission>& submissions,
                                      const std::vector<labels::Label>& labels)
{
    QHash<QString, QString> labelNames;  // the first label with an id names it
    labelNames.reserve(qsizetype(labels.size()));
    for (const labels::Label& label : labels) {
        if (!labelNames.contains(label.id.value)) {
            labelNames.insert(label.id.value, label.name);
        }
    }
    SubmissionSummary summary;
    TextCounter byStatus;
    TextCounter byLabel;
    for (const storage::Submission& submission : submissions) {
        if (submission.deletedAt) {
            continue;
        }
        ++summary.total;
        byStatus.add(storage::submissionStatusRawValue(submission.status));
        const auto name = labelNames.constFind(submission.labelId.value);
        // A submission whose label is not in the list still counts in total and byStatus. Labels
        // with different ids but one name share an entry, as the name is the counting key.
        if (name != labelNames.cend()) {
            byLabel.add(*name);
        }
    }
    summary.byStatus = byStatus.sorted();
    summary.byLabel = byLabel.sorted(5);
    return summary;
}

qint64 actionItemCount(library::ActionFilter filter, const Tracks& tracks,
                       const QSet<QString>& submittedTrackIds)
{
    qint64 count = 0;
    for (const Track& track : tracks) {
        if (library::actionFilterMatches(filter, track, submittedTrackIds)) {
            ++count;
        }
    }
    return count;
}

// The caller picks the field by member pointer, such as &Track::bpm. Values 120, none and 130
// average to 125, because the track without one is left out of the divisor too.
std::optional<double> averageValue(std::optional<double> Track::*field, const Tracks& tracks)
{
    double sum = 0;
    qint64 count = 0;
    for (const Track& track : tracks) {
        if (const auto value = finiteOrAbsent(track.*field)) {
            sum += *value;
            ++count;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    return sum / double(count);
}

QString fixedText(double value, int decimals)
{
    return formatFixed(value, decimals);
}

std::optional<qint64> roundedHalfAway(double value)
{
    // The same bound as in bpmBuckets keeps the cast defined; 9.0e15 itself still passes.
    // std::round takes 2.5 to 3 and -2.5 to -3.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15) {
        return std::nullopt;
    }
    return qint64(std::round(value));
}

}  // namespace quelto::stats
