#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace quelto::app {

class AppContext;
class MainWindowState;

// What the Labels tab takes from parts of the program built elsewhere; each left empty hides its
// item or leaves its action idle.
struct LabelsTabHooks {
    // csvExportLabels: "labels" with every live label id, or "labels-filtered" with the
    // displayed ids in displayed order.
    std::function<void(const QStringList& ids, const QString& fileTag)> exportLabels;
    // The comparison sheet of the named labels' frequency profiles.
    std::function<QDialog*(const QStringList& labelNames, QWidget* parent)> comparisonSheet;
    // The New Label sheet.
    std::function<QDialog*(QWidget* parent)> newLabelSheet;
    // The label inspector, made once and handed each label it shows.
    std::function<QWidget*(std::function<void()> close, QWidget* parent)> makeInspector;
    std::function<void(QWidget* inspector, const QString& labelId)> showInInspector;
    // The ids of the labels that live submissions went to, and a hook that calls `changed`
    // whenever that set may have changed (connect it to the submission store's signal).
    std::function<QSet<QString>()> submittedLabelIds;
    std::function<void(QWidget* tab, std::function<void()> changed)> observeSubmissions;
};

// Fills `hooks` with the label inspector and the New Label sheet on the context's stores.
void addLabelInspector(AppContext& context, LabelsTabHooks& hooks);

// The Labels tab over the context's label store and live tracks, lent the window's labels
// selection, answering "New Label" requests and posting "View Tracks" and the library reset.
QWidget* makeLabelsTab(AppContext& context, MainWindowState& state, QWidget* parent,
                       LabelsTabHooks hooks = {});

}  // namespace quelto::app
