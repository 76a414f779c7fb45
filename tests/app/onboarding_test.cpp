#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/onboarding.h"
#include "platform/preferences.h"
#include "settings/keys.h"

namespace quelto::app::onboarding {
namespace {

using namespace Qt::StringLiterals;

class OnboardingSettingsTest : public ::testing::Test {
protected:
    OnboardingSettingsTest() : prefs(dir.filePath(u"settings.json"_s)) {}

    void store(std::optional<QVariant> match, std::optional<QVariant> target)
    {
        prefs.remove(settings::kMatchLoudness.toString());
        prefs.remove(settings::kLoudnessTarget.toString());
        if (match) prefs.setValue(settings::kMatchLoudness.toString(), *match);
        if (target) prefs.setValue(settings::kLoudnessTarget.toString(), *target);
    }
    QVariant match() const { return prefs.value(settings::kMatchLoudness.toString()); }
    QVariant target() const { return prefs.value(settings::kLoudnessTarget.toString()); }

    QTemporaryDir dir;
    Preferences prefs;
};

TEST_F(OnboardingSettingsTest, ReadsTheChoiceFromThePlaybackSettings)
{
    struct Case {
        const char* name;
        std::optional<QVariant> match;
        std::optional<QVariant> target;
        Loudness expected;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, Loudness::Off},
        {"matching off, preset stored", QVariant(false), QVariant(u"-16"_s), Loudness::Off},
        {"matching absent, preset stored", std::nullopt, QVariant(u"-16"_s), Loudness::Off},
        {"matching on, no target", QVariant(true), std::nullopt, Loudness::Off},
        {"-12", QVariant(true), QVariant(u"-12"_s), Loudness::Lufs12},
        {"-14", QVariant(true), QVariant(u"-14"_s), Loudness::Lufs14},
        {"-16", QVariant(true), QVariant(u"-16"_s), Loudness::Lufs16},
        {"-18", QVariant(true), QVariant(u"-18"_s), Loudness::Lufs18},
        {"custom target", QVariant(true), QVariant(u"-10.5"_s), Loudness::Off},
        {"target of another kind", QVariant(true), QVariant(-14), Loudness::Off},
        {"matching of another kind", QVariant(u"yes"_s), QVariant(u"-14"_s), Loudness::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.match, c.target);
        EXPECT_EQ(loudnessFromSettings(prefs), c.expected);
    }
}

TEST_F(OnboardingSettingsTest, PresetsTurnMatchingOnAndOffKeepsTheTarget)
{
    store(QVariant(false), QVariant(u"-16"_s));
    applyLoudness(prefs, Loudness::Lufs16);
    EXPECT_EQ(match(), QVariant(true));
    EXPECT_EQ(target(), QVariant(u"-16"_s));

    applyLoudness(prefs, Loudness::Lufs12);
    EXPECT_EQ(target(), QVariant(u"-12"_s));
    EXPECT_EQ(loudnessFromSettings(prefs), Loudness::Lufs12);

    store(QVariant(true), QVariant(u"-9"_s));
    applyLoudness(prefs, Loudness::Off);
    EXPECT_EQ(match(), QVariant(false));
    EXPECT_EQ(target(), QVariant(u"-9"_s));
}

TEST(OnboardingTitles, UseTheTypographicMinus)
{
    EXPECT_EQ(loudnessTitle(Loudness::Off), u"Off"_s);
    EXPECT_EQ(loudnessTitle(Loudness::Lufs14), u"\u221214 LUFS"_s);
    EXPECT_EQ(minimumDurationTitle(import::ImportMinimumDuration::Thirty), u"30 seconds"_s);
}

TEST(OnboardingGeometry, ColumnFollowsTheHostWithinItsBounds)
{
    EXPECT_EQ(columnWidth(1000), 520);
    EXPECT_EQ(columnWidth(568), 520);
    EXPECT_EQ(columnWidth(400), 352);
    EXPECT_EQ(columnWidth(300), 280);
    EXPECT_EQ(columnWidth(0), 280);
}

TEST(OnboardingGeometry, WatermarkIsASymmetricSilhouetteWithStubEnds)
{
    const std::vector<QRectF> bars = watermarkBars(QSizeF(720, 220));
    ASSERT_EQ(bars.size(), 72u);
    EXPECT_NEAR(bars.front().height(), 3, 1e-9);
    EXPECT_NEAR(bars.back().height(), 3, 1e-9);
    EXPECT_DOUBLE_EQ(bars[1].x(), 10);
    EXPECT_DOUBLE_EQ(bars[1].width(), 8);
    double tallest = 0;
    for (int i = 0; i < 72; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(bars[i].height(), bars[71 - i].height(), 1e-9);
        EXPECT_NEAR(bars[i].center().y(), 110, 1e-9);
        tallest = std::max(tallest, bars[i].height());
    }
    EXPECT_LE(tallest, 220 * 0.42 * 0.9 + 3 + 1e-9);
    EXPECT_GT(tallest, 50);

    // Narrower than 216 points: bars of one point.
    for (const QRectF& bar : watermarkBars(QSizeF(150, 100))) {
        EXPECT_DOUBLE_EQ(bar.width(), 1);
    }
}

TEST(OnboardingGeometry, MarchingAntsDashTheInsetOutline)
{
    const QRectF card(0, 0, 200, 100);
    const QPainterPath still = marchingAntsPath(card, 12, {6, 4}, 1, 0);
    const QPainterPath moved = marchingAntsPath(card, 12, {6, 4}, 1, -10);
    const QPainterPath shifted = marchingAntsPath(card, 12, {6, 4}, 1, -3);
    // Within the rectangle, half a point in from its edge.
    EXPECT_TRUE(card.adjusted(-0.01, -0.01, 0.01, 0.01).contains(still.boundingRect()));
    EXPECT_NEAR(still.boundingRect().left(), 0, 0.01);
    // Dashes leave gaps: the top edge is not covered all along.
    int covered = 0;
    for (int x = 20; x < 180; ++x) {
        covered += still.contains(QPointF(x + 0.5, 0.5)) ? 1 : 0;
    }
    EXPECT_NEAR(covered, 96, 3);  // 6 of every 10 points
    // A whole period brings the same dashes back; a part of one moves them.
    EXPECT_EQ(still.contains(QPointF(50.5, 0.5)), moved.contains(QPointF(50.5, 0.5)));
    bool differs = false;
    for (int x = 20; x < 40; ++x) {
        differs |= still.contains(QPointF(x + 0.5, 0.5)) != shifted.contains(QPointF(x + 0.5, 0.5));
    }
    EXPECT_TRUE(differs);
}

TEST(OnboardingAnimation, BreathSwingsAndMarchRepeats)
{
    EXPECT_DOUBLE_EQ(breathPhase(0), 0);
    EXPECT_NEAR(breathPhase(2.6), 1, 1e-9);
    EXPECT_NEAR(breathPhase(1.3), 0.5, 1e-6);
    EXPECT_NEAR(breathPhase(5.2), 0, 1e-9);
    EXPECT_NEAR(breathPhase(3.9), breathPhase(1.3), 1e-9);
    EXPECT_LT(breathPhase(0.3), 0.3 / 2.6);  // eases in
    EXPECT_DOUBLE_EQ(marchPhase(0), 0);
    EXPECT_NEAR(marchPhase(0.6), -5, 1e-9);
    EXPECT_NEAR(marchPhase(1.5), -2.5, 1e-9);
}

}  // namespace
}  // namespace quelto::app::onboarding
