#pragma once

#include <span>
#include <vector>

#include "labels/fit_score.h"
#include "labels/reference_curve.h"
#include "storage/track_record.h"

// The rules of the inspector's label matches list.
namespace quelto::inspector {

inline constexpr double kMatchThreshold = 30.0;

// How many matches the list keeps for the setting "labelMatchesShown": at least 3, at most 10.
int labelMatchCap(int shown);
// The scores of 30 or more (not-a-number dropped), best first, equal totals in the given order,
// cut to labelMatchCap(shown).
std::vector<labels::FitScore> selectLabelMatches(std::vector<labels::FitScore> ranked, int shown);

enum class ScoreTier { High, Mid, Low, None };
// 80 and up high, 60 up to 80 mid, 40 up to 60 low, else none.
ScoreTier scoreTier(double total);
// A total rounded to a whole number, halves away from zero (79.6 gives 80).
int roundedScore(double total);
// "1 track", "0 tracks", "12 tracks".
QString trackCountText(qint64 count);
// "FREQ 79", "FREQ –": each part cut to a whole number.
QString partsLine(const labels::FitScore& score);

// The row click's own rule of which tracks carry a label: the track's label and the name, both
// trimmed of white space and line breaks and lower-cased, are equal.
bool isOnLabelTrimmedAll(const std::optional<QString>& trackLabel, const QString& labelName);
// The means of the non-missing low, mid and high band shares of those tracks (0 without any).
labels::ThreeBandShares labelBandShares(const QString& labelName, std::span<const storage::Track> tracks);

}  // namespace quelto::inspector
