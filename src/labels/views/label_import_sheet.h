#pragma once

#include <QDialog>
#include <QFuture>
#include <functional>
#include <optional>
#include <vector>

#include "labels/label_csv_importer.h"

class QComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace quelto::ui {
class ActionButton;
class BusySpinner;
}  // namespace quelto::ui

namespace quelto::labels {

class LabelsViewModel;

// The window-modal sheet in which the user maps the columns of a CSV file to label fields,
// chooses what happens to labels that exist already, looks at the first rows, runs the import and
// reads its outcome. Three phases: preview (pickers, Cancel, Import), importing (the pickers stay
// but the run uses the values it started with; Cancel is disabled) and done (the result or the
// error; Done runs the completion action once, then closes).
//
// After a successful import the label store reloads, and only then does the sheet show the
// result. The import and the reload continue with the store as their context: a sheet closed
// meanwhile is never touched, and the store still reloads.
class LabelImportSheet : public QDialog {
    Q_OBJECT
public:
    enum class Phase { Preview, Importing, Done };

    // Runs the import off the GUI thread (label_csv::importLabelsAsync on the open library).
    using ImportRunner = std::function<QFuture<Result<LabelImportResult>>(
        std::vector<QStringList> rows, std::vector<LabelImportColumn> mapping,
        LabelConflictPolicy policy)>;

    static constexpr int kWidth = 620;
    static constexpr int kMinimumHeight = 460;
    static constexpr int kIdealHeight = 560;
    static constexpr int kMaximumHeight = 720;
    static constexpr int kPreviewRows = 8;
    static constexpr int kPreviewCells = 6;

    LabelImportSheet(LabelImportPreview preview, const QString& fileName,
                     std::function<void()> onCompletion, LabelsViewModel& store,
                     ImportRunner runImport, QWidget* parent = nullptr);
    ~LabelImportSheet() override;

    Phase phase() const { return m_phase; }
    const std::vector<LabelImportColumn>& mapping() const { return m_mapping; }
    LabelConflictPolicy policy() const { return m_policy; }
    bool canImport() const;

    // --- what the sheet shows, for tests ---
    QString titleText() const;
    QString summaryText() const;
    bool showsNameWarning() const;
    QComboBox* columnPicker(int index) const;
    QStringList columnLabels() const;
    QComboBox* policyPicker() const { return m_policyPicker; }
    QString policyDescription() const;
    // Empty without preview rows.
    QString previewHeading() const;
    QStringList previewLines() const;
    ui::ActionButton* cancelButton() const { return m_cancel; }
    ui::ActionButton* importButton() const { return m_import; }
    ui::ActionButton* doneButton() const { return m_done; }
    // The outcome view: summary, failure line, disclosure, error lines, error text.
    QStringList outcomeTexts() const;
    QToolButton* errorDisclosure() const { return m_disclosure; }
    QStringList errorLines() const;
    bool errorsExpanded() const;

private:
    class Content;
    friend class Content;

    void buildHeader(QVBoxLayout* column);
    void buildMapping(QVBoxLayout* body);
    void buildOutcome();
    void buildFooter(QVBoxLayout* column);
    void setPhase(Phase phase);
    void refreshMappingState();
    void startImport();
    void finishImport(Result<LabelImportResult> outcome);
    void finishWithDone();
    void applyScheme();

    const LabelImportPreview m_preview;
    const QString m_fileName;
    std::function<void()> m_onCompletion;
    LabelsViewModel& m_store;
    ImportRunner m_runImport;

    std::vector<LabelImportColumn> m_mapping;
    LabelConflictPolicy m_policy = LabelConflictPolicy::Skip;
    Phase m_phase = Phase::Preview;
    std::optional<LabelImportResult> m_result;
    std::optional<QString> m_errorText;
    bool m_completed = false;

    Content* m_content = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_fileLabel = nullptr;
    QWidget* m_mappingView = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_warning = nullptr;
    std::vector<QComboBox*> m_columnPickers;
    std::vector<QWidget*> m_columnLabels;
    QComboBox* m_policyPicker = nullptr;
    QLabel* m_policyDescription = nullptr;
    QLabel* m_previewHeading = nullptr;
    std::vector<QWidget*> m_previewLines;
    QWidget* m_outcomeView = nullptr;
    QVBoxLayout* m_body = nullptr;
    QToolButton* m_disclosure = nullptr;
    QWidget* m_errorBox = nullptr;
    ui::ActionButton* m_cancel = nullptr;
    ui::BusySpinner* m_spinner = nullptr;
    ui::ActionButton* m_import = nullptr;
    ui::ActionButton* m_done = nullptr;
};

}  // namespace quelto::labels
