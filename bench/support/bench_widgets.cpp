/*
 * Runs the registered benchmarks under a QApplication with the application's look, and returns 1
 * when an argument is not recognised, else 0.
 */
#include "support/bench_widgets.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include "ui/application_look.h"

namespace quelto::bench {

int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& beforeQuit)
{
    // Qt reads the variable while QApplication is constructed, so it has to be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ui::setUpApplicationLook();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (beforeQuit) {
        beforeQuit();
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace quelto::bench
