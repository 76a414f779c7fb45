#include "curves/views/frequency_curve_view.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::curves {

namespace {

constexpr int kCaptionGap = 4;
constexpr int kLeftAxis = 40;   // room for "-12 dB"
constexpr int kBottomAxis = 16;  // room for "20k"
constexpr double kTopPad = 6;
constexpr double kRightPad = 10;

QFont captionFont()
{
    QFont font = ui::theme::font11();
    font.setPixelSize(10);
    return font;
}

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
    const int caption = m_caption ? QFontMetrics(captionFont()).height() + kCaptionGap : 0;
    return {320, kChartHeight + caption};
}

QSize FrequencyCurveView::minimumSizeHint() const { return {160, sizeHint().height()}; }

QRectF FrequencyCurveView::plotRect() const
{
    return QRectF(kLeftAxis, kTopPad, std::max(1.0, width() - kLeftAxis - kRightPad),
                  kChartHeight - kTopPad - kBottomAxis);
}

QPointF FrequencyCurveView::pointAt(double hz, double dB) const
{
    const QRectF plot = plotRect();
    const double span = std::log10(kChartMaxHz) - std::log10(kChartMinHz);
    const double x = plot.left() + plot.width() * (std::log10(hz) - std::log10(kChartMinHz)) / span;
    const double y = plot.top() + plot.height() * (kChartLimitDb - dB) / (2 * kChartLimitDb);
    return {x, y};
}

void FrequencyCurveView::paintEvent(QPaintEvent*)
{
    const auto scheme = ui::schemeFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_dim);
    const QRectF plot = plotRect();
    const QFont font = captionFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);

    // Grid and axis texts.
    painter.setPen(QPen(scheme->vizGrid, 0.5));
    for (double hz : frequencyTicks()) {
        const double x = pointAt(hz, 0).x();
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    for (double dB : decibelTicks()) {
        const double y = pointAt(kChartMinHz, dB).y();
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    painter.setPen(scheme->textSecondary);
    for (double hz : frequencyTicks()) {
        const QString text = frequencyAxisLabel(hz);
        const double w = metrics.horizontalAdvance(text);
        const double x = std::min(pointAt(hz, 0).x() - w / 2, double(width()) - w);
        painter.drawText(QPointF(x, plot.bottom() + metrics.ascent() + 2), text);
    }
    for (double dB : decibelTicks()) {
        const QString text = decibelAxisLabel(dB);
        const double y = pointAt(kChartMinHz, dB).y();
        painter.drawText(QRectF(0, y - metrics.height() / 2, kLeftAxis - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }

    painter.save();
    painter.setClipRect(plot);
    // The corridor: straight segments between the bands for the area and both edges.
    if (!m_corridor.empty()) {
        QPolygonF upper;
        QPolygonF lower;
        for (const CorridorPoint& point : m_corridor) {
            upper << pointAt(point.freq, point.upper);
            lower << pointAt(point.freq, point.lower);
        }
        QPolygonF area = upper;
        for (auto it = lower.crbegin(); it != lower.crend(); ++it) {
            area << *it;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::theme::withOpacity(scheme->accent, 0.18));
        painter.drawPolygon(area);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ui::theme::withOpacity(scheme->accent, 0.4), 0.75));
        painter.drawPolyline(upper);
        painter.drawPolyline(lower);
    }
    // The reference at 0 dB.
    QPen reference(ui::theme::withOpacity(scheme->textSecondary, 0.4), 1);
    reference.setDashPattern({3, 3});
    painter.setPen(reference);
    const double zero = pointAt(kChartMinHz, 0).y();
    painter.drawLine(QPointF(plot.left(), zero), QPointF(plot.right(), zero));
    // The deviation: a smooth curve through the bands.
    if (!m_deviation.empty()) {
        std::vector<QPointF> points;
        for (const DeviationPoint& point : m_deviation) {
            points.push_back(pointAt(point.freq, point.dB));
        }
        QPainterPath path(points.front());
        for (const BezierSegment& segment : catmullRomBeziers(points)) {
            path.cubicTo(segment.control1, segment.control2, segment.end);
        }
        QPen line(scheme->accent, 2);
        line.setCapStyle(Qt::RoundCap);
        line.setJoinStyle(Qt::RoundJoin);
        painter.setPen(line);
        painter.drawPath(path);
    }
    painter.restore();

    if (m_caption) {
        painter.setPen(scheme->textTertiary);
        painter.drawText(QRectF(0, kChartHeight + kCaptionGap, width(), metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Shaded: \u00B11\u03C3 corridor"));
    }
}

}  // namespace quelto::curves
