/*
 * Has a second process hold a library: the holder runs one test case as a child, passes it the
 * folder in an environment variable and counts as started once the child prints its marker line.
 * The child prints it only after the database is ready, the tag is stored and the artwork is
 * closed, so a parent that saw the marker can count on all three. A separate helper hashes a
 * folder tree, so that two states of it can be compared.
 */
#include "support/library_holder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <cstdio>

#include <SQLiteCpp/Database.h>

#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"

namespace quelto::testing_support {

namespace {

constexpr auto kHeldLibraryVariable = "QUELTO_TEST_HELD_LIBRARY";
constexpr char kHoldingMarker[] = "LIBRARY HELD";

}  // namespace

// Runs only as the child of a LibraryHolder.
TEST(LibraryHolderChild, HoldsTheLibraryUntilKilled)
{
    const QString folder = qEnvironmentVariable(kHeldLibraryVariable);
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of a test that needs a library held elsewhere";
    }
    storage::DatabaseManager manager(folder);
    storage::DatabaseBootstrap bootstrap(manager);
    bootstrap.setup();
    ASSERT_EQ(bootstrap.state(), storage::DatabaseBootstrap::State::Ready);
    ASSERT_TRUE(manager.pool()->write([](SQLite::Database& db) {
        db.exec("INSERT INTO tags (id, name, created_at) VALUES ('G1', 'dub', '2026-01-01T00:00:00Z')");
    }));
    QFile artwork(QDir(manager.artworkFolder()).filePath(QStringLiteral("T1.jpg")));
    ASSERT_TRUE(artwork.open(QIODevice::WriteOnly));
    artwork.write("jpeg");
    artwork.close();

    // Flushed by hand because stdout into a pipe is block-buffered: without it the parent would
    // wait for text still held in this process.
    std::fputs(kHoldingMarker, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // Until killed; a parent that went away without killing us ends the wait.
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    // An orphan is normally adopted by process 1; the deadline covers systems where another
    // process adopts it.
    while (!deadline.hasExpired() && ::getppid() != 1) {
        QThread::msleep(100);
    }
}

LibraryHolder::LibraryHolder(const QString& folder)
    : m_child(QStringLiteral("LibraryHolderChild.HoldsTheLibraryUntilKilled"),
              {{QString::fromLatin1(kHeldLibraryVariable), folder}})
{
}

bool LibraryHolder::start()
{
    return m_child.start() && m_child.waitForOutput(kHoldingMarker);
}

QMap<QString, QByteArray> contentHashes(const QString& folder)
{
    QMap<QString, QByteArray> hashes;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Stays empty for a folder, and also for a file that cannot be opened.
        QByteArray hash;
        QFile file(path);
        if (!it.fileInfo().isDir() && file.open(QIODevice::ReadOnly)) {
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        }
        hashes.insert(root.relativeFilePath(path), hash);
    }
    return hashes;
}

}  // namespace quelto::testing_support
