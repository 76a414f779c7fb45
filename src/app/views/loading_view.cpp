#include "app/views/loading_view.h"

#include <QPainter>
#include <QTimer>

#include "app/views/shell_texts.h"
#include "ui/later_part.h"
#include "ui/theme.h"
#include "ui/views/busy_spinner.h"

namespace quelto::app {

namespace {
constexpr int kSpinnerSize = 26;
// The spinner's centre stands this far above the middle of the view; the text hangs below it.
constexpr int kSpinnerRise = 16;
}  // namespace

LoadingView::LoadingView(QWidget* parent)
    : QWidget(parent), m_spinner(new ui::BusySpinner(kSpinnerSize, this))
{
    setMinimumSize(500, 360);
    setAccessibleName(texts::kOpeningLibrary.toString());
}

void LoadingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Should no paint come (a minimised window), the work starts all the same.
    QTimer::singleShot(250, this, &LoadingView::announceAppearance);
}

void LoadingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_spinner->move(width() / 2 - kSpinnerSize / 2,
                    height() / 2 - kSpinnerRise - kSpinnerSize / 2);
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
    const qreal spinnerCentreY = height() / 2.0 - kSpinnerRise;
    painter.setFont(ui::theme::font13());
    painter.setPen(ink);
    painter.drawText(QRectF(0, spinnerCentreY + 24, width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                     texts::kOpeningLibrary.toString());

    if (!m_announced) {
        // Later, so that this frame reaches the screen, and the window answers what came while
        // it was drawn, before the work begins.
        ui::runAfterPendingInput(this, [this] { announceAppearance(); });
    }
}

}  // namespace quelto::app
