#include <array>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QThread>

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "platform/values.h"
#include "storage/sql_helpers.h"
#include "support/storage_fixture.h"
#include "support/write_lock_holder.h"

namespace quelto::storage {
namespace {

class DatabasePoolTest : public StorageTest {
protected:
    static std::string pragma(SQLite::Database& db, const char* name)
    {
        SQLite::Statement query(db, std::string("PRAGMA ") + name);
        return query.executeStep() ? query.getColumn(0).getString() : std::string();
    }

    qint64 tagCount() { return queryInt("SELECT COUNT(*) FROM tags"); }

    static void insertTag(SQLite::Database& db, const QString& id)
    {
        SQLite::Statement insert(db, "INSERT INTO tags (id, name, created_at) VALUES (?, ?, 'c')");
        bindText(insert, 1, id);
        bindText(insert, 2, id);
        insert.exec();
    }

    // Runs the GUI thread's events until future is finished, so continuations queued to
    // objects of this thread get delivered.
    template <class T>
    static T deliveredResult(QFuture<T> future)
    {
        while (!future.isFinished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return future.result();
    }
};

TEST_F(DatabasePoolTest, ConnectionsCarryTheLibrarySettings)
{
    auto writer = pool().write([](SQLite::Database& db) {
        return pragma(db, "journal_mode") + "," + pragma(db, "synchronous") + "," + pragma(db, "foreign_keys")
               + "," + pragma(db, "busy_timeout");
    });
    ASSERT_TRUE(writer);
    EXPECT_EQ(*writer, "wal,1,1," + std::to_string(DatabasePool::kWriterBusyTimeoutMs));

    auto reader = pool().read([](SQLite::Database& db) {
        return pragma(db, "foreign_keys") + "," + pragma(db, "busy_timeout");
    });
    ASSERT_TRUE(reader);
    EXPECT_EQ(*reader, "1,10000");
}

// Another process (a backup, a database browser) may hold the write lock for a moment: a
// write waits for it within a bound and then goes through, whatever its first statement (a
// write that reads first is not refused at once when it comes to write); a lock held past the
// bound fails the write with SQLITE_BUSY instead of hanging it.
struct HeldLockCase {
    const char* name;
    bool readsFirst;
};

class AWriteUnderALock : public DatabasePoolTest,
                         public testing::WithParamInterface<HeldLockCase> {};

TEST_P(AWriteUnderALock, WaitsForALockHeldByAnotherProcess)
{
    const bool readsFirst = GetParam().readsFirst;
    testing_support::WriteLockHolder holder(pool().path(), std::chrono::milliseconds(1500));
    ASSERT_TRUE(holder.start()) << holder.output().toStdString();
    const Result<qint64> written = pool().write([readsFirst](SQLite::Database& db) -> qint64 {
        qint64 before = 0;
        if (readsFirst) {
            SQLite::Statement count(db, "SELECT COUNT(*) FROM tags");
            count.executeStep();
            before = count.getColumn(0).getInt64();
        }
        insertTag(db, QStringLiteral("waited"));
        return before;
    });
    EXPECT_TRUE(holder.waitUntilReleased()) << holder.output().toStdString();
    ASSERT_TRUE(written) << written.error().message.toStdString();
    EXPECT_EQ(*written, 0);
    EXPECT_EQ(tagCount(), 1);
    // The other process's write is kept too.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM held_elsewhere"), 1);
}

INSTANTIATE_TEST_SUITE_P(FirstStatement, AWriteUnderALock,
                         testing::Values(HeldLockCase{"Writes", false},
                                         HeldLockCase{"ReadsThenWrites", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DatabasePoolTest, AWriteFailsOnceALockIsHeldPastItsBound)
{
    SQLite::Database other(pool().path().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    const auto held = std::chrono::steady_clock::now();
    const Result<void> refused = pool().write([](SQLite::Database& db) {
        SQLite::Statement count(db, "SELECT COUNT(*) FROM tags");
        count.executeStep();
        insertTag(db, QStringLiteral("refused"));
    });
    const auto waited = std::chrono::steady_clock::now() - held;
    other.exec("ROLLBACK");
    ASSERT_FALSE(refused);
    EXPECT_EQ(primarySqliteCode(refused.error()), kSqliteBusy);
    EXPECT_GE(waited, std::chrono::milliseconds(DatabasePool::kWriterBusyTimeoutMs - 100));
    EXPECT_EQ(tagCount(), 0);
}

TEST_F(DatabasePoolTest, OpeningWithoutWriteAheadLogFails)
{
    // An in-memory database cannot use a write-ahead log.
    auto opened = DatabasePool::open(QStringLiteral(":memory:"));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().domain, kSqliteDomain);
    EXPECT_TRUE(opened.error().message.contains(QStringLiteral("memory")));
}

TEST_F(DatabasePoolTest, WriteCommitsOrRollsBackWhole)
{
    ASSERT_TRUE(pool().write([](SQLite::Database& db) { insertTag(db, QStringLiteral("a")); }));
    EXPECT_EQ(tagCount(), 1);

    // A failing statement after a successful one: nothing of the write stays.
    auto duplicate = pool().write([](SQLite::Database& db) {
        insertTag(db, QStringLiteral("b"));
        insertTag(db, QStringLiteral("A"));  // tag names are unique without regard to case
    });
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error().code, 2067);
    EXPECT_EQ(tagCount(), 1);

    // An error result rolls back just like a throw.
    auto refused = pool().write([](SQLite::Database& db) -> Result<int> {
        insertTag(db, QStringLiteral("c"));
        return fail(QStringLiteral("test"), 7, QStringLiteral("refused"));
    });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().domain, QStringLiteral("test"));
    EXPECT_EQ(tagCount(), 1);

    // Exceptions of other kinds are errors too.
    auto thrown = pool().write([](SQLite::Database&) -> int { throw std::runtime_error("boom"); });
    ASSERT_FALSE(thrown);
    EXPECT_TRUE(thrown.error().message.contains(QStringLiteral("boom")));
}

TEST_F(DatabasePoolTest, ReadersCannotWrite)
{
    auto attempt = pool().read([](SQLite::Database& db) { insertTag(db, QStringLiteral("x")); });
    ASSERT_FALSE(attempt);
    EXPECT_EQ(primarySqliteCode(attempt.error()), 8);  // SQLITE_READONLY
}

TEST_F(DatabasePoolTest, ReadsSeeTheLastCommittedStateWhileAWriteRuns)
{
    std::promise<void> inserted;
    std::promise<void> readDone;
    std::thread writer([&] {
        auto done = pool().write([&](SQLite::Database& db) {
            insertTag(db, QStringLiteral("pending"));
            inserted.set_value();
            readDone.get_future().wait();
        });
        EXPECT_TRUE(done);
    });
    inserted.get_future().wait();
    EXPECT_EQ(tagCount(), 0);  // the write is still open
    readDone.set_value();
    writer.join();
    EXPECT_EQ(tagCount(), 1);
}

// interrupt() stops the work under way on the writer and on a reader, also where it comes
// between two statements of that work (the next one has not begun yet), and leaves later work
// alone.
TEST_F(DatabasePoolTest, InterruptStopsTheWorkUnderWayAndOnlyThat)
{
    // Seconds of counting if nothing stops it; bounded, so a fault fails instead of hanging.
    static constexpr const char* kLongCount =
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 30000000) "
        "SELECT COUNT(*) FROM n";
    static constexpr qint64 kFullCount = 30000000;
    const auto count = [](SQLite::Database& db) -> qint64 {
        SQLite::Statement statement(db, kLongCount);
        statement.executeStep();
        return statement.getColumn(0).getInt64();
    };
    std::promise<void> readStarted;
    std::promise<void> writeStarted;
    std::promise<void> interrupted;
    std::shared_future<void> goOn = interrupted.get_future().share();
    const auto between = [&](std::promise<void>& started, SQLite::Database& db) {
        pragma(db, "user_version");  // a first statement, done
        started.set_value();
        goOn.wait();  // the interrupt comes before the long statement begins
        return count(db);
    };
    std::future<Result<qint64>> read = std::async(std::launch::async, [&] {
        return pool().read([&](SQLite::Database& db) { return between(readStarted, db); });
    });
    std::future<Result<qint64>> write = std::async(std::launch::async, [&] {
        return pool().write([&](SQLite::Database& db) { return between(writeStarted, db); });
    });
    readStarted.get_future().wait();
    writeStarted.get_future().wait();
    pool().interrupt();
    interrupted.set_value();

