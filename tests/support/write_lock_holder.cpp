/*
 * Holds a SQLite write lock from a second process. WriteLockHolder hands the database path and the
 * time to a child test through environment variables, and the child reports back with marker lines
 * on its output. start() has to succeed before the lock can be relied on; waitUntilReleased() then
 * checks how the child ended.
 */
#include "support/write_lock_holder.h"

#include <gtest/gtest.h>

#include <QThread>
#include <cstdio>

#include <SQLiteCpp/Database.h>

namespace quelto::testing_support {

namespace {

constexpr auto kDatabaseVariable = "QUELTO_TEST_WRITE_LOCK_DATABASE";
constexpr auto kHeldMsVariable = "QUELTO_TEST_WRITE_LOCK_MS";
constexpr char kHeldMarker[] = "WRITE LOCK HELD";
constexpr char kReleasedMarker[] = "WRITE LOCK RELEASED";

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered, so without the flush the parent could see the first marker
    // only when the child ends.
    std::fflush(stdout);
}

}  // namespace

// Runs only as the child of a WriteLockHolder.
TEST(WriteLockHolderChild, HoldsTheWriteLockForAWhile)
{
    const QString path = qEnvironmentVariable(kDatabaseVariable);
    if (path.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of a test that needs a write lock held elsewhere";
    }
    const int heldMs = qEnvironmentVariableIntValue(kHeldMsVariable);
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE, 10'000);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would put it off until the first
    // write.
    db.exec("BEGIN IMMEDIATE");
    // A write of its own, so that what the library's connections read before the lock went
    // is no longer the latest state once it is released.
    db.exec("CREATE TABLE IF NOT EXISTS held_elsewhere (at INTEGER)");
    db.exec("INSERT INTO held_elsewhere VALUES (1)");
    say(kHeldMarker);
    QThread::msleep(static_cast<unsigned long>(heldMs));
    db.exec("COMMIT");
    say(kReleasedMarker);
}

WriteLockHolder::WriteLockHolder(const QString& databasePath, std::chrono::milliseconds held)
    : m_child(QStringLiteral("WriteLockHolderChild.HoldsTheWriteLockForAWhile"),
              {{QString::fromLatin1(kDatabaseVariable), databasePath},
               {QString::fromLatin1(kHeldMsVariable), QString::number(held.count())}})
{
}

bool WriteLockHolder::start()
{
    return m_child.start() && m_child.waitForOutput(kHeldMarker);
}

bool WriteLockHolder::waitUntilReleased(std::chrono::milliseconds timeout)
{
    // The exit comes first, so that the output is complete. The marker is checked as well because
    // a skipped test also exits with 0.
    return m_child.waitForExit(timeout) && m_child.output().contains(kReleasedMarker) &&
           m_child.exitStatus() == QProcess::NormalExit && m_child.exitCode() == 0;
}

}  // namespace quelto::testing_support
