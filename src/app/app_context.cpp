#include "app/app_context.h"

#include <QDeadlineTimer>
#include <QDir>
#include <cstdlib>

#include "analysis/waveform_peaks_cache.h"
#include "app/app_notifications.h"
#include "app/launch_sequence.h"
#include "app/library_shell_models.h"
#include "platform/logger.h"
#include "app/shell_models.h"
#include "import/ffmpeg_tag_reader.h"
#include "import/import_service.h"
#include "import/import_session_store.h"
#include "import/metadata_reader.h"
#include "import/staging.h"
#include "labels/labels_view_model.h"
#include "submissions/submissions_view_model.h"
#include "labels/spectrum_cache.h"
#include "platform/ffmpeg_locator.h"
#include "platform/heap_release.h"
#include "platform/input_event_clock.h"
#include "platform/instance_channel.h"
#include "platform/mount_watcher.h"
#include "platform/preferences.h"
#include "storage/artwork_cache.h"
#include "playback/eq_tap_state.h"
#include "playback/ffmpeg_audio_backend.h"
#include "playback/playback_library.h"
#include "playback/playback_service.h"
#include "analysis/analysis_worker.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "settings/artist_profile.h"
#include "settings/library_reset.h"
#include "settings/maintenance_runs.h"
#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"