    for (auto* work : {&read, &write}) {
        const Result<qint64> result = work->get();
        ASSERT_FALSE(result) << "counted " << *result << " of " << kFullCount;
        EXPECT_EQ(primarySqliteCode(result.error()), 9);  // SQLITE_INTERRUPT
    }
    // Work that starts after the interrupt runs in full, on the same connections.
    const auto shortCount = [](SQLite::Database& db) {
        SQLite::Statement statement(
            db, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
                "SELECT COUNT(*) FROM n");
        statement.executeStep();
        return statement.getColumn(0).getInt64();
    };
    const Result<qint64> later = pool().read(shortCount);
    ASSERT_TRUE(later);
    EXPECT_EQ(*later, 100000);
    const Result<void> laterWrite = pool().write([](SQLite::Database& db) { insertTag(db, QStringLiteral("after")); });
    EXPECT_TRUE(laterWrite);
    EXPECT_EQ(tagCount(), 1);
}

TEST_F(DatabasePoolTest, AtMostFiveReadersAtOnce)
{
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> waitingForRelease{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            auto done = pool().read([&](SQLite::Database& db) {
                const int now = ++inside;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                pragma(db, "user_version");
                const int arrival = ++waitingForRelease;
                if (arrival == DatabasePool::kMaxReaders) {
                    release.set_value();
                }
                if (arrival <= DatabasePool::kMaxReaders) {
                    released.wait();  // the first five hold their connections together
                }
                --inside;
            });
            EXPECT_TRUE(done);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(most.load(), DatabasePool::kMaxReaders);
}

TEST_F(DatabasePoolTest, AsyncResultsArriveOnTheContextThreadInOrder)
{
    QList<QFuture<Result<void>>> writes;
    for (const char* id : {"one", "two", "three"}) {
        const QString tag = QString::fromLatin1(id);
        writes.append(pool().writeAsync([tag](SQLite::Database& db) { insertTag(db, tag); }));
    }
    for (auto& write : writes) {
        write.waitForFinished();
        EXPECT_TRUE(write.result());
    }

    QThread* deliveredOn = nullptr;
    QObject context;
    auto delivered = pool()
                         .readAsync([](SQLite::Database& db) {
                             SQLite::Statement query(
                                 db, "SELECT group_concat(id, ',') FROM (SELECT id FROM tags ORDER BY rowid)");
                             query.executeStep();
                             return query.getColumn(0).getString();
                         })
                         .then(&context, [&](Result<std::string> ids) {
                             deliveredOn = QThread::currentThread();
                             return ids.value_or("");
                         });
    EXPECT_EQ(deliveredResult(delivered), "one,two,three");
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}

TEST_F(DatabasePoolTest, LongIdListsRunInChunks)
{
    QStringList ids;
    for (int i = 0; i < 1201; ++i) {
        ids.append(QStringLiteral("tag-%1").arg(i));
    }
    ASSERT_TRUE(pool().write([&](SQLite::Database& db) {
        for (const QString& id : ids) {
            insertTag(db, id);
        }
    }));

    int chunks = 0;
    forEachIdChunk(ids, [&](const QStringList& chunk) {
        EXPECT_LE(chunk.size(), kMaxIdsPerStatement);
        ++chunks;
    });
    EXPECT_EQ(chunks, 3);

    auto removed = pool().write([&](SQLite::Database& db) {
        return execForIdChunks(db, "DELETE FROM tags WHERE id IN ({ids})", ids.mid(1));
    });
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 1200);
    EXPECT_EQ(queryText("SELECT id FROM tags"), "tag-0");
    // Values never reach the SQL text.
    auto quoted = pool().write([](SQLite::Database& db) {
        return execForIdChunks(db, "DELETE FROM tags WHERE id IN ({ids})", {QStringLiteral("x') OR 1=1 --")});
    });
    ASSERT_TRUE(quoted);
    EXPECT_EQ(*quoted, 0);
}

// A read in parts lends only readers that are free right now: with every other reader held by
// other reads it does every part on its own connection and never waits for one; with readers
// free, parts also run on lent readers, each inside a snapshot of its own.
TEST_F(DatabasePoolTest, AReadInPartsLendsOnlyFreeReadersAndNeverWaitsForOne)
{
    ASSERT_TRUE(pool().write([](SQLite::Database& db) { insertTag(db, QStringLiteral("one")); }));
    struct Seen {
        sqlite3* connection = nullptr;
        qint64 tags = -1;
    };
    // With waitForASecondConnection, each part waits until parts have begun on two connections:
    // else one connection may take every part before another gets to run (a lent reader's thread
    // starting while the read's own is preempted does), which says nothing about lending.
    const auto readParts = [&](bool waitForASecondConnection) {
        return pool().readInParts([&](SQLite::Database&, ReadParts& parts) -> Result<std::vector<Seen>> {
            std::vector<Seen> seen(6);
            std::mutex mutex;
            std::condition_variable begun;
            std::set<sqlite3*> working;
            // Bounded, one bound for every part: a fault fails the expectations below instead
            // of hanging.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            Result<void> run = parts.run(6, [&](int part, SQLite::Database& connection) -> Result<void> {
                if (waitForASecondConnection) {
                    std::unique_lock lock(mutex);
                    working.insert(connection.getHandle());
                    begun.notify_all();
                    begun.wait_until(lock, deadline, [&] { return working.size() > 1; });
                }
                SQLite::Statement count(connection, "SELECT COUNT(*) FROM tags");
                count.executeStep();
                seen[static_cast<size_t>(part)] = {connection.getHandle(), count.getColumn(0).getInt64()};
                return {};
            });
            if (!run) {
                return fail(run.error());
            }
            return seen;
        });
    };
    const auto connectionsOf = [](const std::vector<Seen>& seen) {
        std::set<sqlite3*> connections;
        for (const Seen& part : seen) {
            EXPECT_EQ(part.tags, 1);
            connections.insert(part.connection);
        }
        return connections.size();
    };

