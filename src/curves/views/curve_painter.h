#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <vector>

#include "curves/curve_chart.h"

class QPainter;

namespace quelto::ui::theme {
struct Scheme;
}

// The painting every deviation chart shares: the plot area with its log-frequency and decibel
// axes, the ±1σ corridor, the dashed reference at 0 dB and the smooth deviation lines, all
// clipped to the plot.
namespace quelto::curves {

// Room around the plot: "-12 dB" on the left, "20k" below.
inline constexpr double kChartLeftAxis = 40;
inline constexpr double kChartBottomAxis = 16;
inline constexpr double kChartTopPad = 6;
inline constexpr double kChartRightPad = 10;

// The plot inside `bounds` (axes excluded) and where a value lands in it.
QRectF chartPlotRect(const QRectF& bounds);
QPointF chartPoint(const QRectF& plot, double hz, double dB);
// Axis texts: caption size, 10 pixels.
QFont chartAxisFont();

struct ChartLine {
    std::vector<DeviationPoint> points;
    QColor color;
    double width = 2;
    double opacity = 1;
};

// Grid lines at the marks and the axis texts; `widgetWidth` keeps the last frequency text inside.
void paintChartAxes(QPainter& painter, const QRectF& plot, const ui::theme::Scheme& scheme, double widgetWidth);
// The corridor's area and both edges in the accent: straight between the bands or smooth.
void paintCorridor(QPainter& painter, const QRectF& plot, const std::vector<CorridorPoint>& corridor,
                   const QColor& accent, double edgeOpacity, bool smooth);
void paintReferenceRule(QPainter& painter, const QRectF& plot, const ui::theme::Scheme& scheme);
void paintChartLine(QPainter& painter, const QRectF& plot, const ChartLine& line);
// Paints `draw` at `opacity` as one composited layer over `area` (the painter's own opacity
// applies to every stroke alone, and is slow on the raster engine).
void paintAsLayer(QPainter& painter, const QRectF& area, double opacity, const std::function<void(QPainter&)>& draw);
// The lines in order, each at its opacity, clipped to the plot.
void paintChartLines(QPainter& painter, const QRectF& plot, const std::vector<ChartLine>& lines);

}  // namespace quelto::curves
