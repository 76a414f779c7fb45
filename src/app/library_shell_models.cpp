/*
 * Connects the shell to the library model, which exists only once attach() has received a pool.
 * Call setLinks() first, then attach(), then the loading and starting calls; shutDown() comes
 * before the database closes. The model's coroutines are turned into QFutures by futureOf, and its
 * signals are passed on as the shell's own signals or as bus notices. Without a model, queries
 * give idle answers and operations finish at once, so callers need no check of their own.
 */
#include "app/library_shell_models.h"

#include <qcoro/qcorotask.h>

#include <QPromise>

#include "analysis/analysis_worker.h"
#include "analysis/waveform_peaks_cache.h"
#include "library/bulk_task_services.h"
#include "app/app_notifications.h"
#include "import/import_session_store.h"
#include "import/track_importer.h"
#include "labels/labels_view_model.h"
#include "submissions/submissions_view_model.h"
#include "labels/spectrum_cache.h"
#include "library/library_view_model.h"
#include "platform/mount_watcher.h"
#include "storage/artwork_cache.h"
#include "storage/track_record.h"
#include "watch/watched_folder_service.h"

namespace quelto::app {

namespace {

// The end of `task` as a future. When `context` dies first the future ends cancelled, without
// a result.
QFuture<void> futureOf(QCoro::Task<> task, QObject* context)
{
    // Shared because QPromise cannot be copied. The callback keeps the promise alive; if it is
    // destroyed unrun, the promise goes with it, and a QPromise destroyed before finish() cancels
    // its future.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QCoro::connect(std::move(task), context, [promise] { promise->finish(); });
    return future;
}

// The same for a task with a value, turned into T by `convert`.
template <class T, class Value, class Convert>
QFuture<T> futureOf(QCoro::Task<Value> task, QObject* context, Convert convert)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    QCoro::connect(std::move(task), context,
                   [promise, convert = std::move(convert)](const Value& value) {
                       // The result has to be added before finish(), since a finished future takes
                       // no more results.
                       promise->addResult(convert(value));
                       promise->finish();
                   });
    return future;
}

// For values that a plain cast turns into T, such as the counts returned as int.
template <class T, class Value>
QFuture<T> futureOf(QCoro::Task<Value> task, QObject* context)
{
    return futureOf<T>(std::move(task), context,
                       [](const Value& value) { return static_cast<T>(value); });
}

// An already finished future, so that whoever waits on a skipped operation moves on.
QFuture<void> done() { return QtFuture::makeReadyFuture(); }

}  // namespace

// The worker is made here but stays idle until startAnalysisWorker(). It is given m_reporting, not
// the parameter, which has been moved from by then; this relies on m_reporting being declared
// before m_worker.
LibraryShellModels::LibraryShellModels(NotificationBus& bus,
                                       import::ImportSessionStore& importSession,
                                       Preferences& preferences, ReportingHooks reporting,
                                       library::AnalysisServices analysisServices, QObject* parent)
    : UnboundShellModels(parent),
      m_bus(bus),
      m_importSession(importSession),
      m_preferences(preferences),
      m_services(std::move(analysisServices)),
      m_reporting(std::move(reporting)),
      m_worker(std::make_unique<analysis::AnalysisWorker>(preferences, m_reporting))
{
    // The session store exists before any library does, so its signals are connected here and not
    // in attach().
    connect(&m_importSession, &import::ImportSessionStore::showingImportSheetChanged, this, [this] {
        Q_EMIT importSheetVisibilityChanged(m_importSession.isShowingImportSheet());
    });
    // Both prompts share one signal, so a listener has to read both prompt texts again.
    connect(&m_importSession, &import::ImportSessionStore::watchImportPromptChanged, this,
            &ShellModels::watchPromptsChanged);
    connect(&m_importSession, &import::ImportSessionStore::watchMissingPromptChanged, this,
            &ShellModels::watchPromptsChanged);
}

// The model is declared after the worker and therefore destroyed first. The worker holds a pointer
// to it and must have stopped by then.
LibraryShellModels::~LibraryShellModels() { shutDown(); }

// attach() copies the caches, the player hooks and the import links into the model. Links replaced
// afterwards would reach only the methods here that read m_links directly.
void LibraryShellModels::setLinks(LibraryLinks links)
{
    m_links = std::move(links);
}

