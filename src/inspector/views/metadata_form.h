#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "ui/bound_text_fields.h"

class QLabel;
class QLineEdit;

namespace quelto::ui {
class NeutralActionButton;
class PrimaryActionButton;
class SecondaryActionButton;
class SuggestingInfoRow;
}  // namespace quelto::ui

namespace quelto::storage {
struct Track;
}

namespace quelto::inspector {

class TrackInspectorModel;

// The inspector's tag editor: ten rows over the draft, the Camelot code of the key, "Extract
// from file" behind a confirmation, and Discard / Save, enabled while the ten fields differ from
// the stored row. Each field shows the draft's value as its binding reads it back once the user
// is done with it (ui::BoundTextFields): "128." stays while typed and shows as "128" after.
class MetadataForm final : public QWidget {
    Q_OBJECT
public:
    explicit MetadataForm(TrackInspectorModel& model, QWidget* parent = nullptr);

    // The field of a row by its label ("Title", "BPM", ...); null for an unknown label.
    QLineEdit* field(const QString& label) const;
    ui::SuggestingInfoRow* suggestingRow(const QString& label) const;
    QLabel* camelotValue() const { return m_camelot; }
    ui::NeutralActionButton* discardButton() const { return m_discard; }
    ui::PrimaryActionButton* saveButton() const { return m_save; }
    ui::SecondaryActionButton* extractButton() const { return m_extract; }
    // Asks before re-reading the file (window-modal).
    void askExtract();

private:
    struct Row {
        QString label;
        QWidget* widget = nullptr;
        QLineEdit* edit = nullptr;
        ui::SuggestingInfoRow* suggesting = nullptr;
        std::function<QString(const storage::Track&)> text;
        std::function<void(storage::Track&, const QString&)> store;
        // Whether the text stands for the draft's value as it is.
        std::function<bool(const storage::Track&, const QString&)> shows;
    };

    void addRow(Row row);
    void showDraft(bool byRepublish);
    void save();
    void followDraft();
    void followSuggestions();

    TrackInspectorModel& m_model;
    std::vector<Row> m_rows;
    ui::BoundTextFields m_texts;
    QLabel* m_camelot = nullptr;
    ui::SecondaryActionButton* m_extract = nullptr;
    ui::NeutralActionButton* m_discard = nullptr;
    ui::PrimaryActionButton* m_save = nullptr;
};

}  // namespace quelto::inspector
