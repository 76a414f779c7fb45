/*
 * Paints a checkable button by hand from the current scheme, with the checked state picking fill
 * and title colour.
 */
#include "ui/segment_button.h"

#include <QPainter>

#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

SegmentButton::SegmentButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    setFont(theme::font12());
    addPointingHandCursor(this);
}

QSize SegmentButton::sizeHint() const
{
    // Leaves 14 pixels on each side of the centred title: a text 40 wide asks for 68 by 24.
    return {painting::textWidth(font(), text()) + 28, 24};
}

void SegmentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::Scheme& s = *schemeFor(this);
    // Half a pixel in, so a one-pixel outline covers whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painting::roundedBox(painter, box, 5, isChecked() ? s.accent : s.bgSurface2, s.borderDefault);
    painter.setPen(isChecked() ? s.textOnAccent : s.textPrimary);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace quelto::ui