void LibraryShellModels::attach(std::shared_ptr<storage::DatabasePool> pool)
{
    // A null pool changes nothing and does not use up the one attachment; a later call with a pool
    // still works.
    if (m_library || !pool) {
        return;
    }
    library::LibraryEnvironment environment;
    // From here on `pool` is empty, and the watched folders below take theirs from `environment`.
    environment.pool = std::move(pool);
    environment.analysisServices = m_services;
    environment.reporting = m_reporting;
    environment.preferences = &m_preferences;
    environment.spectrumCache = m_links.spectrumCache;
    if (m_links.peaksCache || m_links.spectrumCache) {
        // Captures the two pointers by value, and either may be null. With neither cache the hook
        // stays empty. The caches must outlive the model.
        environment.forgetCachedSound = [peaks = m_links.peaksCache,
                                         spectra = m_links.spectrumCache](const QString& trackId) {
            if (peaks) {
                peaks->remove(trackId);
            }
            if (spectra) {
                spectra->remove(trackId);
            }
        };
    }
    // Passed without std::move, because environment.pool is needed again further down.
    m_library = std::make_unique<library::LibraryViewModel>(environment);
    if (!m_links.stagingFolder.isEmpty()) {
        m_library->setBulkTaskServices(library::BulkTaskServices::system(
            import::systemFfmpegLookup(), m_links.stagingFolder));
    }
    // A borrowed pointer: this object keeps ownership of the worker. The opposite link, from
    // worker to model, is made in startAnalysisWorker().
    m_library->setAnalysisWorker(m_worker.get());
    // A metadata edit that changes the artist lets the own-work flag follow the artist profile
    // (read afresh each time, so a profile saved meanwhile counts). The player's two hooks
    // come with the player.
    library::EditHooks hooks;
    hooks.isOwnWorkArtist = [preferences = &m_preferences](const std::optional<QString>& artist) {
        return import::isOwnWorkArtist(artist, *preferences);
    };
    if (library::ArtworkCache* cache = m_links.artworkCache) {
        hooks.forgetArtworkThumbnail = [cache](const QString& trackId) { cache->remove(trackId); };
    }
    hooks.currentTrackId = m_links.currentTrackId;
    hooks.stopPlayback = m_links.stopPlayback;
    m_library->setEditHooks(std::move(hooks));
    // The same condition that isImportLinked() tests. The two must agree, or import calls would
    // reach a model that was never given its import links.
    if (m_links.importService) {
        library::ImportLinks links;
        links.importService = m_links.importService;
        links.sessions = &m_importSession;
        links.watchedFolders.emplace(
            environment.pool, &m_preferences,
            m_links.watchEnvironment.value_or(watch::WatchEnvironment::system()));
        links.preferences = &m_preferences;
        links.artworkFolder = m_links.artworkFolder;
        m_library->setImportLinks(std::move(links));
    }
    connect(m_library.get(), &library::LibraryViewModel::watchAlertChanged, this,
            &ShellModels::watchAlertChanged);
    // The folder list and the scan state share one signal; listeners read hasWatchedFolders() and
    // isFindingNewFiles() again.
    connect(m_library.get(), &library::LibraryViewModel::watchedFoldersChanged, this,
            &ShellModels::watchStateChanged);
    connect(m_library.get(), &library::LibraryViewModel::findingNewFilesChanged, this,
            &ShellModels::watchStateChanged);
    connect(m_library.get(), &library::LibraryViewModel::importFinishedPosted, this,
            [this] { m_bus.post(note::kImportFinished); });
    connect(m_library.get(), &library::LibraryViewModel::analysisInFlightChanged, this,
            &ShellModels::analysisInFlightChanged);
    connect(m_library.get(), &library::LibraryViewModel::reachabilityAlertChanged, this,
            &ShellModels::reachabilityAlertChanged);
    connect(m_library.get(), &library::LibraryViewModel::libraryResetPosted, this,
            [this] { m_bus.post(note::kResetLibrary); });
    // Pruning changes the stored labels behind the label store's back, so the store loads them
    // again.
    connect(m_library.get(), &library::LibraryViewModel::orphanLabelsPruned, this, [this] {
        if (m_links.labels) {
            m_links.labels->load();
        }
    });
    const library::TrackList* tracks = &m_library->tracks();
    connect(tracks, &library::TrackList::modelReset, this, &ShellModels::tracksChanged);
    connect(tracks, &library::TrackList::rowsInserted, this, &ShellModels::tracksChanged);
    connect(tracks, &library::TrackList::rowsRemoved, this, &ShellModels::tracksChanged);
    // A library with no tracks may finish loading without a row being added. This signal still
    // tells listeners to ask isLibraryEmpty() again.
    connect(m_library.get(), &library::LibraryViewModel::didInitialLoadChanged, this,
            &ShellModels::tracksChanged);
}

void LibraryShellModels::shutDown()
{
    // The worker stops first, so that it does not hand the model new work while the model's own is
    // being waited for. The destructor calls shutDown() again after an explicit call, and a worker
    // that is no longer running is then skipped.
    if (m_worker && m_worker->isRunning()) {
        QCoro::waitFor(m_worker->stop());
    }
    if (m_library) {
        // Cancelling a pending refresh comes before the wait, which blocks until the analysis
        // thread has no work left.
        m_library->cancelAnalysisRefresh();
        m_library->analysisThread().waitForDone();
    }
}

