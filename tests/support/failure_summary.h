#pragma once

namespace quelto::testing_support {

// Repeats every failure, with its test's name, once more after the last test. A run prints a
// lot of log lines between a failure and the end, and a CI log is often read from its tail.
void installFailureSummary();

}  // namespace quelto::testing_support
