#include "labels/reference_curve.h"

#include <numeric>

#include <QStringList>

#include <gtest/gtest.h>

namespace quelto::labels {
namespace {

TEST(ReferenceCurve, RawValuesRoundTripExactlyOnly)
{
    const QStringList raws{QStringLiteral("electronic"), QStringLiteral("hipHop"),
                           QStringLiteral("popRock"),    QStringLiteral("acoustic"),
                           QStringLiteral("orchestral"), QStringLiteral("pink")};
    ASSERT_EQ(reference_curve::allCases().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const ReferenceCurve curve = reference_curve::allCases()[i];
        EXPECT_EQ(reference_curve::rawValue(curve), raws[qsizetype(i)]);
        EXPECT_EQ(reference_curve::fromRawValue(raws[qsizetype(i)]), curve);
    }
    EXPECT_EQ(reference_curve::title(ReferenceCurve::HipHop), QStringLiteral("Hip-Hop"));
    EXPECT_EQ(reference_curve::title(ReferenceCurve::Pink),
              QStringLiteral("Pink Noise (reference)"));
    for (const char* other : {"Electronic", "HIPHOP", "hiphop", " pink", ""}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(reference_curve::fromRawValue(QString::fromLatin1(other)));
    }
}

TEST(ReferenceCurve, CurvesAndSharesSumToOne)
{
    for (const ReferenceCurve curve : reference_curve::allCases()) {
        SCOPED_TRACE(reference_curve::rawValue(curve).toStdString());
        const BandSpectrum& bands = reference_curve::bands(curve);
        EXPECT_NEAR(std::accumulate(bands.begin(), bands.end(), 0.0), 1.0, 1e-9);
        const ThreeBandShares shares = reference_curve::shares(curve);
        EXPECT_NEAR(shares.low + shares.mid + shares.high, 1.0, 1e-9);
    }
    // The shares are their own constants, not sums of the bands.
    EXPECT_EQ(reference_curve::shares(ReferenceCurve::Electronic),
              (ThreeBandShares{0.014, 0.3, 0.686}));
    EXPECT_DOUBLE_EQ(reference_curve::bands(ReferenceCurve::Pink)[9], 0.282);
}

TEST(ReferenceCurve, BandEdgesAndCentres)
{
    const auto& edges = reference_curve::bandEdges();
    EXPECT_EQ(edges[3].high, 315);
    EXPECT_EQ(edges[4].low, 315);
    EXPECT_EQ(edges[5].high, 1250);
    for (std::size_t b = 1; b < kBandCount; ++b) {
        EXPECT_EQ(edges[b].low, edges[b - 1].high);
    }
    const double expected[] = {28.284,  56.569,   113.137,  224.499,  445.477,
                               887.412, 1767.767, 3535.534, 7071.068, 14142.136};
    for (std::size_t b = 0; b < kBandCount; ++b) {
        EXPECT_NEAR(reference_curve::bandCenters()[b], expected[b], 0.0005);
    }
}

TEST(BandSpectrumText, OnlyTenNumbersCount)
{
    EXPECT_EQ(parseBandSpectrum(QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]")),
              reference_curve::kFlatCurve);
    EXPECT_EQ(parseBandSpectrum(QStringLiteral(" [1, 2,3,4,5,6,7,8,9,10] ")),
              (BandSpectrum{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (const char* bad :
         {"[1,2,3,4,5,6,7,8,9]", "[1,2,3,4,5,6,7,8,9,10,11]", "not json",
          "[1,2,3,4,5,6,7,8,9,\"10\"]", "[1,2,3,4,5,6,7,8,9,null]", "{\"a\":1}", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseBandSpectrum(QString::fromLatin1(bad)));
    }
}

}  // namespace
}  // namespace quelto::labels