// Takes a pointer to a model method, so that every plain operation shares one check for the model.
// Using this object as the context means the future ends cancelled if the object dies first.
QFuture<void> LibraryShellModels::run(QCoro::Task<> (library::LibraryViewModel::*operation)())
{
    if (!m_library) {
        return done();
    }
    return futureOf((m_library.get()->*operation)(), this);
}

QFuture<void> LibraryShellModels::recoverInterruptedAnalyses()
{
    return run(&library::LibraryViewModel::recoverInterruptedAnalyses);
}

QFuture<void> LibraryShellModels::reloadTracks()
{
    return run(&library::LibraryViewModel::reloadTracks);
}

QFuture<void> LibraryShellModels::backfillMetadata()
{
    return run(&library::LibraryViewModel::backfillMetadata);
}

QFuture<void> LibraryShellModels::reloadTags()
{
    return run(&library::LibraryViewModel::reloadTags);
}

QFuture<void> LibraryShellModels::reloadPlaylists()
{
    return run(&library::LibraryViewModel::reloadPlaylists);
}

// Without a model the count is 0, which the launch sequence treats as nothing pruned.
QFuture<int> LibraryShellModels::pruneOrphanLabels()
{
    if (!m_library) {
        return QtFuture::makeReadyFuture(0);
    }
    return futureOf<int>(m_library->pruneOrphanLabels(), this);
}

// The label store already returns a future, so it is passed through without futureOf. The model is
// checked too, so a store linked early is not asked to load before the library is attached.
QFuture<void> LibraryShellModels::loadLabels()
{
    if (!m_library || !m_links.labels) {
        return done();
    }
    return m_links.labels->load();
}

QFuture<void> LibraryShellModels::loadSubmissions()
{
    if (!m_library || !m_links.submissions) {
        return done();
    }
    // Unlike the label store's, this load() is a coroutine and needs converting.
    return futureOf(m_links.submissions->load(), this);
}

QFuture<void> LibraryShellModels::backfillLabelsFromTracks()
{
    if (!m_library || !m_links.labels) {
        return done();
    }
    return m_links.labels->backfillFromTracks();
}

void LibraryShellModels::startFileAccessObservers()
{
    // The flag is set only after the model check, so a call made before attach() does not use up
    // the single start.
    if (!m_library || m_fileAccessStarted) {
        return;
    }
    m_fileAccessStarted = true;
    // The watcher may have been started elsewhere; it is started only when it is not listening
    // yet.
    if (m_links.mounts && !m_links.mounts->isListening()) {
        m_links.mounts->start();
    }
    m_library->startFileAccessObservers(m_links.mounts);
    library::LibraryViewModel* model = m_library.get();
    m_bus.observe(note::kTrackUnreachable, model,
                  [model](const UserInfo& info) { model->handleTrackUnreachable(info); });
    m_bus.observe(note::kPlayRecorded, model,
                  [model](const UserInfo& info) { model->handlePlayRecorded(info); });
}

// Tests the import links and not just the model, because the watched folders reach the model as
// part of those links.
QFuture<void> LibraryShellModels::loadWatchedFolders()
{
    if (!isImportLinked()) {
        return done();
    }
    return futureOf(m_library->loadWatchedFolders(), this);
}

QFuture<void> LibraryShellModels::rescanWatchedFolders(bool userRequested)
{
    if (!isImportLinked()) {
        return done();
    }
    return futureOf(m_library->rescanWatchedFolders(userRequested), this);
}

void LibraryShellModels::startAnalysisWorker()
{
    if (!m_library) {
        return;
    }
    // The worker needs its library before it starts, as it works through that model's tracks.
    m_worker->setLibrary(m_library.get());
    m_worker->start();
}

QFuture<int> LibraryShellModels::enqueueUnanalysedTracks()
{
    if (!m_library) {
        return QtFuture::makeReadyFuture(0);
    }
    return futureOf<int>(m_library->enqueueUnanalysedTracks(), this);
}

QFuture<void> LibraryShellModels::cancelAnalysis()
{
    return run(&library::LibraryViewModel::cancelAnalysis);
}

// Without a model the answer is a default-constructed impact, ready at once.
QFuture<CancelAnalysisImpact> LibraryShellModels::fetchCancelImpact()
{
    if (!m_library) {
        return QtFuture::makeReadyFuture(CancelAnalysisImpact{});
    }
    return futureOf<CancelAnalysisImpact>(m_library->fetchCancelAnalysisImpact(), this,
                                          [](const CancelAnalysisImpact& impact) { return impact; });
}

