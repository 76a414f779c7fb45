#include "ui/row_tint.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/theme_environment.h"

namespace quelto::ui {

namespace {

double relativeLuminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// `top` at `opacity` laid over the opaque `bottom`, as the painter composites it.
QColor over(const QColor& top, double opacity, const QColor& bottom)
{
    const auto mix = [opacity](double a, double b) { return a * opacity + b * (1 - opacity); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())),
                            float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())));
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// The least opacity at which `ink` laid over the opaque `base` keeps kReadableOnSelection
// against `fill`: 0 when `base` keeps it alone, none when even the opaque ink falls short.
std::optional<double> leastReadableOpacity(const QColor& ink, const QColor& base, const QColor& fill)
{
    const auto readable = [&](double alpha) {
        return contrastRatio(over(ink, alpha, base), fill) >= kReadableOnSelection;
    };
    if (readable(0.0)) {
        return 0.0;
    }
    if (!readable(1.0)) {
        return std::nullopt;
    }
    // From the base towards the ink the contrast grows: the least readable opacity, plus two
    // 8-bit steps so that the pixels painted with it (each channel rounded) keep the bar too.
    double low = 0.0;
    double high = 1.0;
    while (high - low > 0.002) {
        const double middle = (low + high) / 2;
        if (readable(middle)) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return std::min(1.0, high + 2.0 / 255);
}

// The scheme's textOnSelect over its own selection fill: how far a faded tone must go.
std::optional<double> leastReadableOpacity(const theme::Scheme& scheme)
{
    return leastReadableOpacity(scheme.textOnSelect, scheme.selectBg, scheme.selectBg);
}

// textOnSelect at `opacity`, raised to `least` (opaque without one).
QColor readableInk(const theme::Scheme& scheme, double opacity, std::optional<double> least)
{
    if (!least) {
        return scheme.textOnSelect;
    }
    return theme::withOpacity(scheme.textOnSelect, std::max(std::clamp(opacity, 0.0, 1.0), *least));
}

}  // namespace

QColor fadedOnSelection(const theme::Scheme& scheme, double opacity)
{
    return readableInk(scheme, opacity, leastReadableOpacity(scheme));
}

QColor keptOnSelection(const theme::Scheme& scheme, const QColor& color)
{
    const QColor base = color.toRgb();
    const QColor& fill = scheme.selectBg;
    if (contrastRatio(base, fill) >= kReadableOnSelection) {
        return base;
    }
    const double hue = std::max(0.0, double(base.hsvHueF()));  // -1 for a grey: red's 0 then
    const double fillLuminance = relativeLuminance(fill);
    // The colour of that hue at `saturation` and `value`, in the 8-bit channels it is painted with.
    const auto paint = [hue](double saturation, double value) {
        const QColor c = QColor::fromHsvF(float(hue), float(saturation), float(value));
        return QColor(c.red(), c.green(), c.blue());
    };
    // The greatest of 0..255 steps where `shade(step)` is readable on the fill, on the side of the
    // fill that `darker` names; readability only grows as the step falls. None when even step 0
    // falls short.
    const auto mostVivid = [&](bool darker, const auto& shade) -> std::optional<std::pair<int, QColor>> {
        const auto readable = [&](int step) {
            const QColor c = shade(step);
            return (relativeLuminance(c) < fillLuminance) == darker &&
                   contrastRatio(c, fill) >= kReadableOnSelection;
        };
        if (!readable(0)) {
            return std::nullopt;
        }
        int low = 0;  // readable
        int high = 256;
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            if (readable(middle)) {
                low = middle;
            } else {
                high = middle;
            }
        }
        return std::pair{low, shade(low)};
    };
    // Darker: the full colour of the hue, as bright as it may be. Lighter: full brightness, as
    // much of the colour as it may keep. Either way the step is the colour's chroma.
    const auto dark = mostVivid(true, [&](int step) { return paint(1.0, step / 255.0); });
    const auto light = mostVivid(false, [&](int step) { return paint(step / 255.0, 1.0); });
    // On an opaque fill black or white keeps 3:1, so one of the two sides has a colour.
    if (dark && (!light || dark->first >= light->first)) {
        return dark->second;
    }
    return light ? light->second : base;
}

RowTint::RowTint(theme::Scheme scheme, theme::Appearance environment, QPalette palette)
    : m_scheme(std::move(scheme)),
      m_environment(environment),
      m_palette(std::move(palette)),
      m_leastOnSelection(leastReadableOpacity(m_scheme))
{
}

RowTint RowTint::forWidget(const QWidget* widget)
{
    return RowTint(*schemeFor(widget), appearanceOfPalette(widget->palette()), widget->palette());
}

theme::Appearance RowTint::effectiveAppearance() const
{
    return theme::appearanceOf(m_scheme, m_environment);
}

QColor RowTint::primary() const
{
    return effectiveAppearance() == theme::Appearance::Light
               ? hierarchicalColor(m_palette, Hierarchy::Primary)
               : m_scheme.textPrimary;
}

QColor RowTint::secondary() const
{
    return effectiveAppearance() == theme::Appearance::Light
               ? hierarchicalColor(m_palette, Hierarchy::Secondary)
               : m_scheme.textSecondary;
}

QColor RowTint::tertiary() const
{
    return effectiveAppearance() == theme::Appearance::Light
               ? hierarchicalColor(m_palette, Hierarchy::Tertiary)
               : m_scheme.textTertiary;
}

QColor RowTint::fadedOnSelection(double opacity) const
{
    return readableInk(m_scheme, opacity, m_leastOnSelection);
}

QColor RowTint::keptOnSelection(const QColor& color) const
{
    return ui::keptOnSelection(m_scheme, color);
}

QColor RowTint::primary(bool selected) const
{
    return selected ? m_scheme.textOnSelect : primary();
}

QColor RowTint::secondary(bool selected) const
{
    return selected ? fadedOnSelection(kSecondaryOnSelection) : secondary();
}

QColor RowTint::tertiary(bool selected) const
{
    return selected ? fadedOnSelection(kTertiaryOnSelection) : tertiary();
}

}  // namespace quelto::ui
