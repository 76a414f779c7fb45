#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Database.h>

#include "platform/result.h"
#include "storage/sql_transaction.h"
#include "storage/storage_error.h"

namespace quelto::storage {

namespace detail {
template <class T>
struct Unwrapped {
    using type = T;
};
template <class T>
struct Unwrapped<Result<T>> {
    using type = T;
};
template <class F>
using Returned = std::invoke_result_t<F&, SQLite::Database&>;
template <class F, class Parts>
using PartedReturned = std::invoke_result_t<F&, SQLite::Database&, Parts&>;
template <class T>
inline constexpr bool kIsResult = !std::is_same_v<typename Unwrapped<T>::type, T>;

// Runs fn(db) and turns what it returns or throws into a Result.
template <class F>
auto invokeCatching(F& fn, SQLite::Database& db) -> Result<typename Unwrapped<Returned<F>>::type>
{
    using R = Returned<F>;
    try {
        if constexpr (std::is_void_v<R>) {
            fn(db);
            return {};
        } else {
            return fn(db);
        }
    } catch (const std::exception& e) {
        return fail(errorFromException(e));
    }
}
}  // namespace detail

// What a read or write of fn gives back: fn may return nothing, a value, or a Result (whose
// error then ends the work as if fn had thrown).
template <class F>
using PoolResult = Result<typename detail::Unwrapped<detail::Returned<F>>::type>;

class ReadParts;

// What a readInParts of fn gives back, as PoolResult.
template <class F>
using PartedPoolResult = Result<typename detail::Unwrapped<detail::PartedReturned<F, ReadParts>>::type>;

// The library's connection pool: one writer connection and up to kMaxReaders read-only
// reader connections on one SQLite file in write-ahead-log mode.
//
// Settings of every connection: "PRAGMA foreign_keys = ON". The writer also runs
// "PRAGMA journal_mode = WAL" (the open fails unless it reports "wal") and
// "PRAGMA synchronous = NORMAL". Opening fails at once with SQLITE_BUSY on a database that
// another process keeps locked; after that a write waits up to kWriterBusyTimeoutMs for such a
// lock, then fails with SQLITE_BUSY. Readers open read-only, lazily, and wait up to 10 s for a
// lock.
//
// Every write begins IMMEDIATE, so it takes the write lock (and waits for it) at BEGIN. A
// deferred transaction that reads first would only ask for the lock at its first write, and
// SQLite refuses that upgrade at once, without the busy timeout, while another connection
// holds the lock (or has written since the read began).
//
// Threading contract:
//  - read(), write() and barrier() may be called from any thread and block the caller; fn runs
//    on the calling thread with a connection that no other thread uses meanwhile. Do not call
//    the pool again from inside fn, and do not keep the connection or its statements after fn.
//  - read(fn): fn runs inside a deferred transaction on a reader and sees the last committed
//    state; reads run concurrently with each other and with the writer.
//  - write(fn): fn runs on the writer inside one immediate transaction, serialised with every
//    other write. A throw or an error Result rolls the transaction back and is
//    returned; otherwise it commits.
//  - barrier(fn): fn runs on the writer outside any transaction while no read or write runs
//    (it waits for those in progress and holds new ones back). The migration runner uses it.
//  - readInParts(fn): read(), with fn(db, parts) also handed the read's ReadParts, which runs
//    pieces of its work on further readers at the same time (see ReadParts).
//  - readAsync()/writeAsync() queue the same work on the pool's own threads and return a
//    QFuture; deliver the result to a thread with QFuture::then(contextObject, ...), which runs
//    the continuation on contextObject's thread and drops it if the object is gone. Async
//    writes run one after another in the order they were queued.
//  - fn must not let anything but std::exception (SQLite::Exception included) escape.
//  - Destroying the pool waits for queued async work, then closes every connection; the last
//    close checkpoints the log and removes the -wal and -shm files.
//
// The log is folded back into the file off the writer: once a commit leaves kCheckpointPages or
// more in the log, a connection of its own runs a passive checkpoint on a thread of its own,
// which neither waits for nor holds up the writer and readers. SQLite's automatic checkpoint
// would run inside the commit, so a write of a few thousand rows waited for the file to be
// rewritten and synced as well. Should that connection fail to open, the writer checkpoints in
// its commits as SQLite would.
class DatabasePool {
public:
    static constexpr int kMaxReaders = 5;
    static constexpr int kReaderBusyTimeoutMs = 10'000;
    static constexpr int kWriterBusyTimeoutMs = 5'000;
    // SQLite's own threshold for its automatic checkpoint.
    static constexpr int kCheckpointPages = 1'000;

    // Opens (and creates when missing) the database at path with the settings above.
    // Errors are kSqliteDomain errors carrying SQLite's result code.
    [[nodiscard]] static Result<std::shared_ptr<DatabasePool>> open(const QString& path);

    ~DatabasePool();
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    // The file path of the database.
    const QString& path() const { return m_path; }

