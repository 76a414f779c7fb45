/*
 * Works out the numbers and texts of a frequency chart drawn in decibels around a reference curve:
 * deviation points, corridor edges, ticks, axis labels and a smooth path through given points. The
 * functions share no changing state and can be called in any order. Spectra, references and
 * variances must hold ten bands; another size gives an empty result instead of a partial line.
 */
#include "curves/curve_chart.h"

#include <algorithm>
#include <cmath>

#include "labels/reference_curve.h"

namespace quelto::curves {

namespace {

double centre(size_t band) { return labels::reference_curve::bandCenters()[band]; }

// Squaring this value gives the plain distance back, which is what d1 * d1 and its like stand for
// in catmullRomBeziers().
double distancePow(const QPointF& a, const QPointF& b)
{
    return std::sqrt(std::hypot(b.x() - a.x(), b.y() - a.y()));  // |b − a| to the power 0.5
}

}  // namespace

std::vector<DeviationPoint> deviationPoints(const std::vector<double>& trackSpectrum,
                                            const std::vector<double>& referenceBands)
{
    std::vector<DeviationPoint> points;
    if (trackSpectrum.size() != 10 || referenceBands.size() != 10) {
        return points;
    }
    for (size_t i = 0; i < 10; ++i) {
        const double t = trackSpectrum[i];
        const double r = referenceBands[i];
        // A band without two positive values sits on the 0 dB line, whereas tonalDeviation()
        // leaves it out. With r = 0.1, t = 0.2 gives 3.01 dB, and t = 0.001 gives -20 dB before
        // the limit.
        double dB = (r > 0 && t > 0) ? 10 * std::log10(t / r) : 0;  // NaN fails both tests
        dB = std::max(std::min(dB, kChartLimitDb), -kChartLimitDb);
        points.push_back({centre(i), dB});
    }
    return points;
}

std::vector<CorridorPoint> corridorPoints(const std::vector<double>& referenceBands,
                                          const std::optional<std::vector<double>>& referenceVariance,
                                          const std::optional<std::vector<double>>& trackVariance)
{
    std::vector<CorridorPoint> points;
    // The track's variance wins whenever it is present; if it has the wrong size, the corridor is
    // empty and the reference's variance is not tried.
    const std::optional<std::vector<double>>& variance = trackVariance ? trackVariance : referenceVariance;
    if (!variance || variance->size() != 10 || referenceBands.size() != 10) {
        return points;
    }
    for (size_t i = 0; i < 10; ++i) {
        const double c = referenceBands[i];
        const double v = (*variance)[i];
        CorridorPoint point{centre(i), 0, 0};
        if (c > 0) {
            const double sigma = v >= 0 ? std::sqrt(v) : 0;  // negative or NaN: 0
            // The cap keeps c - half at 0.15 c or more, so a huge variance gives edges of -8.24
            // and +2.67 dB. The 0.0001 floor therefore matters only for c below about 0.00067.
            const double half = std::min(0.85 * c, sigma);
            const double lowerBound = std::max(0.0001, c - half);
            // The floor must not lift the edge above the reference for a band below it.
            point.lower = std::min(0.0, 10 * std::log10(lowerBound / c));
            point.upper = 10 * std::log10((c + half) / c);
        }
        point.lower = std::max(point.lower, -kChartLimitDb);
        point.upper = std::min(point.upper, kChartLimitDb);
        points.push_back(point);
    }
    return points;
}

bool showsReferenceCorridorCaption(const std::vector<CorridorPoint>& corridor,
                                   const std::optional<std::vector<double>>& trackVariance)
{
    return !corridor.empty() && !trackVariance;
}

QString frequencyAxisLabel(double hz)
{
    // The cast drops the fraction: 1500 would read "1k". The ticks in frequencyTicks() come out
    // exact.
    if (hz >= 1000) {
        return QString::number(static_cast<long long>(hz / 1000)) + u'k';
    }
    return QString::number(static_cast<long long>(hz));
}

QString decibelAxisLabel(double dB)
{
    return QString::number(static_cast<long long>(dB)) + QStringLiteral(" dB");
}

const std::vector<double>& frequencyTicks()
{
    static const std::vector<double> ticks{50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    return ticks;
}

const std::vector<double>& decibelTicks()
{
    static const std::vector<double> ticks{-12, -6, 0, 6, 12};
    return ticks;
}

std::vector<BezierSegment> catmullRomBeziers(const std::vector<QPointF>& points)
{
    std::vector<BezierSegment> segments;
    if (points.size() < 2) {
        return segments;
    }
    // Indices past either end repeat the end point, so d1 is 0 in the first segment and d3 is 0 in
    // the last. The index is signed because i - 1 starts at -1.
    const auto at = [&points](qsizetype i) {
        return points[size_t(std::clamp<qsizetype>(i, 0, qsizetype(points.size()) - 1))];
    };
    for (qsizetype i = 0; i + 1 < qsizetype(points.size()); ++i) {
        const QPointF p0 = at(i - 1);
        const QPointF p1 = at(i);
        const QPointF p2 = at(i + 1);
        const QPointF p3 = at(i + 2);
        const double d1 = distancePow(p0, p1);
        const double d2 = distancePow(p1, p2);
        const double d3 = distancePow(p2, p3);
        // Centripetal Catmull-Rom to Bézier; a repeated end point leaves its control on it.
        QPointF c1 = p1;
        QPointF c2 = p2;
        // The thresholds keep coinciding points from causing a division by zero. For equal spacing
        // the formula reduces to p1 + (p2 - p0) / 6.
        if (d1 > 1e-9 && d2 > 1e-9) {
            c1 = (d1 * d1 * p2 - d2 * d2 * p0 + (2 * d1 * d1 + 3 * d1 * d2 + d2 * d2) * p1) /
                 (3 * d1 * (d1 + d2));
        } else if (d2 > 1e-9) {
            // With no distinct point before p1, the control lies a third of the way to p2. For
            // (0,0), (3,0), (6,0) the first segment gets the controls (1,0) and (2,0).
            c1 = p1 + (p2 - p1) / 3;
        }
        // The same rule mirrored for the far end, with p3 in the place of p0.
        if (d3 > 1e-9 && d2 > 1e-9) {
            c2 = (d3 * d3 * p1 - d2 * d2 * p3 + (2 * d3 * d3 + 3 * d3 * d2 + d2 * d2) * p2) /
                 (3 * d3 * (d3 + d2));
        } else if (d2 > 1e-9) {
            c2 = p2 - (p2 - p1) / 3;
        }
        // A segment carries no start point: it begins where the previous one ended, the first at
        // points[0]. N points give N - 1 segments.
        segments.push_back({c1, c2, p2});
    }
    return segments;
}

}  // namespace quelto::curves
