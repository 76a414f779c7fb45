#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "curves/comparison.h"
#include "curves/views/comparison_chart_view.h"
#include "curves/views/curve_painter.h"
#include "curves/views/frequency_curve_view.h"
#include "support/bench_widgets.h"
#include "ui/theme.h"

// Painting the deviation charts offscreen. Goal: the comparison chart with ten smooth lines
// and a custom curve's corridor at 720 x 260 at most 4 ms a paint. The inspectors' single-line
// chart is measured beside it.
namespace {

using quelto::curves::ComparisonChartView;
using quelto::curves::ComparisonEntry;
using quelto::curves::ComparisonModel;

// A spectrum leaning away from the curve by `tilt`, with a wobble so no two lines coincide.
std::vector<double> tiltedSpectrum(int line)
{
    std::vector<double> values(10);
    double total = 0;
    for (int b = 0; b < 10; ++b) {
        values[size_t(b)] = (10.5 - b) * std::pow(1.0 + 0.08 * (line - 5), b) * (1.0 + 0.15 * std::sin(line + b));
        total += values[size_t(b)];
    }
    for (double& v : values) v /= total;
    return values;
}

// Ten tilted lines against a custom curve with a variance: the chart holds a corridor.
void fillModel(ComparisonModel& model)
{
    quelto::labels::CustomReferenceCurve curve;
    curve.id = QStringLiteral("C1");
    curve.name = QStringLiteral("Club Masters");
    curve.spectrumJson = QStringLiteral("[0.2,0.16,0.13,0.11,0.1,0.09,0.08,0.06,0.04,0.03]");
    curve.varianceJson = QStringLiteral("[0.001,0.0008,0.0006,0.0005,0.0004,0.0003,0.0003,0.0002,0.0001,0.0001]");
    model.setCustomCurves({curve});
    model.setSelectedCurve(QStringLiteral("custom:C1"));
    std::vector<ComparisonEntry> entries;
    for (int line = 0; line < 10; ++line) {
        entries.push_back({QStringLiteral("Label %1").arg(line), QStringLiteral("40 tracks"), tiltedSpectrum(line)});
    }
    model.setEntries(std::move(entries));
}

void BM_ComparisonChartPaint(benchmark::State& state)
{
    ComparisonModel model;
    fillModel(model);
    if (state.range(0)) {
        model.toggleHighlight(3);  // one line wide, nine dimmed
    }
    if (model.corridor().empty() || model.chartCount() != 10) {
        state.SkipWithError("the chart would not hold ten lines and a corridor");
        return;
    }
    ComparisonChartView view(model);
    view.resize(720, 260);
    view.show();
    QApplication::processEvents();
    view.repaint();
    for (auto _ : state) {
        view.repaint();
    }
}
// Plain and with a highlighted line.
BENCHMARK(BM_ComparisonChartPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The parts of the figure above, painted into an image of the chart's size: the axes with the
// grid, the corridor, and the ten lines (plain, or nine at 0.2).
void BM_ChartParts(benchmark::State& state)
{
    QImage image(720, 260, QImage::Format_ARGB32_Premultiplied);
    const quelto::ui::theme::Scheme* scheme = &quelto::ui::theme::systemLight();
    const QRectF plot = quelto::curves::chartPlotRect(QRectF(image.rect()));
    std::vector<quelto::curves::CorridorPoint> corridor;
    std::vector<std::vector<quelto::curves::DeviationPoint>> lines;
    {
        ComparisonModel model;
        fillModel(model);
        corridor = model.corridor();
        for (int line = 0; line < 10; ++line) lines.push_back(model.chartPoints(line));
    }
    const auto& palette = quelto::ui::theme::chartPalette();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        switch (state.range(0)) {
            case 0: quelto::curves::paintChartAxes(painter, plot, *scheme, 720); break;
            case 1: quelto::curves::paintCorridor(painter, plot, corridor, scheme->accent, 0.35, true); break;
            default:
                for (int line = 0; line < 10; ++line) {
                    quelto::curves::paintChartLine(painter, plot, {lines[size_t(line)], palette[size_t(line) % palette.size()],
                                                                 1.5, state.range(0) == 3 && line != 3 ? 0.2 : 1.0});
                }
        }
    }
}
BENCHMARK(BM_ChartParts)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The inspectors' chart: one line and a corridor, at the inspector's width.
void BM_FrequencyCurveViewPaint(benchmark::State& state)
{
    quelto::curves::FrequencyCurveView view;
    const std::vector<double> reference = tiltedSpectrum(5);
    view.setCurves(tiltedSpectrum(8), reference, std::vector<double>(10, 0.0004), std::nullopt);
    view.setDimOpacity(state.range(0) ? 0.3 : 1.0);
    view.resize(328, view.sizeHint().height());
    view.show();
    QApplication::processEvents();
    view.repaint();
    for (auto _ : state) {
        view.repaint();
    }
}
// Full and dimmed.
BENCHMARK(BM_FrequencyCurveViewPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
