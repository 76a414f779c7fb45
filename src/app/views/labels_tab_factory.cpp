/*
 * Assembles the labels tab and its inspector from the application's shared objects, which reach
 * the views as callbacks and not as the context itself. addLabelInspector() fills in hooks, and
 * makeLabelsTab() takes the hooks by value and copies them into the tab's links, so the hooks have
 * to be complete before the tab is made. Changes flow back through Qt signals and the notification
 * bus. The callbacks hold references to the context and the window state, so both must outlive the
 * views.
 */
#include "app/views/labels_tab_factory.h"

#include "app/app_context.h"
#include "app/app_notifications.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "labels/label_csv_importer.h"
#include "labels/label_rows.h"
#include "labels/labels_view_model.h"
#include "labels/views/labels_tab.h"
#include "labels/reference_curve_store.h"
#include "labels/scoring_strictness.h"
#include "labels/spectrum_loader.h"
#include "labels/views/label_inspector.h"
#include "labels/views/new_label_sheet.h"
#include "app/app_links.h"
#include "platform/preferences.h"
#include "submissions/submissions_view_model.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "storage/database_manager.h"

namespace quelto::app {

namespace {

// The live tracks of the open library; none before it opens.
std::function<const std::vector<storage::Track>&()> liveTracks(AppContext& context)
{
    // The return type is spelled out because a lambda would otherwise return the vector by value,
    // and the caller's reference would point to a destroyed temporary. The library is looked up on
    // each call, so a callback made before the library opens finds the tracks afterwards.
    return [&context]() -> const std::vector<storage::Track>& {
        // Static, so that the reference handed out while no library is open stays valid.
        static const std::vector<storage::Track> none;
        library::LibraryViewModel* library = context.library().library();
        return library ? library->tracks().tracks() : none;
    };
}

}  // namespace

void addLabelInspector(AppContext& context, LabelsTabHooks& hooks)
{
    hooks.newLabelSheet = [&context](QWidget* parent) -> QDialog* {
        return labels::openNewLabelSheet(parent, {&context.labels(), liveTracks(context)});
    };
    // Runs once for each inspector wanted; everything below is set up anew for that inspector.
    hooks.makeInspector = [&context](std::function<void()> close, QWidget* parent) -> QWidget* {
        labels::LabelInspectorView::Links links;
        links.store = &context.labels();
        links.tracks = liveTracks(context);
        // Like the track count below, this asks for the library at call time and answers with an
        // empty result while none is open.
        links.artistsForLabel = [&context](const QString& name) {
            library::LibraryViewModel* library = context.library().library();
            return library ? library->artistsForLabel(name) : QStringList{};
        };
        links.trackCountForLabel = [&context](const QString& name) -> qint64 {
            library::LibraryViewModel* library = context.library().library();
            return library ? library->trackCountForLabel(name) : 0;
        };
        submissions::SubmissionsViewModel& submissions = context.submissions();
        links.hasLiveSubmission = [&submissions](const labels::LabelId& id) {
            // Walks the live pairs and compares the second half of each, the label's id, stopping
            // at the first match.
            for (const auto& pair : submissions.livePairs()) {
                if (pair.second == id.value) {
                    return true;
                }
            }
            return false;
        };
        // The callback shares ownership of the pool, which therefore lives at least as long as the
        // callback. The cache is a bare pointer into the context and has no such protection.
        std::shared_ptr<storage::DatabasePool> pool = context.database().pool();
        labels::SpectrumCache* cache = &context.spectrumCache();
        links.loadSpectra = [pool, cache](QSet<QString> ids) {
            return labels::loadBandSpectra(std::move(ids), cache, labels::poolSpectrumReader(pool));
        };
        // Held by the callback below alone, so this store goes away with the inspector's links.
        auto curves = std::make_shared<labels::ReferenceCurveStore>(context.database(),
                                                                    context.preferences());
        links.fetchCustomCurves = [curves] { return curves->fetchCustomCurvesAsync(); };
        Preferences& preferences = context.preferences();
        // The key and the "electronic" fallback match those in readInspectorSettings(); change
        // them together, or the two inspectors will start from different curves when nothing is
        // stored.
        links.storedCurveKey = [&preferences] {
            return preferences
                .stringValue(QString::fromLatin1(labels::kFrequencyReferenceCurveKey))
                .value_or(QStringLiteral("electronic"));
        };
        links.strictness = [&preferences] { return labels::currentStrictness(preferences); };
        links.openLink = [](const QUrl& link) { openLink(link); };
        NotificationBus& bus = context.bus();
        // Posted on the bus, so the inspector needs no knowledge of the view that answers.
        links.viewArtistInLibrary = [&bus](const QString& artistName) {
            bus.post(note::kViewArtistInLibrary, {{QStringLiteral("artistName"), artistName}});
        };
        links.onClose = std::move(close);
        // The links are moved away here; anything the inspector needs has to be set before this
        // line.
        auto* inspector = new labels::LabelInspectorView(std::move(links), parent);
        // These connections need the track list itself, so they are made only if a library is open
        // now. A reload, an edit in place, added rows and removed rows all lead to the same
        // refresh, and the inspector as context object ends the connections when it is destroyed.
        if (library::LibraryViewModel* library = context.library().library()) {
            const library::TrackList* tracks = &library->tracks();
            QObject::connect(tracks, &QAbstractItemModel::modelReset, inspector,
                             [inspector] { inspector->libraryChanged(); });
            QObject::connect(tracks, &QAbstractItemModel::dataChanged, inspector,
                             [inspector] { inspector->libraryChanged(); });
            QObject::connect(tracks, &QAbstractItemModel::rowsInserted, inspector,
                             [inspector] { inspector->libraryChanged(); });
            QObject::connect(tracks, &QAbstractItemModel::rowsRemoved, inspector,
                             [inspector] { inspector->libraryChanged(); });
        }
        QObject::connect(&submissions, &submissions::SubmissionsViewModel::submissionsChanged,
                         inspector, [inspector] { inspector->submissionsChanged(); });
        bus.observe(note::kCustomCurveChanged, inspector,
                    [inspector](const UserInfo&) { inspector->customCurvesChanged(); });
        QObject::connect(&preferences, &Preferences::changed, inspector,
                         [inspector](const QString& key) {
                             // The strictness widens or narrows the profile's corridor.
                             if (key == QLatin1String(labels::kFrequencyReferenceCurveKey) ||
                                 key == labels::kFitScoringStrictnessKey) {
                                 inspector->referenceSettingChanged();
                             }
                         });
        return inspector;
    };
    hooks.showInInspector = [](QWidget* inspector, const QString& labelId) {
        // The hook receives a plain QWidget; a null pointer or another kind of widget fails the
        // cast and nothing happens.
        if (auto* view = qobject_cast<labels::LabelInspectorView*>(inspector)) {
            view->setLabelId(labels::LabelId{labelId});
        }
    };
}

QWidget* makeLabelsTab(AppContext& context, MainWindowState& state, QWidget* parent,
                       LabelsTabHooks hooks)
{
    library::LibraryViewModel* library = context.library().library();
    labels::LabelRows::Sources sources;
    // With no library the track callbacks stay empty, and the rows get only the label store and
    // the submitted ids.
    if (library) {
        const library::TrackList& tracks = library->tracks();
        sources.trackModel = &tracks;
        // Unlike liveTracks(), these callbacks are bound to the track list of the library open at
        // this moment, so that list must outlive the rows' use of them.
        sources.tracks = [&tracks]() -> const std::vector<storage::Track>& {
            return tracks.tracks();
        };
        sources.forEachChangedRow = [&tracks](int first, int last,
                                              const std::function<void(int)>& visit) {
            tracks.forEachChangedRow(first, last, visit);
        };
        // Wraps the job maker because the track list expects one that returns its own PrepareJob
        // type. The token returned here is what removePreparer and preparedFor take to name this
        // preparer.
        sources.addPreparer = [&tracks](std::function<labels::TrackIndexJob()> makeJob) {
            return tracks.addPreparer(
                [makeJob = std::move(makeJob)]() -> library::PrepareJob { return makeJob(); });
        };
        sources.removePreparer = [&tracks](int token) { tracks.removePreparer(token); };
        sources.preparedFor = [&tracks](int token) { return tracks.preparedFor(token); };
        sources.announcedSplice = [&tracks] { return tracks.announcedSplice(); };
    }
    sources.store = &context.labels();
    sources.submittedLabelIds = hooks.submittedLabelIds;
    // Has no parent yet: the tab's constructor needs the rows first, and the tab adopts them
    // afterwards.
    auto* rows = new labels::LabelRows(std::move(sources));

    NotificationBus& bus = context.bus();
    storage::DatabaseManager& database = context.database();
    labels::LabelsTab::Links links;
    links.store = &context.labels();
    // One half of the selection's round trip: edits in the tab go to the window state, and
    // selectionsChanged below brings the state's set back, so a selection made elsewhere shows
    // here too.
    links.selectionEdited = [&state](const QSet<QString>& ids) { state.setLabelsSelection(ids); };
    links.viewTracksForLabel = [&bus](const QString& name) {
        bus.post(note::kViewTracksForLabel, {{info::kLabelName.toString(), name}});
    };
    links.resetLibrary = [&bus] { bus.post(note::kResetLibrary); };
    links.exportLabels = hooks.exportLabels;
    links.comparisonSheet = hooks.comparisonSheet;
    links.newLabelSheet = hooks.newLabelSheet;
    links.makeInspector = hooks.makeInspector;
    // Wrapped only when the hook is set. A lambda around an empty function would make the link
    // look usable and throw std::bad_function_call when called.
    if (hooks.showInInspector) {
        links.showInInspector = [show = hooks.showInInspector](QWidget* inspector,
                                                               const labels::Label& label) {
            show(inspector, label.id.value);
        };
    }
    // The pool is fetched when an import starts, not when the tab is built. The rows and the
    // mapping arrive by value and are moved on, which spares copying a large file's rows.
    links.runImport = [&database](std::vector<QStringList> csvRows,
                                  std::vector<labels::LabelImportColumn> mapping,
                                  labels::LabelConflictPolicy policy) {
        return labels::label_csv::importLabelsAsync(database.pool(), std::move(csvRows),
                                                    std::move(mapping), policy);
    };

    auto* tab = new labels::LabelsTab(*rows, context.preferences(), std::move(links), parent);
    // From here the tab owns the rows; as a child object they are deleted after the tab's own
    // destructor has run, so its reference to them holds until then.
    rows->setParent(tab);
    // Behind another tab the rows wait: they are made when the tab comes forward.
    const auto followSelectedTab = [rows, &state] {
        rows->setBehind(state.selectedTab() != AppTab::Labels);
    };
    // Called once by hand because the signal reports later changes only: a tab built behind
    // another one has to start with its rows waiting.
    followSelectedTab();
    QObject::connect(&state, &MainWindowState::selectedTabChanged, rows, followSelectedTab);
    // Takes over the selection the state already holds, which no signal would announce to a new
    // tab.
    tab->setSelectedIds(state.labelsSelection());
    QObject::connect(&state, &MainWindowState::selectionsChanged, tab,
                     [tab, &state] { tab->setSelectedIds(state.labelsSelection()); });
    bus.observe(note::kNewLabel, tab, [tab](const UserInfo&) { tab->openNewLabelSheet(); });
    // Optional: without this hook the rows are not told here when submissions change.
    if (hooks.observeSubmissions) {
        hooks.observeSubmissions(tab, [rows] { rows->submissionsChanged(); });
    }
    return tab;
}

}  // namespace quelto::app
