#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

#include "labels/label_editing.h"
#include "storage/track_record.h"

class QComboBox;
class QLabel;
class QVariantAnimation;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace quelto::ui {
class ActionButton;
class GenreTokenField;
class StarRatingView;
}  // namespace quelto::ui

namespace quelto::labels {

class LabelsViewModel;

// The window-modal sheet in which the user creates one label by hand: a name no label uses yet
// (live or soft-deleted, trimmed, in any letter case), two contact fields and more behind "Show
// more fields". Create inserts the row and has the store reload; the insert and the reload run
// with the store as their context, so Cancel during "Creating…" still inserts and reloads.
class NewLabelSheet final : public QDialog {
    Q_OBJECT
public:
    struct Links {
        LabelsViewModel* store = nullptr;  // required
        // The library's live tracks, for the genre suggestions; empty: none.
        std::function<const std::vector<storage::Track>&()> tracks;
    };

    static constexpr int kWidth = 480;
    static constexpr int kHeightWithoutMore = 380;
    static constexpr int kHeightWithMore = 780;
    static constexpr int kShowMoreMs = 180;

    NewLabelSheet(Links links, QWidget* parent = nullptr);

    // What holds the typed name: a live label, or only a soft-deleted one (which the user
    // cannot see, so the message names it).
    enum class NameClash { None, Live, Deleted };
    NameClash nameClash() const;
    bool isDuplicateName() const;
    bool canCreate() const;
    bool isSubmitting() const { return m_submitting; }
    // Starts the insert when canCreate(); otherwise does nothing.
    void create();
    NewLabelInput input() const;

    // --- parts, for tests and shots ---
    QLineEdit* nameEdit() const { return m_name; }
    QLabel* duplicateMessage() const { return m_duplicate; }
    QToolButton* moreToggle() const { return m_moreToggle; }
    QWidget* moreFields() const { return m_more; }
    QLineEdit* field(const QString& label) const;
    QLineEdit* tempoLowEdit() const { return m_tempoLow; }
    QLineEdit* tempoHighEdit() const { return m_tempoHigh; }
    QComboBox* typePicker() const { return m_type; }
    ui::StarRatingView* ratingView() const { return m_rating; }
    ui::GenreTokenField* genreField() const { return m_genres; }
    QPlainTextEdit* notesEdit() const { return m_notes; }
    ui::ActionButton* cancelButton() const { return m_cancel; }
    ui::ActionButton* createButton() const { return m_create; }
    QStringList takenNames() const;

Q_SIGNALS:
    // The insert finished (tests wait on it): whether it succeeded.
    void createFinished(bool inserted);

private:
    void refresh();
    void setShowMore(bool show);

    Links m_links;
    QStringList m_softDeletedNames;
    bool m_submitting = false;
    bool m_showMore = false;

    QLineEdit* m_name = nullptr;
    QLabel* m_duplicate = nullptr;
    std::vector<std::pair<QString, QLineEdit*>> m_fields;
    QToolButton* m_moreToggle = nullptr;
    QWidget* m_more = nullptr;
    ui::GenreTokenField* m_genres = nullptr;
    QLineEdit* m_tempoLow = nullptr;
    QLineEdit* m_tempoHigh = nullptr;
    QComboBox* m_type = nullptr;
    ui::StarRatingView* m_rating = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    ui::ActionButton* m_cancel = nullptr;
    ui::ActionButton* m_create = nullptr;
    QVariantAnimation* m_heightAnimation = nullptr;  // made at the first toggle while shown
};

// Opens a new sheet window-modal over `parent`'s window (without blocking); it deletes itself
// when it closes.
NewLabelSheet* openNewLabelSheet(QWidget* parent, NewLabelSheet::Links links);

}  // namespace quelto::labels
