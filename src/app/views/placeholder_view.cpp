/*
 * Paints an optional symbol, a title and a message as one vertically centred stack. A single paint
 * handler draws everything from strings fixed at construction, with no child widgets or layout,
 * and measures fonts and reads the colour scheme anew on each paint.
 */
#include "app/views/placeholder_view.h"

#include <QPainter>

#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::app {

PlaceholderView::PlaceholderView(const QString& symbol, const QString& title,
                                 const QString& message, QWidget* parent)
    : QWidget(parent), m_glyph(ui::symbols::glyph(symbol)), m_title(title), m_message(message)
{
    setAccessibleName(title);
    setMinimumSize(320, 200);
}

void PlaceholderView::paintEvent(QPaintEvent*)
{
    const ui::SchemePtr scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), scheme->bgCanvas);

    const QFont glyphFont = ui::symbols::font(44);
    const QFont titleFont = ui::theme::font14Semibold();
    const QFont messageFont = ui::theme::font13();
    // An empty glyph takes no height, so the title and message then centre on their own. The extra
    // 8 pixels are split by the centred drawing, 4 above and 4 below the symbol.
    const int glyphHeight = m_glyph.isEmpty() ? 0 : QFontMetrics(glyphFont).height() + 8;
    const int titleHeight = QFontMetrics(titleFont).height();
    const int messageHeight = QFontMetrics(messageFont).height();
    const int total = glyphHeight + titleHeight + 4 + messageHeight;
    // With a height of 200 and a total of 100 the stack starts at 50; a total above the height
    // gives a negative start.
    int y = (height() - total) / 2;

    if (!m_glyph.isEmpty()) {
        painter.setFont(glyphFont);
        painter.setPen(scheme->textTertiary);
        painter.drawText(QRect(0, y, width(), glyphHeight), Qt::AlignCenter, m_glyph);
        y += glyphHeight;
    }
    painter.setFont(titleFont);
    painter.setPen(scheme->textPrimary);
    painter.drawText(QRect(16, y, width() - 32, titleHeight), Qt::AlignCenter, m_title);
    y += titleHeight + 4;
    painter.setFont(messageFont);
    painter.setPen(scheme->textSecondary);
    painter.drawText(QRect(16, y, width() - 32, messageHeight), Qt::AlignCenter, m_message);
}

}  // namespace quelto::app
