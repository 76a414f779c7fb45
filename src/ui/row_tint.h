#pragma once

#include <optional>

#include <QColor>
#include <QPalette>

#include "ui/theme.h"

class QWidget;

namespace quelto::ui {

// The contrast ratio of two opaque colours as readability guidelines define it: 1 (the same
// lightness) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The least contrast a glyph, mark or faded text of a selected row keeps against the selection
// fill: the bar readability guidelines set for symbols and large text.
inline constexpr double kReadableOnSelection = 3.0;

// The scheme's textOnSelect at `opacity`, or at the least higher opacity that keeps
// kReadableOnSelection against the scheme's selection fill (opaque textOnSelect when even that
// falls short). The faded tones of a row (secondary and tertiary texts, the seal, the waveform)
// take this on the selection: at their own opacity they vanish on a light scheme's fill.
QColor fadedOnSelection(const theme::Scheme& scheme, double opacity);

// `color` (opaque) as a selected row keeps it: as it is where it keeps kReadableOnSelection
// against the scheme's selection fill, else the most vivid colour of its hue that does, darker
// or lighter than the fill, whichever keeps more colour. A colour that carries meaning (the error
// red of a title the app may not read) then still reads as that colour on the selection: mixed
// towards the selection's white far enough to be readable on a light scheme's fill, a red is
// all but white.
QColor keptOnSelection(const theme::Scheme& scheme, const QColor& color);

// The three text colours of the list tables. In a dark effective appearance they are the
// scheme's text tokens; in a light one the desktop's hierarchical foreground colours. The
// effective appearance is the scheme's own when it fixes one, else the table's environment.
class RowTint {
public:
    RowTint(theme::Scheme scheme, theme::Appearance environment, QPalette palette);
    // The tint for a table widget: its scheme, its palette and the appearance it shows.
    static RowTint forWidget(const QWidget* widget);

    theme::Appearance effectiveAppearance() const;
    QColor primary() const;
    QColor secondary() const;
    QColor tertiary() const;
    // The same three on a selected row: the scheme's textOnSelect, the secondary and tertiary
    // a little fainter as far as they stay readable (fadedOnSelection). The hierarchical
    // greys, the accent and the status colours are unreadable on the selection.
    QColor primary(bool selected) const;
    QColor secondary(bool selected) const;
    QColor tertiary(bool selected) const;
    // What a row draws in the accent or a status colour (its status icon, the played dot, the
    // stars) takes on the selection.
    QColor onSelection() const { return m_scheme.textOnSelect; }
    // fadedOnSelection() of this tint's scheme.
    QColor fadedOnSelection(double opacity) const;
    // keptOnSelection() of this tint's scheme.
    QColor keptOnSelection(const QColor& color) const;

    static constexpr double kSecondaryOnSelection = 0.85;
    static constexpr double kTertiaryOnSelection = 0.65;

private:
    theme::Scheme m_scheme;
    theme::Appearance m_environment;
    QPalette m_palette;
    // Worked out once per tint: every faded tone of a selected cell is painted with it.
    std::optional<double> m_leastOnSelection;
};

}  // namespace quelto::ui
