#pragma once

#include <QWidget>

#include "inspector/views/links_section.h"

class QCheckBox;
class QPlainTextEdit;

namespace quelto::ui {
class FlowLayout;
class StarRatingView;
class SuggestingInfoRow;
}  // namespace quelto::ui

namespace quelto::inspector {

class TrackInspectorModel;

// The blocks below the "My notes" bar: rating and own work, the notes, the tags and the store
// links. Nothing here has a Save button: the rating, the flag and the tags are written when
// they change, the notes with the links by the model's delayed save.
class NotesSection final : public QWidget {
    Q_OBJECT
public:
    NotesSection(TrackInspectorModel& model, LinksSection::Actions linkActions, QWidget* parent = nullptr);

    ui::StarRatingView* stars() const { return m_stars; }
    QCheckBox* ownWork() const { return m_ownWork; }
    QPlainTextEdit* notes() const { return m_notes; }
    ui::SuggestingInfoRow* newTagField() const { return m_newTag; }
    QWidget* chipsBox() const { return m_chips; }
    LinksSection* links() const { return m_links; }

private:
    void showNotes(bool byRepublish);
    void followTrack();
    void followTags();

    TrackInspectorModel& m_model;
    ui::StarRatingView* m_stars = nullptr;
    QCheckBox* m_ownWork = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QWidget* m_chips = nullptr;
    ui::FlowLayout* m_chipFlow = nullptr;
    ui::SuggestingInfoRow* m_newTag = nullptr;
    LinksSection* m_links = nullptr;
};

}  // namespace quelto::inspector
