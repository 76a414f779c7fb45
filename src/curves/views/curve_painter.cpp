#include "curves/views/curve_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>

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

// A transparent image over `area` of the painter's device, reused between paints on the GUI
// thread (one image per nesting level: a layer may be painted inside another). Translucent colours are slow on the raster engine (every span batch is blended on
// worker threads), opaque ones and whole-image composition fast: so what lands translucent is
// painted opaque (or in Source mode) into the layer, and the layer is composited once.
class Layer {
public:
    Layer(QPainter& target, const QRectF& area) : m_target(target), m_area(area.toAlignedRect()), m_level(depth()++)
    {
        const qreal ratio = target.device() ? target.device()->devicePixelRatio() : 1.0;
        const QSize pixels = (QSizeF(m_area.size()) * ratio).toSize().expandedTo(QSize(1, 1));
        QImage& image = buffer();
        if (image.size() != pixels) {
            image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        image.setDevicePixelRatio(ratio);
    }
    // Starts a fresh pass: the layer cleared, a painter on it in the target's coordinates.
    QPainter& begin()
    {
        m_painter.reset();
        buffer().fill(Qt::transparent);
        m_painter.emplace(&buffer());
        m_painter->setRenderHints(m_target.renderHints());
        m_painter->translate(-m_area.topLeft());
        return *m_painter;
    }
    ~Layer()
    {
        m_painter.reset();
        --depth();
    }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    QPainter* current() { return m_painter ? &*m_painter : nullptr; }
    // Puts what the pass painted on the target at `opacity`.
    void composite(double opacity)
    {
        m_painter.reset();
        m_target.save();
        m_target.setOpacity(m_target.opacity() * opacity);
        m_target.drawImage(m_area.topLeft(), buffer());
        m_target.restore();
    }

private:
    static int& depth()
    {
        static int level = 0;
        return level;
    }
    QImage& buffer()
    {
        static std::deque<QImage> images;  // growing keeps the images being painted in place
        if (images.size() <= static_cast<size_t>(m_level)) {
            images.resize(static_cast<size_t>(m_level) + 1);
        }
        return images[static_cast<size_t>(m_level)];
    }
    QPainter& m_target;
    QRect m_area;
    int m_level;
    std::optional<QPainter> m_painter;
};

constexpr double kCorridorAreaOpacity = 0.18;

// The line's pen in its colour made opaque: its opacity is the layer's.
QPen linePen(const ChartLine& line)
{
    QColor opaque = line.color;
    opaque.setAlphaF(1.0);
    QPen pen(opaque, line.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath linePath(const QRectF& plot, const ChartLine& line)
{
    std::vector<QPointF> points;
    points.reserve(line.points.size());
    for (const DeviationPoint& point : line.points) {
        points.push_back(chartPoint(plot, point.freq, point.dB));
    }
    QPainterPath path(points.front());
    appendSmooth(path, points);
    return path;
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
    // In Source mode on the layer: the edges replace the area beneath them with the colour the
    // edge over the area gives, and the plot's bounds clip.
    const double edgeOverArea = edgeOpacity + kCorridorAreaOpacity * (1 - edgeOpacity);
    Layer layer(painter, plot);
    QPainter& on = layer.begin();
    on.setCompositionMode(QPainter::CompositionMode_Source);
    on.setPen(Qt::NoPen);
    on.setBrush(ui::theme::withOpacity(accent, kCorridorAreaOpacity));
    on.drawPath(area);
    on.setBrush(Qt::NoBrush);
    on.setPen(QPen(ui::theme::withOpacity(accent, edgeOverArea), 0.75));
    on.drawPath(edge(upper));
    on.drawPath(edge(lower));
    layer.composite(1.0);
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

void paintAsLayer(QPainter& painter, const QRectF& area, double opacity, const std::function<void(QPainter&)>& draw)
{
    if (opacity >= 1.0) {
        draw(painter);
        return;
    }
    Layer layer(painter, area);
    draw(layer.begin());
    layer.composite(opacity);
}

void paintChartLine(QPainter& painter, const QRectF& plot, const ChartLine& line)
{
    paintChartLines(painter, plot, {line});
}

void paintChartLines(QPainter& painter, const QRectF& plot, const std::vector<ChartLine>& lines)
{
    // Opaque lines share a pass (drawn in order, opaque over opaque looks the same); each
    // translucent line gets its own, so lines crossing still blend as they would painted one by
    // one. The layer's bounds clip the curves' overshoot to the plot.
    Layer layer(painter, plot);
    bool open = false;
    for (const ChartLine& line : lines) {
        if (line.points.empty()) {
            continue;
        }
        const double opacity = line.color.alphaF() * line.opacity;
        if (opacity < 1.0 && open) {
            layer.composite(1.0);
            open = false;
        }
        QPainter& on = open ? *layer.current() : layer.begin();
        open = true;
        on.setPen(linePen(line));
        on.setBrush(Qt::NoBrush);
        on.drawPath(linePath(plot, line));
        if (opacity < 1.0) {
            layer.composite(opacity);
            open = false;
        }
    }
    if (open) {
        layer.composite(1.0);
    }
}

}  // namespace quelto::curves