    // Every other reader held by a read that waits for the test.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> holding{0};
    std::vector<std::thread> holders;
    for (int i = 0; i < DatabasePool::kMaxReaders - 1; ++i) {
        holders.emplace_back([&] {
            EXPECT_TRUE(pool().read([&](SQLite::Database& db) {
                pragma(db, "user_version");
                ++holding;
                released.wait();
            }));
        });
    }
    while (holding < DatabasePool::kMaxReaders - 1) {
        QThread::msleep(1);
    }
    std::atomic<int> lentStarts{0};
    pool().setPartStartHook([&](bool lentReader) { lentStarts += lentReader ? 1 : 0; });
    std::future<Result<std::vector<Seen>>> alone =
        std::async(std::launch::async, [&] { return readParts(false); });
    const bool finished = alone.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    release.set_value();  // before any assertion, so that a failure cannot hang the holders
    for (auto& holder : holders) {
        holder.join();
    }
    ASSERT_TRUE(finished) << "the read waited for a reader held elsewhere";
    const Result<std::vector<Seen>> oneConnection = alone.get();
    ASSERT_TRUE(oneConnection) << oneConnection.error().message.toStdString();
    EXPECT_EQ(connectionsOf(*oneConnection), 1u);
    EXPECT_EQ(lentStarts.load(), 0);

