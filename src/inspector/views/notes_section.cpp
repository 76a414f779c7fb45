/*
 * Shows a track's rating, own-work flag, notes, tags and links in one column and passes edits on
 * to the model. Notes are written into the draft as they are typed, while the rating, the flag and
 * the tags go through model calls of their own. The widgets are then set from the model's signals:
 * the stars from the draft, the flag from the stored track, the chips from the tag list. A switch
 * of track also clears the new-tag field, which a republish leaves alone.
 */
#include "inspector/views/notes_section.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "inspector/inspector_texts.h"
#include "inspector/track_inspector_model.h"
#include "ui/flow_layout.h"
#include "ui/focus_handover.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/star_rating.h"
#include "ui/suggesting_info_row.h"
#include "ui/tag_chip.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"

namespace quelto::inspector {

namespace {

// One width for the rating and own-work labels, so that the controls after them line up.
constexpr int kRowLabelWidth = 96;

QLabel* rowLabel(QStringView text, QWidget* parent)
{
    auto* label = new QLabel(text.toString(), parent);
    label->setFont(ui::theme::font12());
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The rounded box the notes editor sits in.
class NotesBox final : public QWidget {
public:
    explicit NotesBox(QWidget* parent) : QWidget(parent) {}

protected:
    // The colours are looked up at each paint, so a repaint is enough to show a changed scheme.
    void paintEvent(QPaintEvent*) override
    {
        const auto scheme = ui::schemeFor(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::painting::roundedBox(painter, QRectF(rect()), 6, scheme->bgSurface2, scheme->borderDefault);
    }
};

// Adds a padded sub-layout to the column and returns it for filling. The column has no margins or
// spacing itself, so the gaps between blocks come from these 12 px margins.
QVBoxLayout* block(QVBoxLayout* column, int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(spacing);
    column->addLayout(layout);
    return layout;
}

}  // namespace

NotesSection::NotesSection(TrackInspectorModel& model, LinksSection::Actions linkActions, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QVBoxLayout* flags = block(column, 8);
    auto* ratingRow = new QHBoxLayout;
    QLabel* ratingLabel = rowLabel(texts::kRating, this);
    ratingLabel->setFixedWidth(kRowLabelWidth);
    ratingRow->addWidget(ratingLabel);
    m_stars = new ui::StarRatingView(0, true, ui::theme::fontBody(), this);
    ratingRow->addWidget(m_stars);
    ratingRow->addStretch(1);
    flags->addLayout(ratingRow);
    auto* ownRow = new QHBoxLayout;
    QLabel* ownLabel = rowLabel(texts::kMyOwnWork, this);
    ownLabel->setFixedWidth(kRowLabelWidth);
    ownRow->addWidget(ownLabel);
    m_ownWork = new QCheckBox(this);
    m_ownWork->setAccessibleName(texts::kMyOwnWork.toString());
    ui::addPointingHandCursor(m_ownWork);
    ownRow->addWidget(m_ownWork);
    ownRow->addStretch(1);
    flags->addLayout(ownRow);
    connect(m_stars, &ui::StarRatingView::ratingEdited, &m_model, &TrackInspectorModel::setRating);
    // clicked is emitted for the user's clicks but not by setChecked(), so setting the box from
    // the model does not come back here as an edit.
    connect(m_ownWork, &QCheckBox::clicked, this, [this](bool checked) {
        // The box shows the stored flag: back at once, then the republished row decides.
        m_ownWork->setChecked(m_model.track().isOwnWork);
        // The argument still holds what the user asked for, although the box was set back. With a
        // stored false, a click gives true, the box returns to false, and it turns true once the
        // republished track says so; if the change is not stored, the box is already right.
        m_model.setOwnWork(checked);
    });

    QVBoxLayout* notesBlock = block(column, 4);
    auto* box = new NotesBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    m_notes = new QPlainTextEdit(box);
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->setFont(ui::theme::font12());
    // Lets the fill painted by NotesBox show through behind the text.
    m_notes->viewport()->setAutoFillBackground(false);
    m_notes->setMinimumHeight(62);
    m_notes->setMaximumHeight(140);
    m_notes->setTabChangesFocus(true);
    m_notes->setAccessibleName(texts::kMyNotes.toString());
    boxLayout->addWidget(m_notes);
    notesBlock->addWidget(box);
    // textChanged also fires when showNotes() fills the editor. The text then equals the draft's
    // and the handler returns, so showing a track does not count as an edit. Missing and empty
    // notes compare as equal.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_notes->toPlainText();
        if (m_model.draft().notes.value_or(QString()) == text) {
            return;  // shown from the draft, not typed
        }
        m_model.editDraft([&text](storage::Track& draft) { draft.notes = optionalText(text); });
    });

