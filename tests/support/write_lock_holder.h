#pragma once

#include <chrono>

#include <QString>

#include "support/child_test.h"

namespace quelto::testing_support {

// Another process (a backup tool, a database browser) that holds a library's write lock for a
// while: a child test that opens the database file with a plain SQLite connection, runs
// "BEGIN IMMEDIATE" and writes a row of its own into a table it creates, keeps the lock for
// `held`, commits and ends.
class WriteLockHolder {
public:
    WriteLockHolder(const QString& databasePath, std::chrono::milliseconds held);

    // True once the child holds the lock.
    bool start();
    // Waits until the child has committed and ended; true when it did so without a fault.
    bool waitUntilReleased(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    QByteArray output() { return m_child.output(); }

private:
    ChildTest m_child;
};

}  // namespace quelto::testing_support
