#pragma once

#include <QDialog>
#include <functional>

#include "curves/views/curve_sheets.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quelto::ui {
class BusySpinner;
class WrappingLabel;
}

namespace quelto::curves {

// "Computing from 1 track", "Computing from 0 tracks".
QString computingFromText(qsizetype trackCount);
// "Custom Curve 3" for two stored curves; "Custom Curve 1" when the count is unknown.
QString suggestedCurveName(const Result<qint64>& storedCount);

// The small sheet that saves a custom reference curve from the selected tracks. The name starts
// as a proposal; Create computes the curve and saves it. The save runs on the links' work
// context, so Cancel during a save closes the sheet while the curve is still saved, announced
// once and handed to `onSaved`.
class CreateCustomCurveSheet final : public QDialog {
    Q_OBJECT
public:
    CreateCustomCurveSheet(CurveSheetLinks links, QStringList trackIds,
                           std::function<void(const QString&)> onSaved, QWidget* parent = nullptr);

    void suggestDefaultName();
    void createCurve();

    QLineEdit* nameField() const { return m_name; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }
    ui::WrappingLabel* errorLabel() const { return m_error; }
    QLabel* countLabel() const { return m_count; }
    ui::WrappingLabel* savedLabel() const { return m_saved; }
    bool isComputing() const { return m_computing; }
    bool succeeded() const { return m_succeeded; }

private:
    void setComputing(bool computing);
    void showError(const QString& message);
    void showSaved(const QString& name);
    void syncCreate();

    CurveSheetLinks m_links;
    QStringList m_trackIds;
    std::function<void(const QString&)> m_onSaved;
    bool m_computing = false;
    bool m_succeeded = false;
    QLabel* m_count;
    QWidget* m_nameRow;
    QLineEdit* m_name;
    ui::WrappingLabel* m_error;
    QWidget* m_savedRow;
    ui::WrappingLabel* m_saved;
    QPushButton* m_cancel;
    QPushButton* m_create;
    ui::BusySpinner* m_spinner;
};

}  // namespace quelto::curves