    // Stops every read, write and barrier under way: the statement running now and any that
    // the same work starts after it fail with SQLITE_INTERRUPT, even one that has not yet
    // begun when this is called; their transactions roll back and their callers get that
    // error. For quitting: a long read or write then no longer holds the process. Work that
    // starts after the call runs as usual. Any thread.
    void interrupt();

    template <class F>
    [[nodiscard]] PoolResult<F> read(F&& fn)
    {
        std::shared_lock barrierLock(m_barrier);
        auto reader = acquireReader();
        if (!reader) {
            return fail(reader.error());
        }
        ReaderLease lease(*this, std::move(*reader));
        SQLite::Database& db = *lease.connection;
        const Operation operation(*this, db);
        return runInTransaction(db, TransactionKind::Deferred, fn);
    }

    template <class F>
    [[nodiscard]] PartedPoolResult<F> readInParts(F&& fn);

    template <class F>
    [[nodiscard]] PoolResult<F> write(F&& fn)
    {
        std::shared_lock barrierLock(m_barrier);
        std::lock_guard writerLock(m_writerMutex);
        const Operation operation(*this, *m_writer);
        auto result = runInTransaction(*m_writer, TransactionKind::Immediate, fn);
        settleCommits();
        return result;
    }

    template <class F>
    [[nodiscard]] PoolResult<F> barrier(F&& fn)
    {
        std::unique_lock barrierLock(m_barrier);
        std::lock_guard writerLock(m_writerMutex);
        const Operation operation(*this, *m_writer);
        auto result = detail::invokeCatching(fn, *m_writer);
        settleCommits();
        return result;
    }

    template <class F>
    [[nodiscard]] QFuture<PoolResult<F>> readAsync(F fn)
    {
        return QtConcurrent::run(&m_readThreads,
                                 [this, fn = std::move(fn)]() mutable { return read(fn); });
    }

    template <class F>
    [[nodiscard]] QFuture<PartedPoolResult<F>> readInPartsAsync(F fn)
    {
        return QtConcurrent::run(&m_readThreads,
                                 [this, fn = std::move(fn)]() mutable { return readInParts(fn); });
    }

    template <class F>
    [[nodiscard]] QFuture<PoolResult<F>> writeAsync(F fn)
    {
        return QtConcurrent::run(&m_writeThread,
                                 [this, fn = std::move(fn)]() mutable { return write(fn); });
    }

    // For tests: called as each connection of a ReadParts::run sets to work, with whether it is
    // a lent reader; on the read's own connection before its first part, on a lent reader
    // before it takes its snapshot. Set it before the reads that are to call it.
    void setPartStartHook(std::function<void(bool lentReader)> hook) { m_partStartHook = std::move(hook); }

private:
    friend class ReadParts;
    using Connection = std::unique_ptr<SQLite::Database>;
    struct PartRun;

    struct ReaderLease {
        ReaderLease(DatabasePool& pool, Connection c)
            : owner(pool), connection(std::move(c))
        {
        }
        ~ReaderLease() { owner.releaseReader(std::move(connection)); }
        ReaderLease(const ReaderLease&) = delete;
        ReaderLease& operator=(const ReaderLease&) = delete;
        DatabasePool& owner;
        Connection connection;
    };

    // Whether the work on one connection is to stop. SQLite asks through a progress handler
    // every few hundred steps of a statement, so a stop also reaches a statement that had not
    // begun when interrupt() ran (sqlite3_interrupt alone misses those).
    struct StopFlag {
        std::atomic<bool> requested{false};
        bool inOperation = false;  // guarded by m_stopsMutex
    };

    // One read, write or barrier on a connection: interrupt() stops it until it ends.
    class Operation {
    public:
        Operation(DatabasePool& pool, SQLite::Database& db);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

        // Whether interrupt() has asked this operation to stop.
        bool stopRequested() const { return m_flag.requested.load(); }

    private:
        DatabasePool& m_pool;
        StopFlag& m_flag;
    };

    DatabasePool(QString path, Connection writer);
    void watchForStops(SQLite::Database& db);
    // Called by SQLite after each commit on the writer with the pages now in the log.
    static int walCommitted(void* pool, sqlite3* db, const char* name, int pages);
    void checkpoint();

    template <class F>
    static PoolResult<F> runInTransaction(SQLite::Database& db, TransactionKind kind, F& fn)
    {
        try {
            SqlTransaction transaction(db, kind);
            auto result = detail::invokeCatching(fn, db);
            if (result) {
                transaction.commit();
            }
            return result;
        } catch (const std::exception& e) {
            return fail(errorFromException(e));
        }
    }

    // Called by SQLite as a commit on the writer begins (before other connections can see it).
    static int commitBeginning(void* pool);
    // After a write or barrier, when no commit of the writer is under way.
    void settleCommits() { m_commitsSettled.store(m_commitsBegun.load()); }

