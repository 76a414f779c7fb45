#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace quelto::ui {

// Paints the soft shadow (or glow) of a rounded rectangle: layers of `color` at `opacity` that
// thin out from the shape's edge to `radius` beyond it, moved by `offset`. The painter's
// current pen and brush are kept.
void paintSoftShadow(QPainter& painter, const QRectF& shape, qreal cornerRadius,
                     const QColor& color, qreal opacity, qreal radius, QPointF offset = {});

}  // namespace quelto::ui
