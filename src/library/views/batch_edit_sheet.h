#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "library/batch_edit_logic.h"
#include "library/batch_field_decision.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace quelto::library {

class BatchTagField;
class LibraryViewModel;

// What one apply of the sheet hands to the library model.
struct BatchEditRequest {
    QStringList trackIds;
    BatchFieldDecision<QString> label;
    BatchFieldDecision<QString> genre;
    BatchFieldDecision<qint64> year;
    BatchFieldDecision<QString> mixType;
    QStringList tagsToAdd;
    QStringList tagsToRemove;
};

// The batch metadata edit sheet: for label, genre, year and mix type a Keep/Set/Clear choice,
// tags to add and to remove, and "Apply…" behind a confirmation. The sheet writes nothing
// itself: it hands its decisions to the library model's batch update and closes as soon as
// that has stored at least one track, before the list shows the new values (so they never
// appear under a sheet on its way out); otherwise it stays open with every choice as it was.
//
// Window-modal over its parent's window; open it with open(). It deletes itself when closed.
class BatchEditSheet final : public QDialog {
    Q_OBJECT
public:
    // The batch update; the number of tracks updated (0: nothing written). It calls `stored`
    // with that number once the edit is stored, before the list shows it.
    using Applier = std::function<QCoro::Task<qint64>(BatchEditRequest request,
                                                      std::function<void(qint64)> stored)>;

    BatchEditSheet(QStringList trackIds, LibraryViewModel& library, QWidget* parent = nullptr);

    // Closes the sheet in `current` when there is one and opens a new one on `trackIds`, kept
    // in `current`; none for no ids.
    static BatchEditSheet* reopen(QPointer<BatchEditSheet>& current, const QStringList& trackIds,
                                  LibraryViewModel& library, QWidget* parent);

    // Replaces the library model's batch update (tests).
    void setApplier(Applier applier) { m_apply = std::move(applier); }
    // Replaces the confirmation: given its title and message, answers whether to update.
    void setConfirmer(std::function<void(const QString& title, const QString& message,
                                         std::function<void()> update)> confirm)
    {
        m_confirm = std::move(confirm);
    }

    // --- the state, for the presenter and tests ---
    const QStringList& trackIds() const { return m_trackIds; }
    bool hasChanges() const;
    std::optional<QString> changeSummary() const;
    QString errorMessage() const;
    bool isApplying() const { return m_applying; }
    BatchEditRequest request() const;  // the year as typed resolves to keep when it does not read

    // The controls (tests and pictures).
    QAbstractButton* actionButton(const QString& field, batch_edit::FieldAction action) const;
    QLineEdit* labelField() const { return m_labelValue; }
    QLineEdit* genreField() const { return m_genreValue; }
    QLineEdit* yearField() const { return m_yearValue; }
    QComboBox* mixTypeMenu() const { return m_mixTypeValue; }
    BatchTagField* addField() const { return m_addTags; }
    BatchTagField* removeField() const { return m_removeTags; }
    QPushButton* applyButton() const { return m_applyButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QString footerText() const;

    // "Apply…": opens the confirmation; its "Update" runs apply().
    void requestApply();
    QCoro::Task<> apply();

Q_SIGNALS:
    // Cancel, or an update that stored at least one track. May come twice (Cancel during an
    // update that then succeeds); presenters treat it as harmless.
    void closeRequested();

private:
    struct Field;
    QWidget* fieldRow(const QString& title, Field& field, QWidget* input);
    void choose(Field& field, batch_edit::FieldAction action);
    void refreshTagSuggestions();
    void refreshFooter();
    void setError(const std::optional<QString>& message);
    void setApplying(bool applying);
    // An update that stored at least one track: the sheet closes, once.
    void closeAfterUpdate();

    QStringList m_trackIds;
    LibraryViewModel& m_library;
    Applier m_apply;
    std::function<void(const QString&, const QString&, std::function<void()>)> m_confirm;

    struct Field {
        QString name;
        batch_edit::FieldAction action = batch_edit::FieldAction::Keep;
        QStackedWidget* under = nullptr;  // nothing, the input, the clear note
        QAbstractButton* buttons[3] = {};
    };
    Field m_label{QStringLiteral("label")};
    Field m_genre{QStringLiteral("genre")};
    Field m_year{QStringLiteral("year")};
    Field m_mixType{QStringLiteral("mixType")};
    QLineEdit* m_labelValue = nullptr;
    QLineEdit* m_genreValue = nullptr;
    QLineEdit* m_yearValue = nullptr;
    QComboBox* m_mixTypeValue = nullptr;
    BatchTagField* m_addTags = nullptr;
    BatchTagField* m_removeTags = nullptr;
    QStringList m_removeSuggestions;  // per open and per tag change
    QLabel* m_summary = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_applyButton = nullptr;
    QWidget* m_spinner = nullptr;
    bool m_applying = false;
    bool m_closedAfterUpdate = false;
};

}  // namespace quelto::library
