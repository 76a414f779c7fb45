#include "app/playback_controls.h"

#include <gtest/gtest.h>

#include <limits>

namespace quelto::app {
namespace {

TEST(PlaybackTextsTest, BandEdgesInHertzOrKilohertz)
{
    const std::pair<double, const char16_t*> cases[] = {
        {0, u"0"},     {80, u"80"},     {999.4, u"999"}, {1000, u"1k"},     {1300, u"1.3k"},
        {5000, u"5k"}, {20000, u"20k"}, {2000, u"2k"},   {12500, u"12.5k"}, {250, u"250"},
    };
    for (const auto& [hz, text] : cases) {
        SCOPED_TRACE(hz);
        EXPECT_EQ(bandEdgeLabel(hz), QStringView(text));
    }
}

TEST(PlaybackTextsTest, LoudnessWithTypographicMinus)
{
    const std::pair<double, const char16_t*> cases[] = {
        {-12, u"\u221212 LUFS"},
        {-14, u"\u221214 LUFS"},
        {-16.25, u"\u221216.3 LUFS"},
        {-9.04, u"\u22129 LUFS"},
        {3.5, u"3.5 LUFS"},
        {-0.01, u"0 LUFS"},
        {std::numeric_limits<double>::quiet_NaN(), u"? LUFS"},
    };
    for (const auto& [lufs, text] : cases) {
        SCOPED_TRACE(lufs);
        EXPECT_EQ(formatLufs(lufs), QStringView(text));
    }
}

TEST(PlaybackTextsTest, DefaultSoloBandsCoverTheSpectrumInSixSteps)
{
    const QList<SoloBand> bands = defaultSoloBands();
    ASSERT_EQ(bands.size(), 6);
    EXPECT_EQ(bands.first().low, 0);
    EXPECT_EQ(bands.last().high, 20000);
    for (qsizetype i = 1; i < bands.size(); ++i) {
        EXPECT_EQ(bands[i].low, bands[i - 1].high);
    }
}

}  // namespace
}  // namespace quelto::app
