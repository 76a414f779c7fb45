/*
 * Picks and words the label matches for a track. Scored labels are filtered by a threshold, sorted
 * best first and cut to a cap; small helpers then give the tier, the rounded score and the line of
 * part scores. Separately, a label's average band shares are computed from the tracks that carry
 * it.
 */
#include "inspector/label_matches.h"

#include <algorithm>
#include <cmath>

#include "labels/label_keys.h"

namespace quelto::inspector {

// Up to 3 gives 3, 4 to 10 give themselves, and anything above gives 10.
int labelMatchCap(int shown) { return std::min(shown >= 4 ? shown : 3, 10); }

std::vector<labels::FitScore> selectLabelMatches(std::vector<labels::FitScore> ranked, int shown)
{
    // The negated test drops NaN scores too, which would otherwise break the ordering the sort
    // relies on.
    std::erase_if(ranked, [](const labels::FitScore& s) { return !(s.totalScore >= kMatchThreshold); });
    // Stable, so equal totals keep the order they came in.
    std::stable_sort(ranked.begin(), ranked.end(), [](const labels::FitScore& a, const labels::FitScore& b) {
        return a.totalScore > b.totalScore;
    });
    if (ranked.size() > size_t(labelMatchCap(shown))) {
        ranked.resize(size_t(labelMatchCap(shown)));
    }
    return ranked;
}

// Works on the unrounded total: 79.6 is Mid although roundedScore gives 80. NaN fails each test
// and ends as None.
ScoreTier scoreTier(double total)
{
    if (total >= 80) {
        return ScoreTier::High;
    }
    if (total >= 60) {
        return ScoreTier::Mid;
    }
    if (total >= 40) {
        return ScoreTier::Low;
    }
    return ScoreTier::None;
}

// Converting NaN or infinity to int is undefined, hence the 0.
int roundedScore(double total) { return std::isfinite(total) ? int(std::round(total)) : 0; }

QString trackCountText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 track") : QStringLiteral("%1 tracks").arg(count);
}

QString partsLine(const labels::FitScore& score)
{
    const auto whole = [](double value) { return QString::number(labels::fit::wholeScore(value)); };
    const QString freq = score.frequencyScore ? whole(*score.frequencyScore) : QStringLiteral("\u2013");
    return QStringLiteral("FREQ %1  LUFS %2  BPM %3  GENRE %4")
        .arg(freq, whole(score.lufsScore), whole(score.tempoScore), whole(score.genreScore));
}

bool isOnLabelTrimmedAll(const std::optional<QString>& trackLabel, const QString& labelName)
{
    // A track without a label matches no name, not even an empty one.
    return trackLabel && labels::labelKeyTrimmed(*trackLabel) == labels::labelKeyTrimmed(labelName);
}

labels::ThreeBandShares labelBandShares(const QString& labelName, std::span<const storage::Track> tracks)
{
    double sums[3] = {0, 0, 0};
    int counts[3] = {0, 0, 0};
    for (const storage::Track& track : tracks) {
        if (!isOnLabelTrimmedAll(track.label, labelName)) {
            continue;
        }
        const std::optional<double> values[3] = {track.bandLow, track.bandMid, track.bandHigh};
        for (int i = 0; i < 3; ++i) {
            // Each band has its own count, so a missing value doesn't pull the mean down: lows of
            // 0.2, none and 0.4 average 0.3.
            if (values[i]) {
                sums[i] += *values[i];
                ++counts[i];
            }
        }
    }
    // A band without values yields 0, which bandDeviation treats as no data.
    const auto mean = [&](int i) { return counts[i] ? sums[i] / counts[i] : 0.0; };
    return {mean(0), mean(1), mean(2)};
}

}  // namespace quelto::inspector
