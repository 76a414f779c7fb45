#include "app/views/loading_view.h"

#include <QPainter>
#include <QTimer>

#include "app/views/shell_texts.h"
#include "ui/theme.h"

namespace quelto::app {

namespace {
constexpr int kSpokes = 12;
}

LoadingView::LoadingView(QWidget* parent) : QWidget(parent), m_spin(new QTimer(this))
{
    setMinimumSize(500, 360);
    setAccessibleName(texts::kOpeningLibrary.toString());
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void LoadingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_spin->start();
    // Should no paint come (a minimised window), the work starts all the same.
    QTimer::singleShot(250, this, &LoadingView::announceAppearance);
}

void LoadingView::hideEvent(QHideEvent* event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

void LoadingView::announceAppearance()
{
    if (m_announced || !isVisible()) {
        return;
    }
    m_announced = true;
    Q_EMIT appeared();
}

void LoadingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().window());

    const QColor ink = palette().color(QPalette::WindowText);
    const QPointF centre(width() / 2.0, height() / 2.0 - 16);
    for (int i = 0; i < kSpokes; ++i) {
        QColor spoke = ink;
        spoke.setAlphaF(0.15 + 0.85 * (((i - m_step + kSpokes) % kSpokes) / double(kSpokes)));
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 360.0 / kSpokes);
        painter.setPen(QPen(spoke, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -7), QPointF(0, -13));
        painter.restore();
    }
    painter.setFont(ui::theme::font13());
    painter.setPen(ink);
    painter.drawText(QRectF(0, centre.y() + 24, width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                     texts::kOpeningLibrary.toString());

    if (!m_announced) {
        // Queued, so this frame reaches the screen before the work begins.
        QTimer::singleShot(0, this, &LoadingView::announceAppearance);
    }
}

}  // namespace quelto::app
