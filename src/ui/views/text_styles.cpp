/*
 * Each style pairs one of four shared sizes with a weight and asks the theme for the font, so
 * changing a constant changes each style built on it.
 */
#include "ui/views/text_styles.h"

#include "ui/theme.h"

namespace quelto::ui::text_styles {

namespace {
constexpr double kTitle2 = 17;
constexpr double kBody = 13;
constexpr double kCallout = 12;
constexpr double kSmall = 10;  // footnote, caption and caption 2 share it on the desktop
}  // namespace

QFont title2(QFont::Weight weight)
{
    return theme::systemFont(kTitle2, weight);
}

QFont headline()
{
    // Takes the body size: its demi-bold weight, not a larger size, sets it apart.
    return theme::systemFont(kBody, QFont::DemiBold);
}

QFont callout(QFont::Weight weight)
{
    return theme::systemFont(kCallout, weight);
}

QFont footnote()
{
    return theme::systemFont(kSmall);
}

QFont caption(QFont::Weight weight)
{
    return theme::systemFont(kSmall, weight);
}

QFont caption2()
{
    return theme::systemFont(kSmall);
}

QFont caption2Monospaced()
{
    return theme::monospacedFont(kSmall);
}

}  // namespace quelto::ui::text_styles
