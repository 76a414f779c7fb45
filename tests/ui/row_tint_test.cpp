#include "ui/row_tint.h"
#include "ui_test_support.h"

namespace quelto::ui {
namespace {

TEST(RowTint, AFixedAppearanceOverridesTheEnvironment)
{
    const QPalette light = paletteFor(theme::openAir());
    const theme::Scheme& dark = theme::nocturne();
    const RowTint darkInLight(dark, theme::Appearance::Light, light);
    EXPECT_EQ(darkInLight.primary(), dark.textPrimary);
    EXPECT_EQ(darkInLight.secondary(), dark.textSecondary);
    EXPECT_EQ(darkInLight.tertiary(), dark.textTertiary);

    const RowTint lightInDark(theme::openAir(), theme::Appearance::Dark, light);
    EXPECT_EQ(lightInDark.primary(), hierarchicalColor(light, Hierarchy::Primary));
    EXPECT_EQ(lightInDark.secondary(), hierarchicalColor(light, Hierarchy::Secondary));
    EXPECT_EQ(lightInDark.tertiary(), hierarchicalColor(light, Hierarchy::Tertiary));
}

TEST(RowTint, ASchemeWithoutAppearanceFollowsTheEnvironment)
{
    theme::Scheme open = theme::pulse();
    open.colorScheme.reset();
    const QPalette palette = paletteFor(theme::pulse());
    EXPECT_EQ(RowTint(open, theme::Appearance::Dark, palette).primary(), open.textPrimary);
    EXPECT_EQ(RowTint(open, theme::Appearance::Light, palette).primary(),
              hierarchicalColor(palette, Hierarchy::Primary));
}

}  // namespace
}  // namespace quelto::ui
