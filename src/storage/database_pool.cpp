#include "storage/database_pool.h"

#include <optional>

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace quelto::storage {

namespace {

std::string queryText(SQLite::Database& db, const char* sql)
{
    SQLite::Statement statement(db, sql);
    return statement.executeStep() ? statement.getColumn(0).getString() : std::string();
}

}  // namespace

Result<std::shared_ptr<DatabasePool>> DatabasePool::open(const QString& path)
{
    try {
        auto writer = std::make_unique<SQLite::Database>(
            path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 0);
        // Only the first read of the file tells a non-database (SQLITE_NOTADB) or a lock.
        const std::string mode = queryText(*writer, "PRAGMA journal_mode = WAL");
        if (mode != "wal") {
            return fail(sqliteError(kSqliteError,
                                    QStringLiteral("could not switch the database to write-ahead "
                                                   "logging (journal mode is \u201C%1\u201D)")
                                        .arg(QString::fromStdString(mode))));
        }
        writer->exec("PRAGMA synchronous = NORMAL");
        writer->exec("PRAGMA foreign_keys = ON");
        // Set only now, so that opening a library another process holds fails at once (the
        // recovery screen says so). From here on a write waits for a lock that a backup or a
        // database browser holds for a moment.
        writer->setBusyTimeout(kWriterBusyTimeoutMs);
        return std::shared_ptr<DatabasePool>(new DatabasePool(path, std::move(writer)));
    } catch (const std::exception& e) {
        return fail(errorFromException(e));
    }
}

DatabasePool::DatabasePool(QString path, Connection writer)
    : m_path(std::move(path)), m_writer(std::move(writer))
{
    m_readThreads.setMaxThreadCount(kMaxReaders);
    m_writeThread.setMaxThreadCount(1);
    m_checkpointThread.setMaxThreadCount(1);
    // Reads in parts lend at most the readers besides their own.
    m_partThreads.setMaxThreadCount(kMaxReaders - 1);
    watchForStops(*m_writer);
    // Replaces SQLite's automatic checkpoint on this connection.
    sqlite3_wal_hook(m_writer->getHandle(), &DatabasePool::walCommitted, this);
    sqlite3_commit_hook(m_writer->getHandle(), &DatabasePool::commitBeginning, this);
}

DatabasePool::~DatabasePool()
{
    m_writeThread.waitForDone();
    m_readThreads.waitForDone();
    m_partThreads.waitForDone();
    m_checkpointThread.waitForDone();
    // Readers close before the writer, so the writer's close is the last one and cleans up.
    m_idleReaders.clear();
    m_checkpointer.reset();
    m_writer.reset();
}

int DatabasePool::commitBeginning(void* pool)
{
    static_cast<DatabasePool*>(pool)->m_commitsBegun.fetch_add(1);
    return 0;  // go on with the commit
}

int DatabasePool::walCommitted(void* pool, sqlite3* db, const char* name, int pages)
{
    auto& self = *static_cast<DatabasePool*>(pool);
    if (pages < kCheckpointPages) {
        return SQLITE_OK;
    }
    if (self.m_checkpointerFailed.load()) {
        // What SQLite's automatic checkpoint does; its errors are not the commit's.
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    if (!self.m_checkpointQueued.exchange(true)) {
        self.m_checkpointThread.start([&self] { self.checkpoint(); });
    }
    return SQLITE_OK;
}

void DatabasePool::checkpoint()
{
    // Cleared first: a commit while this one runs queues the next.
    m_checkpointQueued.store(false);
    // Not while a barrier has the file to itself (a migration).
    std::shared_lock barrierLock(m_barrier);
    if (!m_checkpointer) {
        try {
            m_checkpointer = std::make_unique<SQLite::Database>(
                m_path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX, 0);
            m_checkpointer->exec("PRAGMA mmap_size = 0");
            // A connection learns that the file is in write-ahead-log mode at its first read;
            // until then a checkpoint on it does nothing.
            m_checkpointer->exec("SELECT 1 FROM sqlite_schema LIMIT 1");
            // This connection never commits, so it never checkpoints by itself either.
            sqlite3_wal_autocheckpoint(m_checkpointer->getHandle(), 0);
        } catch (const std::exception&) {
            m_checkpointerFailed.store(true);
            m_checkpointer.reset();
            return;
        }
    }
    // A passive checkpoint copies what no reader still needs and never waits for a lock; a
    // busy or partial one is simply taken up again after a later commit.
    sqlite3_wal_checkpoint_v2(m_checkpointer->getHandle(), "main", SQLITE_CHECKPOINT_PASSIVE,
                              nullptr, nullptr);
}

Result<DatabasePool::Connection> DatabasePool::acquireReader()
{
    {
        std::unique_lock lock(m_readersMutex);
        m_readerFreed.wait(lock,
                           [this] { return !m_idleReaders.empty() || m_openReaders < kMaxReaders; });
        if (!m_idleReaders.empty()) {
            Connection connection = std::move(m_idleReaders.back());
            m_idleReaders.pop_back();
            return connection;
        }
        ++m_openReaders;
    }
    return openReader();
}

Result<DatabasePool::Connection> DatabasePool::openReader()
{
    try {
        // A reader is handed to one thread at a time (acquire/release under the pool's mutex),
        // so SQLite's own per-call connection mutex is pure overhead on large reads.
        auto connection = std::make_unique<SQLite::Database>(
            m_path.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX,
            kReaderBusyTimeoutMs);
        connection->exec("PRAGMA foreign_keys = ON");
        // No memory map: every page a read touches through a mapping stays in the process's
        // resident set, once per connection that mapped it, for as long as the connection
        // lives. Whole-library reads (the track list, every track's spectrum) would keep the
        // whole file resident two or three times over.
        connection->exec("PRAGMA mmap_size = 0");
        watchForStops(*connection);
        return connection;
    } catch (const std::exception& e) {
        returnLent(nullptr);
        return fail(errorFromException(e));
    }
}

std::vector<DatabasePool::Connection> DatabasePool::lendReaders(int wanted)
{
    std::vector<Connection> lent;
    std::lock_guard lock(m_readersMutex);
    for (; wanted > 0 && !m_idleReaders.empty(); --wanted) {
        lent.push_back(std::move(m_idleReaders.back()));
        m_idleReaders.pop_back();
    }
    for (; wanted > 0 && m_openReaders < kMaxReaders; --wanted) {
        ++m_openReaders;
        lent.emplace_back();
    }
    return lent;
}

void DatabasePool::returnLent(Connection connection)
{
    if (connection) {
        releaseReader(std::move(connection));
        return;
    }
    {
        std::lock_guard lock(m_readersMutex);
        --m_openReaders;
    }
    m_readerFreed.notify_one();
}

// Shared by a ReadParts::run and the lent readers' threads. A thread that starts after the run
// closed finds nothing to do and touches neither the parts nor a reader.
struct DatabasePool::PartRun {
    int count = 0;
    const ReadParts::Part* part = nullptr;
    std::uint64_t commitsBefore = 0;
    const Operation* readOperation = nullptr;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};

    std::mutex mutex;
    std::condition_variable helpersDone;
    std::vector<Connection> lent;  // not yet taken by a thread; guarded by mutex
    bool closed = false;           // the run no longer takes helpers; guarded by mutex
    int helping = 0;               // threads that took a reader and are not done; guarded
    std::optional<Error> error;    // the first part's error; guarded by mutex
};

Result<void> ReadParts::run(int count, const Part& part)
{
    if (count <= 0) {
        return {};
    }
    auto run = std::make_shared<DatabasePool::PartRun>();
    run->count = count;
    run->part = &part;
    run->commitsBefore = m_commitsBefore;
    run->readOperation = &m_operation;
    if (count > 1) {
        try {
            // The read's own snapshot first: a lent reader's check covers the time up to its own.
            m_db.exec("SELECT 1 FROM sqlite_schema LIMIT 1");
            run->lent = m_pool.lendReaders(count - 1);
        } catch (const std::exception& e) {
            return fail(errorFromException(e));
        }
        for (size_t i = 0; i < run->lent.size(); ++i) {
            m_pool.m_partThreads.start([pool = &m_pool, run] { pool->helpWithParts(*run); });
        }
    }
    if (m_pool.m_partStartHook) {
        m_pool.m_partStartHook(false);
    }
    DatabasePool::takeParts(*run, m_db);

    std::unique_lock lock(run->mutex);
    run->closed = true;
    std::vector<DatabasePool::Connection> unused = std::move(run->lent);
    lock.unlock();
    for (DatabasePool::Connection& connection : unused) {
        m_pool.returnLent(std::move(connection));
    }
    lock.lock();
    // Only threads already at work on parts: every part has been taken by now.
    run->helpersDone.wait(lock, [&run] { return run->helping == 0; });
    if (run->error) {
        return fail(*run->error);
    }
    return {};
}

void DatabasePool::takeParts(PartRun& run, SQLite::Database& db)
{
    for (int i = run.next.fetch_add(1); i < run.count && !run.failed.load(); i = run.next.fetch_add(1)) {
        Result<void> done;
        try {
            done = (*run.part)(i, db);
        } catch (const std::exception& e) {  // e.g. std::bad_alloc: not to end a lent reader's thread
            done = fail(errorFromException(e));
        }
        if (!done) {
            std::lock_guard lock(run.mutex);
            if (!run.error) {
                run.error = done.error();
            }
            run.failed.store(true);
        }
    }
}

void DatabasePool::helpWithParts(PartRun& run)
{
    Connection connection;
    {
        std::lock_guard lock(run.mutex);
        if (run.closed || run.lent.empty()) {
            return;
        }
        connection = std::move(run.lent.back());
        run.lent.pop_back();
        ++run.helping;
    }
    if (!connection) {
        // A reader that fails to open leaves its parts to the others.
        Result<Connection> opened = openReader();
        if (opened) {
            connection = std::move(*opened);
        }
    }
    if (connection) {
        runPartsOnLentReader(run, *connection);
        // Its pages were this read's: not kept in memory for whatever reads next.
        sqlite3_db_release_memory(connection->getHandle());
        releaseReader(std::move(connection));
    }
    {
        std::lock_guard lock(run.mutex);
        --run.helping;
    }
    run.helpersDone.notify_all();
}

void DatabasePool::runPartsOnLentReader(PartRun& run, SQLite::Database& db)
{
    try {
        const Operation operation(*this, db);
        // interrupt() came before this operation began: the read is stopping.
        if (run.readOperation->stopRequested()) {
            return;
        }
        if (m_partStartHook) {
            m_partStartHook(true);
        }
        SqlTransaction transaction(db, TransactionKind::Deferred);
        // The first read of the file fixes the transaction's snapshot.
        db.exec("SELECT 1 FROM sqlite_schema LIMIT 1");
        if (m_commitsBegun.load() != run.commitsBefore) {
            // A commit may lie between this snapshot and the read's own: the read's own
            // connection does the parts.
            return;
        }
        takeParts(run, db);
        transaction.commit();
    } catch (const std::exception&) {
        // Only BEGIN, the first read and COMMIT throw here (parts return their errors), and
        // their failure leaves the parts not taken to the read's own connection.
    }
}

namespace {

// Steps of a statement between two looks at its connection's stop flag: short statements
// (BEGIN, COMMIT, ROLLBACK) never look, so a stopped transaction still rolls back.
constexpr int kStepsBetweenStopChecks = 1000;

int stopRequested(void* flag)
{
    return static_cast<std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

void DatabasePool::watchForStops(SQLite::Database& db)
{
    auto flag = std::make_unique<StopFlag>();
    sqlite3_progress_handler(db.getHandle(), kStepsBetweenStopChecks, &stopRequested,
                             &flag->requested);
    std::lock_guard lock(m_stopsMutex);
    m_stops[db.getHandle()] = std::move(flag);
}

DatabasePool::Operation::Operation(DatabasePool& pool, SQLite::Database& db)
    : m_pool(pool), m_flag([&]() -> StopFlag& {
          std::lock_guard lock(pool.m_stopsMutex);
          StopFlag& flag = *pool.m_stops.at(db.getHandle());
          flag.inOperation = true;
          return flag;
      }())
{
}

DatabasePool::Operation::~Operation()
{
    std::lock_guard lock(m_pool.m_stopsMutex);
    m_flag.inOperation = false;
    m_flag.requested.store(false, std::memory_order_relaxed);
}

void DatabasePool::interrupt()
{
    std::lock_guard lock(m_stopsMutex);
    for (const auto& [handle, flag] : m_stops) {
        if (flag->inOperation) {
            flag->requested.store(true, std::memory_order_relaxed);
            sqlite3_interrupt(handle);  // the statement running now stops without waiting for its next look
        }
    }
}

void DatabasePool::releaseReader(Connection connection)
{
    {
        std::lock_guard lock(m_readersMutex);
        m_idleReaders.push_back(std::move(connection));
    }
    m_readerFreed.notify_one();
}

}  // namespace quelto::storage
