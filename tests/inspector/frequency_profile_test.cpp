/*
 * Checks how the frequency profile names its comparison curve, words a band's deviation from the
 * reference in decibels, and sizes the picker's title. Deviations are worked out first, as an
 * optional, and turned into text afterwards.
 */
#include "inspector/frequency_profile.h"

#include <gtest/gtest.h>

#include "support/process_locale.h"

namespace quelto::inspector {
namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

TEST(InspectorFrequencyProfile, TitlesNameTheCurve)
{
    EXPECT_EQ(curveTitle(curves::ActiveCurve::builtIn(labels::ReferenceCurve::PopRock)), q("vs Pop/Rock"));
    labels::CustomReferenceCurve custom;
    custom.id = q("C");
    custom.name = q("My Masters");
    EXPECT_EQ(curveTitle(curves::ActiveCurve::custom(custom)), q("vs My Masters"));
    curves::LabelProfileSnapshot profile;
    profile.labelName = q("Example Label");
    // A count of 1 takes the singular, and with no match score set the percentage is left out
    // along with its separator.
    profile.trackCount = 1;
    EXPECT_EQ(curveTitle(curves::ActiveCurve::labelProfile(profile)), q("vs Example Label \u00B7 1 track"));
    profile.trackCount = 12;
    profile.matchScore = 87;
    EXPECT_EQ(curveTitle(curves::ActiveCurve::labelProfile(profile)),
              q("vs Example Label \u00B7 12 tracks \u00B7 87%"));
}

TEST(InspectorFrequencyProfile, DeviationFigures)
{
    // The shares are compared as powers: 10 * log10(0.6 / 0.3) is 3.01, shown as +3.0.
    ASSERT_TRUE(bandDeviation(0.6, 0.3));
    EXPECT_EQ(deviationText(*bandDeviation(0.6, 0.3)), q("+3.0 dB"));
    EXPECT_EQ(deviationText(-0.44), q("-0.4 dB"));
    EXPECT_EQ(deviationText(0.25), q("+0.2 dB"));  // as C rounds the binary value
    {
        // Under a locale with a decimal comma the text must still have a point; formatting that
        // follows the process locale would give "+1,2 dB".
        QUELTO_WITH_COMMA_LOCALE(locale);
        EXPECT_EQ(deviationText(1.2), q("+1.2 dB"));
        EXPECT_EQ(deviationText(-0.44), q("-0.4 dB"));
    }
    // A logarithm needs a positive ratio, so a zero, missing or negative share, or a zero
    // reference, gives no deviation instead of an infinity or NaN.
    EXPECT_FALSE(bandDeviation(0.0, 0.3));
    EXPECT_FALSE(bandDeviation(std::nullopt, 0.3));
    EXPECT_FALSE(bandDeviation(0.5, 0.0));
    EXPECT_FALSE(bandDeviation(-0.5, 0.3));
}

TEST(InspectorFrequencyProfile, PickerTitleWidth)
{
    // The arguments are the room there is and the title's natural width; the result is the natural
    // width held between 32 and a limit that depends on the room.
    EXPECT_EQ(pickerTitleWidth(360, 500), 112);  // a long name is cut
    EXPECT_EQ(pickerTitleWidth(360, 60), 60);    // a short one takes its own width
    EXPECT_EQ(pickerTitleWidth(100, 500), 32);   // never narrower than 32
}

}  // namespace
}  // namespace quelto::inspector
