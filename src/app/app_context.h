#pragma once

#include <chrono>

#include <QString>
#include <QThread>
#include <memory>
#include <qcoro/qcorotask.h>

#include "app/crash_reporter.h"
#include "app/updater_controller.h"

namespace quelto {
class HeapReleaser;
class InputEventClock;
class InstanceChannel;
class MountWatcher;
class Preferences;
}  // namespace quelto

namespace quelto::analysis {
class WaveformPeaksCache;
}

namespace quelto::import {
class ImportService;
class ImportSessionStore;
class MetadataReader;
}  // namespace quelto::import

namespace quelto::settings {
class ArtistProfileStore;
class MaintenanceRunner;
}  // namespace quelto::settings

namespace quelto::labels {
class LabelsViewModel;
class SpectrumCache;
}  // namespace quelto::labels

namespace quelto::library {
class ArtworkCache;
}

namespace quelto::submissions {
class SubmissionsViewModel;
}

namespace quelto::storage {
class DatabaseBootstrap;
class DatabaseManager;
}  // namespace quelto::storage

namespace quelto::playback {
class PlaybackService;
}

namespace quelto::app {

class LaunchSequence;
class LibraryShellModels;
class NotificationBus;
class ShellModels;

// The composition root's services: it builds the long-lived objects once per process, in the
// order the start needs them, and takes them down in the reverse order (launch, update check,
// models and their threads, the library database, crash reporting last, so that everything
// stopping before it can still report). Lives on the GUI thread for the whole process.
class AppContext {
public:
    struct Options {
        QString settingsFile;
        QString libraryFolder;
        QString temporaryFolder;  // where staging copies are made and cleaned up
        CrashReporterOptions crashReporting;
        UpdaterController::Options updates;
    };
    // The user's settings file and library folder, the system's temporary folder, and the
    // build's crash-reporting and update settings.
    static Options defaultOptions();

    // What a launch does first: when a QUELTO already runs on the library of `options` and
    // answers, asks it to bring its window to the front and returns true; the launch then ends
    // (exit code 0) without touching the library. False when none answers: the launch goes on,
    // and a process that holds the library without answering makes it show the library locked.
    static bool handOverToRunningInstance(const Options& options);

    explicit AppContext(Options options);
    // Shuts down (see shutDown) and frees everything.
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // Once, before the main window shows: starts crash reporting (it decides itself whether it
    // runs), removes staging copies an earlier run left behind, and starts the update check.
    void start();

    // Quitting, with the windows still there: stops in order everything that works for the
    // library (the launch, repair runs, the player's sound, a running import, the analysis queue,
    // whose measurement under way is abandoned and whose ffmpeg ends) and waits until every
    // write handed to the library has ended. Afterwards the library file and the settings hold
    // everything committed, no child process runs, and what is left is memory: the process may
    // end without freeing it. Once; the destructor calls it too.
    void shutDown();

    Preferences& preferences() { return *m_preferences; }
    CrashReporter& crashReporter() { return *m_crashReporter; }
    NotificationBus& bus() { return *m_bus; }
    storage::DatabaseManager& database() { return *m_database; }
    storage::DatabaseBootstrap& bootstrap() { return *m_bootstrap; }
    // Where later launches on the same library ask this process to raise its window; it
    // listens from the moment the bootstrap holds the library, until the context goes.
    InstanceChannel& instanceChannel() { return *m_instanceChannel; }
    quelto::import::ImportSessionStore& importSession() { return *m_importSession; }
    // The one import service; it runs on a worker thread of its own.
    quelto::import::ImportService& importService() { return *m_importService; }
    // The label store of the open library.
    labels::LabelsViewModel& labels() { return *m_labels; }
    // The submission store of the open library.
    submissions::SubmissionsViewModel& submissions() { return *m_submissions; }
    // Follows the mount table; the launch's file-access step starts it.
    MountWatcher& mounts() { return *m_mounts; }
    // The stored waveform peaks the views draw, read through the library database.
    analysis::WaveformPeaksCache& peaksCache() { return *m_peaksCache; }
    // The decoded artwork thumbnails the views draw; the library model drops a track's entry
    // when its artwork changes.
    library::ArtworkCache& artworkCache() { return *m_artworkCache; }
    // The decoded band spectra that label rankings and profiles read, by track id.
    labels::SpectrumCache& spectrumCache() { return *m_spectrumCache; }
    ShellModels& models() { return *m_models; }
    // The same object, with the library model and the analysis queue behind it.
    LibraryShellModels& library() { return *m_library; }
    UpdaterController& updater() { return *m_updater; }
    // The one player; it plays through the default audio output.
    playback::PlaybackService& playback() { return *m_playback; }
    LaunchSequence& launch() { return *m_launch; }
    // The one artist profile of the process, loaded once from the settings.
    settings::ArtistProfileStore& artistProfile() { return *m_artistProfile; }
    // The Data pane's repair runs and their state; quitting cancels them.
    settings::MaintenanceRunner& maintenance() { return *m_maintenance; }

