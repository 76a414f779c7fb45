#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>

#include "labels/label_type.h"
#include "values/loudness_buckets.h"

namespace quelto {
class Preferences;
}

// The twelve filters of the Labels tab: their vocabulary, the state they form, what is active,
// the pills that show them, and their stored form under "quelto.labels.filter.*".
namespace quelto::labels {

// Tempo classes of a label's mean BPM; lower bound inclusive, upper exclusive.
enum class LabelBpmBucket { Under90, Bpm90to110, Bpm110to125, Bpm125to135, Over135 };
inline constexpr std::array<LabelBpmBucket, 5> kAllLabelBpmBuckets = {
    LabelBpmBucket::Under90, LabelBpmBucket::Bpm90to110, LabelBpmBucket::Bpm110to125,
    LabelBpmBucket::Bpm125to135, LabelBpmBucket::Over135};
// "< 90 BPM", "90–110 BPM", ... (en dashes); stored, never change.
QString rawValue(LabelBpmBucket bucket);
std::optional<LabelBpmBucket> labelBpmBucketFromRawValue(QStringView text);
bool labelBpmBucketContains(LabelBpmBucket bucket, std::optional<double> avgBpm);

// A minimum number of library tracks; the value is the number.
enum class LabelTrackCountThreshold { One = 1, Three = 3, Five = 5, Ten = 10 };
inline constexpr std::array<LabelTrackCountThreshold, 4> kAllTrackCountThresholds = {
    LabelTrackCountThreshold::One, LabelTrackCountThreshold::Three,
    LabelTrackCountThreshold::Five, LabelTrackCountThreshold::Ten};
// "≥ 1 Track", "≥ 3 Tracks", ...
QString title(LabelTrackCountThreshold threshold);
std::optional<LabelTrackCountThreshold> trackCountThresholdFromValue(qint64 value);

enum class LabelSubmissionStatusFilter { Any, SubmittedTo, NotYet };
inline constexpr std::array<LabelSubmissionStatusFilter, 3> kAllSubmissionStatusFilters = {
    LabelSubmissionStatusFilter::Any, LabelSubmissionStatusFilter::SubmittedTo,
    LabelSubmissionStatusFilter::NotYet};
// "any", "submittedTo", "notYet".
QString rawValue(LabelSubmissionStatusFilter filter);
// "Any", "Submitted To", "Not Yet Submitted".
QString title(LabelSubmissionStatusFilter filter);

// "★" n times, then "+" unless n is 5 (0 gives "+"; a negative n counts as 0).
QString minimumRatingTitle(qint64 n);

// The genre tokens of a label's genres text: split at commas and line feeds, each trimmed,
// empty pieces dropped, letter case kept.
QStringList splitLabelGenres(const std::optional<QString>& genres);

struct LabelFilterState {
    QSet<QString> genres;
    std::optional<LabelBpmBucket> bpmBucket;
    std::optional<values::LufsBucket> lufsBucket;
    std::set<LabelType> types;  // ordered as the types are declared
    std::optional<qint64> minRating;
    QSet<QString> artists;
    std::optional<LabelTrackCountThreshold> trackCount;
    LabelSubmissionStatusFilter submissionStatus = LabelSubmissionStatusFilter::Any;
    bool hasEmail = false;
    bool hasDemoURL = false;
    bool hasLocation = false;
    bool hasARName = false;

    bool operator==(const LabelFilterState&) const = default;

    // Any filter off its default (the search text is no filter).
    bool hasActiveFilters() const;
    // The six filters of the More Filters menu that are on (0 to 6).
    int moreFiltersActiveCount() const;
    // "More Filters", or "More Filters (n)".
    QString moreFiltersTitle() const;
    // The twelve filters as one text, to tell changes apart; never stored.
    QString signature() const;
    // Everything back to its default.
    void clearAll() { *this = LabelFilterState{}; }
    // Whether the filter needs the ids of the labels with live submissions.
    bool needsSubmittedLabels() const
    {
        return submissionStatus != LabelSubmissionStatusFilter::Any;
    }
    // Whether a filter looks at the figures gathered from tracks (BPM, LUFS, artists, count).
    bool dependsOnTracks() const
    {
        return bpmBucket || lufsBucket || !artists.isEmpty() || trackCount;
    }
};

// Code-point order of two texts (UTF-16 order differs above U+FFFF).
bool lessByCodePoint(const QString& a, const QString& b);
// The texts sorted by code point.
QStringList sortedByCodePoint(const QSet<QString>& texts);
// The raw values of the types, sorted by code point.
QStringList labelTypeRawValues(const std::set<LabelType>& types);

// One removable pill of the pills row; `remove` takes its value out of the state.
struct LabelFilterPill {
    QString icon;
    QString text;
    std::function<void(LabelFilterState&)> remove;
};
// The pills of the active filters, in the row's order (without the closing "Clear All").
std::vector<LabelFilterPill> labelFilterPills(const LabelFilterState& state);

// Writes the twelve keys when "persistFilterState" is on; does nothing otherwise.
void saveLabelFilters(Preferences& preferences, const LabelFilterState& state);
// Reads the twelve keys into `state` when "persistFilterState" is on; does nothing otherwise.
void restoreLabelFilters(const Preferences& preferences, LabelFilterState& state);

}  // namespace quelto::labels