    const Result<std::vector<Seen>> spread = readParts(true);
    ASSERT_TRUE(spread) << spread.error().message.toStdString();
    EXPECT_GT(connectionsOf(*spread), 1u);
    EXPECT_GT(lentStarts.load(), 0);
    EXPECT_LE(lentStarts.load(), DatabasePool::kMaxReaders - 1);
    // The lent readers are back: five reads at once still get a reader each.
    std::vector<std::future<Result<void>>> reads;
    for (int i = 0; i < DatabasePool::kMaxReaders; ++i) {
        reads.push_back(std::async(std::launch::async,
                                   [&] { return pool().read([](SQLite::Database& db) { pragma(db, "user_version"); }); }));
    }
    for (auto& read : reads) {
        EXPECT_TRUE(read.get());
    }
}

// interrupt() stops every part of a read in parts at once, on the read's own connection and on
// the lent readers, and the read fails with SQLITE_INTERRUPT; parts not begun then do not run.
TEST_F(DatabasePoolTest, InterruptStopsEveryPartOfAReadInParts)
{
    static constexpr const char* kLongCount =
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 30000000) "
        "SELECT COUNT(*) FROM n";
    constexpr int kParts = 8;
    constexpr int kNotRun = -1;
    std::atomic<int> started{0};
    std::array<std::atomic<int>, kParts> outcome;  // the SQLite result code of each part
    for (auto& part : outcome) {
        part = kNotRun;
    }
    std::atomic<int> lentStarts{0};
    pool().setPartStartHook([&](bool lentReader) { lentStarts += lentReader ? 1 : 0; });
    std::future<Result<void>> read = std::async(std::launch::async, [&] {
        return pool().readInParts([&](SQLite::Database&, ReadParts& parts) {
            return parts.run(kParts, [&](int part, SQLite::Database& connection) -> Result<void> {
                ++started;
                try {
                    SQLite::Statement count(connection, kLongCount);
                    count.executeStep();
                    outcome[static_cast<size_t>(part)] = SQLITE_OK;
                    return {};
                } catch (const std::exception& e) {
                    const Error error = errorFromException(e);
                    outcome[static_cast<size_t>(part)] = primarySqliteCode(error);
                    return fail(error);
                }
            });
        });
    });
    // The read's own connection and the lent readers are counting. A lent reader may come late
    // or leave its parts to the others (a reader that cannot open or begin does), so on a
    // loaded machine not every one need have started: the read's own and at least one lent
    // reader will do.
    QElapsedTimer waited;
    waited.start();
    while (started < DatabasePool::kMaxReaders && !waited.hasExpired(20000)) {
        QThread::msleep(5);
    }
    const int startedBeforeInterrupt = started.load();
    const int lentBeforeInterrupt = lentStarts.load();
    // Stopped before any assertion: a failed one would otherwise leave the counts running
    // for minutes while the read's future is destroyed.
    pool().interrupt();
    const bool stopped = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    std::string outcomes;
    for (const auto& part : outcome) {
        outcomes += std::to_string(part.load()) + " ";
    }
    ASSERT_GE(startedBeforeInterrupt, 2) << "part outcomes: " << outcomes;
    ASSERT_GE(lentBeforeInterrupt, 1) << "part outcomes: " << outcomes;
    ASSERT_TRUE(stopped) << "part outcomes: " << outcomes;
    const Result<void> result = read.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(primarySqliteCode(result.error()), SQLITE_INTERRUPT);
    // Every part that was counting stopped, and so did a part taken while the others were
    // being stopped; parts not begun then never ran.
    int interrupted = 0;
    for (const auto& part : outcome) {
        EXPECT_TRUE(part.load() == SQLITE_INTERRUPT || part.load() == kNotRun) << part.load();
        interrupted += part.load() == SQLITE_INTERRUPT ? 1 : 0;
    }
    EXPECT_GE(interrupted, startedBeforeInterrupt);

    // The next read in parts runs in full.
    const Result<qint64> later = pool().readInParts([](SQLite::Database&, ReadParts& parts) -> Result<qint64> {
        std::atomic<qint64> sum{0};
        Result<void> run = parts.run(4, [&](int part, SQLite::Database& connection) -> Result<void> {
            SQLite::Statement one(connection, "SELECT 1");
            one.executeStep();
            sum += part + one.getColumn(0).getInt64() - 1;
            return {};
        });
        if (!run) {
            return fail(run.error());
        }
        return sum.load();
    });
    ASSERT_TRUE(later) << later.error().message.toStdString();
    EXPECT_EQ(*later, 6);
}

