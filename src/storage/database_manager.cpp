/*
 * Keeps one library folder, its instance lock and its open pool in step. setup() makes the
 * folders, opens a pool, publishes it under m_poolMutex and then migrates it; readers take shared
 * copies through pool(). deleteLocalStorage() goes the other way: lock first, then the pool, then
 * the files. setup() does not take the instance lock itself, so its caller claims the library
 * beforehand. File operations use the error_code overloads, which report file system failures as
 * values instead of throwing.
 */
#include "storage/database_manager.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/instance_lock.h"
#include "platform/logger.h"
#include "storage/database_pool.h"
#include "storage/library_migrations.h"
#include "storage/migration_runner.h"
#include "storage/recovery_texts.h"
#include "storage/schema.h"
#include "storage/storage_error.h"

namespace quelto::storage {

namespace {

namespace fs = std::filesystem;

fs::path fsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

Result<void> createFolder(const QString& path, const QString& what)
{
    // A folder that already exists is no error, so setup() can run again on the same library.
    std::error_code error;
    fs::create_directories(fsPath(path), error);
    if (error) {
        return fail(fileError(error, what, path));
    }
    return {};
}

bool itemExists(const fs::path& path)
{
    std::error_code error;
    // The link itself is examined, so a dangling link counts as present. A status that cannot be
    // read, for example for lack of permission, has type none rather than not_found and also
    // counts, which lets the removal that follows report the error.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

}  // namespace

QString DatabaseManager::defaultLibraryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/quelto");
}

DatabaseManager::DatabaseManager(QString libraryFolder)
    : m_libraryFolder(QDir::cleanPath(libraryFolder))
{
}

DatabaseManager::~DatabaseManager() = default;

Result<void> DatabaseManager::setup()
{
    if (auto made = createFolder(m_libraryFolder, QStringLiteral("Could not create the library folder"));
        !made) {
        return made;
    }
    const QString artwork = QDir(m_libraryFolder).filePath(QLatin1String(kArtworkFolderName));
    if (auto made = createFolder(artwork, QStringLiteral("Could not create the artwork folder"));
        !made) {
        return made;
    }

    const QString path = QDir(m_libraryFolder).filePath(QLatin1String(kDatabaseFileName));
    auto opened = DatabasePool::open(path);
    if (!opened) {
        return fail(opened.error());
    }
    std::shared_ptr<DatabasePool> pool = *opened;
    // Declared outside the locked block so that the old pool is let go after the mutex is free:
    // destroying a pool waits for its threads, and pool() callers should not wait with it.
    std::shared_ptr<DatabasePool> previous;
    {
        std::lock_guard lock(m_poolMutex);
        previous = std::exchange(m_pool, pool);
    }
    previous.reset();
    // The library location is private: from here on the log shows only a hash of it.
    Logger::addPrivateText(m_libraryFolder);
    Logger::database().info(QStringLiteral("Database opened at %1").arg(path));

    MigrationRunner runner;
    registerLibraryMigrations(runner);
    if (auto migrated = runner.migrate(*pool); !migrated) {
        return migrated;
    }
    Logger::database().info(QStringLiteral("Migrations complete"));
    return {};
}

std::shared_ptr<DatabasePool> DatabaseManager::pool() const
{
    std::lock_guard lock(m_poolMutex);
    return m_pool;
}

QString DatabaseManager::databasePath() const
{
    // The local copy keeps the pool alive while its path is read, even if another thread's view of
    // m_pool changes.
    if (auto open = pool()) {
        return open->path();
    }
    return QDir(m_libraryFolder).filePath(QLatin1String(kDatabaseFileName));
}

QString DatabaseManager::artworkFolder() const
{
    return QFileInfo(databasePath()).dir().filePath(QLatin1String(kArtworkFolderName));
}

std::optional<qint64> DatabaseManager::claimLibrary()
{
    if (holdsLibrary()) {
        return std::nullopt;
    }
    auto lock = std::make_unique<InstanceLock>(m_libraryFolder);
    if (lock->tryLock()) {
        // Stored only once locked; a failed attempt dies with the local pointer, so m_instanceLock
        // never holds a lock that was not taken.
        m_instanceLock = std::move(lock);
        return std::nullopt;
    }
    if (lock->heldElsewhere()) {
        return lock->holderPid();
    }
    Logger::database().notice(QStringLiteral("Could not take the library's instance lock"));
    // Looks the same to the caller as success; holdsLibrary() tells the two apart.
    return std::nullopt;
}

bool DatabaseManager::holdsLibrary() const
{
    return m_instanceLock && m_instanceLock->isLocked();
}

Result<void> DatabaseManager::deleteLocalStorage()
{
    if (const std::optional<qint64> holder = claimLibrary()) {
        Logger::database().notice(
            QStringLiteral("Local storage kept: process %1 holds the library").arg(*holder));
        // The message is all the user needs to read; the code makes it a locked library.
        return fail(Error{kSqliteDomain, kSqliteBusy, texts::kLibraryInUseReset, false});
    }
    {
        // Goes at the end of this outer block, after the mutex is released and before any file is
        // removed. If nobody else shares the pool, its connections close here, while their files
        // still exist.
        std::shared_ptr<DatabasePool> released;
        {
            std::lock_guard lock(m_poolMutex);
            released = std::move(m_pool);
        }
    }
    const QDir folder(m_libraryFolder);
    const QString database = QLatin1String(kDatabaseFileName);
    const QString entries[] = {database, database + QStringLiteral("-wal"),
                               database + QStringLiteral("-shm"),
                               QLatin1String(kArtworkFolderName)};
    for (const QString& entry : entries) {
        const QString path = folder.filePath(entry);
        const fs::path target = fsPath(path);
        // Makes a repeated call work: if the database went but removing the -wal file failed, the
        // next call skips the database and resumes at -wal.
        if (!itemExists(target)) {
            continue;
        }
        std::error_code error;
        fs::remove_all(target, error);
        if (error) {
            return fail(fileError(error, QStringLiteral("Could not remove"), path));
        }
    }
    Logger::database().info(QStringLiteral("Local storage deleted"));
    return {};
}

bool DatabaseManager::namesArtworkFile(const QString& trackId)
{
    // A separator would lead out of the folder, and a NUL would end the path early for the system,
    // losing the ".jpg". Dots need no check: ".." becomes the plain name "...jpg".
    return !trackId.isEmpty() && !trackId.contains(QLatin1Char('/')) && !trackId.contains(QChar(0));
}

void DatabaseManager::deleteArtworkFiles(const QStringList& trackIds, const QString& artworkFolder)
{
    const QDir folder(artworkFolder);
    for (const QString& id : trackIds) {
        if (!namesArtworkFile(id)) {
            continue;
        }
        std::error_code ignored;
        fs::remove(fsPath(folder.filePath(id + QStringLiteral(".jpg"))), ignored);
    }
}

void DatabaseManager::recreateArtworkFolder(const QString& artworkFolder)
{
    std::error_code ignored;
    // A missing folder is no error here. If some content cannot be removed, the next line accepts
    // the folder that is still there, leftovers included.
    fs::remove_all(fsPath(artworkFolder), ignored);
    fs::create_directories(fsPath(artworkFolder), ignored);
}

}  // namespace quelto::storage
