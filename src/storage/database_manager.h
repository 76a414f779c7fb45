#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include <QString>
#include <QStringList>

#include "platform/result.h"

namespace quelto {
class InstanceLock;
}

namespace quelto::storage {

class DatabasePool;

// Owns the library database of the process: where the library lives, the open pool, the
// schema migrations, and the few file operations on the library folder that others need.
// The composition root creates one and hands it to everything that uses the database.
//
// The library folder holds library.sqlite (with its -wal and -shm files) and the artwork
// folder, one "<track id>.jpg" per track with artwork.
//
// The library belongs to one QUELTO process at a time: claimLibrary() takes the folder's
// instance lock (".quelto.lock"), which the manager then keeps for its life. The database
// bootstrap claims the library before it opens it, and deleteLocalStorage() claims it before it
// deletes anything, so no reset ever removes a library that another live process holds.
//
// Threading: setup(), claimLibrary() and deleteLocalStorage() run on the GUI thread while
// nothing else uses the database (at launch, or from the recovery screen). pool() may be called
// from any thread.
class DatabaseManager {
public:
    // ~/.local/share/quelto (QStandardPaths::GenericDataLocation + "/quelto").
    static QString defaultLibraryFolder();

    explicit DatabaseManager(QString libraryFolder = defaultLibraryFolder());
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    const QString& libraryFolder() const { return m_libraryFolder; }

    // Creates the library and artwork folders, opens the pool, keeps it (replacing an earlier
    // one) and applies every pending migration. Returns the first error: kFileDomain for the
    // folders, kSqliteDomain for opening and migrating. A failed open keeps the previous pool;
    // a failed migration keeps the new pool, with the migrations before it applied.
    [[nodiscard]] Result<void> setup();

    // The open pool; null before setup() opened one and after deleteLocalStorage().
    std::shared_ptr<DatabasePool> pool() const;

    // The open pool's file, or where library.sqlite is in the library folder. Creates nothing.
    QString databasePath() const;
    // The artwork folder beside databasePath().
    QString artworkFolder() const;

    // Takes the library folder's instance lock for this manager, unless it holds it already.
    // Returns the process id of the live holder (0 when the lock file names none) when another
    // process, or another manager, has it; a lock left by a process that is gone is taken
    // over. When no lock file can be written at all (the folder missing and not creatable, no
    // permission), nothing is held and nothing is returned: the folder's own operations report
    // that problem in their terms.
    [[nodiscard]] std::optional<qint64> claimLibrary();
    // Whether this manager holds the library folder's instance lock.
    bool holdsLibrary() const;

    // Claims the library (see claimLibrary()), then lets the pool go and removes
    // library.sqlite, its -wal and -shm files and the artwork folder, in that order, from the
    // library folder (nothing else). While another live process holds the library it deletes
    // nothing, keeps the pool and returns a kSqliteDomain SQLITE_BUSY error whose message tells
    // the user to quit the other window. Otherwise it stops at the first removal that fails and
    // returns its kFileDomain error; the pool stays released.
    [[nodiscard]] Result<void> deleteLocalStorage();

    // Whether "<trackId>.jpg" names a file directly inside the artwork folder: an id is a file
    // name there, never a path (no separator, no NUL, not empty).
    static bool namesArtworkFile(const QString& trackId);
    // Removes "<id>.jpg" in artworkFolder for each id; missing files and failures are ignored.
    static void deleteArtworkFiles(const QStringList& trackIds, const QString& artworkFolder);
    // Replaces artworkFolder with an empty folder; failures are ignored.
    static void recreateArtworkFolder(const QString& artworkFolder);

private:
    const QString m_libraryFolder;
    mutable std::mutex m_poolMutex;
    std::shared_ptr<DatabasePool> m_pool;
    std::unique_ptr<InstanceLock> m_instanceLock;  // held, or null
};

}  // namespace quelto::storage