bool LibraryShellModels::canImport() const { return isImportLinked(); }

void LibraryShellModels::importPaths(const QStringList& paths)
{
    if (isImportLinked()) {
        m_library->startImport(paths);
    }
}

void LibraryShellModels::importFolder(const QString& folder)
{
    // Nobody waits for this import. Dropping the future does not cancel the coroutine, which runs
    // on by itself.
    if (isImportLinked() && !folder.isEmpty()) {
        (void)futureOf(m_library->importOrWatchFolder(folder), this);
    }
}

void LibraryShellModels::addWatchedFolder(const QString& folder)
{
    if (!isImportLinked() || folder.isEmpty()) {
        return;
    }
    // The model and the path are parameters, not captures. A coroutine copies its parameters into
    // its own frame, while captures stay in the lambda object, which is gone once this function
    // returns with the task still suspended.
    auto adding = [](library::LibraryViewModel* model, QString path) -> QCoro::Task<> {
        const std::optional<QString> refusal = co_await model->addWatchedFolder(path);
        // An empty optional means the folder was accepted; otherwise the text becomes the alert.
        if (refusal) {
            model->setWatchAlert(refusal);
        }
    };
    (void)futureOf(adding(m_library.get(), folder), this);
}

// Without import links there is no import to cancel, so only the sheet is closed.
void LibraryShellModels::cancelImport()
{
    if (isImportLinked()) {
        m_library->cancelImport();
    } else {
        m_importSession.setShowingImportSheet(false);
    }
}

// False until the first load has finished, so a library that is still loading is not mistaken for
// an empty one.
bool LibraryShellModels::isLibraryEmpty() const
{
    return m_library && m_library->didInitialLoad() && m_library->tracks().isEmpty();
}

bool LibraryShellModels::hasLiveTrack(const QString& trackId) const
{
    return m_library && m_library->tracks().contains(trackId);
}

bool LibraryShellModels::isOwnWorkTrack(const QString& trackId) const
{
    // find() gives null for an unknown id, which counts as not own work.
    const storage::Track* track = m_library ? m_library->tracks().find(trackId) : nullptr;
    return track && track->isOwnWork;
}

// Any status other than Completed counts: of 10 tracks with 7 completed, the result is 3. Each
// call walks the whole list.
int LibraryShellModels::notCompletedTrackCount() const
{
    if (!m_library) {
        return 0;
    }
    int count = 0;
    for (const storage::Track& track : m_library->tracks().tracks()) {
        if (track.analysisStatus != analysis::AnalysisStatus::Completed) {
            ++count;
        }
    }
    return count;
}

bool LibraryShellModels::isAnalysisInFlight() const
{
    return m_library && m_library->isAnalysisInFlight();
}

// Reduces the model's alert to the track title, the one part handed to the shell.
std::optional<QString> LibraryShellModels::reachabilityAlert() const
{
    if (!m_library || !m_library->reachabilityAlert()) {
        return std::nullopt;
    }
    return m_library->reachabilityAlert()->trackTitle;
}

void LibraryShellModels::clearReachabilityAlert()
{
    if (m_library) {
        m_library->setReachabilityAlert(std::nullopt);
    }
}

bool LibraryShellModels::hasWatchedFolders() const
{
    return m_library && !m_library->watchedFolders().empty();
}

bool LibraryShellModels::isFindingNewFiles() const
{
    return m_library && m_library->isFindingNewFiles();
}

std::optional<QString> LibraryShellModels::watchAlert() const
{
    return m_library ? m_library->watchAlert() : std::nullopt;
}

void LibraryShellModels::clearWatchAlert()
{
    // Sets the alert only when there is one to clear, so repeated calls leave the model alone.
    if (m_library && m_library->watchAlert()) {
        m_library->setWatchAlert(std::nullopt);
    }
}

// Read from the session store, so the prompt is available even before a library is attached.
std::optional<QString> LibraryShellModels::watchImportPromptDetail() const
{
    const auto& prompt = m_importSession.watchImportPrompt();
    return prompt ? std::optional<QString>(prompt->detail) : std::nullopt;
}

std::optional<QString> LibraryShellModels::watchMissingPromptMessage() const
{
    const auto& prompt = m_importSession.watchMissingPrompt();
    return prompt ? std::optional<QString>(prompt->message) : std::nullopt;
}

bool LibraryShellModels::isShowingImportSheet() const
{
    return m_importSession.isShowingImportSheet();
}

void LibraryShellModels::setShowingImportSheet(bool showing)
{
    m_importSession.setShowingImportSheet(showing);
}

QFuture<void> LibraryShellModels::computeMissingWaveforms()
{
    return run(&library::LibraryViewModel::computeMissingWaveforms);
}

}  // namespace quelto::app
