#pragma once

#include <QWidget>
#include <functional>

#include "inspector/track_inspector_model.h"
#include "inspector/views/links_section.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quelto::ui {
class WrappingLabel;
}

namespace quelto::inspector {

class AnalysisSection;
class ArtworkWell;
class FileDetailsSection;
class FrequencyProfileSection;
class LabelMatchesSection;
class MetadataForm;
class NotesSection;
class SectionTitleBar;

// The right-hand panel that shows and edits one library track: the header (title and close
// button), then one scroll area with the artwork well, the metadata form and the sections below
// it. The host calls setTrack() with every republish of the shown track; the panel owns the
// inspector's state (TrackInspectorModel).
class TrackInspectorView final : public QWidget {
    Q_OBJECT
public:
    struct Links {
        TrackInspectorModel::Links model;
        LinksSection::Actions links;
        std::function<void()> onClose;  // the host empties its selection
    };

    explicit TrackInspectorView(Links links, QWidget* parent = nullptr);
    ~TrackInspectorView() override;

    void setTrack(const storage::Track& track);
    TrackInspectorModel& model() const { return *m_model; }

    ui::WrappingLabel* titleLabel() const { return m_title; }
    QToolButton* closeButton() const { return m_close; }
    QScrollArea* scrollArea() const { return m_scroll; }
    ArtworkWell* artworkWell() const { return m_artwork; }
    MetadataForm* metadataForm() const { return m_form; }
    LinksSection* linksSection() const { return m_links; }
    NotesSection* notesSection() const { return m_notes; }
    FrequencyProfileSection* profileSection() const { return m_profile; }
    AnalysisSection* analysisSection() const { return m_analysis; }
    LabelMatchesSection* labelMatches() const { return m_matches; }
    FileDetailsSection* fileDetails() const { return m_files; }
    SectionTitleBar* notesTitleBar() const { return m_notesBar; }
    // The column inside the scroll area, for the sections of the panel's lower half.
    QVBoxLayout* contentColumn() const { return m_column; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void followTrack();

    TrackInspectorModel* m_model;
    std::function<void()> m_onClose;
    ui::WrappingLabel* m_title = nullptr;
    QToolButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    ArtworkWell* m_artwork = nullptr;
    MetadataForm* m_form = nullptr;
    SectionTitleBar* m_notesBar = nullptr;
    NotesSection* m_notes = nullptr;
    FrequencyProfileSection* m_profile = nullptr;
    AnalysisSection* m_analysis = nullptr;
    LabelMatchesSection* m_matches = nullptr;
    FileDetailsSection* m_files = nullptr;
    LinksSection* m_links = nullptr;
};

}  // namespace quelto::inspector
