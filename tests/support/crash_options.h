#pragma once

#include <QString>

#include "app/crash_reporter.h"

namespace quelto::testing_support {

// Crash reporting for an app built in a test: no handler installed, reports (if any) in
// `crashDirectory`, and the reporter knows it runs under the test runner.
inline app::CrashReporterOptions testCrashOptions(const QString& crashDirectory)
{
    app::CrashReporterOptions crash;
    crash.underTestRunner = true;
    crash.installCrashHandler = false;
    crash.crashDirectory = crashDirectory;
    return crash;
}

}  // namespace quelto::testing_support
