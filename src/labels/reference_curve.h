#pragma once

#include <array>
#include <optional>

#include <QString>

#include "values/analysis_bands.h"

namespace quelto::labels {

// The built-in reference curves: fixed band proportions of typical productions and of pink
// noise. Stored by raw value (rawValue()); declaration order is the order of allCases().
enum class ReferenceCurve {
    Electronic,
    HipHop,
    PopRock,
    Acoustic,
    Orchestral,
    Pink,
};

// Shares of the low, mid and high ranges; separate constants, not sums of the ten bands.
struct ThreeBandShares {
    double low = 0;
    double mid = 0;
    double high = 0;
    bool operator==(const ThreeBandShares&) const = default;
};

namespace reference_curve {

const std::array<ReferenceCurve, 6>& allCases();
QString rawValue(ReferenceCurve curve);  // also the curve's id
// Only an exact, case-sensitive raw value names a curve.
std::optional<ReferenceCurve> fromRawValue(const QString& raw);
QString title(ReferenceCurve curve);
// Ten proportions summing to 1, in band order.
const BandSpectrum& bands(ReferenceCurve curve);
ThreeBandShares shares(ReferenceCurve curve);

const std::array<BandEdge, kBandCount>& bandEdges();
// sqrt(low * high) of each band, computed on first use.
const BandSpectrum& bandCenters();

// Ten values of 0.1: stands in for a custom curve whose stored spectrum is unusable.
inline constexpr BandSpectrum kFlatCurve{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1};

}  // namespace reference_curve

// The band spectrum that JSON text holds: an array of exactly ten numbers, else none.
std::optional<BandSpectrum> parseBandSpectrum(const QString& json);

}  // namespace quelto::labels
