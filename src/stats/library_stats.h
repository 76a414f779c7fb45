#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>

#include "labels/label_record.h"
#include "library/filter_vocabulary.h"
#include "storage/submission_record.h"
#include "storage/track_record.h"

// The library's statistics, computed from the lists the caller passes: the live tracks, the
// live labels and the submissions. The Statistics window and the PDF report take every figure
// from here, so both apply the same rules. Stateless; any thread may call.
//
// Counting keys are compared in their canonical (NFC) form; letter case, accents and inner
// spacing count. Top lists are sorted by count, largest first, equal counts by name (code
// point order), so the same library always gives the same lists.
namespace quelto::stats {

struct TopCount {
    QString name;
    qint64 count = 0;
    friend bool operator==(const TopCount&, const TopCount&) = default;
};

struct YearCount {
    qint64 year = 0;
    qint64 count = 0;
    friend bool operator==(const YearCount&, const YearCount&) = default;
};

struct BpmBucketCount {
    qint64 bucketLow = 0;
    qint64 count = 0;
    friend bool operator==(const BpmBucketCount&, const BpmBucketCount&) = default;
};

struct LufsRangeCount {
    double low = 0;
    qint64 count = 0;
    friend bool operator==(const LufsRangeCount&, const LufsRangeCount&) = default;
};

struct AnalysisCounts {
    qint64 analysed = 0;
    qint64 notAnalysed = 0;
    friend bool operator==(const AnalysisCounts&, const AnalysisCounts&) = default;
};

struct SubmissionSummary {
    qint64 total = 0;                 // live submissions, drafts included
    std::vector<TopCount> byStatus;   // stored status texts
    std::vector<TopCount> byLabel;    // at most five label names
    friend bool operator==(const SubmissionSummary&, const SubmissionSummary&) = default;
};

using Tracks = std::vector<storage::Track>;

// Counts by text made into a top list: canonically equal texts merged under their canonical
// form, counts of zero or less left out, sorted, the first `limit` kept (a negative limit: all).
std::vector<TopCount> rankCounts(const QHash<QString, qint64>& raw, int limit);

AnalysisCounts analysisCounts(const Tracks& tracks);
double totalHours(const Tracks& tracks);
// Decimal gigabytes (10^9 bytes).
double librarySizeGB(const Tracks& tracks);

// Each item of the comma-separated artist text counts.
std::vector<TopCount> topArtists(const Tracks& tracks, int limit);
// Label, genre (whole text) and key trimmed of white space and line breaks.
std::vector<TopCount> topLabels(const Tracks& tracks, int limit);
std::vector<TopCount> topGenres(const Tracks& tracks, int limit);
std::vector<TopCount> topKeys(const Tracks& tracks, int limit);
// Mix types as stored, untrimmed.
std::vector<TopCount> topMixTypes(const Tracks& tracks, int limit);
// The upper-cased extension of each file name (empty for none); every track counts; not cut.
std::vector<TopCount> fileTypeCounts(const Tracks& tracks);

// floor(lufs / width) * width; tracks without a finite loudness count nowhere.
std::vector<LufsRangeCount> lufsRanges(const Tracks& tracks, double width);
// The whole part of a bound: "12", "0" for -0.5, "−14" with the minus sign U+2212.
QString lufsBoundLabel(double bound);
// trunc(trunc(bpm) / width) * width; tracks without a finite BPM count nowhere.
std::vector<BpmBucketCount> bpmBuckets(const Tracks& tracks, int width);
std::vector<YearCount> yearCounts(const Tracks& tracks);

// Live submissions only; labels name the submissions' labels (first label with the id).
SubmissionSummary submissionsByStatus(const std::vector<storage::Submission>& submissions,
                                      const std::vector<labels::Label>& labels);

// The tracks the filter lets through; `submittedTrackIds` from library::liveSubmissionTrackIds.
qint64 actionItemCount(library::ActionFilter filter, const Tracks& tracks,
                       const QSet<QString>& submittedTrackIds);

// The mean of the finite values of the field over the tracks that have one; none without any.
std::optional<double> averageValue(std::optional<double> storage::Track::*field, const Tracks& tracks);

// "%.1f"-style text with a full stop, halves of the binary value rounded as C does.
QString fixedText(double value, int decimals);
// Halves away from zero; none for a value that is not finite or beyond the integer range.
std::optional<qint64> roundedHalfAway(double value);

}  // namespace quelto::stats
