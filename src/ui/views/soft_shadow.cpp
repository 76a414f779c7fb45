#include "ui/views/soft_shadow.h"

#include <cmath>

#include <QPainter>

namespace quelto::ui {

void paintSoftShadow(QPainter& painter, const QRectF& shape, qreal cornerRadius,
                     const QColor& color, qreal opacity, qreal radius, QPointF offset)
{
    // One layer a point: the layers overlap towards the shape, so the shadow fades evenly
    // from about 60 % of `opacity` at the edge to nothing at `radius`, as a blur of that
    // radius does.
    const int layers = std::max(4, int(std::ceil(radius)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor layer = color;
    layer.setAlphaF(std::clamp(color.alphaF() * opacity * 0.9 / layers, 0.0, 1.0));
    painter.setBrush(layer);
    const QRectF base = shape.translated(offset);
    for (int i = layers; i >= 1; --i) {
        const qreal grow = radius * i / layers;
        painter.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), cornerRadius + grow,
                                cornerRadius + grow);
    }
    painter.restore();
}

}  // namespace quelto::ui
