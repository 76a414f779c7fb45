#pragma once

#include <functional>

// A main for benchmarks of widgets: runs the benchmarks named on the command line under a
// QApplication with the application's look (style, fonts, icon font), on the offscreen
// platform unless QT_QPA_PLATFORM names another.

namespace quelto::bench {

// `beforeQuit` runs after the last benchmark while the application still exists: drop the
// widgets and services that need it there.
int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& beforeQuit = {});

}  // namespace quelto::bench
