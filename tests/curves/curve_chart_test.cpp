/*
 * Checks the calculations behind the curve chart without a widget or painter: spectra become
 * clamped decibel points, variances become a corridor around the reference, and points become
 * smooth Bezier segments. Deviations and corridors work on ten bands and come back empty for the
 * wrong lengths tried here. A single unusable band is set to 0 dB instead, so the later bands keep
 * their positions.
 */
#include "curves/curve_chart.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <limits>

namespace quelto::curves {
namespace {

// The tests start from ten equal bands and overwrite single ones, so each index shows one case.
std::vector<double> flat(double value) { return std::vector<double>(10, value); }

TEST(CurveChartDeviation, LevelsAreClampedAndUnusableBandsSitAtZero)
{
    std::vector<double> track = flat(0.1);
    track[0] = 10;     // 100 × the reference: +20 dB, clamped
    track[1] = 0.001;  // a hundredth: −20 dB, clamped
    // Zero and NaN in the track, and the zero reference in band 5, allow no level to be computed;
    // these points stay in the list at 0 dB.
    track[2] = 0;
    track[3] = std::numeric_limits<double>::quiet_NaN();
    track[4] = 0.2;    // twice: +3.01 dB
    std::vector<double> reference = flat(0.1);
    reference[5] = 0;
    const std::vector<DeviationPoint> points = deviationPoints(track, reference);
    ASSERT_EQ(points.size(), 10u);
    EXPECT_EQ(points[0].dB, 12);
    EXPECT_EQ(points[1].dB, -12);
    EXPECT_EQ(points[2].dB, 0);
    EXPECT_EQ(points[3].dB, 0);
    EXPECT_NEAR(points[4].dB, 3.0103, 1e-4);
    EXPECT_EQ(points[5].dB, 0);
    // A band sits at the geometric mean of its edges: √(20 × 40) ≈ 28.28 Hz for the first.
    EXPECT_NEAR(points[0].freq, std::sqrt(20.0 * 40.0), 1e-9);
    EXPECT_TRUE(deviationPoints(std::vector<double>(9, 0.1), reference).empty());
    EXPECT_TRUE(deviationPoints(track, std::vector<double>(11, 0.1)).empty());
}

TEST(CurveChartCorridor, TheChosenVarianceShapesTheCorridor)
{
    std::vector<double> variance = flat(0);
    variance[1] = 1e9;   // huge: capped at 0.85 × the reference
    variance[2] = -1;    // counts as 0
    std::vector<double> reference = flat(0.1);
    reference[3] = 0;
    // A floor above this reference would by itself put the lower edge over 0 dB, so the edge needs
    // a limit there.
    reference[4] = 1e-5;  // the floor governs the lower edge
    variance[4] = 1;
    const std::vector<CorridorPoint> corridor = corridorPoints(reference, variance, std::nullopt);
    ASSERT_EQ(corridor.size(), 10u);
    EXPECT_EQ(corridor[0].lower, 0);
    EXPECT_EQ(corridor[0].upper, 0);
    // σ is about 31623, capped at 0.85 × 0.1 = 0.085. The edges are then 0.015 and 0.185, or 0.15
    // and 1.85 times the reference: about −8.24 and +2.67 dB.
    EXPECT_NEAR(corridor[1].lower, 10 * std::log10(0.15), 1e-9);
    EXPECT_NEAR(corridor[1].upper, 10 * std::log10(1.85), 1e-9);
    EXPECT_EQ(corridor[2].upper, 0);
    EXPECT_EQ(corridor[3].lower, 0);
    EXPECT_EQ(corridor[3].upper, 0);
    EXPECT_LE(corridor[4].lower, 0);  // the floor never lifts the lower edge above 0 dB
    EXPECT_GE(corridor[4].lower, -12);

    EXPECT_TRUE(corridorPoints(reference, std::nullopt, std::nullopt).empty());
    EXPECT_TRUE(corridorPoints(std::vector<double>(9, 0.1), variance, std::nullopt).empty());
    // σ = 0.01 on a reference of 0.1 gives the factor 1.1. Had band 1 used the reference's huge
    // variance, the factor would be 1.85.
    std::vector<double> trackVariance = flat(0.0001);
    EXPECT_NEAR(corridorPoints(flat(0.1), variance, trackVariance)[1].upper,
                10 * std::log10(1.1), 1e-9);  // the track's variance wins
}

TEST(CurveChartCorridor, CaptionOnlyForTheReferencesCorridor)
{
    const auto reference = corridorPoints(flat(0.1), flat(0.001), std::nullopt);
    // The caption needs a corridor that is not empty and no variance from the track.
    EXPECT_TRUE(showsReferenceCorridorCaption(reference, std::nullopt));
    EXPECT_FALSE(showsReferenceCorridorCaption(corridorPoints(flat(0.1), flat(0.001), flat(0.001)), flat(0.001)));
    EXPECT_FALSE(showsReferenceCorridorCaption({}, std::nullopt));
}

TEST(CurveChartAxes, LabelsReadAsWritten)
{
    QStringList frequencies;
    for (double hz : frequencyTicks()) {
        frequencies << frequencyAxisLabel(hz);
    }
    // From 1000 Hz on the labels count in k.
    EXPECT_EQ(frequencies.join(u' '), QStringLiteral("50 100 200 500 1k 2k 5k 10k 20k"));
    QStringList levels;
    for (double dB : decibelTicks()) {
        levels << decibelAxisLabel(dB);
    }
    EXPECT_EQ(levels.join(u','), QStringLiteral("-12 dB,-6 dB,0 dB,6 dB,12 dB"));
}

TEST(CurveChartSmoothing, SegmentsPassThroughEveryPoint)
{
    const std::vector<QPointF> points{{0, 0}, {10, 5}, {20, -3}, {30, 0}};
    const std::vector<BezierSegment> segments = catmullRomBeziers(points);
    // Four points give three segments, one per gap.
    ASSERT_EQ(segments.size(), 3u);
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].end, points[i + 1]);
        // Controls stay between their segment's ends horizontally for rising x.
        EXPECT_GE(segments[i].control1.x(), points[i].x());
        // A control beyond its segment's ends could make the curve run backwards in frequency.
        EXPECT_LE(segments[i].control2.x(), points[i + 1].x());
    }
    // A straight run stays straight.
    for (const BezierSegment& s : catmullRomBeziers({{0, 1}, {1, 1}, {2, 1}})) {
        EXPECT_EQ(s.control1.y(), 1);
        EXPECT_EQ(s.control2.y(), 1);
    }
    // One point has nothing to connect to.
    EXPECT_TRUE(catmullRomBeziers({{0, 0}}).empty());
}

}  // namespace
}  // namespace quelto::curves
