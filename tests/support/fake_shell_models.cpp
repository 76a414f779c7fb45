/*
 * Fakes the shell's models by logging calls in `calls` and answering with futures a test can
 * steer. A step finishes at once unless hold() named it beforehand; a held step leaves its promise
 * in m_promises until release() or cancel() ends it. Other methods set plain state and mostly emit
 * the matching change signal.
 */
#include "support/fake_shell_models.h"

#include <QFuture>

namespace quelto::testing_support {

void FakeShellModels::hold(const QString& call) { m_holds.insert(call); }

void FakeShellModels::release(const QString& call)
{
    // With no step pending under this name nothing happens, and a hold not yet reached stays in
    // place.
    const auto it = m_promises.find(call);
    if (it != m_promises.end()) {
        it->second->finish();
        m_promises.erase(it);
    }
}

void FakeShellModels::cancel(const QString& call)
{
    const auto it = m_promises.find(call);
    if (it != m_promises.end()) {
        // Cancelling comes before finish(), so whoever waits on the future sees it end as
        // cancelled.
        it->second->future().cancel();
        it->second->finish();
        m_promises.erase(it);
    }
}

QFuture<void> FakeShellModels::step(QStringView name)
{
    const QString call = name.toString();
    calls.append(call);
    // remove() both tests for the hold and uses it up, so the next call of the same name finishes
    // at once.
    if (!m_holds.remove(call)) {
        return QtFuture::makeReadyFuture();
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_promises[call] = promise;
    return promise->future();
}

QFuture<int> FakeShellModels::pruneOrphanLabels()
{
    // This does not go through step(), so hold() has no effect on it.
    calls.append(QStringLiteral("pruneOrphanLabels"));
    return QtFuture::makeReadyFuture(prunedLabels);
}

QFuture<int> FakeShellModels::enqueueUnanalysedTracks()
{
    calls.append(QStringLiteral("enqueueUnanalysedTracks"));
    return QtFuture::makeReadyFuture(notCompleted);
}

QFuture<app::CancelAnalysisImpact> FakeShellModels::fetchCancelImpact()
{
    calls.append(QStringLiteral("fetchCancelImpact"));
    return QtFuture::makeReadyFuture(app::CancelAnalysisImpact{1, 2, 3});
}

void FakeShellModels::setAnalysisInFlight(bool inFlight)
{
    // The state changes before the signal, so a slot that reads it back sees the new value.
    analysisInFlight = inFlight;
    Q_EMIT analysisInFlightChanged(inFlight);
}

void FakeShellModels::raiseReachabilityAlert(const QString& title)
{
    reachability = title;
    Q_EMIT reachabilityAlertChanged();
}

void FakeShellModels::clearReachabilityAlert()
{
    calls.append(QStringLiteral("clearReachabilityAlert"));
    reachability.reset();
    Q_EMIT reachabilityAlertChanged();
}

void FakeShellModels::raiseWatchAlert(const QString& message)
{
    watchMessage = message;
    Q_EMIT watchAlertChanged();
}

void FakeShellModels::clearWatchAlert()
{
    calls.append(QStringLiteral("clearWatchAlert"));
    watchMessage.reset();
    Q_EMIT watchAlertChanged();
}

void FakeShellModels::setWatchPrompts(std::optional<QString> detail, std::optional<QString> message)
{
    // nullopt withdraws a prompt. Both are stored before the single signal, so slots never see one
    // new and one old.
    importDetail = std::move(detail);
    missingMessage = std::move(message);
    Q_EMIT watchPromptsChanged();
}

void FakeShellModels::setImportSheet(bool showing)
{
    importSheet = showing;
    Q_EMIT importSheetVisibilityChanged(showing);
}

void FakeShellModels::setLiveTracks(const QSet<QString>& ids)
{
    liveTracks = ids;
    Q_EMIT tracksChanged();
}

void FakeShellModels::setShowingImportSheet(bool showing)
{
    // The argument is part of the logged name, and unlike setImportSheet() no signal follows.
    calls.append(showing ? QStringLiteral("setShowingImportSheet(true)")
                         : QStringLiteral("setShowingImportSheet(false)"));
    importSheet = showing;
}

}  // namespace quelto::testing_support
