/*
 * Builds the settings screen and gives its panes bundles of closures in place of the application's
 * models. The closures look up the library model when they are called, because it may not exist
 * until a library opens. A pane reads its data through one closure and registers a callback
 * through another, which tells it when to read again. Library changes run as coroutines with a
 * longer-lived object as context, while slow database work runs on the thread pool. The context
 * and its services must outlive the screen.
 */
#include "app/views/settings_screen.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

#include <QDateTime>
#include <QFutureWatcher>
#include <QtConcurrent>

#include "app/app_context.h"
#include "app/app_notifications.h"
#include "app/column_layouts.h"
#include "app/library_shell_models.h"
#include "app/views/import_panels.h"
#include "analysis/analysis_worker.h"
#include "labels/reference_curve_store.h"
#include "library/library_table_columns.h"
#include "library/library_view_model.h"
#include "library/tag_counts.h"
#include "platform/logger.h"
#include "platform/preferences.h"
#include "playback/playback_service.h"
#include "playback/views/playback_settings_pane.h"
#include "settings/artist_profile.h"
#include "settings/keys.h"
#include "settings/maintenance_runs.h"
#include "settings/views/appearance_pane.h"
#include "settings/views/artist_pane.h"
#include "settings/views/data_pane.h"
#include "settings/views/diagnostics_pane.h"
#include "settings/views/audio_pane.h"
#include "settings/views/general_pane.h"
#include "settings/views/settings_view.h"
#include "settings/views/tags_pane.h"
#include "stats/views/csv_export.h"
#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "watch/watch_folder_logic.h"

namespace quelto::app {

namespace {

using namespace settings::views;

// Starts a model operation that runs to its end on its own; the model is its context.
void start(QCoro::Task<> task, QObject* context)
{
    // The task carries no result, so the callback is empty; QCoro::connect skips it if the context
    // object is destroyed first.
    QCoro::connect(std::move(task), context, [] {});
}

// The library is open (not the recovery screen) and its model is wired.
bool libraryOpen(AppContext& context)
{
    // Ready alone is not enough: the model is attached on the same state signal, so the state can
    // be Ready shortly before the model is wired.
    return context.bootstrap().state() == storage::DatabaseBootstrap::State::Ready &&
           context.library().isBound();
}

// The callback runs after every state change, a failure or a return to loading included, so it has
// to ask for the current state itself.
void observeLibraryOpen(AppContext& context, QObject* receiver, std::function<void()> onChange)
{
    // Queued: the library model is attached to the new pool on the same signal.
    QObject::connect(&context.bootstrap(), &storage::DatabaseBootstrap::stateChanged, receiver,
                     [onChange = std::move(onChange)] { onChange(); }, Qt::QueuedConnection);
}

// Runs `connectTo` with the library model once it exists, while `receiver` lives: at once when
// it does, else when the library first opens (the model is made then, on the same signal). A
// pane built while the recovery screen shows thereby follows the library that a retry or a
// reset opens, without being shown again.
void withLibraryModel(AppContext& context, QObject* receiver,
                      std::function<void(library::LibraryViewModel& model)> connectTo)
{
    LibraryShellModels& shell = context.library();
    if (library::LibraryViewModel* model = shell.library()) {
        connectTo(*model);
        return;
    }
    // The lambda must end its own connection, whose handle exists only after connect returns. The
    // shared pointer lets the lambda hold a place that is filled afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &context.bootstrap(), &storage::DatabaseBootstrap::stateChanged, receiver,
        [&shell, connection, connectTo = std::move(connectTo)] {
            // A state change that brings no model leaves the connection waiting: after Failed it
            // stays in place, and a later Ready from a retry can still serve it.
            if (library::LibraryViewModel* model = shell.library()) {
                const auto connectOnce = connectTo;  // outlives the connection it ends
                // Disconnecting before the call keeps a later state change from connecting the
                // same receiver a second time.
                QObject::disconnect(*connection);
                connectOnce(*model);
            }
        },
        Qt::QueuedConnection);
}

WatchedFoldersLinks folderLinks(AppContext& context)
{
    LibraryShellModels& shell = context.library();
    WatchedFoldersLinks links;
    links.isLibraryOpen = [&context] { return libraryOpen(context); };
    links.folders = [&shell] {
        std::vector<WatchedFolderRow> rows;
        library::LibraryViewModel* model = shell.library();
        if (!model) {
            return rows;
        }
        // The time is taken once for the whole list, so all labels count from the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        for (const watch::WatchedFolderItem& item : model->watchedFolders()) {
            rows.push_back({item.id.value, item.displayPath,
                            watch::WatchFolderLogic::lastScanLabel(item.lastScannedAt, now), item.available});
        }
        return rows;
    };
    links.isFindingNewFiles = [&shell] { return shell.isFindingNewFiles(); };
    // The result is dropped, so the pane is not held up by the loading.
    links.load = [&shell] { (void)shell.loadWatchedFolders(); };
    links.choose = [&shell](QWidget* parent) { chooseWatchedFolder(parent, shell); };
    links.rescan = [&shell] { (void)shell.rescanWatchedFolders(true); };
    links.remove = [&shell](const QString& id) {
        if (library::LibraryViewModel* model = shell.library()) {
            // The id is passed on without checking it against the rows, and the pane gets no
            // answer from this call.
            start(model->removeWatchedFolder(id), model);
        }
    };
    links.observe = [&shell, &context](QObject* receiver, std::function<void()> onChange) {
        // This connection takes a copy of the callback, because the next line moves it away. The
        // two statements cannot change places.
        QObject::connect(&shell, &ShellModels::watchStateChanged, receiver, onChange);
        observeLibraryOpen(context, receiver, std::move(onChange));
    };
    return links;
}

