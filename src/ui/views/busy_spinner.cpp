/*
 * Draws a ring of spokes whose brightness pattern advances one spoke per timer tick; the timer is
 * started by the show event and stopped by the hide event, so a hidden spinner asks for no
 * repaints.
 */
#include "ui/views/busy_spinner.h"

#include <QPainter>

namespace quelto::ui {

namespace {
constexpr int kSpokes = 8;
constexpr std::chrono::milliseconds kStepInterval{100};
}  // namespace

BusySpinner::BusySpinner(int size, QWidget* parent) : QWidget(parent)
{
    setFixedSize(size, size);
    m_timer.setInterval(kStepInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    const qreal stroke = std::max(1.5, side / 8);
    painter.translate(width() / 2.0, height() / 2.0);
    QColor color = palette().color(QPalette::WindowText);
    const qreal baseAlpha = color.alphaF();
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is the brightest; those behind it fade.
        const int age = (m_step - i + kSpokes) % kSpokes;
        // With m_step at 2, spoke 2 keeps the full alpha, spoke 1 has age 1 and 0.9 of it, and
        // spoke 3 has age 7 and 0.3.
        color.setAlphaF(baseAlpha * (1.0 - 0.8 * age / kSpokes));
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 * i / kSpokes);
        // The round cap reaches half a stroke past the line's end, so the line stops that much
        // short to stay inside the widget.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + stroke / 2));
        painter.restore();
    }
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

}  // namespace quelto::ui
