// Imports and watched-folder rescans: starting and cancelling imports through the import
// service, the watched-folder list, and turning a scan's plan into prompts, reloads and a
// re-queue.
#include <SQLiteCpp/Database.h>

#include "analysis/analysis_worker.h"
#include "platform/logger.h"
#include "import/import_service.h"
#include "import/import_session_store.h"
#include "library/library_import_texts.h"
#include "library/library_view_model.h"
#include "platform/context_await.h"
#include "platform/values.h"
#include "watch/watch_folder_logic.h"

namespace quelto::library {

using import::ImportProgress;
using import::WatchImportPrompt;
using import::WatchMissingPrompt;

void LibraryViewModel::setImportLinks(ImportLinks links)
{
    m_importState.links = std::move(links);
    disconnect(m_importState.importFinishedConnection);
    if (auto* service = m_importState.links.importService) {
        m_importState.importFinishedConnection =
            connect(service, &import::ImportService::importFinished, this, [this] {
                ImportRescanState& state = m_importState;
                const quint64 run = ++state.importRunsEnded;
                if (auto found = state.importRunEnds.find(run);
                    found != state.importRunEnds.end()) {
                    found->second->set();
                    found->second->deleteLater();
                    state.importRunEnds.erase(found);
                }
            });
    }
}

void LibraryViewModel::setWatchAlert(const std::optional<QString>& text)
{
    m_importState.watchAlert = text;
    Q_EMIT watchAlertChanged();
}

void LibraryViewModel::setFindingNewFiles(bool finding)
{
    if (m_importState.isFindingNewFiles != finding) {
        m_importState.isFindingNewFiles = finding;
        Q_EMIT findingNewFilesChanged();
    }
}

QCoro::Task<> LibraryViewModel::awaitImportRun(quint64 run)
{
    ImportRescanState& state = m_importState;
    if (state.importRunsEnded >= run) {
        co_return;
    }
    auto* ended = new AsyncEvent(this);
    state.importRunEnds[run] = ended;
    co_await ended->wait();
}

void LibraryViewModel::startImport(const QStringList& paths)
{
    if (paths.isEmpty()) {
        return;  // a running import goes on
    }
    ImportRescanState& state = m_importState;
    if (state.importTask != 0) {
        state.links.importService->cancelImport();
    }
    const quint64 task = ++state.nextImportTask;
    state.importTask = task;
    state.importTaskEnds[task] = new AsyncEvent(this);
    // A lambda without captures: its arguments live in the coroutine frame.
    auto body = [](LibraryViewModel* self, QStringList roots, quint64 number) -> QCoro::Task<> {
        co_await self->importURLs(roots);
        ImportRescanState& own = self->m_importState;
        if (own.importTask == number) {
            own.importTask = 0;
        }
        if (auto found = own.importTaskEnds.find(number); found != own.importTaskEnds.end()) {
            found->second->set();
            found->second->deleteLater();
            own.importTaskEnds.erase(found);
        }
    };
    auto running = body(this, paths, task);  // runs on by itself
    Q_UNUSED(running);
}

QCoro::Task<std::optional<ImportProgress>> LibraryViewModel::importURLs(QStringList paths)
{
    if (paths.isEmpty()) {
        co_return std::nullopt;
    }
    OperationScope scope(*this);
    ImportRescanState& state = m_importState;
    import::ImportSessionStore* sessions = state.links.sessions;
    sessions->setShowingImportSheet(true);
    const quint64 run = ++state.importRunsRequested;
    const QString since = isoNow();
    // The sheet follows this run alone: what an earlier, cancelled run still publishes is
    // dropped. Nothing it publishes arrives before this call: it comes by the event loop.
    const quint64 runId =
        state.links.importService->requestImport(paths, state.links.artworkFolder);
    sessions->followImportRun(runId, ImportProgress::starting());
    co_await awaitImportRun(run);
    // Also after a cancellation: what the run wrote is published.
    co_await mergeTracksChangedSince(since);
    Q_EMIT importFinishedPosted();
    // The new tracks wait as pending rows; a running queue looks for them at once instead of
    // at its next idle check. A paused queue stays paused.
    if (m_worker) {
        m_worker->wake();
    }
    co_return sessions->importProgress();
}

void LibraryViewModel::cancelImport()
{
    ImportRescanState& state = m_importState;
    if (state.importTask != 0) {
        state.links.importService->cancelImport();
        state.importTask = 0;
    }
    state.links.sessions->setShowingImportSheet(false);
    state.links.sessions->setImportProgress(std::nullopt);
    state.links.sessions->setWatchImportPrompt(std::nullopt);
}

QCoro::Task<> LibraryViewModel::importOrWatchFolder(QString folder)
{
    const bool watch = watch::WatchFolderLogic::watchOnImport(*m_importState.links.preferences);
    co_await importFolder(folder, watch);
}

QCoro::Task<> LibraryViewModel::importFolder(QString folder, bool watch)
{
    if (!watch) {
        startImport({folder});
        co_return;
    }
    // The rescan that follows the add finds the folder's files and offers them.
    const std::optional<QString> refusal = co_await addWatchedFolder(folder);
    if (refusal) {
        setWatchAlert(refusal);
    }
}

QCoro::Task<std::optional<QString>> LibraryViewModel::addWatchedFolder(QString folder)
{
    OperationScope scope(*this);
    auto adding = awaitOn(this, m_importState.links.watchedFolders->addFolderAsync(folder));
    const Result<watch::WatchedFolderId> added = co_await adding;
    if (!added) {
        if (watch::isWatchFolderError(added.error())) {
            co_return added.error().message;
        }
        Logger::imports().logError(texts::kStageWatchedFolderAdd, added.error());
        co_return texts::kCouldNotWatchFolder;
    }
    co_await loadWatchedFolders();
    co_await rescanWatchedFolders(false);
    co_return std::nullopt;
}

QCoro::Task<> LibraryViewModel::removeWatchedFolder(QString id)
{
    OperationScope scope(*this);
    auto removing = writeDb([id](SQLite::Database& db) {
        return watch::WatchedFolderService::removeFolder(db, watch::WatchedFolderId{id});
    });
    const Result<void> removed = co_await removing;
    if (!removed) {
        Logger::imports().logError(texts::kStageWatchedFolderRemove, removed.error());
        co_return;
    }
    co_await loadWatchedFolders();
}

QCoro::Task<> LibraryViewModel::loadWatchedFolders()
{
    OperationScope scope(*this);
    auto loading = awaitOn(this, m_importState.links.watchedFolders->loadFoldersAsync());
    Result<std::vector<watch::WatchedFolderItem>> folders = co_await loading;
    if (!folders) {
        Logger::imports().logError(texts::kStageWatchedFoldersList, folders.error());
        co_return;
    }
    m_importState.watchedFolders = std::move(*folders);
    Q_EMIT watchedFoldersChanged();
}

QCoro::Task<> LibraryViewModel::rescanWatchedFolders(bool reportUnavailable)
{
    ImportRescanState& state = m_importState;
    if (state.watchScanRunning) {
        state.watchScanAgain = true;
        co_return;
    }
    import::ImportSessionStore* sessions = state.links.sessions;
    if (sessions->isShowingImportSheet()) {
        co_return;  // dropped: no follow-up when the sheet closes
    }
    OperationScope scope(*this);
    const qint64 epoch = state.watchScanEpoch;
    state.watchScanRunning = true;
    setFindingNewFiles(true);
    const auto discard = [this, &state] {
        state.watchScanRunning = false;
        state.watchScanAgain = false;
        setFindingNewFiles(false);
    };

    // The scan walks the folders on a worker thread under its own deadlines, so a folder on a
    // drive that does not answer is reported unavailable while the GUI goes on.
    auto scanning = awaitOn(this, state.links.watchedFolders->scanAsync());
    const watch::WatchScanPlan plan = co_await scanning;
    if (state.watchScanEpoch != epoch) {
        discard();
        co_return;
    }

    if (!plan.newFilePaths.isEmpty()) {
        const QStringList names =
            watch::WatchFolderLogic::folderNames(plan.newFilePaths, plan.watchedPaths);
        sessions->setWatchImportPrompt(WatchImportPrompt{
            plan.newFilePaths,
            watch::WatchFolderLogic::newFilesSummary(plan.newFilePaths.size(), names)});
    } else {
        sessions->setWatchImportPrompt(std::nullopt);
    }

    const int requeued = plan.reanalyzedCount + plan.relinkedCount;
    // Only the rows the scan wrote are read again: a track that was already unreachable and
    // is still missing is shown as it is (a whole reload here cost the GUI a stall at every
    // launch of a library with such tracks). A drive gone marks tens of thousands of rows at
    // once: they are published a slice per turn (refreshTracks), never as a whole reload, whose
    // reset had every listener rebuild what it keeps of the library in one turn.
    if (!plan.changedTrackIds.empty()) {
        co_await refreshTracks(plan.changedTrackIds);
        if (state.watchScanEpoch != epoch) {
            discard();
            co_return;
        }
    }

    if (plan.missingMessage) {
        sessions->setWatchMissingPrompt(
            WatchMissingPrompt{*plan.missingMessage, plan.missingTrackIds});
    } else {
        sessions->setWatchMissingPrompt(std::nullopt);
    }

    if (requeued > 0 && m_worker) {
        m_worker->addPending(requeued);
        m_worker->start();
    }

    co_await loadWatchedFolders();

    if (plan.folderCount > 0 && reportUnavailable && plan.scannedPaths.isEmpty()) {
        setWatchAlert(texts::kCannotScanFolders + u'\n' + plan.unavailableNames.join(u'\n'));
    }

    state.watchScanRunning = false;
    setFindingNewFiles(false);

    if (state.watchScanEpoch == epoch && state.watchScanAgain) {
        state.watchScanAgain = false;
        co_await rescanWatchedFolders(false);
    }
}

QCoro::Task<> LibraryViewModel::clearForLibraryReset()
{
    OperationScope scope(*this);
    ImportRescanState& state = m_importState;
    cancelAnalysisRefresh();
    ++state.watchScanEpoch;
    state.watchScanAgain = false;
    const quint64 task = state.importTask;
    // The library goes: the file under way is not finished either.
    if (task != 0) {
        state.links.importService->stopImport();
    }
    cancelImport();
    if (task != 0) {
        if (auto found = state.importTaskEnds.find(task); found != state.importTaskEnds.end()) {
            AsyncEvent* ended = found->second;
            co_await ended->wait();
        }
    }
    state.watchedFolders.clear();
    m_unsettledRecovery.reset();  // its rows go with the library
    m_changingFiles.clear();
    Q_EMIT watchedFoldersChanged();
    state.links.sessions->setWatchImportPrompt(std::nullopt);
    state.links.sessions->setWatchMissingPrompt(std::nullopt);
    setFindingNewFiles(false);
    state.watchScanRunning = false;
}

}  // namespace quelto::library
