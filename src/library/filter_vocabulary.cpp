/*
 * Turns the Library filters' closed choices into stored texts and back, and tests tracks against
 * them. Each enum has a fixed array of its values, and parsing walks that array and compares the
 * text with rawValue, so writing and reading share one set of strings. The match functions take
 * plain values or a track and keep no state. For submissions the caller first gathers the ids with
 * liveSubmissionTrackIds and passes them to actionFilterMatches. Tempo buckets have no array, as
 * they are computed from the BPM itself.
 */
#include "library/filter_vocabulary.h"

#include <cmath>
#include <limits>

#include "library/filter_texts.h"

namespace quelto::library {

namespace {

bool isBlank(const std::optional<QString>& text)
{
    return !text || trimmedText(*text).isEmpty();
}

}  // namespace

// A new filter must be added here as well as to the enum, and the array size raised:
// actionFilterFromRawValue searches this list, so a value left out could be written but not read
// back. The array is static, which keeps the returned reference valid.
const std::array<ActionFilter, 7>& allActionFilters()
{
    static constexpr std::array<ActionFilter, 7> filters{
        ActionFilter::NoBpm,       ActionFilter::NoKey,          ActionFilter::NoGenre,
        ActionFilter::NoLabel,     ActionFilter::NotAnalysed,    ActionFilter::AnalysisFailed,
        ActionFilter::OwnWorkNotSubmitted,
    };
    return filters;
}

QString rawValue(ActionFilter filter)
{
    switch (filter) {
    case ActionFilter::NoBpm:
        return texts::kActionNoBpm;
    case ActionFilter::NoKey:
        return texts::kActionNoKey;
    case ActionFilter::NoGenre:
        return texts::kActionNoGenre;
    case ActionFilter::NoLabel:
        return texts::kActionNoLabel;
    case ActionFilter::NotAnalysed:
        return texts::kActionNotAnalysed;
    case ActionFilter::AnalysisFailed:
        return texts::kActionAnalysisFailed;
    case ActionFilter::OwnWorkNotSubmitted:
        return texts::kActionOwnWorkNotSubmitted;
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

QString title(ActionFilter filter)
{
    switch (filter) {
    case ActionFilter::NoBpm:
        return texts::kActionNoBpmTitle;
    case ActionFilter::NoKey:
        return texts::kActionNoKeyTitle;
    case ActionFilter::NoGenre:
        return texts::kActionNoGenreTitle;
    case ActionFilter::NoLabel:
        return texts::kActionNoLabelTitle;
    case ActionFilter::NotAnalysed:
        return texts::kActionNotAnalysedTitle;
    case ActionFilter::AnalysisFailed:
        return texts::kActionAnalysisFailedTitle;
    case ActionFilter::OwnWorkNotSubmitted:
        return texts::kActionOwnWorkNotSubmittedTitle;
    }
    return {};
}

std::optional<ActionFilter> actionFilterFromRawValue(QStringView text)
{
    for (ActionFilter filter : allActionFilters()) {
        if (text == rawValue(filter)) {
            return filter;
        }
    }
    return std::nullopt;
}

// A track with one deleted and one live submission is still included, and several live ones give a
// single entry.
QSet<QString> liveSubmissionTrackIds(const std::vector<storage::Submission>& submissions)
{
    QSet<QString> ids;
    for (const storage::Submission& submission : submissions) {
        if (!submission.deletedAt) {
            ids.insert(submission.trackId.value);
        }
    }
    return ids;
}

bool actionFilterMatches(ActionFilter filter, const storage::Track& track,
                         const QSet<QString>& submittedTrackIds)
{
    using analysis::AnalysisStatus;
    switch (filter) {
    case ActionFilter::NoBpm:
        return !track.bpm.has_value();
    case ActionFilter::NoKey:
        // Text made of white space alone counts as missing, as it does for genre and label. The
        // BPM test above looks only at presence, so a stored 0 counts as a BPM.
        return isBlank(track.musicalKey);
    case ActionFilter::NoGenre:
        return isBlank(track.genre);
    case ActionFilter::NoLabel:
        return isBlank(track.label);
    case ActionFilter::NotAnalysed:
        return track.analysisStatus == AnalysisStatus::Pending;
    case ActionFilter::AnalysisFailed:
        // Both outcomes of an analysis that did not succeed fall under this filter, while a
        // pending track matches only NotAnalysed.
        return track.analysisStatus == AnalysisStatus::Failed ||
               track.analysisStatus == AnalysisStatus::Unreachable;
    case ActionFilter::OwnWorkNotSubmitted:
        return track.isOwnWork && !submittedTrackIds.contains(track.id.value);
    }
    return false;
}

const std::array<DurationBucket, 5>& allDurationBuckets()
{
    static constexpr std::array<DurationBucket, 5> buckets{
        DurationBucket::UnderOne, DurationBucket::OneToThree, DurationBucket::ThreeToFive,
        DurationBucket::FiveToSeven, DurationBucket::SevenPlus};
    return buckets;
}

QString rawValue(DurationBucket bucket)
{
    switch (bucket) {
    case DurationBucket::UnderOne:
        return texts::kDurationUnderOne;
    case DurationBucket::OneToThree:
        return texts::kDurationOneToThree;
    case DurationBucket::ThreeToFive:
        return texts::kDurationThreeToFive;
    case DurationBucket::FiveToSeven:
        return texts::kDurationFiveToSeven;
    case DurationBucket::SevenPlus:
        return texts::kDurationSevenPlus;
    }
    return {};
}

std::optional<DurationBucket> durationBucketFromRawValue(QStringView text)
{
    for (DurationBucket bucket : allDurationBuckets()) {
        if (text == rawValue(bucket)) {
            return bucket;
        }
    }
    return std::nullopt;
}

// The ranges meet without gaps, so a number lies in exactly one bucket: 179.9 seconds is
// OneToThree and 180 is ThreeToFive. Negative values fall into UnderOne.
bool durationBucketContains(DurationBucket bucket, std::optional<double> seconds)
{
    if (!seconds) {
        return false;
    }
    const double d = *seconds;  // NaN fails every comparison below
    switch (bucket) {
    case DurationBucket::UnderOne:
        return d < 60;
    case DurationBucket::OneToThree:
        return d >= 60 && d < 180;
    case DurationBucket::ThreeToFive:
        return d >= 180 && d < 300;
    case DurationBucket::FiveToSeven:
        return d >= 300 && d < 420;
    case DurationBucket::SevenPlus:
        return d >= 420;
    }
    return false;
}

std::optional<BpmBucket> BpmBucket::forBpm(std::optional<double> bpm)
{
    if (!bpm || !std::isfinite(*bpm)) {
        return std::nullopt;
    }
    // Rounds down, also below zero: 127.9 / 5 is 25.58, giving 25 and the bound 125, while -1
    // gives -1 and the bound -5.
    const double quotient = std::floor(*bpm / 5.0);
    // The bucket's bound is quotient * 5; keep both inside the 64-bit range.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<qint64>::max() / 5);
    // Must come before the cast, which is undefined for a double outside the 64-bit range. The
    // comparison is strict because kLimit, as a double, is rounded up to slightly more than a
    // fifth of the maximum, so a quotient equal to it would overflow when multiplied by 5.
    if (!(quotient > -kLimit && quotient < kLimit)) {
        return std::nullopt;
    }
    return BpmBucket{static_cast<qint64>(quotient) * 5};
}

// The upper number is the last whole BPM of the bucket, not its bound: 129.9 still belongs to the
// bucket titled 125–129.
QString BpmBucket::title() const
{
    return QString::number(low) + QChar(0x2013) + QString::number(low + 4);
}

const std::array<PlayedFilter, 2>& allPlayedFilters()
{
    static constexpr std::array<PlayedFilter, 2> filters{PlayedFilter::NeverPlayed,
                                                         PlayedFilter::Played};
    return filters;
}

QString rawValue(PlayedFilter filter)
{
    return filter == PlayedFilter::NeverPlayed ? texts::kPlayedNever : texts::kPlayedSome;
}

std::optional<PlayedFilter> playedFilterFromRawValue(QStringView text)
{
    for (PlayedFilter filter : allPlayedFilters()) {
        if (text == rawValue(filter)) {
            return filter;
        }
    }
    return std::nullopt;
}

// A negative count matches neither filter.
bool playedFilterMatches(PlayedFilter filter, qint64 playCount)
{
    return filter == PlayedFilter::NeverPlayed ? playCount == 0 : playCount > 0;
}

// White space inside the text stays. Text of nothing but white space becomes empty, which isBlank
// relies on.
QString trimmedText(const QString& text)
{
    // QString::trimmed() covers the Unicode white-space characters, line breaks included.
    return text.trimmed();
}

}  // namespace quelto::library