namespace quelto::app {

AppContext::Options AppContext::defaultOptions()
{
    return {Preferences::defaultFilePath(), storage::DatabaseManager::defaultLibraryFolder(),
            QDir::tempPath(), defaultCrashReporterOptions(), UpdaterController::defaultOptions()};
}

bool AppContext::handOverToRunningInstance(const Options& options)
{
    return InstanceChannel::requestRaise(options.libraryFolder);
}

AppContext::AppContext(Options options) : m_options(std::move(options))
{
    tuneAllocator();
    m_preferences = std::make_unique<Preferences>(m_options.settingsFile);
    m_crashReporter = std::make_unique<CrashReporter>(*m_preferences, m_options.crashReporting);
    m_bus = std::make_unique<NotificationBus>();
    m_artistProfile = std::make_unique<settings::ArtistProfileStore>(*m_preferences);
    // The state objects, in the order the start declares them: the database bootstrap, the
    // library model with the label and submission stores and the import session, the update
    // controller, then the player.
    m_database = std::make_unique<storage::DatabaseManager>(m_options.libraryFolder);
    storage::DatabaseBootstrap::Hooks hooks;
    hooks.capture = [reporter = m_crashReporter.get()](const Error& error,
                                                       const QMap<QString, QString>& extras) {
        reporter->capture(error, extras);
    };
    m_bootstrap = std::make_unique<storage::DatabaseBootstrap>(*m_database, std::move(hooks));
    // Once this process holds the library (from the moment it takes the lock, before the
    // database opens, whether it opens or not), a later launch on it finds this window instead
    // of the library locked.
    m_instanceChannel = std::make_unique<InstanceChannel>(m_options.libraryFolder);
    QObject::connect(m_bootstrap.get(), &storage::DatabaseBootstrap::libraryClaimed,
                     m_instanceChannel.get(), [this] {
                         if (m_database->holdsLibrary()) {
                             m_instanceChannel->listen();
                         }
                     });
    QObject::connect(m_bootstrap.get(), &storage::DatabaseBootstrap::stateChanged,
                     m_instanceChannel.get(), [this](storage::DatabaseBootstrap::State state) {
                         if (state != storage::DatabaseBootstrap::State::Loading &&
                             m_database->holdsLibrary()) {
                             m_instanceChannel->listen();
                         }
                     });
    m_importSession = std::make_unique<import::ImportSessionStore>();
    m_metadataReader =
        std::make_unique<import::MetadataReader>(import::systemFfmpegLookup(), m_preferences.get());
    m_importService = std::make_unique<import::ImportService>(*m_database, *m_metadataReader,
                                                              *m_preferences, m_importSession.get());
    m_importThread.setObjectName(QStringLiteral("quelto-import"));
    m_importService->moveToThread(&m_importThread);
    m_importThread.start();
    m_labels = std::make_unique<labels::LabelsViewModel>(*m_database);
    m_submissions = std::make_unique<submissions::SubmissionsViewModel>(*m_database);
    // A submission made to be opened brings the tracker forward on it.
    QObject::connect(m_submissions.get(), &submissions::SubmissionsViewModel::openInTracker,
                     m_submissions.get(), [this](const QString& id) {
                         m_bus->post(note::kOpenSubmissionInTracker,
                                     {{info::kSubmissionId.toString(), id}});
                     });
    m_mounts = std::make_unique<MountWatcher>();
    m_peaksCache = std::make_unique<analysis::WaveformPeaksCache>(
        analysis::WaveformPeaksCache::databaseLoader(*m_database));
    m_artworkCache = std::make_unique<library::ArtworkCache>();
    m_spectrumCache = std::make_unique<labels::SpectrumCache>();
    const Result<QString> ffmpeg = FfmpegLocator::locate();
    if (!ffmpeg) {
        Logger::analysis().error(ffmpeg.error().message);
    }
    auto models = std::make_unique<LibraryShellModels>(
        *m_bus, *m_importSession, *m_preferences, m_crashReporter->hooks(),
        library::AnalysisServices::system(ffmpeg.value_or(QString()), m_options.temporaryFolder));
    LibraryShellModels* library = models.get();
    m_library = library;
    LibraryLinks links;
    links.importService = m_importService.get();
    links.mounts = m_mounts.get();
    links.labels = m_labels.get();
    links.submissions = m_submissions.get();
    links.artworkFolder = m_database->artworkFolder();
    links.stagingFolder = m_options.temporaryFolder;
    links.peaksCache = m_peaksCache.get();
    links.artworkCache = m_artworkCache.get();
    links.spectrumCache = m_spectrumCache.get();
    links.currentTrackId = [this]() -> std::optional<QString> {
        if (!m_playback || !m_playback->hasCurrentTrack()) {
            return std::nullopt;
        }
        return m_playback->currentTrackId();
    };
    links.stopPlayback = [this] {
        if (m_playback) {
            m_playback->stop();
        }
    };
    library->setLinks(std::move(links));
    m_models = std::move(models);
    // The library model works on the open database: it is made when the library first opens.
    QObject::connect(m_bootstrap.get(), &storage::DatabaseBootstrap::stateChanged, library,
                     [this, library](storage::DatabaseBootstrap::State state) {
                         if (state == storage::DatabaseBootstrap::State::Ready) {
                             library->attach(m_database->pool());
                             libraryReplaced();
                             followLibraryInPlayer();
                         }
                     });
    // A saved or deleted custom reference curve changes what the labels show.
    m_bus->observe(note::kCustomCurveChanged, m_labels.get(), [this](const UserInfo&) {
        if (m_library->isBound()) {
            (void)m_labels->load();
        }
    });
    m_updater = std::make_unique<UpdaterController>(m_options.updates);
    m_playback = makePlayer();
    followLibraryInPlayer();
    m_launch = std::make_unique<LaunchSequence>(*m_models);
    settings::MaintenanceRunner::Links maintenance;
    maintenance.pool = [this] { return m_database->pool(); };
    maintenance.services = settings::MaintenanceServices::system(m_options.temporaryFolder);
    maintenance.services.clearWaveformCache = [this] { m_peaksCache->removeAll(); };
    maintenance.services.clearSpectrumCache = [this] { m_spectrumCache->clear(); };
    maintenance.postResetLibrary = [this] { m_bus->post(note::kResetLibrary); };
    m_maintenance = std::make_unique<settings::MaintenanceRunner>(std::move(maintenance));
}

void AppContext::libraryReplaced()
{
    if (m_maintenance) {
        m_maintenance->forgetResults();
    }
}

QCoro::Task<bool> AppContext::resetLibrary()
{
    settings::LibraryResetServices services;
    services.clearModel = [this]() -> QCoro::Task<> {
        if (library::LibraryViewModel* model = m_library->library()) {
            QCoro::Task<> clearing = model->clearForLibraryReset();
            co_await clearing;
        }
    };
    services.stopPlayback = [this] { m_playback->stop(); };
    services.libraryEmptied = [this] { libraryReplaced(); };
    services.resumeAnalysis = [this] { m_library->analysisWorker().resume(); };
    services.postClearOnscreenFilters = [this] { m_bus->post(note::kClearOnscreenFilters); };
    services.postResetLibrary = [this] { m_bus->post(note::kResetLibrary); };
    QCoro::Task<bool> resetting =
        settings::resetLibrary(m_database->pool(), *m_preferences, std::move(services), m_bus.get());
    co_return co_await resetting;
}

void AppContext::shutDown()
{
    if (m_shutDown) {
        return;
    }
    m_shutDown = true;
    Logger::app().info(QStringLiteral("QUELTO shutting down"));
    m_instanceChannel.reset();  // a launch from now on starts on its own
    const std::shared_ptr<storage::DatabasePool> pool = m_database->pool();
    // A long statement (a launch step on a big library, a large read) ends now instead of
    // holding the quit until it completes; its transaction rolls back.
    if (pool) {
        pool->interrupt();
    }
    m_launch->stop();
    m_maintenance->shutDown();  // ends the repair runs after the track in work
    if (m_playback->hasCurrentTrack()) {
        m_playback->stop();  // the sound ends at once
    }
    // A running import stops the file it reads (ffmpeg runs end at once); what it wrote stays.
    m_importService->stopImport();
    m_importThread.quit();
    if (!m_importThread.wait(QDeadlineTimer(kImportStopLimit))) {
        endWithStuckImport();
    }
    // The analysis queue: the measurement under way is abandoned (its ffmpeg ends, the track
    // goes back to the queue) and the model's own work ends.
    if (m_library) {
        m_library->shutDown();
    }
    // Every write handed to the library so far has committed (or rolled back): the writes run
    // one after another, so an empty one comes last.
    if (pool) {
        pool->writeAsync([](SQLite::Database&) {}).waitForFinished();
    }
    if (m_preferences) {
        m_preferences->sync();
    }
}

AppContext::~AppContext()
{
    shutDown();
    m_launch.reset();
    m_maintenance.reset();
    m_updater.reset();
    m_playback.reset();
    m_models.reset();
    m_mounts.reset();
    m_artworkCache.reset();  // after the model, which tells it of changed artwork
    m_spectrumCache.reset();  // after the model, which reads it and tells it of changes
    m_peaksCache.reset();  // after the model, which tells it of changed peaks
    m_submissions.reset();
    m_labels.reset();
    m_importService.reset();
    m_metadataReader.reset();
    m_importSession.reset();
    m_bootstrap.reset();
    m_database.reset();  // releases the library's instance lock
    m_bus.reset();
    m_crashReporter.reset();
    if (m_preferences) {
        m_preferences->sync();
    }
}

void AppContext::endWithStuckImport()
{
    // Only a read stuck in the kernel (a volume that does not answer) gets here. The import
    // thread still uses the services, so they cannot be taken down under it; the process ends
    // instead, with a failure status since it did not shut down in order. The database keeps
    // every committed import: its journal undoes an open write.
    Logger::app().error(QStringLiteral("The import did not stop within %1 ms of quitting; "
                                       "QUELTO ends without waiting for it")
                            .arg(kImportStopLimit.count()));
    if (m_preferences) {
        m_preferences->sync();
    }
    Logger::closeSessionFile();
    std::_Exit(EXIT_FAILURE);
}

void AppContext::followLibraryInPlayer()
{
    library::LibraryViewModel* model = m_library ? m_library->library() : nullptr;
    if (!model || !m_playback || m_playerFollowsLibrary) {
        return;
    }
    m_playerFollowsLibrary = true;
    // Whatever the list published (one row, a batch, a whole new list), the loaded track's row
    // is looked up by id: a hash probe, whatever the size of the library.
    playback::PlaybackService* player = m_playback.get();
    const library::TrackList& tracks = model->tracks();
    const auto follow = [player, &tracks] {
        if (!player->hasCurrentTrack()) {
            return;
        }
        if (const storage::Track* row = tracks.find(player->currentTrackId())) {
            player->followTrack(playback::PlaybackTrack::from(*row));
        }
    };
    QObject::connect(&tracks, &QAbstractItemModel::dataChanged, player, follow);
    QObject::connect(&tracks, &QAbstractItemModel::rowsInserted, player, follow);
    QObject::connect(&tracks, &QAbstractItemModel::modelReset, player, follow);
}

std::unique_ptr<playback::PlaybackService> AppContext::makePlayer()
{
    auto tap = std::make_shared<playback::EqTapState>();
    playback::PlaybackService::Hooks hooks;
    hooks.postTrackUnreachable = [bus = m_bus.get()](const QString& trackId, const QString& title,
                                                     bool alert) {
        bus->post(note::kTrackUnreachable, {{info::kTrackId.toString(), trackId},
                                            {info::kTitle.toString(), title},
                                            {info::kAlert.toString(), alert}});
    };
    hooks.postPlayRecorded = [bus = m_bus.get()](const QString& trackId, const QString& playedAt) {
        bus->post(note::kPlayRecorded, {{info::kTrackId.toString(), trackId},
                                        {info::kLastPlayedAt.toString(), playedAt}});
    };
    // A start's deadline counts from the click or key that asked for it.
    m_inputClock = std::make_unique<InputEventClock>();
    hooks.requestTime = [clock = m_inputClock.get()] { return clock->requestTime(); };
    // The next track of the queue starts with what the library says of it now.
    hooks.latestTrack = [this](const QString& trackId) -> std::optional<playback::PlaybackTrack> {
        const library::LibraryViewModel* model = m_library ? m_library->library() : nullptr;
        const storage::Track* row = model ? model->tracks().find(trackId) : nullptr;
        return row ? std::optional(playback::PlaybackTrack::from(*row)) : std::nullopt;
    };
    auto library = playback::makeDatabasePlaybackLibrary(
        [database = m_database.get()] { return database->pool(); });
    return std::make_unique<playback::PlaybackService>(
        std::make_unique<playback::FfmpegAudioBackend>(tap), tap, *m_preferences,
        std::move(library), std::move(hooks));
}

void AppContext::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_crashReporter->attachToLogger();
    m_crashReporter->start();
    import::StagingCopies::removeLeftovers(m_options.temporaryFolder);
    m_updater->start();
    m_heapRelease = std::make_unique<HeapReleaser>(HeapReleaser::Timing{kHeapReleaseInterval});
}

}  // namespace quelto::app
