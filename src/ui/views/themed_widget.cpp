/*
 * Brings colours up to date lazily: a paint first compares the scheme in force with the one kept
 * in m_applied, and hands a changed one to the subclass before the background is drawn.
 */
#include "ui/views/themed_widget.h"

#include <QPainter>

namespace quelto::ui {

const theme::Scheme& ThemedWidget::scheme() const
{
    return m_applied ? *m_applied : *schemeFor(this);
}

void ThemedWidget::ensureScheme()
{
    SchemePtr current = schemeFor(this);
    if (m_applied && (m_applied == current || *m_applied == *current)) {
        return;
    }
    // Stored before the call, so that scheme() already answers with the new scheme inside
    // applyScheme().
    m_applied = std::move(current);
    applyScheme(*m_applied);
}

void ThemedWidget::paintEvent(QPaintEvent*)
{
    ensureScheme();
    QPainter painter(this);
    paintBackground(painter);
}

void ThemedWidget::paintBackground(QPainter&) {}

void setForeground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, color);
    }
    widget->setPalette(palette);
}

}  // namespace quelto::ui
