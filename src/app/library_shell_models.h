#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "app/reporting_hooks.h"
#include "app/shell_models.h"
// Before anything that includes analysis/decode_pass.h: that header's analysis::CancelToken
// would otherwise take the place of quelto::CancelToken in the analysis queue's interface.
#include "library/library_view_model.h"

namespace quelto {
class Preferences;
}

namespace quelto::analysis {
class AnalysisWorker;
}

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::import {
class ImportSessionStore;
}

namespace quelto::app {

class NotificationBus;

// The shell's view of the library model and the analysis queue. The model works on the open
// database, so it is made when the library first opens (attach()); before that the shell sees
// an idle, unbound library. The import sheet and the scan prompts come from the import session
// store. Steps whose owners are not wired in yet (the label and submission stores, the
// file-access observers, the watched folders, the import entry) keep the idle behaviour of
// UnboundShellModels.
class LibraryShellModels final : public UnboundShellModels {
    Q_OBJECT
public:
    // The model's wholesale changes (analysis cancelled, Recently Deleted emptied) are posted on
    // `bus` as the library reset that every window reloads on.
    LibraryShellModels(NotificationBus& bus, import::ImportSessionStore& importSession,
                       Preferences& preferences, ReportingHooks reporting,
                       library::AnalysisServices analysisServices, QObject* parent = nullptr);
    ~LibraryShellModels() override;

    // Makes the library model on `pool` and hands it the analysis queue. Once; later calls do
    // nothing.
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
    void startAnalysisWorker() override;
    QFuture<int> enqueueUnanalysedTracks() override;
    QFuture<void> cancelAnalysis() override;
    QFuture<CancelAnalysisImpact> fetchCancelImpact() override;
    bool isLibraryEmpty() const override;
    bool hasLiveTrack(const QString& trackId) const override;
    bool isOwnWorkTrack(const QString& trackId) const override;
    int notCompletedTrackCount() const override;
    bool isAnalysisInFlight() const override;
    std::optional<QString> reachabilityAlert() const override;
    void clearReachabilityAlert() override;
    std::optional<QString> watchImportPromptDetail() const override;
    std::optional<QString> watchMissingPromptMessage() const override;
    bool isShowingImportSheet() const override;
    void setShowingImportSheet(bool showing) override;

private:
    // Runs the model's operation when the model exists; otherwise finishes at once.
    QFuture<void> run(QCoro::Task<> (library::LibraryViewModel::*operation)());

    NotificationBus& m_bus;
    import::ImportSessionStore& m_importSession;
    library::AnalysisServices m_services;
    ReportingHooks m_reporting;
    std::unique_ptr<analysis::AnalysisWorker> m_worker;
    std::unique_ptr<library::LibraryViewModel> m_library;

public:
    QFuture<void> computeMissingWaveforms() override;
};

}  // namespace quelto::app
