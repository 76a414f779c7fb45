#pragma once

// A main for benchmarks of widgets: runs the benchmarks named on the command line under a
// QApplication with the application's look (style, fonts, icon font), on the offscreen
// platform unless QT_QPA_PLATFORM names another.
namespace quelto::bench {

int runWidgetBenchmarks(int argc, char** argv);

}  // namespace quelto::bench
