#include "app/views/labels_tab_factory.h"

#include "app/app_context.h"
#include "app/app_notifications.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "labels/label_csv_importer.h"
#include "labels/label_rows.h"
#include "labels/labels_view_model.h"
#include "labels/views/labels_tab.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "storage/database_manager.h"

namespace quelto::app {

QWidget* makeLabelsTab(AppContext& context, MainWindowState& state, QWidget* parent,
                       LabelsTabHooks hooks)
{
    library::LibraryViewModel* library = context.library().library();
    labels::LabelRows::Sources sources;
    if (library) {
        const library::TrackList& tracks = library->tracks();
        sources.trackModel = &tracks;
        sources.tracks = [&tracks]() -> const std::vector<storage::Track>& {
            return tracks.tracks();
        };
    }
    sources.store = &context.labels();
    sources.submittedLabelIds = hooks.submittedLabelIds;
    auto* rows = new labels::LabelRows(std::move(sources));

    NotificationBus& bus = context.bus();
    storage::DatabaseManager& database = context.database();
    labels::LabelsTab::Links links;
    links.store = &context.labels();
    links.selectionEdited = [&state](const QSet<QString>& ids) { state.setLabelsSelection(ids); };
    links.viewTracksForLabel = [&bus](const QString& name) {
        bus.post(note::kViewTracksForLabel, {{info::kLabelName.toString(), name}});
    };
    links.resetLibrary = [&bus] { bus.post(note::kResetLibrary); };
    links.exportLabels = hooks.exportLabels;
    links.comparisonSheet = hooks.comparisonSheet;
    links.newLabelSheet = hooks.newLabelSheet;
    links.makeInspector = hooks.makeInspector;
    if (hooks.showInInspector) {
        links.showInInspector = [show = hooks.showInInspector](QWidget* inspector,
                                                               const labels::Label& label) {
            show(inspector, label.id.value);
        };
    }
    links.runImport = [&database](std::vector<QStringList> csvRows,
                                  std::vector<labels::LabelImportColumn> mapping,
                                  labels::LabelConflictPolicy policy) {
        return labels::label_csv::importLabelsAsync(database.pool(), std::move(csvRows),
                                                    std::move(mapping), policy);
    };

    auto* tab = new labels::LabelsTab(*rows, context.preferences(), std::move(links), parent);
    rows->setParent(tab);
    tab->setSelectedIds(state.labelsSelection());
    QObject::connect(&state, &MainWindowState::selectionsChanged, tab,
                     [tab, &state] { tab->setSelectedIds(state.labelsSelection()); });
    bus.observe(note::kNewLabel, tab, [tab](const UserInfo&) { tab->openNewLabelSheet(); });
    if (hooks.observeSubmissions) {
        hooks.observeSubmissions(tab, [rows] { rows->submissionsChanged(); });
    }
    return tab;
}

}  // namespace quelto::app