TagsPaneLinks tagLinks(AppContext& context)
{
    LibraryShellModels& shell = context.library();
    TagsPaneLinks links;
    links.tags = [&shell, &context] {
        std::vector<TagListEntry> entries;
        library::LibraryViewModel* model = shell.library();
        if (!model || !libraryOpen(context)) {
            return entries;  // no rows, so no Delete, while the library is not open
        }
        // The counts are worked out in one pass for all tags. A tag without tracks has no entry in
        // the hash, and value() then gives 0, so it is still listed.
        const QHash<QString, qint64> counts = library::trackCountsByTag(model->trackTagMap());
        entries.reserve(model->allTags().size());
        for (const storage::Tag& tag : model->allTags()) {
            entries.push_back({tag.id.value, tag.name, counts.value(tag.id.value)});
        }
        return entries;
    };
    links.deleteTag = [&shell](const QString& id) {
        if (library::LibraryViewModel* model = shell.library()) {
            start(model->deleteTag(id), model);
        }
    };
    links.observe = [&context](QObject* receiver, std::function<void()> onChange) {
        // The callback is copied here because it is needed again below. The plain receiver pointer
        // can be captured, since the function is either called at once or through a connection
        // that ends with the receiver.
        withLibraryModel(context, receiver, [receiver, onChange](library::LibraryViewModel& model) {
            QObject::connect(&model, &library::LibraryViewModel::tagsChanged, receiver, onChange);
        });
        // After the connection above (both are queued): the pane reloads on the open library.
        observeLibraryOpen(context, receiver, std::move(onChange));
    };
    return links;
}

AudioPaneLinks audioLinks(AppContext& context)
{
    // Both closures and the jobs they start share the store. A job holds its own reference, so the
    // store stays alive until the job ends, even if the pane and its links are gone by then.
    auto store = std::make_shared<labels::ReferenceCurveStore>(context.database(), context.preferences());
    NotificationBus& bus = context.bus();
    AudioPaneLinks links;
    links.fetchCurves = [store] {
        return QtConcurrent::run([store] {
            Result<QList<labels::CustomReferenceCurve>> curves = store->fetchCustomCurves();
            // A failed fetch gives an empty list, so the pane cannot tell it from a library
            // without custom curves.
            return curves ? *curves : QList<labels::CustomReferenceCurve>{};
        });
    };
    links.deleteCurve = [store](const QString& id) {
        // The error is dropped, so the finished future says only that the attempt is over, not
        // that the curve is gone.
        return QtConcurrent::run([store, id] { (void)store->deleteCustomCurve(id); });
    };
    links.postCurveChanged = [&bus] { bus.post(note::kCustomCurveChanged); };
    links.observeCurveChanged = [&bus, &context](QObject* receiver, std::function<void()> onChange) {
        // The bus hands over a UserInfo that the callback does not take, hence the wrapper. It
        // copies the callback, which is moved only in the last call.
        bus.observe(note::kCustomCurveChanged, receiver, [onChange](const UserInfo&) { onChange(); });
        // The curves are the library's: a library that opens brings its own.
        observeLibraryOpen(context, receiver, std::move(onChange));
    };
    // The bus belongs to the application and not to the pane, so it is still there as a context
    // object after the pane has closed.
    links.workContext = &bus;
    return links;
}

