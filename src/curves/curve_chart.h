#pragma once

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

// What the ten-band deviation chart draws, as plain values: the deviation of a spectrum from a
// reference in dB per band, the ±1σ corridor around the reference, the axis texts and the
// smooth curve through the deviation points.
namespace quelto::curves {

inline constexpr double kChartMinHz = 20;
inline constexpr double kChartMaxHz = 20000;
inline constexpr double kChartLimitDb = 12;

struct DeviationPoint {
    double freq = 0;  // band centre, Hz
    double dB = 0;
};

struct CorridorPoint {
    double freq = 0;
    double lower = 0;  // dB relative to the reference
    double upper = 0;
};

// 10 × log10(track ÷ reference) per band, 0 where either value is not positive, clamped to
// ±12 dB; none unless both lists hold ten values.
std::vector<DeviationPoint> deviationPoints(const std::vector<double>& trackSpectrum,
                                            const std::vector<double>& referenceBands);
// The corridor of `trackVariance` when given, else of `referenceVariance`; none without a
// variance or unless the reference and the variance hold ten values. The half-width is
// min(0.85 × reference, σ); the lower edge stays above 0.0001 and never above the reference.
std::vector<CorridorPoint> corridorPoints(const std::vector<double>& referenceBands,
                                          const std::optional<std::vector<double>>& referenceVariance,
                                          const std::optional<std::vector<double>>& trackVariance);
// Whether the chart says the corridor is the reference's: it has points and comes from it.
bool showsReferenceCorridorCaption(const std::vector<CorridorPoint>& corridor,
                                   const std::optional<std::vector<double>>& trackVariance);

// "50", "500", "1k", "20k".
QString frequencyAxisLabel(double hz);
// "-12 dB", "0 dB", "6 dB".
QString decibelAxisLabel(double dB);
// The frequency marks: 50 Hz to 20 kHz; the level marks: −12 to 12 dB by 6.
const std::vector<double>& frequencyTicks();
const std::vector<double>& decibelTicks();

// One cubic segment of a smooth curve: two control points and the end point.
struct BezierSegment {
    QPointF control1;
    QPointF control2;
    QPointF end;
};
// The centripetal Catmull-Rom curve (alpha 0.5) through `points`, as cubic Bézier segments
// starting at the first point; the ends repeat their point. Fewer than two points: none.
std::vector<BezierSegment> catmullRomBeziers(const std::vector<QPointF>& points);

}  // namespace quelto::curves
