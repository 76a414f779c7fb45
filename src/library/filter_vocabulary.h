#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringView>

#include "storage/submission_record.h"
#include "storage/track_record.h"

// The closed vocabularies of the Library filters: the "needs action" filters, the duration and
// tempo buckets and the play state. Pure values and functions; the loudness buckets live in
// loudness_buckets.h. Raw values are stored in the settings file; parsing is exact.
namespace quelto::library {

// Enumerated in this order everywhere (menus, statistics).
enum class ActionFilter {
    NoBpm,
    NoKey,
    NoGenre,
    NoLabel,
    NotAnalysed,
    AnalysisFailed,
    OwnWorkNotSubmitted,
};
const std::array<ActionFilter, 7>& allActionFilters();
QString rawValue(ActionFilter filter);
QString title(ActionFilter filter);
// Exact and case-sensitive: any other text (other capitals, "notAnalyzed") gives none.
std::optional<ActionFilter> actionFilterFromRawValue(QStringView text);

// The ids of the tracks that a live (not soft-deleted) submission refers to.
QSet<QString> liveSubmissionTrackIds(const std::vector<storage::Submission>& submissions);

// Whether the track needs the action. `submittedTrackIds` (see liveSubmissionTrackIds) is read
// only for OwnWorkNotSubmitted.
bool actionFilterMatches(ActionFilter filter, const storage::Track& track,
                         const QSet<QString>& submittedTrackIds);

enum class DurationBucket { UnderOne, OneToThree, ThreeToFive, FiveToSeven, SevenPlus };
const std::array<DurationBucket, 5>& allDurationBuckets();
// Raw value and title in one.
QString rawValue(DurationBucket bucket);
std::optional<DurationBucket> durationBucketFromRawValue(QStringView text);
// Lower bounds inclusive, upper bounds exclusive; absent or NaN lies in no bucket.
bool durationBucketContains(DurationBucket bucket, std::optional<double> seconds);

// A tempo range 5 BPM wide, named by its lower bound. Ordered by `low`.
struct BpmBucket {
    qint64 low = 0;

    // The bucket of a BPM: floor(bpm / 5) * 5. None for an absent value, NaN, an infinity, or a
    // value whose bucket does not fit a 64-bit integer.
    static std::optional<BpmBucket> forBpm(std::optional<double> bpm);
    // "120–124" (en dash, no spaces).
    QString title() const;

    auto operator<=>(const BpmBucket&) const = default;
};
inline size_t qHash(BpmBucket bucket, size_t seed = 0) noexcept { return ::qHash(bucket.low, seed); }

enum class PlayedFilter { NeverPlayed, Played };
const std::array<PlayedFilter, 2>& allPlayedFilters();
QString rawValue(PlayedFilter filter);
std::optional<PlayedFilter> playedFilterFromRawValue(QStringView text);
bool playedFilterMatches(PlayedFilter filter, qint64 playCount);

// Trimmed of Unicode white space and line breaks at both ends.
QString trimmedText(const QString& text);

}  // namespace quelto::library