ArtistPaneLinks artistLinks(AppContext& context)
{
    storage::DatabaseManager& database = context.database();
    NotificationBus& bus = context.bus();
    ArtistPaneLinks links;
    links.store = &context.artistProfile();
    links.scan = [&database](settings::ArtistProfile profile) {
        // The pool is fetched at the time of the scan, and the job keeps a shared reference. A
        // library that is closed or replaced meanwhile does not destroy the pool under the running
        // scan.
        std::shared_ptr<storage::DatabasePool> pool = database.pool();
        if (!pool) {
            // Without a pool the caller gets a finished future with an empty optional, so it can
            // handle both cases in the same way.
            return QtFuture::makeReadyFuture(std::optional<int>());
        }
        // The job owns its copy of the profile, so edits made during the scan do not reach it.
        return QtConcurrent::run([pool, profile = std::move(profile)] {
            return settings::ArtistProfileStore::tryApplyToLibrary(profile, *pool);
        });
    };
    // This only posts the notification; the reset is left to whoever observes it, unlike the reset
    // link of the data pane, which runs the reset itself.
    links.postResetLibrary = [&bus] { bus.post(note::kResetLibrary); };
    links.isLibraryOpen = [&context] { return libraryOpen(context); };
    links.observeLibraryOpen = [&context](QObject* receiver, std::function<void()> onChange) {
        observeLibraryOpen(context, receiver, std::move(onChange));
    };
    return links;
}

DataPaneLinks dataLinks(AppContext& context)
{
    LibraryShellModels& shell = context.library();
    storage::DatabaseManager& database = context.database();
    Preferences& preferences = context.preferences();
    DataPaneLinks links;
    links.missingFileCount = [&shell]() -> qint64 {
        library::LibraryViewModel* model = shell.library();
        if (!model) {
            return 0;
        }
        const auto& tracks = model->tracks().tracks();
        // The count walks the whole list at each call and keeps no total, so it cannot drift from
        // the rows. With three tracks of which one is Unreachable it gives 1.
        return std::count_if(tracks.begin(), tracks.end(), [](const storage::Track& track) {
            return track.analysisStatus == analysis::AnalysisStatus::Unreachable;
        });
    };
    links.trashCount = [&shell]() -> qint64 {
        library::LibraryViewModel* model = shell.library();
        return model ? model->trashedTracks().size() : 0;
    };
    links.observeTracks = [&context](QObject* receiver, std::function<void()> onChange) {
        withLibraryModel(context, receiver, [receiver, onChange](library::LibraryViewModel& model) {
            // One callback serves both lists, because the missing-file count comes from the first
            // and the trash count from the second. Moving a track to the trash can therefore call
            // it more than once.
            for (library::TrackList* list : {&model.tracks(), &model.trashedTracks()}) {
                QObject::connect(list, &QAbstractItemModel::modelReset, receiver, onChange);
                QObject::connect(list, &QAbstractItemModel::rowsInserted, receiver, onChange);
                QObject::connect(list, &QAbstractItemModel::rowsRemoved, receiver, onChange);
                QObject::connect(list, &QAbstractItemModel::dataChanged, receiver, onChange);
            }
        });
    };
    links.exportCsv = [&database](DataExport kind, QWidget* parent) {
        std::shared_ptr<storage::DatabasePool> pool = database.pool();
        // There is no default case, so a compiler can warn when a new kind of export is added
        // without a branch here.
        switch (kind) {
        case DataExport::Tracks:
            stats::csvExportTracks(pool, std::nullopt, QStringLiteral("tracks"), parent);
            break;
        case DataExport::Labels:
            stats::csvExportLabels(pool, std::nullopt, QStringLiteral("labels"), parent);
            break;
        case DataExport::Submissions:
            stats::csvExportSubmissions(pool, std::nullopt, QStringLiteral("submissions"), parent);
            break;
        case DataExport::Playlists:
            stats::csvExportPlaylists(pool, parent);
            break;
        }
    };
    links.trashUnreachable = [&shell] {
        if (library::LibraryViewModel* model = shell.library()) {
            start(model->trashUnreachableTracks(), model);
        }
    };
    links.emptyTrash = [&shell](std::function<void(bool)> done) {
        library::LibraryViewModel* model = shell.library();
        if (!model) {
            return;
        }
        // The purge reloads the trash only once it committed; a failure leaves it as it was.
        auto purge = [](library::LibraryViewModel* target,
                        std::function<void(bool)> onPurged) -> QCoro::Task<> {
            // The model and the callback are parameters and not captures: the lambda object is
            // gone while the coroutine is suspended, but parameters live in the coroutine's own
            // frame.
            co_await target->emptyRecentlyDeleted();
            // Success is read from the trash itself. If three tracks were in it and the purge
            // failed, three are still listed and the callback gets false; a trash that was empty
            // from the start gives true.
            onPurged(target->trashedTracks().size() == 0);
        };
        start(purge(model, std::move(done)), model);
    };
    links.resetColumnLayouts = [&preferences] { resetColumnLayouts(preferences); };
    links.isLibraryOpen = [&context] { return libraryOpen(context); };
    links.observeLibraryOpen = [&context](QObject* receiver, std::function<void()> onChange) {
        observeLibraryOpen(context, receiver, std::move(onChange));
    };
    // The maintenance runs belong to the context, so their state outlasts a pane that is closed
    // and built again.
    links.runs = &context.maintenance();
    links.resetLibrary = [&context] {
        auto reset = [](AppContext& app) -> QCoro::Task<> {
            // The wrapper awaits a task with a bool result and drops that result, because start()
            // takes only tasks without one.
            QCoro::Task<bool> resetting = app.resetLibrary();
            co_await resetting;
        };
        // The reset needs no library model, so it can also run where none exists; the bus serves
        // as the context object instead.
        start(reset(context), &context.bus());
    };
    return links;
}

}  // namespace

