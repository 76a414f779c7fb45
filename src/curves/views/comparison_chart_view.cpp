/*
 * Draws the comparison chart from scratch on each paint, using a model it only refers to, so the
 * model must outlive the widget's last paint.
 */
#include "curves/views/comparison_chart_view.h"

#include <QPainter>

#include "curves/comparison.h"
#include "curves/views/curve_painter.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::curves {

ComparisonChartView::ComparisonChartView(const ComparisonModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ComparisonChartView::paintEvent(QPaintEvent*)
{
    const auto scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = chartPlotRect(QRectF(rect()));
    paintChartAxes(painter, plot, *scheme, width());
    // The corridor goes first, so that the reference rule and the entries' lines lie on top of its
    // fill.
    paintCorridor(painter, plot, m_model.corridor(), scheme->accent, 0.35, /*smooth=*/true);
    paintReferenceRule(painter, plot, *scheme);
    const auto& palette = ui::theme::chartPalette();
    std::vector<ChartLine> lines;
    lines.reserve(static_cast<size_t>(m_model.chartCount()));
    for (int entry = 0; entry < m_model.chartCount(); ++entry) {
        // The palette repeats when it runs out: with 6 colours, entry 7 gets colour 1. The list's
        // swatches use the same formula, so change both together.
        lines.push_back(ChartLine{m_model.chartPoints(entry), palette[static_cast<size_t>(entry) % palette.size()],
                                  m_model.lineWidth(entry), m_model.lineOpacity(entry)});
    }
    paintChartLines(painter, plot, lines);
}

}  // namespace quelto::curves
