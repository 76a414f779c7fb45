#pragma once

#include <QWidget>
#include <functional>
#include <vector>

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
// the stored row. A field's text is rewritten from the draft only when it no longer stands for
// the draft's value, and a focused field never by a republish ("128." stays while typed).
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
    void followDraft();
    void followSuggestions();

    TrackInspectorModel& m_model;
    std::vector<Row> m_rows;
    QLabel* m_camelot = nullptr;
    ui::SecondaryActionButton* m_extract = nullptr;
    ui::NeutralActionButton* m_discard = nullptr;
    ui::PrimaryActionButton* m_save = nullptr;
};

}  // namespace quelto::inspector