    Result<Connection> acquireReader();
    // Opens the reader whose place acquireReader() or lendReaders() counted in m_openReaders;
    // gives the place back when the open fails.
    Result<Connection> openReader();
    void releaseReader(Connection connection);
    // Up to `wanted` readers for the parts of a read, without waiting: idle ones, then places
    // for readers not yet open (null connections, opened by the part's thread).
    std::vector<Connection> lendReaders(int wanted);
    // Takes back a lent reader, or the place of one that was never opened.
    void returnLent(Connection connection);
    // The work of one lent reader in `run`, on a thread of m_partThreads.
    void helpWithParts(PartRun& run);
    // Runs parts of `run` on db until none is left or one failed.
    static void takeParts(PartRun& run, SQLite::Database& db);
    void runPartsOnLentReader(PartRun& run, SQLite::Database& db);

    const QString m_path;
    Connection m_writer;
    std::mutex m_writerMutex;
    std::shared_mutex m_barrier;

    std::mutex m_readersMutex;
    std::condition_variable m_readerFreed;
    std::vector<Connection> m_idleReaders;
    int m_openReaders = 0;

    // Commits of the writer begun and known to be over: a read whose parts run on several
    // connections checks with them that no commit fell between their snapshots.
    std::atomic<std::uint64_t> m_commitsBegun{0};
    std::atomic<std::uint64_t> m_commitsSettled{0};

    std::mutex m_stopsMutex;
    // Every open connection's flag. Connections close only when the pool goes.
    std::unordered_map<sqlite3*, std::unique_ptr<StopFlag>> m_stops;

    QThreadPool m_readThreads;
    QThreadPool m_writeThread;
    // The lent readers' threads: only parts of reads run here.
    QThreadPool m_partThreads;
    std::function<void(bool)> m_partStartHook;

    // Only the checkpoint thread uses the checkpointer, one checkpoint at a time.
    QThreadPool m_checkpointThread;
    Connection m_checkpointer;
    std::atomic<bool> m_checkpointQueued{false};
    std::atomic<bool> m_checkpointerFailed{false};
};

// The parts of one DatabasePool::readInParts: work of the read that divides into pieces, each
// read on a connection of its own at the same time (a list's rows, cut by rowid ranges).
//
// run() lends the pool's readers that are idle or not yet open right now, never waiting for
// one; a part that finds no lent reader runs on the read's own connection, which always works
// through the parts too. So a run never waits on another read, nor on a queued thread (the
// read's own thread does every part when the lent readers' threads are slow to start), and a
// pool whose readers are all in use runs it on one connection.
//
// Snapshots: the read's own connection sees the state its transaction began with; a lent
// reader takes its own snapshot inside a deferred transaction and works only when no commit of
// the pool's writer began since the read began (else it leaves its parts to the read's own
// connection), so every part sees the state the read's own connection sees. A commit of
// another program (another process writing the file) is not counted: parts may then see a state
// a moment later than the read's own; a caller checks what it can (the rows' keys).
//
// interrupt() stops the parts on lent readers with the read; borrowed readers go back to the
// pool as soon as their parts are done, with their page caches freed.
class ReadParts {
public:
    using Part = std::function<Result<void>(int part, SQLite::Database& db)>;

    // Calls part(i, db) once for each i in [0, count) and returns when every call has
    // returned, each on the read's own connection or a lent reader (several at the same time,
    // so each part writes only its own data). The first error of a part is returned; parts not
    // yet begun then do not run. `part` lets nothing but std::exception escape (which then
    // counts as its error).
    [[nodiscard]] Result<void> run(int count, const Part& part);

    ReadParts(const ReadParts&) = delete;
    ReadParts& operator=(const ReadParts&) = delete;

private:
    friend class DatabasePool;
    ReadParts(DatabasePool& pool, SQLite::Database& db, const DatabasePool::Operation& operation,
              std::uint64_t commitsBefore)
        : m_pool(pool), m_db(db), m_operation(operation), m_commitsBefore(commitsBefore)
    {
    }

    DatabasePool& m_pool;
    SQLite::Database& m_db;
    const DatabasePool::Operation& m_operation;
    const std::uint64_t m_commitsBefore;
};

template <class F>
PartedPoolResult<F> DatabasePool::readInParts(F&& fn)
{
    std::shared_lock barrierLock(m_barrier);
    auto reader = acquireReader();
    if (!reader) {
        return fail(reader.error());
    }
    // Before the read's snapshot: a commit under way now counts as one after it.
    const std::uint64_t commitsBefore = m_commitsSettled.load();
    ReaderLease lease(*this, std::move(*reader));
    SQLite::Database& db = *lease.connection;
    const Operation operation(*this, db);
    ReadParts parts(*this, db, operation, commitsBefore);
    auto withParts = [&](SQLite::Database& connection) { return fn(connection, parts); };
    return runInTransaction(db, TransactionKind::Deferred, withParts);
}

}  // namespace quelto::storage
