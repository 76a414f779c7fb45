#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "analysis/cancel_analysis_impact.h"

namespace quelto::app {

// What a cancel of the running analysis would change.
using analysis::CancelAnalysisImpact;

// What the application shell needs of the library model, the label store, the submission store,
// the import session and the analysis worker: the steps of the launch sequence, the work that
// notifications and menus start, and the published state the main window shows. Everything is
// called and emitted on the GUI thread.
//
// Every operation that returns a future logs its own failure and finishes; none hands an error
// back, so a failed step never stops the steps after it.
class ShellModels : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False while no library model is bound (the shell then offers no library work).
    virtual bool isBound() const = 0;

    // --- Launch and reload steps.
    // Running tracks a crash left behind go back to pending; must run before the first load.
    virtual QFuture<void> recoverInterruptedAnalyses() = 0;
    virtual QFuture<void> reloadTracks() = 0;  // live and trashed tracks
    virtual QFuture<void> backfillMetadata() = 0;
    virtual QFuture<void> reloadTags() = 0;
    virtual QFuture<void> reloadPlaylists() = 0;
    // The number of unreferenced auto-created labels removed for good; 0 after a failure.
    virtual QFuture<int> pruneOrphanLabels() = 0;
    virtual QFuture<void> loadLabels() = 0;
    // Creates a label for every track label name that has none.
    virtual QFuture<void> backfillLabelsFromTracks() = 0;
    virtual QFuture<void> loadSubmissions() = 0;
    // Gives the analysis worker this library model and starts its loop unless the user paused
    // it; returns at once.
    virtual void startAnalysisWorker() = 0;
    // The first call starts the observers of unreachable tracks, counted plays and volume
    // mounts; later calls return at once.
    virtual void startFileAccessObservers() = 0;
    virtual QFuture<void> loadWatchedFolders() = 0;
    // A call while a scan runs is folded into it. `userRequested` is false for the launch scan.
    virtual QFuture<void> rescanWatchedFolders(bool userRequested) = 0;

    // --- Work that notifications, menus and the window start.
    virtual QFuture<void> computeMissingWaveforms() = 0;
    // Queues every live track not completed, failed or unreachable; returns how many.
    virtual QFuture<int> enqueueUnanalysedTracks() = 0;
    virtual QFuture<void> cancelAnalysis() = 0;
    virtual QFuture<CancelAnalysisImpact> fetchCancelImpact() = 0;
    // Whether imports can be started (the import entry of the library is wired in).
    virtual bool canImport() const = 0;
    // Imports the files and folders the user chose, with the import sheet.
    virtual void importPaths(const QStringList& paths) = 0;
    // A music folder the user chose: watched when the watch-on-import setting allows, else
    // imported once.
    virtual void importFolder(const QString& folder) = 0;
    // Stops the running import (the import sheet's Cancel).
    virtual void cancelImport() = 0;

    // --- Published state.
    // No live track (false until the first load has ended).
    virtual bool isLibraryEmpty() const = 0;
    virtual bool hasLiveTrack(const QString& trackId) const = 0;
    virtual bool isOwnWorkTrack(const QString& trackId) const = 0;
    // Live tracks whose analysis status is anything but completed.
    virtual int notCompletedTrackCount() const = 0;
    virtual bool hasWatchedFolders() const = 0;
    virtual bool isFindingNewFiles() const = 0;
    virtual bool isAnalysisInFlight() const = 0;
    // The title of the track that could not be reached, while that alert stands.
    virtual std::optional<QString> reachabilityAlert() const = 0;
    virtual void clearReachabilityAlert() = 0;
    // The message of a watched-folder scan that could not reach folders, while it stands.
    virtual std::optional<QString> watchAlert() const = 0;
    virtual void clearWatchAlert() = 0;
    // The detail of the scan's new-files prompt and the message of its missing-files prompt.
    virtual std::optional<QString> watchImportPromptDetail() const = 0;
    virtual std::optional<QString> watchMissingPromptMessage() const = 0;
    virtual bool isShowingImportSheet() const = 0;
    virtual void setShowingImportSheet(bool showing) = 0;

Q_SIGNALS:
    void tracksChanged();
    void analysisInFlightChanged(bool inFlight);
    void reachabilityAlertChanged();
    void watchAlertChanged();
    // The watched-folder list or isFindingNewFiles() changed.
    void watchStateChanged();
    void watchPromptsChanged();
    void importSheetVisibilityChanged(bool showing);
};

// Stands in until the library model, the stores and the analysis worker are wired to the shell:
// every step finishes at once without doing anything, and the state is that of an empty,
// idle library. isBound() is false.
class UnboundShellModels : public ShellModels {
    Q_OBJECT
public:
    using ShellModels::ShellModels;

    bool isBound() const override { return false; }
    QFuture<void> recoverInterruptedAnalyses() override;
    QFuture<void> reloadTracks() override;
    QFuture<void> backfillMetadata() override;
    QFuture<void> reloadTags() override;
    QFuture<void> reloadPlaylists() override;
    QFuture<int> pruneOrphanLabels() override;
    QFuture<void> loadLabels() override;
    QFuture<void> backfillLabelsFromTracks() override;
    QFuture<void> loadSubmissions() override;
    void startAnalysisWorker() override {}
    void startFileAccessObservers() override {}
    QFuture<void> loadWatchedFolders() override;
    QFuture<void> rescanWatchedFolders(bool userRequested) override;
    QFuture<void> computeMissingWaveforms() override;
    QFuture<int> enqueueUnanalysedTracks() override;
    QFuture<void> cancelAnalysis() override;
    QFuture<CancelAnalysisImpact> fetchCancelImpact() override;
    bool canImport() const override { return false; }
    void importPaths(const QStringList&) override {}
    void importFolder(const QString&) override {}
    void cancelImport() override {}
    bool isLibraryEmpty() const override { return false; }
    bool hasLiveTrack(const QString&) const override { return false; }
    bool isOwnWorkTrack(const QString&) const override { return false; }
    int notCompletedTrackCount() const override { return 0; }
    bool hasWatchedFolders() const override { return false; }
    bool isFindingNewFiles() const override { return false; }
    bool isAnalysisInFlight() const override { return false; }
    std::optional<QString> reachabilityAlert() const override { return std::nullopt; }
    void clearReachabilityAlert() override {}
    std::optional<QString> watchAlert() const override { return std::nullopt; }
    void clearWatchAlert() override {}
    std::optional<QString> watchImportPromptDetail() const override { return std::nullopt; }
    std::optional<QString> watchMissingPromptMessage() const override { return std::nullopt; }
    bool isShowingImportSheet() const override { return false; }
    void setShowingImportSheet(bool) override {}
};

}  // namespace quelto::app
