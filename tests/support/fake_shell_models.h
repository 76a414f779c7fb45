/*
 * Implements the shell's model interface for tests with canned answers. Operations that return a
 * future are reported by name through step(), while most calls that return nothing append their
 * name to `calls` directly, so a test can check what the shell asked for and in which order. The
 * getters answer from the public fields, which a test fills in beforehand or changes midway.
 * Holding a call by name lets a test look at the shell while that operation is still unfinished,
 * then end it with release() or cancel().
 */
#pragma once

#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

#include "app/shell_models.h"

namespace quelto::testing_support {

// Records every call the shell makes, by name ("reloadTracks", "rescanWatchedFolders(false)"),
// and finishes each at once unless the test holds that call: then its future stays running
// until release() (or cancel()) is called.
class FakeShellModels final : public app::ShellModels {
    Q_OBJECT
public:
    QStringList calls;
    // The getters below read these fields at the moment they are asked. A plain assignment
    // therefore shows at the next query, but emits no signal by itself.
    bool bound = true;
    bool importWired = true;
    int prunedLabels = 0;
    int notCompleted = 0;
    QSet<QString> liveTracks;
    QSet<QString> ownWorkTracks;
    bool watchedFolders = false;
    bool findingNewFiles = false;
    bool analysisInFlight = false;
    bool initialLoadDone = true;  // false: an empty library still loading
    // An empty optional means that there is no alert or prompt to show, which differs from one
    // holding an empty text.
    std::optional<QString> reachability;
    std::optional<QString> watchMessage;
    std::optional<QString> importDetail;
    std::optional<QString> missingMessage;
    bool importSheet = false;

    // The next call of that name stays running until released.
    void hold(const QString& call);
    void release(const QString& call);
    // Ends a held call cancelled, as a failed operation might.
    void cancel(const QString& call);
    // Looks in the promise map and not in m_holds, so it tells of a stored promise, not of a mere
    // request to hold.
    bool isHeld(const QString& call) const { return m_promises.count(call) > 0; }

    void setAnalysisInFlight(bool inFlight);
    void raiseReachabilityAlert(const QString& title);
    void raiseWatchAlert(const QString& message);
    void setWatchPrompts(std::optional<QString> detail, std::optional<QString> message);
    void setImportSheet(bool showing);
    void setLiveTracks(const QSet<QString>& ids);

    bool isBound() const override { return bound; }
    QFuture<void> recoverInterruptedAnalyses() override
    {
        return step(u"recoverInterruptedAnalyses");
    }
    QFuture<void> reloadTracks() override { return step(u"reloadTracks"); }
    QFuture<void> backfillMetadata() override { return step(u"backfillMetadata"); }
    QFuture<void> reloadTags() override { return step(u"reloadTags"); }
    QFuture<void> reloadPlaylists() override { return step(u"reloadPlaylists"); }
    QFuture<int> pruneOrphanLabels() override;
    QFuture<void> loadLabels() override { return step(u"loadLabels"); }
    QFuture<void> backfillLabelsFromTracks() override { return step(u"backfillLabelsFromTracks"); }
    QFuture<void> loadSubmissions() override { return step(u"loadSubmissions"); }
    // There is no future to keep running here, so the name is appended directly instead of going
    // through step().
    void startAnalysisWorker() override { calls.append(QStringLiteral("startAnalysisWorker")); }
    void startFileAccessObservers() override
    {
        calls.append(QStringLiteral("startFileAccessObservers"));
    }
    QFuture<void> loadWatchedFolders() override { return step(u"loadWatchedFolders"); }
    QFuture<void> rescanWatchedFolders(bool userRequested) override
    {
        // The flag is part of the name, so a test can tell a rescan the user asked for from an
        // automatic one, and must spell the flag when it names the call.
        return step(userRequested ? u"rescanWatchedFolders(true)" : u"rescanWatchedFolders(false)");
    }
    QFuture<void> computeMissingWaveforms() override { return step(u"computeMissingWaveforms"); }
    QFuture<int> enqueueUnanalysedTracks() override;
    QFuture<void> cancelAnalysis() override { return step(u"cancelAnalysis"); }
    QFuture<app::CancelAnalysisImpact> fetchCancelImpact() override;
    bool canImport() const override { return importWired; }
    void importPaths(const QStringList& paths) override
    {
        // The paths are joined by commas without spaces: "/a.mp3" and "/b.mp3" are recorded as
        // "importPaths(/a.mp3,/b.mp3)".
        calls.append(QStringLiteral("importPaths(%1)").arg(paths.join(u',')));
    }
    void importFolder(const QString& folder) override
    {
        calls.append(QStringLiteral("importFolder(%1)").arg(folder));
    }
    void cancelImport() override { calls.append(QStringLiteral("cancelImport")); }
    // With no live tracks this is true only once the load is done, so a library that is still
    // loading is not taken for an empty one.
    bool isLibraryEmpty() const override { return initialLoadDone && liveTracks.isEmpty(); }
    bool hasLiveTrack(const QString& id) const override { return liveTracks.contains(id); }
    bool isOwnWorkTrack(const QString& id) const override { return ownWorkTracks.contains(id); }
    // A number of its own, not counted from liveTracks; a test that needs the two to agree must
    // set both.
    int notCompletedTrackCount() const override { return notCompleted; }
    bool hasWatchedFolders() const override { return watchedFolders; }
    bool isFindingNewFiles() const override { return findingNewFiles; }
    bool isAnalysisInFlight() const override { return analysisInFlight; }
    std::optional<QString> reachabilityAlert() const override { return reachability; }
    void clearReachabilityAlert() override;
    std::optional<QString> watchAlert() const override { return watchMessage; }
    void clearWatchAlert() override;
    std::optional<QString> watchImportPromptDetail() const override { return importDetail; }
    std::optional<QString> watchMissingPromptMessage() const override { return missingMessage; }
    bool isShowingImportSheet() const override { return importSheet; }
    void setShowingImportSheet(bool showing) override;

private:
    QFuture<void> step(QStringView name);

    QSet<QString> m_holds;
    // Keyed by call name, so there is at most one promise for each name. A QPromise destroyed
    // before it finishes cancels its future, so an entry has to stay here for as long as its call
    // should look running.
    std::map<QString, std::shared_ptr<QPromise<void>>> m_promises;
};

}  // namespace quelto::testing_support
