#pragma once

#include <QGraphicsEffect>
#include <QMargins>

namespace quelto::analysis {

// Draws a widget (children included) faded and scaled about one corner: at progress p the
// widget is drawn at opacity p and at scale startScale + (1 - startScale) * p, with the
// bottom-right corner of its rectangle less `anchorInset` held in place. At progress 1 the
// widget is drawn as it is; at 0 nothing is drawn. The widget's geometry never changes.
class ScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    ScaleFadeEffect(qreal startScale, QMargins anchorInset, QObject* parent = nullptr);

    void setProgress(qreal progress);
    qreal progress() const { return m_progress; }
    qreal opacity() const { return m_progress; }
    qreal scale() const { return m_startScale + (1.0 - m_startScale) * m_progress; }
    // The fixed point of the scaling, in the widget's coordinates.
    QPointF anchor() const;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_startScale;
    QMargins m_anchorInset;
    qreal m_progress = 1.0;
};

}  // namespace quelto::analysis
