#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "support/bench_widgets.h"
#include "ui/theme.h"
#include "ui/views/gallery.h"

// What a screen full of shared controls costs: the gallery page (every shared control) built,
// laid out and drawn, once per colour scheme.
//
//   bench_gallery [benchmark flags]
namespace {

void BM_BuildGalleryPage(benchmark::State& state)
{
    const quelto::ui::theme::Scheme& scheme = quelto::ui::theme::all()[state.range(0)];
    for (auto _ : state) {
        std::unique_ptr<QWidget> page = quelto::ui::gallery::buildPage(scheme);
        benchmark::DoNotOptimize(page.get());
    }
    state.SetLabel(scheme.id.toStdString());
}
BENCHMARK(BM_BuildGalleryPage)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Drawing a page that is already laid out, as a repaint after a scheme change does.
void BM_DrawGalleryPage(benchmark::State& state)
{
    const quelto::ui::theme::Scheme& scheme = quelto::ui::theme::all()[state.range(0)];
    std::unique_ptr<QWidget> page = quelto::ui::gallery::buildPage(scheme);
    page->show();
    QApplication::processEvents();
    QImage canvas(page->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        page->render(&canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.SetLabel(scheme.id.toStdString());
}
BENCHMARK(BM_DrawGalleryPage)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
