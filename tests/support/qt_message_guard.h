#pragma once

#include <QString>

namespace quelto::testing_support {

// Makes Qt's thread-affinity and connection warnings fail the running test. Qt only prints
// them (a timer started from the wrong thread, a child created across threads, a connect to a
// signal that does not exist) and carries on, so without this such faults pass unnoticed.
// Every message still reaches the handler that was installed before.
void installQtMessageGuard();

// Whether `message` is one of the warnings the guard turns into a failure.
bool isThreadOrConnectionWarning(const QString& message);

}  // namespace quelto::testing_support