// The resident pages of this process that map files (RssFile), in KiB; -1 when unknown.
qint64 residentFileKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssFile:")) {
            return parseInt(QString::fromLatin1(line.mid(8).trimmed().split(' ').value(0))).value_or(-1);
        }
    }
    return -1;
}

TEST_F(DatabasePoolTest, ReadsOfTheWholeFileDoNotKeepItResident)
{
    // 16 MiB of rows, checkpointed into the database file itself.
    exec("CREATE TABLE bulk (data BLOB NOT NULL);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4096) "
         "INSERT INTO bulk (data) SELECT randomblob(4096) FROM n");
    {
        SQLite::Database direct(library.manager().databasePath().toStdString(), SQLite::OPEN_READWRITE);
        direct.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    const qint64 before = residentFileKiB();
    ASSERT_GE(before, 0);
    // Several readers at once, each reading every row.
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            auto read = pool().read([](SQLite::Database& db) {
                SQLite::Statement query(db, "SELECT max(data) FROM bulk");
                return query.executeStep() ? query.getColumn(0).getBytes() : 0;
            });
            ASSERT_TRUE(read);
            EXPECT_EQ(*read, 4096);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Idle readers hold none of the file's pages (a little room for code paged in meanwhile).
    EXPECT_LT(residentFileKiB() - before, 4 * 1024);
}

// The log is folded back into the library file after big writes without another write to set
// it off (the checkpoint runs on a connection of its own), and it starts over once folded in, so
// a day of big writes does not leave an ever longer log behind.
TEST_F(DatabasePoolTest, TheLogIsFoldedIntoTheFileAfterEachBigWrite)
{
    exec("CREATE TABLE bulk (data BLOB NOT NULL)");
    const QString file = library.manager().databasePath();
    const auto logSize = [&] { return QFileInfo(file + QStringLiteral("-wal")).size(); };
    // The rows the library file itself holds, log left aside; -1 while a checkpoint is still
    // copying pages into it.
    const auto rowsInTheFile = [&]() -> qint64 {
        try {
            SQLite::Database direct("file:" + file.toStdString() + "?immutable=1",
                                    SQLite::OPEN_READONLY | SQLite::OPEN_URI);
            SQLite::Statement count(direct, "SELECT COUNT(*) FROM bulk");
            return count.executeStep() ? count.getColumn(0).getInt64() : -1;
        } catch (const std::exception&) {
            return -1;
        }
    };
    // The checkpoint that folded the rows in has ended: it still syncs the file a moment after
    // the rows are there, and until then the next write adds to the log instead of starting it
    // over. A checkpoint of our own gets the checkpoint lock only once that one let it go, and
    // then finds every frame copied already.
    const auto checkpointEnded = [&] {
        try {
            SQLite::Database direct(file.toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement checkpoint(direct, "PRAGMA wal_checkpoint(PASSIVE)");
            return checkpoint.executeStep() && checkpoint.getColumn(0).getInt() == 0 &&
                   checkpoint.getColumn(1).getInt() == checkpoint.getColumn(2).getInt();
        } catch (const std::exception&) {
            return false;
        }
    };
    constexpr int kRowsPerWrite = 1536;  // 6 MiB: well over the checkpoint's 1,000 pages
    constexpr qint64 kWriteBytes = qint64(kRowsPerWrite) * 4096;
    qint64 largestLog = 0;
    for (int round = 1; round <= 6; ++round) {
        ASSERT_TRUE(pool().write([](SQLite::Database& db) {
            db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1536) "
                    "INSERT INTO bulk (data) SELECT randomblob(4096) FROM n");
        }));
        largestLog = std::max(largestLog, logSize());
        // Nothing else is written: the file takes the rows in by itself.
        QElapsedTimer waited;
        waited.start();
        while (rowsInTheFile() != round * kRowsPerWrite && waited.elapsed() < 20'000) {
            QThread::msleep(10);
        }
        ASSERT_EQ(rowsInTheFile(), round * kRowsPerWrite) << "round " << round;
        while (!checkpointEnded() && waited.elapsed() < 20'000) {
            QThread::msleep(10);
        }
    }
    // A write that begins once the log has been folded in starts it over: the log never holds
    // much more than one write, let alone six.
    EXPECT_LT(largestLog, 3 * kWriteBytes);
    auto rows = pool().read([](SQLite::Database& db) {
        SQLite::Statement count(db, "SELECT COUNT(*), MIN(length(data)) FROM bulk");
        count.executeStep();
        return std::pair(count.getColumn(0).getInt64(), count.getColumn(1).getInt64());
    });
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->first, 6 * kRowsPerWrite);
    EXPECT_EQ(rows->second, 4096);
}

}  // namespace
}  // namespace quelto::storage
