#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QMap>
#include <QObject>
#include <QString>

#include "platform/result.h"

namespace quelto::storage {

class DatabaseManager;

// Carries the application from launch to an open library. The root window shows "Opening
// Library…" while the state is Loading, the main window when Ready, and the recovery screen
// (built from error()) when Failed. Lives on the GUI thread; every call blocks it while the
// database opens and migrates.
//
// Before it opens the library the bootstrap claims the library folder's instance lock through
// the manager, so that two QUELTO processes never share a library. When another live process
// holds it, setup fails with a kSqliteDomain error of code SQLITE_BUSY, which the recovery
// screen explains as a locked library ("Close other QUELTO windows and click Retry.") and
// offers no reset for. The manager keeps the lock for its life.
class DatabaseBootstrap : public QObject {
    Q_OBJECT
public:
    enum class State { Loading, Ready, Failed };
    Q_ENUM(State)

    // Hands an error to crash reporting with its extras ({"stage": "db_migration"}).
    using CaptureFn = std::function<void(const Error&, const QMap<QString, QString>&)>;
    // Shows a file selected in the file manager / opens a folder in it.
    using RevealFileFn = std::function<void(const QString& filePath)>;
    using OpenFolderFn = std::function<void(const QString& folderPath)>;

    struct Hooks {
        CaptureFn capture;         // none: nothing is reported
        RevealFileFn revealFile;   // none: the file manager over D-Bus, else its folder
        OpenFolderFn openFolder;   // none: the desktop's folder handler
    };

    explicit DatabaseBootstrap(DatabaseManager& manager, Hooks hooks = {},
                               QObject* parent = nullptr);
    ~DatabaseBootstrap() override;

    State state() const { return m_state; }
    // The failure while the state is Failed.
    const std::optional<Error>& error() const { return m_error; }

    // Opens and migrates the library; ends Ready, or Failed with the error (logged and handed
    // to capture with stage "db_migration"). A call made while one runs returns at once.
    void setup();
    // Deletes the local library (database files and artwork), then runs setup() for a new
    // one. A failed deletion ends Failed with its error, without a crash report or a setup;
    // so does a library that another live QUELTO process holds, which deletes nothing.
    void resetLocalLibrary();
    // Selects the database file in the file manager, or opens its folder when it is missing.
    void revealDatabaseFile() const;

Q_SIGNALS:
    void stateChanged(quelto::storage::DatabaseBootstrap::State state);
    // setup() holds the library's instance lock and is about to open and migrate the
    // database, which can take long on a big library.
    void libraryClaimed();

private:
    void setState(State state, std::optional<Error> error = std::nullopt);
    std::optional<Error> claimLibrary();

    DatabaseManager& m_manager;
    Hooks m_hooks;
    State m_state = State::Loading;
    std::optional<Error> m_error;
    bool m_setupInProgress = false;
};

}  // namespace quelto::storage
