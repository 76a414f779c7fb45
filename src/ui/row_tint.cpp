#include "ui/row_tint.h"

#include <QWidget>

#include "ui/theme_environment.h"

namespace quelto::ui {

RowTint::RowTint(theme::Scheme scheme, theme::Appearance environment, QPalette palette)
    : m_scheme(std::move(scheme)), m_environment(environment), m_palette(std::move(palette))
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

QColor RowTint::primary(bool selected) const
{
    return selected ? m_scheme.textOnSelect : primary();
}

QColor RowTint::secondary(bool selected) const
{
    return selected ? theme::withOpacity(m_scheme.textOnSelect, kSecondaryOnSelection) : secondary();
}

QColor RowTint::tertiary(bool selected) const
{
    return selected ? theme::withOpacity(m_scheme.textOnSelect, kTertiaryOnSelection) : tertiary();
}

}  // namespace quelto::ui
