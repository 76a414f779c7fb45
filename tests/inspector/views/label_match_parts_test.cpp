/*
 * Renders two small widgets of the label matches section off a plain host and compares one pixel
 * of each with a colour worked out by hand. The expected colour comes from blending a theme colour
 * over the host's window colour, so the checks follow whichever scheme the host has.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "inspector/views/label_matches_section.h"
#include "ui/theme.h"
#include "ui/ui_test_support.h"

namespace quelto::inspector {
namespace {

using LabelMatchParts = ui::test::UiTest;

// The colour `fill` at `opacity` laid over `base`.
QColor over(const QColor& base, const QColor& fill, double opacity)
{
    // Rounds to the nearest step of a channel: base 200 under fill 100 at 0.12 gives 200 - 12 =
    // 188.
    const auto mix = [&](int b, int f) { return int(std::lround(b + (f - b) * opacity)); };
    return QColor(mix(base.red(), fill.red()), mix(base.green(), fill.green()),
                  mix(base.blue(), fill.blue()));
}

// The track-count capsule sits on textTertiary at 12 %.
TEST_F(LabelMatchParts, CountCapsuleHasItsTint)
{
    // The host fills its own background, which makes the colour under the translucent capsule
    // known.
    QWidget host;
    const auto scheme = ui::schemeFor(&host);
    host.setAutoFillBackground(true);
    auto* capsule = new CountCapsule(QStringLiteral("3 tracks"), &host);
    capsule->resize(capsule->sizeHint());
    host.resize(capsule->size());
    const QImage image = ui::test::render(&host);
    const QColor base = host.palette().color(QPalette::Window);
    // Three pixels in at half height lies on the fill, left of the text.
    EXPECT_TRUE(ui::test::near(image.pixelColor(3, capsule->height() / 2),
                               over(base, scheme->textTertiary, 0.12)))
        << image.pixelColor(3, capsule->height() / 2).name().toStdString();
    EXPECT_EQ(capsule->palette().color(QPalette::WindowText), scheme->textTertiary);
}

// The chart button shows whether its label is the compared curve.
TEST_F(LabelMatchParts, ChartButtonShowsSelection)
{
    struct Case {
        const char* name;
        bool selected;
        // A pointer to member, because the scheme to read it from is known only once the loop has
        // a host.
        QColor ui::theme::Scheme::*fill;
        double opacity;
    };
    const Case cases[] = {{"selected", true, &ui::theme::Scheme::accent, 0.22},
                          {"plain", false, &ui::theme::Scheme::textTertiary, 0.18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.setAutoFillBackground(true);
        const auto scheme = ui::schemeFor(&host);
        auto* button = new ChartButton(&host);
        button->setSelected(c.selected);
        host.resize(button->size());
        const QImage image = ui::test::render(&host);
        const QColor base = host.palette().color(QPalette::Window);
        EXPECT_TRUE(ui::test::near(image.pixelColor(3, button->height() / 2),
                                   over(base, (*scheme).*c.fill, c.opacity)))
            << image.pixelColor(3, button->height() / 2).name().toStdString();
    }
}

}  // namespace
}  // namespace quelto::inspector