QWidget* makeSettingsScreen(AppContext& context, ui::ThemeManager& themes, QWidget* parent)
{
    Preferences& preferences = context.preferences();
    // The view receives this closure and can call it after this function has returned. Capturing
    // the local reference by reference binds the Preferences object itself, so it stays valid. The
    // panes are made without a parent, which the view has to supply.
    const auto panes = [&context, &themes, &preferences](int paneId) -> QWidget* {
        // The ids are fixed names for the panes and not positions, so their order here does not
        // matter. Id 4 has no pane and gives nullptr, like any unknown id.
        switch (paneId) {
        case 0:
            return new GeneralPane(preferences, folderLinks(context));
        case 1:
            return new AudioPane(preferences, audioLinks(context));
        case 2:
            return new ArtistPane(artistLinks(context));
        case 3:
            return new AppearancePane(preferences, themes);
        case 6: {
            CrashReporter& reporter = context.crashReporter();
            DiagnosticsPaneLinks links;
            links.sessionLogPath = [] { return Logger::sessionFilePath(); };
            // Without an endpoint reporting never runs, whatever the choice: no restart note.
            if (CrashReporter::reportUrl(defaultCrashReporterOptions().endpoint)) {
                // The value is read once, while the pane is built. It tells whether reporting runs
                // now, which a later change of the preference does not alter in the pane.
                links.crashReportingRunning = reporter.isEnabled();
            }
            links.setCrashReportingPreference = [&reporter](bool on) { reporter.setEnabledPreference(on); };
            return new DiagnosticsPane(preferences, std::move(links));
        }
        case 7: {
            playback::PlaybackService& player = context.playback();
            NotificationBus& bus = context.bus();
            // The braces fill the pane's actions in order: the first makes the player apply
            // loudness matching again, the second posts the notification on which the player bar
            // reloads its bands.
            return new playback::views::PlaybackSettingsPane(
                preferences, {[&player] { player.applyLoudnessMatching(); },
                              [&bus] { bus.post(note::kPlaybackBandsChanged); }});
        }
        case 5:
            return new DataPane(dataLinks(context));
        case 8:
            return new TagsPane(tagLinks(context));
        default:
            return nullptr;
        }
    };
    return new SettingsView(preferences, panes, parent);
}

}  // namespace quelto::app
