/*
 * Draws one deviation chart from points worked out before painting. setCurves turns the band
 * levels into deviation and corridor points and keeps them; paintEvent only maps them to pixels,
 * through the same plot rectangle that plotRect and pointAt give to callers. The caption flag
 * decides both the height asked of the layout and whether the text is drawn.
 */
#include "curves/views/frequency_curve_view.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "curves/views/curve_painter.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::curves {

namespace {

constexpr int kCaptionGap = 4;

}  // namespace

FrequencyCurveView::FrequencyCurveView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FrequencyCurveView::setCurves(std::vector<double> trackSpectrum, std::vector<double> referenceBands,
                                   std::optional<std::vector<double>> referenceVariance,
                                   std::optional<std::vector<double>> trackVariance)
{
    m_deviation = deviationPoints(trackSpectrum, referenceBands);
    m_corridor = corridorPoints(referenceBands, referenceVariance, trackVariance);
    const bool caption = showsReferenceCorridorCaption(m_corridor, trackVariance);
    // The caption changes the size hint, so the layout is told only when it comes or goes;
    // otherwise a repaint is enough.
    if (caption != m_caption) {
        m_caption = caption;
        updateGeometry();
    }
    update();
}

void FrequencyCurveView::setDimOpacity(double opacity)
{
    m_dim = opacity;
    update();
}

QSize FrequencyCurveView::sizeHint() const
{
    const int caption = m_caption ? QFontMetrics(chartAxisFont()).height() + kCaptionGap : 0;
    return {320, kChartHeight + caption};
}

QSize FrequencyCurveView::minimumSizeHint() const { return {160, sizeHint().height()}; }

QRectF FrequencyCurveView::plotRect() const
{
    // Takes kChartHeight, not the widget's height, so the caption strip doesn't stretch the plot.
    // A widget 320 wide gives a plot of 270 (320 - 40 - 10) by 138 (160 - 6 - 16).
    return chartPlotRect(QRectF(0, 0, width(), kChartHeight));
}

QPointF FrequencyCurveView::pointAt(double hz, double dB) const { return chartPoint(plotRect(), hz, dB); }

void FrequencyCurveView::paintEvent(QPaintEvent*)
{
    const auto scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintAsLayer(painter, QRectF(rect()), m_dim, [&](QPainter& on) {
        const QRectF plot = plotRect();
        paintChartAxes(on, plot, *scheme, width());
        // Order matters from here: the corridor lies over the grid, and the deviation line over
        // the dashed rule.
        paintCorridor(on, plot, m_corridor, scheme->accent, 0.4, /*smooth=*/false);
        paintReferenceRule(on, plot, *scheme);
        paintChartLine(on, plot, ChartLine{m_deviation, scheme->accent, 2, 1});
        if (m_caption) {
            const QFont font = chartAxisFont();
            on.setFont(font);
            on.setPen(scheme->textTertiary);
            on.drawText(QRectF(0, kChartHeight + kCaptionGap, width(), QFontMetricsF(font).height()),
                        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Shaded: \u00B11\u03C3 corridor"));
        }
    });
}

}  // namespace quelto::curves
