#include "curves/views/curve_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/theme.h"

namespace quelto::curves {

namespace {

// The smooth curve through `points`, appended to `path` from its current position.
void appendSmooth(QPainterPath& path, const std::vector<QPointF>& points)
{
    for (const BezierSegment& segment : catmullRomBeziers(points)) {
        path.cubicTo(segment.control1, segment.control2, segment.end);
    }
}

}  // namespace

QRectF chartPlotRect(const QRectF& bounds)
{
    return QRectF(bounds.left() + kChartLeftAxis, bounds.top() + kChartTopPad,
                  std::max(1.0, bounds.width() - kChartLeftAxis - kChartRightPad),
                  std::max(1.0, bounds.height() - kChartTopPad - kChartBottomAxis));
}

QPointF chartPoint(const QRectF& plot, double hz, double dB)
{
    const double span = std::log10(kChartMaxHz) - std::log10(kChartMinHz);
    const double x = plot.left() + plot.width() * (std::log10(hz) - std::log10(kChartMinHz)) / span;
    const double y = plot.top() + plot.height() * (kChartLimitDb - dB) / (2 * kChartLimitDb);
    return {x, y};
}

QFont chartAxisFont()
{
    QFont font = ui::theme::font11();
    font.setPixelSize(10);
    return font;
}

void paintChartAxes(QPainter& painter, const QRectF& plot, const ui::theme::Scheme& scheme, double widgetWidth)
{
    painter.save();
    const QFont font = chartAxisFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    painter.setPen(QPen(scheme.vizGrid, 0.5));
    for (double hz : frequencyTicks()) {
        const double x = chartPoint(plot, hz, 0).x();
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    for (double dB : decibelTicks()) {
        const double y = chartPoint(plot, kChartMinHz, dB).y();
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    painter.setPen(scheme.textSecondary);
    for (double hz : frequencyTicks()) {
        const QString text = frequencyAxisLabel(hz);
        const double w = metrics.horizontalAdvance(text);
        const double x = std::min(chartPoint(plot, hz, 0).x() - w / 2, widgetWidth - w);
        painter.drawText(QPointF(x, plot.bottom() + metrics.ascent() + 2), text);
    }
    for (double dB : decibelTicks()) {
        const QString text = decibelAxisLabel(dB);
        const double y = chartPoint(plot, kChartMinHz, dB).y();
        painter.drawText(QRectF(plot.left() - kChartLeftAxis, y - metrics.height() / 2, kChartLeftAxis - 4,
                                metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
    painter.restore();
}

void paintCorridor(QPainter& painter, const QRectF& plot, const std::vector<CorridorPoint>& corridor,
                   const QColor& accent, double edgeOpacity, bool smooth)
{
    if (corridor.empty()) {
        return;
    }
    std::vector<QPointF> upper;
    std::vector<QPointF> lower;
    for (const CorridorPoint& point : corridor) {
        upper.push_back(chartPoint(plot, point.freq, point.upper));
        lower.push_back(chartPoint(plot, point.freq, point.lower));
    }
    const std::vector<QPointF> lowerBack(lower.rbegin(), lower.rend());
    const auto edge = [smooth](const std::vector<QPointF>& points) {
        QPainterPath path(points.front());
        if (smooth) {
            appendSmooth(path, points);
        } else {
            for (size_t i = 1; i < points.size(); ++i) {
                path.lineTo(points[i]);
            }
        }
        return path;
    };
    QPainterPath area = edge(upper);
    area.connectPath(edge(lowerBack));
    area.closeSubpath();
    painter.save();
    painter.setClipRect(plot);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::theme::withOpacity(accent, 0.18));
    painter.drawPath(area);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ui::theme::withOpacity(accent, edgeOpacity), 0.75));
    painter.drawPath(edge(upper));
    painter.drawPath(edge(lower));
    painter.restore();
}

void paintReferenceRule(QPainter& painter, const QRectF& plot, const ui::theme::Scheme& scheme)
{
    painter.save();
    QPen reference(ui::theme::withOpacity(scheme.textSecondary, 0.4), 1);
    reference.setDashPattern({3, 3});
    painter.setPen(reference);
    const double zero = chartPoint(plot, kChartMinHz, 0).y();
    painter.drawLine(QPointF(plot.left(), zero), QPointF(plot.right(), zero));
    painter.restore();
}

void paintChartLine(QPainter& painter, const QRectF& plot, const ChartLine& line)
{
    if (line.points.empty()) {
        return;
    }
    std::vector<QPointF> points;
    points.reserve(line.points.size());
    for (const DeviationPoint& point : line.points) {
        points.push_back(chartPoint(plot, point.freq, point.dB));
    }
    QPainterPath path(points.front());
    appendSmooth(path, points);
    painter.save();
    painter.setClipRect(plot);
    painter.setOpacity(painter.opacity() * line.opacity);
    QPen pen(line.color, line.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace quelto::curves
