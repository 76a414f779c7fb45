/*
 * Gives the asynchronous operations of the unbound models futures that are already finished. A
 * chain built from awaitStep() and runInOrder() therefore passes through them, since
 * whenFinished() also reports futures that ended before it was called. No work is started and no
 * state is kept.
 */
#include "app/shell_models.h"

#include <QFuture>

namespace quelto::app {

namespace {

QFuture<void> done() { return QtFuture::makeReadyFuture(); }

}  // namespace

QFuture<void> UnboundShellModels::recoverInterruptedAnalyses() { return done(); }
QFuture<void> UnboundShellModels::reloadTracks() { return done(); }
QFuture<void> UnboundShellModels::backfillMetadata() { return done(); }
QFuture<void> UnboundShellModels::reloadTags() { return done(); }
QFuture<void> UnboundShellModels::reloadPlaylists() { return done(); }
// The future holds a real 0, so resultOr() returns that 0 and not the caller's fallback.
QFuture<int> UnboundShellModels::pruneOrphanLabels() { return QtFuture::makeReadyFuture(0); }
QFuture<void> UnboundShellModels::loadLabels() { return done(); }
QFuture<void> UnboundShellModels::backfillLabelsFromTracks() { return done(); }
QFuture<void> UnboundShellModels::loadSubmissions() { return done(); }
QFuture<void> UnboundShellModels::loadWatchedFolders() { return done(); }
QFuture<void> UnboundShellModels::rescanWatchedFolders(bool) { return done(); }
QFuture<void> UnboundShellModels::computeMissingWaveforms() { return done(); }
QFuture<int> UnboundShellModels::enqueueUnanalysedTracks() { return QtFuture::makeReadyFuture(0); }
QFuture<void> UnboundShellModels::cancelAnalysis() { return done(); }
QFuture<CancelAnalysisImpact> UnboundShellModels::fetchCancelImpact()
{
    return QtFuture::makeReadyFuture(CancelAnalysisImpact{});
}

}  // namespace quelto::app
