#pragma once

#include <QColor>
#include <QPalette>

#include "ui/theme.h"

class QWidget;

namespace quelto::ui {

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
    // a little fainter. The hierarchical greys and the accent are unreadable on the selection.
    QColor primary(bool selected) const;
    QColor secondary(bool selected) const;
    QColor tertiary(bool selected) const;
    // What a row draws in the accent (a waveform, a played mark) takes on the selection.
    QColor onSelection() const { return m_scheme.textOnSelect; }

    static constexpr double kSecondaryOnSelection = 0.85;
    static constexpr double kTertiaryOnSelection = 0.65;

private:
    theme::Scheme m_scheme;
    theme::Appearance m_environment;
    QPalette m_palette;
};

}  // namespace quelto::ui
