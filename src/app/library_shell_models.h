#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "platform/reporting_hooks.h"
#include "app/shell_models.h"
// Before anything that includes analysis/decode_pass.h: that header's analysis::CancelToken
// would otherwise take the place of quelto::CancelToken in the analysis queue's interface.
#include "library/library_view_model.h"
#include "watch/watch_environment.h"

namespace quelto {
class MountWatcher;
class Preferences;
}  // namespace quelto

namespace quelto::labels {
class LabelsViewModel;
class SpectrumCache;
}  // namespace quelto::labels

namespace quelto::submissions {
class SubmissionsViewModel;
}

namespace quelto::analysis {
class AnalysisWorker;
class WaveformPeaksCache;
}

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::library {
class ArtworkCache;
}

namespace quelto::import {
class ImportService;
class ImportSessionStore;
}  // namespace quelto::import

namespace quelto::app {

class NotificationBus;

// The composition root's long-lived objects that the library model works with. Each may be
// left empty; the steps that need it then stay idle.
struct LibraryLinks {
    // Performs every import; lives on a worker thread of its own.
    import::ImportService* importService = nullptr;
    // Announces volumes coming back; started by the first startFileAccessObservers().
    MountWatcher* mounts = nullptr;
    // The label store of the open library.
    labels::LabelsViewModel* labels = nullptr;
    // The submission store of the open library.
    submissions::SubmissionsViewModel* submissions = nullptr;
    // What the watched-folder scans ask of the system.
    std::optional<watch::WatchEnvironment> watchEnvironment;
    // The folder "artwork" beside the database.
    QString artworkFolder;
    // Where the library-wide jobs make their private copies of audio files.
    QString stagingFolder;
    // The process-wide cache of stored waveform peaks, told when a track's peaks change.
    analysis::WaveformPeaksCache* peaksCache = nullptr;
    // The process-wide cache of decoded artwork thumbnails, told when a track's artwork changes.
    library::ArtworkCache* artworkCache = nullptr;
    // The process-wide cache of decoded band spectra that the label ranking reads through; told
    // when a track's stored spectrum may have changed.
    labels::SpectrumCache* spectrumCache = nullptr;
    // The player: the id of the loaded track (none when nothing is loaded), and a way to stop
    // it, so that moving the playing track to Recently Deleted stops it.
    std::function<std::optional<QString>()> currentTrackId;
    std::function<void()> stopPlayback;
};

// The shell's view of the library model, the label store and the analysis queue. The model
// works on the open database, so it is made when the library first opens (attach()); before
// that the shell sees an idle, unbound library. The import sheet and the scan prompts come from
// the import session store.
class LibraryShellModels final : public UnboundShellModels {
    Q_OBJECT
public:
    // The model's wholesale changes (analysis cancelled, Recently Deleted emptied) are posted on
    // `bus` as the library reset that every window reloads on.
    LibraryShellModels(NotificationBus& bus, import::ImportSessionStore& importSession,
                       Preferences& preferences, ReportingHooks reporting,
                       library::AnalysisServices analysisServices, QObject* parent = nullptr);
    ~LibraryShellModels() override;

    // The import service, mount watcher and label store; before attach().
    void setLinks(LibraryLinks links);

    // Makes the library model on `pool` and hands it the analysis queue, the import service
    // and the watched folders of that library. Once; later calls do nothing.
    void attach(std::shared_ptr<storage::DatabasePool> pool);
    library::LibraryViewModel* library() const { return m_library.get(); }
    analysis::AnalysisWorker& analysisWorker() const { return *m_worker; }

    // Stops the analysis queue and waits for the model's running work, so that the database
    // can close after it. Runs the event loop while it waits.
    void shutDown();

    bool isBound() const override { return m_library != nullptr; }
    QFuture<void> recoverInterruptedAnalyses() override;
    QFuture<void> reloadTracks() override;
    QFuture<void> backfillMetadata() override;
    QFuture<void> reloadTags() override;
    QFuture<void> reloadPlaylists() override;
    QFuture<int> pruneOrphanLabels() override;
    QFuture<void> loadLabels() override;
    QFuture<void> loadSubmissions() override;
    QFuture<void> backfillLabelsFromTracks() override;
    void startAnalysisWorker() override;
    // Starts the mount watcher and connects it, and the unreachable-track and recorded-play
    // notices, to the model; once.
    void startFileAccessObservers() override;
    QFuture<void> loadWatchedFolders() override;
    QFuture<void> rescanWatchedFolders(bool userRequested) override;
    QFuture<int> enqueueUnanalysedTracks() override;
    QFuture<void> cancelAnalysis() override;
    QFuture<CancelAnalysisImpact> fetchCancelImpact() override;
    bool canImport() const override;
    void importPaths(const QStringList& paths) override;
    void importFolder(const QString& folder) override;
    // Adds a folder the user chose to the watched folders (rescanning them); a refusal or a
    // failure becomes the watch alert.
    void addWatchedFolder(const QString& folder);
    void cancelImport() override;
    bool isLibraryEmpty() const override;
    bool hasLiveTrack(const QString& trackId) const override;
    bool isOwnWorkTrack(const QString& trackId) const override;
    int notCompletedTrackCount() const override;
    bool isAnalysisInFlight() const override;
    std::optional<QString> reachabilityAlert() const override;
    void clearReachabilityAlert() override;
    bool hasWatchedFolders() const override;
    bool isFindingNewFiles() const override;
    std::optional<QString> watchAlert() const override;
    void clearWatchAlert() override;
    std::optional<QString> watchImportPromptDetail() const override;
    std::optional<QString> watchMissingPromptMessage() const override;
    bool isShowingImportSheet() const override;
    void setShowingImportSheet(bool showing) override;

private:
    // Runs the model's operation when the model exists; otherwise finishes at once.
    QFuture<void> run(QCoro::Task<> (library::LibraryViewModel::*operation)());

    // The watched folders and imports can be used: a model with its import links.
    bool isImportLinked() const { return m_library && m_links.importService; }

    NotificationBus& m_bus;
    import::ImportSessionStore& m_importSession;
    Preferences& m_preferences;
    LibraryLinks m_links;
    bool m_fileAccessStarted = false;
    library::AnalysisServices m_services;
    ReportingHooks m_reporting;
    std::unique_ptr<analysis::AnalysisWorker> m_worker;
    std::unique_ptr<library::LibraryViewModel> m_library;

public:
    QFuture<void> computeMissingWaveforms() override;
};

}  // namespace quelto::app
