#pragma once

#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>

#include "inspector/track_form.h"
#include "ui/bound_text_fields.h"

class QToolButton;
class QVariantAnimation;

namespace quelto::ui {
class InfoRow;
class SecondaryActionButton;
}  // namespace quelto::ui

namespace quelto::inspector {

class TrackInspectorModel;

// The "Track links" block: a fold-away list of the seven store links of the draft, each with a
// button that opens its address, and a web search for the draft's artist and title. Edits go to
// the draft and reach the library through the notes-and-links autosave.
class LinksSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFoldMs = 180;

    struct Actions {
        LinkNormalizer normalize;               // none: no link can be opened
        std::function<void(const QUrl&)> open;  // hands an address to the desktop
    };

    LinksSection(TrackInspectorModel& model, Actions actions, QWidget* parent = nullptr);

    QToolButton* toggle() const { return m_toggle; }
    ui::SecondaryActionButton* searchButton() const { return m_search; }
    ui::InfoRow* row(int index) const { return m_rows[size_t(index)]; }
    QToolButton* openButton(int index) const { return m_open[size_t(index)]; }
    QWidget* rowsContainer() const { return m_rowsBox; }
    // The address the row's button opens now; invalid when there is none.
    QUrl linkUrl(int index) const;

private:
    void followExpanded();
    void showDraft(bool byRepublish);
    void followDraft();

    TrackInspectorModel& m_model;
    Actions m_actions;
    QToolButton* m_toggle = nullptr;
    ui::SecondaryActionButton* m_search = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVariantAnimation* m_foldAnimation = nullptr;  // made at the first toggle while shown
    bool m_animateNextFold = false;                 // the change comes from the toggle
    std::array<ui::InfoRow*, 7> m_rows{};
    std::array<QToolButton*, 7> m_open{};
    ui::BoundTextFields m_texts;
};

}  // namespace quelto::inspector
