#include "ui/row_tint.h"

#include <algorithm>
#include <cmath>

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

// `ink` (with its alpha) laid over the opaque `fill`.
QColor over(const QColor& ink, const QColor& fill)
{
    const double a = ink.alphaF();
    return QColor::fromRgbF(float(ink.redF() * a + fill.redF() * (1 - a)),
                            float(ink.greenF() * a + fill.greenF() * (1 - a)),
                            float(ink.blueF() * a + fill.blueF() * (1 - a)));
}

// The faded tones of a selected row keep 3:1 against the selection fill in every scheme, and
// keep their own fading where the scheme allows it (a hierarchy of three tones on a dark
// scheme's fill; on Open Air's green fill white itself reaches only 3.4:1). Where even the
// selection's text colour falls short (a light desktop selection behind the system scheme's
// white), the tones are that colour.
TEST(RowTint, FadedTonesOnTheSelectionStayReadable)
{
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    QList<theme::Scheme> schemes = theme::all();
    schemes.append(theme::makeSystemLight(QColor(0x00, 0x7A, 0xFF), QColor(0xB3, 0xD7, 0xFF)));
    for (const theme::Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.id.toStdString() + " " + scheme.selectBg.name().toStdString());
        const RowTint tint(scheme, theme::Appearance::Dark, paletteFor(scheme));
        EXPECT_EQ(tint.primary(true), scheme.textOnSelect);
        const bool inkReadable =
            contrastRatio(scheme.textOnSelect, scheme.selectBg) >= kReadableOnSelection;
        for (const QColor& tone : {tint.secondary(true), tint.tertiary(true),
                                   tint.fadedOnSelection(0.3)}) {
            if (inkReadable) {
                EXPECT_GE(contrastRatio(over(tone, scheme.selectBg), scheme.selectBg),
                          kReadableOnSelection)
                    << tone.name(QColor::HexArgb).toStdString();
            } else {
                EXPECT_EQ(tone, scheme.textOnSelect);
            }
        }
        EXPECT_GE(tint.secondary(true).alphaF(), tint.tertiary(true).alphaF());
    }
    const RowTint nocturne(theme::nocturne(), theme::Appearance::Dark,
                           paletteFor(theme::nocturne()));
    EXPECT_NEAR(nocturne.secondary(true).alphaF(), RowTint::kSecondaryOnSelection, 0.001)
        << "readable as it is: not raised";
    EXPECT_GT(nocturne.secondary(true).alphaF(), nocturne.tertiary(true).alphaF());
    EXPECT_EQ(fadedOnSelection(theme::nocturne(), 1.0), theme::nocturne().textOnSelect);
}

// A colour that carries meaning (the error red of a title the app may not read) stays itself on
// the selection where it is readable there, and otherwise becomes the most vivid colour of its
// hue that keeps 3:1: still plainly that colour, not the selection's white with a blush of it.
// Every built-in scheme, and the system schemes over desktop selections across the colour cube.
TEST(RowTint, AColourKeptOnTheSelectionStaysReadableAndKeepsItsHue)
{
    QList<theme::Scheme> schemes = theme::all();
    for (int r = 0; r <= 255; r += 51) {
        for (int g = 0; g <= 255; g += 51) {
            for (int b = 0; b <= 255; b += 51) {
                const QColor selection(r, g, b);
                schemes.append(theme::makeSystemLight(QColor(0x00, 0x7A, 0xFF), selection));
                schemes.append(theme::makeSystemDark(QColor(0x0A, 0x84, 0xFF), selection));
            }
        }
    }
    int raised = 0;
    for (const theme::Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.id.toStdString() + " " + scheme.selectBg.name().toStdString());
        for (const QColor& color : {scheme.error, scheme.warning}) {
            const QColor kept = keptOnSelection(scheme, color);
            const RowTint tint(scheme, theme::Appearance::Dark, paletteFor(scheme));
            EXPECT_EQ(tint.keptOnSelection(color), kept);
            EXPECT_EQ(kept.alpha(), 255);
            EXPECT_GE(contrastRatio(kept, scheme.selectBg), kReadableOnSelection)
                << color.name().toStdString() << " became " << kept.name().toStdString();
            if (contrastRatio(color, scheme.selectBg) >= kReadableOnSelection) {
                EXPECT_EQ(kept, color) << "readable as it is";
                continue;
            }
            ++raised;
            EXPECT_TRUE(test::showsHue(kept, color.hsvHueF() * 360.0))
                << color.name().toStdString() << " became " << kept.name().toStdString();
        }
        EXPECT_TRUE(test::visiblyRed(keptOnSelection(scheme, scheme.error)));
    }
    EXPECT_GE(raised, 4) << "the error red falls short on most schemes' selection";
}

}  // namespace
}  // namespace quelto::ui
