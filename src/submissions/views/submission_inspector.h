#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "labels/views/label_view_parts.h"
#include "storage/submission_record.h"
#include "ui/views/themed_widget.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace quelto::library {
class TrackList;
}

namespace quelto::labels {
class LabelsViewModel;
}

namespace quelto::ui {
class InfoRow;
class PrimaryActionButton;
class NeutralActionButton;
}  // namespace quelto::ui

namespace quelto::submissions {

class SubmissionsViewModel;
class MilestoneRow;
class LinkIconButton;

// The side panel of the A&R Tracker that edits one submission. It works on a draft copy: the
// four milestone dates and the Rejected mark decide the status shown at once and stored on
// Save; Discard, another submission or a new updatedAt of the same one put the stored values
// back. Save and Delete go to the store without waiting; a failed save keeps the draft (the
// record's updatedAt does not move, so nothing resets it).
class SubmissionInspector final : public ui::ThemedWidget {
    Q_OBJECT
public:
    struct Links {
        SubmissionsViewModel* store = nullptr;
        const library::TrackList* tracks = nullptr;  // none: every track is unknown
        labels::LabelsViewModel* labels = nullptr;   // none: every label is unknown
        std::function<void(const QUrl&)> openLink;   // the demo link's button
        std::function<void()> onClose;               // empties the tab's selection
    };

    SubmissionInspector(const storage::Submission& submission, Links links,
                        QWidget* parent = nullptr);

    // The stored record, handed again on every publication. A new id or updatedAt resets the
    // draft (unsaved edits go); anything else leaves the draft alone.
    void setSubmission(const storage::Submission& submission);

    const storage::Submission& submission() const { return m_submission; }
    const storage::Submission& draft() const { return m_draft; }
    bool isRejected() const { return m_rejected; }
    storage::SubmissionStatus derivedStatus() const;

    void save();
    void resetDraft();
    // Asks "Delete this submission?"; Delete closes the panel, then deletes.
    void confirmDelete();

    // For tests and shots.
    labels::LineLimitedLabel* titleLabel() const { return m_title; }
    labels::LineLimitedLabel* labelLine() const { return m_labelLine; }
    QLabel* statusLabel() const { return m_statusValue; }
    QCheckBox* rejectedToggle() const { return m_rejectedBox; }
    MilestoneRow* milestone(int index) const { return m_milestones[index]; }
    ui::InfoRow* linkRow() const { return m_linkRow; }
    LinkIconButton* linkButton() const { return m_linkButton; }
    QPlainTextEdit* replyEdit() const { return m_reply; }
    QPlainTextEdit* notesEdit() const { return m_notes; }
    QWidget* detailsSection() const { return m_details; }

protected:
    void applyScheme(const ui::theme::Scheme& scheme) override;
    void paintBackground(QPainter& painter) override;

private:
    void buildHeader(QVBoxLayout* column);
    QWidget* buildContent();
    QWidget* buildFooter();
    void showDraft();
    void draftEdited();
    void refreshStatus();
    void refreshLink();
    void refreshLinked();
    QWidget* textSection(const QString& title, QPlainTextEdit*& edit,
                         std::optional<QString> storage::Submission::*field);

    Links m_links;
    // The colours in force (set before applyScheme's refreshes, which scheme() would not yet
    // give).
    ui::theme::Scheme m_colors;
    storage::Submission m_submission;
    storage::Submission m_draft;
    bool m_rejected = false;
    bool m_showing = false;  // the fields are being filled from the draft

    labels::LineLimitedLabel* m_title = nullptr;
    labels::LineLimitedLabel* m_labelLine = nullptr;
    QLabel* m_statusValue = nullptr;
    ui::InfoRow* m_linkRow = nullptr;
    LinkIconButton* m_linkButton = nullptr;
    MilestoneRow* m_milestones[4] = {};
    QCheckBox* m_rejectedBox = nullptr;
    QPlainTextEdit* m_reply = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QWidget* m_details = nullptr;
    QVBoxLayout* m_detailsLayout = nullptr;
};

}  // namespace quelto::submissions
