/*
 * Runs the manager's claim, open and migration in that order and turns the outcome into one state
 * with its error. A held lock and a failed open leave setup() by the same path, so both are
 * logged, captured and shown alike. A reset deletes through the manager first and enters that path
 * only when the deletion succeeded.
 */
#include "storage/database_bootstrap.h"

#include <QFileInfo>

#include "platform/file_manager.h"
#include "platform/logger.h"
#include "platform/version.h"
#include "storage/database_manager.h"
#include "storage/storage_error.h"

namespace quelto::storage {

namespace {

void openFolderWithDesktop(const QString& folderPath) { openFolderInFileManager(folderPath); }

// Asynchronous: the recovery screen never waits for the file manager.
void revealWithFileManager(const QString& filePath) { showInFileManager(filePath); }

}  // namespace

DatabaseBootstrap::DatabaseBootstrap(DatabaseManager& manager, Hooks hooks, QObject* parent)
    : QObject(parent), m_manager(manager), m_hooks(std::move(hooks))
{
    // Calling an empty std::function throws, so these two hooks get defaults here and
    // revealDatabaseFile() calls them unchecked; capture may stay empty and is tested before use.
    if (!m_hooks.revealFile) {
        m_hooks.revealFile = revealWithFileManager;
    }
    if (!m_hooks.openFolder) {
        m_hooks.openFolder = openFolderWithDesktop;
    }
}

DatabaseBootstrap::~DatabaseBootstrap() = default;

void DatabaseBootstrap::setState(State state, std::optional<Error> error)
{
    // State and error change before the signal, so a directly connected slot reads a matching
    // pair. Without an error argument the earlier failure is cleared.
    m_state = state;
    m_error = std::move(error);
    Q_EMIT stateChanged(m_state);
}

std::optional<Error> DatabaseBootstrap::claimLibrary()
{
    // The presence of a value decides, not its number: a holder id of 0 still means the library is
    // taken.
    if (const std::optional<qint64> holder = m_manager.claimLibrary()) {
        return sqliteError(kSqliteBusy,
                           QStringLiteral("The library is in use by another QUELTO process "
                                          "(process id %1)")
                               .arg(*holder));
    }
    return std::nullopt;
}

void DatabaseBootstrap::setup()
{
    // The signals below run directly connected slots inside this call; one that calls setup()
    // again must not start a second open.
    if (m_setupInProgress) {
        return;
    }
    m_setupInProgress = true;
    setState(State::Loading);

    Result<void> outcome;
    if (std::optional<Error> locked = claimLibrary()) {
        outcome = fail(*locked);
    } else {
        Q_EMIT libraryClaimed();
        outcome = m_manager.setup();
    }
    if (outcome) {
        Logger::app().info(QStringLiteral("QUELTO %1 launched").arg(appVersionString()));
        setState(State::Ready);
    } else {
        const Error& error = outcome.error();
        Logger::app().error(QStringLiteral("Database setup failed: %1").arg(error.description()));
        if (m_hooks.capture) {
            m_hooks.capture(error, {{QStringLiteral("stage"), QStringLiteral("db_migration")}});
        }
        setState(State::Failed, error);
    }
    m_setupInProgress = false;
}

void DatabaseBootstrap::resetLocalLibrary()
{
    if (auto deleted = m_manager.deleteLocalStorage(); !deleted) {
        Logger::app().error(QStringLiteral("Reset failed: %1").arg(deleted.error().description()));
        setState(State::Failed, deleted.error());
        return;
    }
    setup();
}

void DatabaseBootstrap::revealDatabaseFile() const
{
    const QFileInfo file(m_manager.databasePath());
    if (file.exists()) {
        m_hooks.revealFile(file.absoluteFilePath());
    } else {
        m_hooks.openFolder(file.absolutePath());
    }
}

}  // namespace quelto::storage