    QVBoxLayout* tagsBlock = block(column, 6);
    tagsBlock->addWidget(rowLabel(texts::kTags, this));
    m_chips = new QWidget(this);
    m_chipFlow = new ui::FlowLayout(6, m_chips);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    tagsBlock->addWidget(m_chips);
    // The tag callbacks are plain functions kept by the widget, which no connection ends with the
    // model, so they check a guarded pointer first.
    QPointer<TrackInspectorModel> owner(&m_model);
    m_newTag = new ui::SuggestingInfoRow(QString(), {}, 0, texts::kAddTag.toString(), true,
                                         [owner](const QString& name) {
                                             if (owner) {
                                                 owner->addTag(name);
                                             }
                                         },
                                         this);
    tagsBlock->addWidget(m_newTag);

    QVBoxLayout* linksBlock = block(column, 8);
    m_links = new LinksSection(m_model, std::move(linkActions), this);
    linksBlock->addWidget(m_links);

    connect(&m_model, &TrackInspectorModel::draftReset, this, &NotesSection::showNotes);
    // Only the stars are refreshed here: typed notes are already in the editor, and an edit
    // elsewhere in the draft need not touch them.
    connect(&m_model, &TrackInspectorModel::draftChanged, this,
            [this] { m_stars->setRating(int(m_model.draft().starRating)); });
    connect(&m_model, &TrackInspectorModel::trackSwitched, this, &NotesSection::followTrack);
    connect(&m_model, &TrackInspectorModel::trackRepublished, this,
            [this] { m_ownWork->setChecked(m_model.track().isOwnWork); });
    connect(&m_model, &TrackInspectorModel::tagsChanged, this, &NotesSection::followTags);
    followTrack();
    followTags();
}

void NotesSection::showNotes(bool byRepublish)
{
    // The editor shows the draft's notes. After a republish they differ only when the notes
    // were changed elsewhere and not here (typed notes stay in the draft), so the new stored
    // notes are shown and typing goes on from them.
    Q_UNUSED(byRepublish);
    const QString notes = m_model.draft().notes.value_or(QString());
    // setPlainText() moves the cursor to the start and drops the undo history, so it is called
    // only when the text really differs.
    if (m_notes->toPlainText() != notes) {
        m_notes->setPlainText(notes);
    }
}

void NotesSection::followTrack()
{
    showNotes(false);
    m_stars->setRating(int(m_model.draft().starRating));
    m_ownWork->setChecked(m_model.track().isOwnWork);
    m_newTag->setText(QString());
}

// Rebuilds all chips from the model's list. The focus has to be noted before the old chips are
// deleted and handed on after the new ones are shown.
void NotesSection::followTags()
{
    // A tag removed from the keyboard leaves it on the next tag, else in the new-tag field.
    const ui::RowFocus focus(this, ui::chipEntries(m_chipFlow));
    // takeAt() gives up the item, and an item does not own its widget, so both are deleted. On an
    // empty layout it returns null, which ends the loop.
    while (QLayoutItem* item = m_chipFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QPointer<TrackInspectorModel> owner(&m_model);
    for (const storage::Tag& tag : m_model.tags()) {
        // Copied, because the chip's callback outlives the loop's reference to the tag.
        const QString tagId = tag.id.value;
        auto* chip = new ui::TagChip(tag.name, ui::TagChip::Style::Neutral, std::nullopt, {},
                                     [owner, tagId] {
                                         if (owner) {
                                             owner->removeTag(tagId);
                                         }
                                     },
                                     m_chips);
        m_chipFlow->addWidget(chip);
        chip->show();  // at once, not a turn later: the focus may go on to it
    }
    // Without tags the empty container is hidden, so the layout leaves no gap for it.
    m_chips->setVisible(m_chipFlow->count() > 0);
    m_newTag->setSuggestions(m_model.tagSuggestions());
    // The entries are collected afresh, since those taken at the top belong to deleted chips.
    focus.handOn(ui::chipEntries(m_chipFlow), m_newTag->lineEdit());
}

}  // namespace quelto::inspector
