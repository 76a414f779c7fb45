#include "storage/database_pool.h"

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
}

DatabasePool::~DatabasePool()
{
    m_writeThread.waitForDone();
    m_readThreads.waitForDone();
    // Readers close before the writer, so the writer's close is the last one and cleans up.
    m_idleReaders.clear();
    m_writer.reset();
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
    try {
        // A reader is handed to one thread at a time (acquire/release under the pool's mutex),
        // so SQLite's own per-call connection mutex is pure overhead on large reads.
        auto connection = std::make_unique<SQLite::Database>(
            m_path.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX,
            kReaderBusyTimeoutMs);
        connection->exec("PRAGMA foreign_keys = ON");
        // Large reads (every track's spectrum, the whole library) touch most pages of the file:
        // mapped, they cost no read call and no copy per page once the pages are in memory.
        connection->exec("PRAGMA mmap_size = 1073741824");
        {
            std::lock_guard lock(m_readersMutex);
            m_readerHandles.push_back(connection->getHandle());
        }
        return connection;
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(m_readersMutex);
            --m_openReaders;
        }
        m_readerFreed.notify_one();
        return fail(errorFromException(e));
    }
}

void DatabasePool::interrupt()
{
    // Connections close only when the pool goes, so every handle listed here is open.
    sqlite3_interrupt(m_writer->getHandle());
    std::lock_guard lock(m_readersMutex);
    for (sqlite3* reader : m_readerHandles) {
        sqlite3_interrupt(reader);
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
