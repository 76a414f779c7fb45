#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QList>
#include <QPointer>

#include "labels/reference_curve_store.h"
#include "settings/views/settings_widgets.h"

class QButtonGroup;
class QComboBox;
#include <QMessageBox>

namespace quelto {
class Preferences;
}

namespace quelto::settings::views {

struct AudioPaneLinks {
    // The custom curves, oldest first; an empty list when they cannot be read. Empty function:
    // no library, no custom curves.
    std::function<QFuture<QList<labels::CustomReferenceCurve>>()> fetchCurves;
    // Deletes one curve (a failure is dropped) and points the setting back at "electronic" when
    // it named it.
    std::function<QFuture<void>(const QString& curveId)> deleteCurve;
    // Posts "app.quelto.customCurveChanged".
    std::function<void()> postCurveChanged;
    // Calls `onChange` for each "app.quelto.customCurveChanged" while `context` lives.
    std::function<void(QObject* context, std::function<void()> onChange)> observeCurveChanged;
    // Lives as long as the process: a delete runs to its end and announces itself even when
    // the pane has gone.
    QObject* workContext = nullptr;
};

// "Default balance…", "Shows more…" or "Only close matches…" for a stored strictness text,
// compared exactly.
QString strictnessDescription(const std::optional<QString>& stored);

// The Audio pane: the default reference curve (built-in or custom, with the custom curve's
// delete), the fit-scoring strictness and the number of label matches shown.
class AudioPane : public SettingsPage {
    Q_OBJECT
public:
    AudioPane(Preferences& preferences, AudioPaneLinks links, QWidget* parent = nullptr);

    QComboBox* curvePicker() const { return m_curve; }
    QButtonGroup* strictnessGroup() const { return m_strictness; }
    ThemedLabel* strictnessText() const { return m_description; }
    QComboBox* matchesPicker() const { return m_matches; }
    PlainButton* deleteButton() const { return m_delete; }
    QWidget* deleteSeparator() const { return m_deleteRule; }
    const QList<labels::CustomReferenceCurve>& customCurves() const { return m_curves; }
    std::optional<labels::CustomReferenceCurve> selectedCustomCurve() const;
    QMessageBox* pendingConfirmation() const { return m_confirm; }

    void loadCustomCurves();
    // The Delete action of the confirmation.
    void deleteSelectedCustomCurve();

private:
    void rebuildCurvePicker();
    void sync(const QString& key);
    void confirmDelete();

    Preferences& m_preferences;
    AudioPaneLinks m_links;
    QList<labels::CustomReferenceCurve> m_curves;
    QComboBox* m_curve;
    QWidget* m_deleteRule;
    QWidget* m_deleteHolder;
    PlainButton* m_delete;
    QButtonGroup* m_strictness;
    ThemedLabel* m_description;
    QComboBox* m_matches;
    QPointer<QMessageBox> m_confirm;
};

}  // namespace quelto::settings::views
