#include "curves/comparison.h"

#include <cmath>

#include <gtest/gtest.h>

#include "labels/reference_curve.h"

namespace quelto::curves {
namespace {

using labels::CustomReferenceCurve;

std::vector<double> electronic()
{
    const auto& bands = labels::reference_curve::bands(labels::ReferenceCurve::Electronic);
    return {bands.begin(), bands.end()};
}

// The electronic curve scaled by `factor` in every band: a deviation of 10·log10(factor) dB.
std::vector<double> scaled(double factor)
{
    std::vector<double> values = electronic();
    for (double& v : values) {
        v *= factor;
    }
    return values;
}

ComparisonEntry entry(const char* title, std::vector<double> spectrum)
{
    return {QString::fromUtf8(title), QString(), std::move(spectrum)};
}

CustomReferenceCurve custom(const char* id, const char* spectrum, std::optional<QString> variance)
{
    return {QString::fromUtf8(id), QStringLiteral("Mine"), QString::fromUtf8(spectrum), std::move(variance), 3,
            QStringLiteral("2026-01-01T00:00:00Z")};
}

TEST(TonalDeviation, RootMeanSquareOverTheBandsBothHave)
{
    EXPECT_NEAR(*tonalDeviation(scaled(100), electronic()), 20.0, 1e-9);  // unclamped
    EXPECT_NEAR(*tonalDeviation(electronic(), electronic()), 0.0, 1e-12);
    // Bands where either side is not positive are left out of the mean, not counted as 0.
    std::vector<double> track = scaled(10);
    track[0] = 0;
    track[1] = -1;
    EXPECT_NEAR(*tonalDeviation(track, electronic()), 10.0, 1e-9);
    EXPECT_FALSE(tonalDeviation(std::vector<double>(10, 0.0), electronic()));
    EXPECT_FALSE(tonalDeviation({}, electronic()));
}

TEST(ComparisonCorridor, OneSigmaAroundTheCurveUncapped)
{
    const std::vector<double> reference(10, 0.1);
    EXPECT_TRUE(comparisonCorridor(reference, std::nullopt).empty());
    EXPECT_TRUE(comparisonCorridor(reference, std::vector<double>(9, 0.01)).empty());

    // σ = 0.05 on c = 0.1: +1.76 dB / −3.01 dB.
    const auto half = comparisonCorridor(reference, std::vector<double>(10, 0.0025));
    ASSERT_EQ(half.size(), 10u);
    EXPECT_NEAR(half[0].upper, 10 * std::log10(1.5), 1e-9);
    EXPECT_NEAR(half[0].lower, 10 * std::log10(0.5), 1e-9);
    EXPECT_DOUBLE_EQ(half[0].freq, labels::reference_curve::bandCenters()[0]);

    // A huge variance: no 0.85 cap here, the edges are limited to ±12 dB.
    const auto huge = comparisonCorridor(reference, std::vector<double>(10, 100.0));
    EXPECT_DOUBLE_EQ(huge[3].upper, 12.0);
    EXPECT_DOUBLE_EQ(huge[3].lower, -12.0);

    // Reference not positive: zero width; negative variance: zero width.
    std::vector<double> odd = reference;
    odd[2] = 0;
    std::vector<double> variance(10, 0.0025);
    variance[4] = -1;
    const auto mixed = comparisonCorridor(odd, variance);
    EXPECT_EQ(mixed[2].lower, 0);
    EXPECT_EQ(mixed[2].upper, 0);
    EXPECT_NEAR(mixed[4].upper, 0, 1e-12);
    EXPECT_NEAR(mixed[4].lower, 0, 1e-12);

    // A reference below the 0.0001 floor never lifts the lower edge above 0 dB.
    std::vector<double> tiny = reference;
    tiny[5] = 0.00001;
    const auto low = comparisonCorridor(tiny, std::vector<double>(10, 0.0));
    EXPECT_LE(low[5].lower, 0.0);
    EXPECT_GE(low[5].upper, 0.0);
}

TEST(DeviationFigure, ColourBoundariesFollowTheUnroundedValue)
{
    struct Case {
        double dB;
        DeviationTone tone;
        const char* text;
    };
    const Case cases[] = {
        {1.96, DeviationTone::Close, "2.0 dB"},  {2.0, DeviationTone::Neutral, "2.0 dB"},
        {4.49, DeviationTone::Neutral, "4.5 dB"}, {4.5, DeviationTone::Far, "4.5 dB"},
        {0.0, DeviationTone::Close, "0.0 dB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deviationTone(c.dB), c.tone) << c.dB;
        EXPECT_EQ(deviationText(c.dB), QString::fromUtf8(c.text)) << c.dB;
    }
}

TEST(ChartLimitNote, OnlyBeyondTenEntries)
{
    EXPECT_TRUE(chartLimitNote(10, QStringLiteral("tracks")).isEmpty());
    EXPECT_EQ(chartLimitNote(11, QStringLiteral("tracks")),
              QStringLiteral("Showing first 10 of 11 tracks in chart. All tracks appear in the list."));
    EXPECT_EQ(chartLimitNote(12, QStringLiteral("labels")),
              QStringLiteral("Showing first 10 of 12 labels in chart. All labels appear in the list."));
}

TEST(ComparisonModel, ChartsTheFirstTenAndListsAll)
{
    ComparisonModel model;
    std::vector<ComparisonEntry> entries;
    for (int i = 0; i < 11; ++i) {
        entries.push_back(entry("T", scaled(1.0 + i * 0.1)));
    }
    model.setEntries(entries);
    EXPECT_EQ(model.chartCount(), 10);
    EXPECT_EQ(model.order().size(), 11u);
    EXPECT_EQ(model.chartPosition(8), 8);  // colour 8 % 8 = 0
    EXPECT_EQ(model.chartPosition(9), 9);
    EXPECT_FALSE(model.chartPosition(10));
    EXPECT_EQ(model.chartPoints(0).size(), 10u);
    EXPECT_TRUE(model.chartPoints(10).empty());
    // The eleventh is still measured and listed.
    EXPECT_TRUE(model.deviation(10));
}

TEST(ComparisonModel, StableOrderWithUnmeasuredEntriesLastAscending)
{
    ComparisonModel model;
    model.setEntries({entry("zeros", std::vector<double>(10, 0.0)), entry("far", scaled(10)),
                      entry("tieA", scaled(2)), entry("tieB", scaled(0.5)), entry("close", scaled(1))});
    // tieA and tieB deviate by the same |3.01| dB and keep their loading order both ways.
    EXPECT_EQ(model.order(), (std::vector<int>{4, 2, 3, 1, 0}));
    EXPECT_FALSE(model.deviation(0));
    ASSERT_EQ(model.chartPoints(0).size(), 10u);
    EXPECT_EQ(model.chartPoints(0)[3].dB, 0);  // drawn flat at 0 dB
    model.setSortAscending(false);
    EXPECT_EQ(model.order(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ComparisonModel, ClampsChartPointsButNotTheFigure)
{
    ComparisonModel model;
    model.setEntries({entry("loud", scaled(100))});
    EXPECT_DOUBLE_EQ(model.chartPoints(0)[0].dB, 12.0);
    EXPECT_NEAR(*model.deviation(0), 20.0, 1e-9);
}

TEST(ComparisonModel, HighlightTogglesAndDims)
{
    ComparisonModel model;
    model.setEntries({entry("a", scaled(1)), entry("b", scaled(2))});
    EXPECT_EQ(model.lineOpacity(0), 1.0);
    EXPECT_EQ(model.lineWidth(0), 1.5);
    model.toggleHighlight(1);
    EXPECT_EQ(model.lineOpacity(0), 0.2);
    EXPECT_EQ(model.lineOpacity(1), 1.0);
    EXPECT_EQ(model.lineWidth(1), 2.5);
    model.toggleHighlight(1);
    EXPECT_FALSE(model.highlighted());
    // Highlighting an entry outside the chart dims every line and widens none.
    model.toggleHighlight(7);
    EXPECT_EQ(model.lineOpacity(0), 0.2);
    EXPECT_EQ(model.lineWidth(0), 1.5);
}

TEST(ComparisonModel, CurvePickAndReloadRecomputeWithoutReload)
{
    ComparisonModel model;
    model.setEntries({entry("a", std::vector<double>(10, 0.1))});
    EXPECT_GT(*model.deviation(0), 0.1);  // electronic is not flat
    EXPECT_TRUE(model.corridor().empty());

    model.setCustomCurves({custom("C1", "[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]",
                                  QStringLiteral("[0,0,0,0,0,0,0,0,0,0.0025]"))});
    model.setSelectedCurve(QStringLiteral("custom:C1"));
    EXPECT_NEAR(*model.deviation(0), 0.0, 1e-12);
    EXPECT_EQ(model.corridor().size(), 10u);

    // The curve is deleted: the key stays, the comparison falls back to electronic.
    model.setCustomCurves({});
    EXPECT_EQ(model.selectedCurveKey(), QStringLiteral("custom:C1"));
    EXPECT_TRUE(model.curve().asBuiltIn());
    EXPECT_TRUE(model.corridor().empty());

    // An unusable stored spectrum is compared as ten values of 0.1; no variance, no corridor.
    model.setCustomCurves({custom("C2", "[1,2]", std::nullopt)});
    model.setSelectedCurve(QStringLiteral("custom:C2"));
    EXPECT_NEAR(*model.deviation(0), 0.0, 1e-12);
    EXPECT_TRUE(model.corridor().empty());
}

}  // namespace
}  // namespace quelto::curves
