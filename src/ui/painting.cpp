/*
 * Measures text in whole pixels and paints filled, outlined boxes. Fractional text sizes are
 * rounded up, and the box painter saves and restores the painter's state, so the caller's pen,
 * brush and render hints survive.
 */
#include "ui/painting.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quelto::ui::painting {

int textWidth(const QFont& font, const QString& text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

QSize textBlockSize(const QFont& font, const QString& text, std::optional<int> wrapWidth)
{
    const QFontMetricsF fm(font);
    // Empty text still gets one line's height, with no width.
    if (text.isEmpty()) {
        return {0, int(std::ceil(fm.height()))};
    }
    // A zero or negative wrap width is raised to 1.
    const qreal limit = wrapWidth ? std::max(1, *wrapWidth) : qreal(1 << 24);
    const QRectF box =
        fm.boundingRect(QRectF(0, 0, limit, qreal(1 << 24)), wrapWidth ? Qt::TextWordWrap : 0, text);
    return {int(std::ceil(box.width())), int(std::ceil(box.height()))};
}

void roundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                const std::optional<QColor>& border, qreal borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const qreal r = std::min(radius, capsuleRadius(rect));
    if (fill.alpha() > 0) {
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, r, r);
    }
    if (border.has_value() && border->alpha() > 0 && borderWidth > 0) {
        // A stroke is centred on its path, so the path moves in by half the border's width: radius
        // 8 and width 1 give inset 0.5 and radius 7.5.
        const qreal inset = borderWidth / 2.0;
        const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
        const qreal ri = std::max<qreal>(0, std::min(r - inset, capsuleRadius(inner)));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(*border, borderWidth));
        painter.drawRoundedRect(inner, ri, ri);
    }
    painter.restore();
}

}  // namespace quelto::ui::painting
