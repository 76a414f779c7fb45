/*
 * Checks how a stored text turns into an active reference curve and what values that curve then
 * reports. Resolution takes the text and a list of custom curves, and falls back to Electronic
 * when nothing matches. The value tests build curves directly and read back their storage key,
 * bands, band shares and variance. The small builders at the top supply fresh inputs, so a test
 * can alter its copy without affecting another.
 */
#include "curves/active_curve.h"

#include <gtest/gtest.h>

namespace quelto::curves {
namespace {

using labels::CustomReferenceCurve;
using labels::ReferenceCurve;

QString q(const char* text) { return QString::fromUtf8(text); }

CustomReferenceCurve customCurve(const char* id, const char* spectrum,
                                 std::optional<QString> variance = std::nullopt)
{
    CustomReferenceCurve curve;
    curve.id = q(id);
    curve.name = q("Mine");
    curve.spectrumJson = q(spectrum);
    curve.varianceJson = std::move(variance);
    curve.sourceTrackCount = 4;
    curve.createdAt = q("2026-01-01T00:00:00Z");
    return curve;
}

// Ten equal medians of 0.1 beside an uneven three-way split let a test tell which of the two a
// share was read from. The match score keeps its default, which the equality test relies on.
LabelProfileSnapshot snapshot()
{
    LabelProfileSnapshot s;
    s.labelName = q("Night Shift Records");
    s.median = std::vector<double>(10, 0.1);
    s.threeBand = {0.2, 0.5, 0.3};
    s.trackCount = 12;
    return s;
}

TEST(ActiveCurveResolve, StoredTextsGiveTheirCurve)
{
    // Both entries share one id but differ in spectrum, so the result shows which duplicate wins.
    const QList<CustomReferenceCurve> customs{
        customCurve("X", "[1,1,1,1,1,1,1,1,1,1]"),
        customCurve("X", "[2,2,2,2,2,2,2,2,2,2]"),
    };
    struct Case {
        const char* stored;
        std::optional<ReferenceCurve> builtIn;
    };
    // Matching is case-sensitive: "HipHop" and "custom:x" both miss and give Electronic. A label
    // key does too, since only custom curves are passed in to look up.
    const Case cases[] = {
        {"hipHop", ReferenceCurve::HipHop},   {"HipHop", ReferenceCurve::Electronic},
        {"pink", ReferenceCurve::Pink},       {"", ReferenceCurve::Electronic},
        {"label:night shift records", ReferenceCurve::Electronic},
        {"custom:unknown", ReferenceCurve::Electronic}, {"custom:x", ReferenceCurve::Electronic},
        {"custom:X", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const ActiveCurve curve = ActiveCurve::resolve(q(c.stored), customs);
        if (c.builtIn) {
            // The assertion must precede the dereference below; a failure ends the whole test,
            // skipping the later cases.
            ASSERT_TRUE(curve.asBuiltIn());
            EXPECT_EQ(*curve.asBuiltIn(), *c.builtIn);
        } else {
            ASSERT_TRUE(curve.asCustom());
            EXPECT_EQ(curve.asCustom()->spectrumJson, customs.front().spectrumJson);  // the first
        }
    }
}

TEST(ActiveCurveValues, CustomCurvesFallBackToAFlatCurve)
{
    // The array is never closed, so parsing fails; the id still forms the key while the bands
    // become ten times 0.1.
    const ActiveCurve broken = ActiveCurve::custom(customCurve("C1", "[1,2,3"));
    EXPECT_EQ(broken.storageKey(), q("custom:C1"));
    EXPECT_EQ(broken.bands(), std::vector<double>(10, 0.1));
    EXPECT_NEAR(broken.lowShare(), 0.4, 1e-12);
    EXPECT_NEAR(broken.midShare(), 0.4, 1e-12);
    EXPECT_NEAR(broken.highShare(), 0.2, 1e-12);

    // Shares sum bands one to four, five to eight, and nine to ten: here mid is 4 × 0.05 = 0.2 and
    // high is 2 × 0.2 = 0.4.
    const ActiveCurve valid = ActiveCurve::custom(
        customCurve("C2", "[0.1,0.1,0.1,0.1,0.05,0.05,0.05,0.05,0.2,0.2]", q("[1,1,1,1,1,1,1,1,1]")));
    EXPECT_NEAR(valid.midShare(), 0.2, 1e-12);
    EXPECT_NEAR(valid.highShare(), 0.4, 1e-12);
    EXPECT_FALSE(valid.variance());  // nine values
    const ActiveCurve withVariance =
        ActiveCurve::custom(customCurve("C3", "[1,1,1,1,1,1,1,1,1,1]", q("[1,2,3,4,5,6,7,8,9,10]")));
    ASSERT_TRUE(withVariance.variance());
    EXPECT_EQ(withVariance.variance()->at(9), 10);
}

TEST(ActiveCurveValues, BuiltInAndLabelCurves)
{
    const ActiveCurve electronic = ActiveCurve::builtIn(ReferenceCurve::Electronic);
    EXPECT_EQ(electronic.storageKey(), q("electronic"));
    EXPECT_DOUBLE_EQ(electronic.lowShare(), 0.014);
    EXPECT_DOUBLE_EQ(electronic.midShare(), 0.30);
    EXPECT_DOUBLE_EQ(electronic.highShare(), 0.686);
    EXPECT_FALSE(electronic.variance());
    EXPECT_EQ(electronic.bands().size(), 10u);

    LabelProfileSnapshot nine = snapshot();
    nine.median.pop_back();
    const ActiveCurve label = ActiveCurve::labelProfile(nine);
    EXPECT_EQ(label.storageKey(), q("label:night shift records"));
    EXPECT_EQ(label.bands().size(), 9u);  // as given: the chart then draws no deviation
    // This is the middle entry of the three-way split; summing four medians would give 0.4.
    EXPECT_DOUBLE_EQ(label.midShare(), 0.5);
}

TEST(ActiveCurveEquality, CasesAndPayloadsMustMatch)
{
    const CustomReferenceCurve sameValues =
        customCurve("E", "[0.003,0.004,0.004,0.006,0.03,0.06,0.117,0.18,0.25,0.346]");
    EXPECT_NE(ActiveCurve::builtIn(ReferenceCurve::Electronic), ActiveCurve::custom(sameValues));
    EXPECT_EQ(ActiveCurve::custom(sameValues), ActiveCurve::custom(sameValues));
    LabelProfileSnapshot scored = snapshot();
    // A score of zero must stay distinct from the default score.
    scored.matchScore = 0;
    EXPECT_NE(ActiveCurve::labelProfile(snapshot()), ActiveCurve::labelProfile(scored));
    EXPECT_EQ(ActiveCurve::labelProfile(snapshot()), ActiveCurve::labelProfile(snapshot()));
}

}  // namespace
}  // namespace quelto::curves
