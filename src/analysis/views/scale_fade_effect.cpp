#include "analysis/views/scale_fade_effect.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace quelto::analysis {

ScaleFadeEffect::ScaleFadeEffect(qreal startScale, QMargins anchorInset, QObject* parent)
    : QGraphicsEffect(parent), m_startScale(startScale), m_anchorInset(anchorInset)
{
}

void ScaleFadeEffect::setProgress(qreal progress)
{
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress) {
        return;
    }
    m_progress = progress;
    update();
}

QPointF ScaleFadeEffect::anchor() const
{
    const QRectF area = sourceBoundingRect(Qt::LogicalCoordinates);
    return area.marginsRemoved(m_anchorInset.toMarginsF()).bottomRight();
}

void ScaleFadeEffect::draw(QPainter* painter)
{
    // Even at full progress the source goes through its pixmap: drawSource() places a child
    // widget wrongly when the parent is rendered with QWidget::render(). At rest the transition
    // switches the effect off, so this costs nothing then.
    if (m_progress <= 0.0) {
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
    if (pixmap.isNull()) {
        return;
    }
    const QPointF fixed = anchor();
    const qreal factor = scale();
    QTransform transform;
    transform.translate(fixed.x(), fixed.y());
    transform.scale(factor, factor);
    transform.translate(-fixed.x(), -fixed.y());

    painter->save();
    painter->setOpacity(painter->opacity() * m_progress);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setWorldTransform(transform, true);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

}  // namespace quelto::analysis
