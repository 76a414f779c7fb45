/*
 * Paints a label's text itself, looking the colour up at each paint instead of storing it in a
 * palette.
 */
#include "ui/themed_text.h"

#include <QPainter>

#include "ui/theme_environment.h"

namespace quelto::ui {

ThemedText::ThemedText(const QString& text, const QFont& font, QColor theme::Scheme::*token,
                       QWidget* parent)
    : QLabel(text, parent), m_token(token)
{
    setFont(font);
    // Markup shows as typed, which matches drawText in paintEvent.
    setTextFormat(Qt::PlainText);
}

void ThemedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen((*schemeFor(this)).*m_token);
    painter.drawText(contentsRect(), int(alignment()), text());
}

}  // namespace quelto::ui