    // Empties the open library (settings::resetLibrary) with this process's library model,
    // player, analysis queue and notifications. Once its rows are gone, nothing that described
    // the old library stays (libraryReplaced). True when the library was emptied.
    QCoro::Task<bool> resetLibrary();

    // How long quitting waits for a cancelled import to stop; the rest of the shutdown fits
    // in what is left of two seconds.
    static constexpr std::chrono::milliseconds kImportStopLimit{1500};
    // How often the memory the process freed is handed back to the system.
    static constexpr std::chrono::milliseconds kHeapReleaseInterval{20'000};

private:
    // The library is another one from now on: opened anew (after the recovery screen, say) or
    // emptied by a reset. The repair runs' finished lines spoke of the old one and go; a run
    // still under way keeps its line.
    void libraryReplaced();
    [[noreturn]] void endWithStuckImport();
    std::unique_ptr<playback::PlaybackService> makePlayer();
    // The player follows the library's row of the loaded track, once both exist.
    void followLibraryInPlayer();

    Options m_options;
    // Declared in the order they are built; members are destroyed in reverse.
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<CrashReporter> m_crashReporter;
    std::unique_ptr<NotificationBus> m_bus;
    std::unique_ptr<storage::DatabaseManager> m_database;
    std::unique_ptr<storage::DatabaseBootstrap> m_bootstrap;
    std::unique_ptr<InstanceChannel> m_instanceChannel;
    std::unique_ptr<quelto::import::ImportSessionStore> m_importSession;
    std::unique_ptr<quelto::import::MetadataReader> m_metadataReader;
    QThread m_importThread;
    std::unique_ptr<quelto::import::ImportService> m_importService;  // lives on m_importThread
    std::unique_ptr<labels::LabelsViewModel> m_labels;
    std::unique_ptr<submissions::SubmissionsViewModel> m_submissions;
    std::unique_ptr<MountWatcher> m_mounts;
    std::unique_ptr<analysis::WaveformPeaksCache> m_peaksCache;
    std::unique_ptr<library::ArtworkCache> m_artworkCache;
    std::unique_ptr<labels::SpectrumCache> m_spectrumCache;
    std::unique_ptr<ShellModels> m_models;
    LibraryShellModels* m_library = nullptr;  // the object m_models holds
    std::unique_ptr<UpdaterController> m_updater;
    std::unique_ptr<InputEventClock> m_inputClock;  // when the input being handled happened
    std::unique_ptr<playback::PlaybackService> m_playback;
    std::unique_ptr<LaunchSequence> m_launch;
    std::unique_ptr<settings::ArtistProfileStore> m_artistProfile;
    std::unique_ptr<settings::MaintenanceRunner> m_maintenance;
    std::unique_ptr<HeapReleaser> m_heapRelease;  // from start() on
    bool m_started = false;
    bool m_shutDown = false;
    bool m_playerFollowsLibrary = false;
};

}  // namespace quelto::app
