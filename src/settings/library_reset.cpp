#include "settings/library_reset.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <SQLiteCpp/Database.h>

#include "platform/context_await.h"
#include "platform/logger.h"
#include "platform/preferences.h"
#include "settings/keys.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"

namespace quelto::settings {

bool resetWordMatches(const QString& typed)
{
    return typed == kResetConfirmWord;
}

void deleteAllLibraryRows(SQLite::Database& db)
{
    for (const char* table : kResetTables) {
        db.exec(std::string("DELETE FROM ") + table);
    }
}

void clearSettingsForReset(Preferences& preferences)
{
    preferences.setValue(kAnalysisWorkerPaused.toString(), false);
    for (QStringView key : kResetRemovedKeys) {
        preferences.remove(key.toString());
    }
    const QString target = kLoudnessTarget.toString();
    const QVariant stored = preferences.value(target);
    if (stored.typeId() == QMetaType::QString && stored.toString() == kLoudnessTargetCustomChoice) {
        preferences.setValue(target, kLoudnessTargetDefault.toString());
    }
}

QCoro::Task<bool> resetLibrary(std::shared_ptr<storage::DatabasePool> pool, Preferences& preferences,
                               LibraryResetServices services, QObject* context)
{
    if (!pool) {
        Logger::database().logError(QStringLiteral("library_reset"),
                                    Error{QStringLiteral("database"), 0,
                                          QStringLiteral("No library is open."), false});
        co_return false;
    }
    if (services.clearModel) {
        co_await services.clearModel();
    }
    if (services.stopPlayback) {
        services.stopPlayback();
    }

    auto deleting = pool->writeAsync([](SQLite::Database& db) { deleteAllLibraryRows(db); });
    Result<void> deleted = co_await awaitOn(context, deleting);
    if (!deleted) {
        Logger::database().logError(QStringLiteral("library_reset"), deleted.error());
        co_return false;
    }
    if (services.libraryEmptied) {
        services.libraryEmptied();
    }

    const QString artwork = QFileInfo(pool->path()).absoluteDir().filePath(QStringLiteral("artwork"));
    auto recreating = QtConcurrent::run([artwork] { storage::DatabaseManager::recreateArtworkFolder(artwork); });
    co_await awaitOn(context, recreating);

    if (services.resumeAnalysis) {
        services.resumeAnalysis();
    }
    // The views clear their filters first: a view that remembers its filters stores the
    // cleared ones as it clears them (the Library writes its lists back, empty), and the
    // settings are put back only after that, so nothing of the old filters stays stored.
    if (services.postClearOnscreenFilters) {
        services.postClearOnscreenFilters();
    }
    clearSettingsForReset(preferences);
    // Writing the settings file waits for the disk: off the GUI thread.
    auto syncing = QtConcurrent::run([&preferences] { preferences.sync(); });
    co_await awaitOn(context, syncing);
    if (services.postResetLibrary) {
        services.postResetLibrary();
    }
    co_return true;
}

}  // namespace quelto::settings
