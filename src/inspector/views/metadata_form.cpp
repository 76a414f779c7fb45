/*
 * Edits a track's tags in rows that write each keystroke straight into the model's draft. Each row
 * carries three functions: one makes the text from the draft, one stores a typed text in it, and
 * one tells whether a text still stands for the draft's value. The model answers with signals: a
 * reset brings the fields back in line with the draft, while a change or a republished row updates
 * the Camelot code and the Discard and Save buttons. Saving therefore collects nothing from the
 * fields, since the draft already holds their values. Re-reading the file goes through a
 * confirmation first.
 */
#include "inspector/views/metadata_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

#include "inspector/inspector_texts.h"
#include "inspector/track_form.h"
#include "inspector/track_inspector_model.h"
#include "ui/action_button.h"
#include "ui/info_row.h"
#include "ui/suggesting_info_row.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::inspector {

using storage::Track;

namespace {

// Shared by the edit rows and the Camelot row, which is built by hand and has to line up with
// them.
constexpr int kLabelWidth = 56;

using TextMember = std::optional<QString> Track::*;

}  // namespace

// The column layout has to exist before the first row, because addRow() fetches it through
// layout(). Rows appear in the order in which they are added, with the Camelot row placed between
// key and mix type.
MetadataForm::MetadataForm(TrackInspectorModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    // Builds a row for an optional text member of the track. The member pointer is captured by
    // value, as the three functions live on in the row after this call.
    const auto textRow = [this](QStringView label, TextMember member, bool suggesting) {
        Row row;
        row.label = label.toString();
        if (suggesting) {
            row.suggesting = new ui::SuggestingInfoRow(row.label, {}, kLabelWidth, QString(), false, {}, this);
            row.widget = row.suggesting;
            row.edit = row.suggesting->lineEdit();
        } else {
            auto* info = new ui::InfoRow(row.label, kLabelWidth, nullptr, this);
            row.widget = info;
            row.edit = info->lineEdit();
        }
        row.text = [member](const Track& t) { return (t.*member).value_or(QString()); };
        row.store = [member](Track& t, const QString& text) { t.*member = optionalText(text); };
        // Compares what the text would be stored as, not the text itself, so a text that
        // optionalText() turns into the draft's value counts as showing it.
        row.shows = [member](const Track& t, const QString& text) { return optionalText(text) == t.*member; };
        addRow(std::move(row));
    };
    textRow(texts::kTitleRow, &Track::title, false);
    textRow(texts::kArtistRow, &Track::artist, false);
    textRow(texts::kRemixersRow, &Track::remixers, true);
    textRow(texts::kAlbumRow, &Track::album, false);
    textRow(texts::kLabelRow, &Track::label, true);
    textRow(texts::kGenreRow, &Track::genre, true);
    {
        Row year;
        year.label = texts::kYearRow.toString();
        year.suggesting = new ui::SuggestingInfoRow(year.label, {}, kLabelWidth, QString(), false, {}, this);
        year.widget = year.suggesting;
        year.edit = year.suggesting->lineEdit();
        year.text = [](const Track& t) { return yearText(t.year); };
        year.store = [](Track& t, const QString& text) { t.year = parseYearText(text); };
        // Uses the same parser as the store function, so the two cannot disagree about what a text
        // means.
        year.shows = [](const Track& t, const QString& text) { return parseYearText(text) == t.year; };
        addRow(std::move(year));
    }
    {
        Row bpm;
        bpm.label = texts::kBpmRow.toString();
        bpm.suggesting = new ui::SuggestingInfoRow(bpm.label, {}, kLabelWidth, QString(), false, {}, this);
        bpm.widget = bpm.suggesting;
        bpm.edit = bpm.suggesting->lineEdit();
        bpm.text = [](const Track& t) { return bpmText(t.bpm); };
        bpm.store = [](Track& t, const QString& text) { t.bpm = parseBpmText(text); };
        // True when both are without a value or both hold the same number; the first test keeps
        // the second from reading an empty optional. For a draft of 128, "128." parses to 128 and
        // stands for it, while "129" does not, and neither does a text that gives no number.
        bpm.shows = [](const Track& t, const QString& text) {
            const std::optional<double> parsed = parseBpmText(text);
            return parsed.has_value() == t.bpm.has_value() && (!parsed || *parsed == *t.bpm);
        };
        addRow(std::move(bpm));
    }
    textRow(texts::kKeyRow, &Track::musicalKey, true);

    // The Camelot code of the key as typed: read-only, lined up with the fields' text.
    auto* camelotRow = new QWidget(this);
    auto* camelotLine = new QHBoxLayout(camelotRow);
    camelotLine->setContentsMargins(0, 0, 0, 0);
    camelotLine->setSpacing(8);
    auto* camelotLabel = new QLabel(texts::kCamelotRow.toString(), camelotRow);
    camelotLabel->setFont(ui::theme::font12());
    camelotLabel->setFixedWidth(kLabelWidth);
    camelotLabel->setForegroundRole(QPalette::PlaceholderText);
    m_camelot = new QLabel(camelotRow);
    m_camelot->setFont(ui::theme::font12());
    m_camelot->setContentsMargins(12, 8, 12, 8);
    // By default a label guesses whether its text is rich text; this shows the value literally.
    m_camelot->setTextFormat(Qt::PlainText);
    camelotLine->addWidget(camelotLabel);
    camelotLine->addWidget(m_camelot, 1);
    camelotRow->setToolTip(texts::kCamelotHelp.toString());
    camelotRow->setAccessibleName(texts::kCamelotRow.toString());
    column->addWidget(camelotRow);

    textRow(texts::kMixTypeRow, &Track::mixType, true);
    // Relies on the line above having just added the mix type row. Its suggestions are set once
    // here, and followSuggestions() has no case for this row.
    m_rows.back().suggesting->setSuggestions(mixTypeSuggestions());

    auto* extractLine = new QHBoxLayout;
    extractLine->setContentsMargins(0, 4, 0, 0);
    extractLine->addStretch(1);
    m_extract = new ui::SecondaryActionButton(texts::kExtractFromFile.toString(), std::nullopt, this);
    extractLine->addWidget(m_extract);
    column->addLayout(extractLine);
    connect(m_extract, &ui::ActionButton::triggered, this, &MetadataForm::askExtract);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_discard = new ui::NeutralActionButton(texts::kDiscard.toString(), this);
    m_save = new ui::PrimaryActionButton(texts::kSave.toString(), std::nullopt,
                                         ui::ActionButton::Size::Compact, this);
    buttons->addWidget(m_discard);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    connect(m_discard, &ui::ActionButton::triggered, &m_model, &TrackInspectorModel::discardMetadataEdits);
    connect(m_save, &ui::ActionButton::triggered, this, &MetadataForm::save);

    // The buttons depend on the draft and on the stored row. A republish can change the stored row
    // without touching the draft, so trackRepublished leads to followDraft() as well.
    connect(&m_model, &TrackInspectorModel::draftReset, this, &MetadataForm::showDraft);
    connect(&m_model, &TrackInspectorModel::draftChanged, this, &MetadataForm::followDraft);
    connect(&m_model, &TrackInspectorModel::trackRepublished, this, &MetadataForm::followDraft);
    connect(&m_model, &TrackInspectorModel::suggestionsChanged, this, &MetadataForm::followSuggestions);
    showDraft(false);
    ui::followApplicationScheme(this, [this] { followDraft(); });  // the Camelot value's colour
    followDraft();
    followSuggestions();
}

// Puts the row into the layout, connects its edits and binds its field to the draft. A row without
// a suggesting widget must hold an InfoRow, since the casts below do not check. The row is moved
// into m_rows last, so the lambdas keep copies of its pointers and functions and do not refer to
// the row itself, which moves again when the vector grows.
void MetadataForm::addRow(Row row)
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(row.widget);
    const auto store = row.store;
    const auto onEdit = [this, store](const QString& text) {
        m_model.editDraft([&](Track& draft) { store(draft, text); });
    };
    if (row.suggesting) {
        connect(row.suggesting, &ui::SuggestingInfoRow::textEdited, this, onEdit);
    } else {
        connect(static_cast<ui::InfoRow*>(row.widget), &ui::InfoRow::textEdited, this, onEdit);
    }
    QLineEdit* edit = row.edit;
    ui::SuggestingInfoRow* suggesting = row.suggesting;
    auto* info = suggesting ? nullptr : static_cast<ui::InfoRow*>(row.widget);
    m_texts.add({edit, [this, text = row.text] { return text(m_model.draft()); },
                 [edit] { return edit->text(); },
                 [edit, suggesting, info](const QString& text) {
                     if (suggesting) {
                         suggesting->setText(text);
                     } else {
                         info->setText(text);
                     }
                     edit->setCursorPosition(0);  // a long title shows its start
                 },
                 [this, shows = row.shows](const QString& text) { return shows(m_model.draft(), text); }});
    m_rows.push_back(std::move(row));
}

void MetadataForm::showDraft(bool byRepublish)
{
    // A republish leaves what the user is typing, and a text that still stands for the draft's
    // value ("128." for 128); a switch, Discard or Extract shows the draft.
    if (byRepublish) {
        m_texts.followRepublish();
    } else {
        m_texts.showAll();
    }
}

// Since the fields are rewritten from the draft, a BPM typed as "128." reads "128" by the time it
// is stored. No value is lost by this, as every edit has already gone into the draft.
void MetadataForm::save()
{
    m_texts.showAll();  // every field shows what is being stored, the focused one too
    m_model.saveMetadata();
}

// Runs on each edit of the draft, so the Camelot code follows the key while it is typed. A key
// without a code shows the placeholder text in the tertiary colour.
void MetadataForm::followDraft()
{
    const auto scheme = ui::schemeFor(this);
    const std::optional<QString> code = camelotText(m_model.draft().musicalKey);
    m_camelot->setText(code.value_or(texts::kNoCamelot.toString()));
    QPalette palette = m_camelot->palette();
    palette.setColor(QPalette::WindowText, code ? scheme->textPrimary : scheme->textTertiary);
    m_camelot->setPalette(palette);
    m_camelot->setAccessibleName(m_camelot->text());
    const bool unsaved = m_model.hasUnsavedMetadataChanges();
    m_discard->setActionEnabled(unsaved);
    m_save->setActionEnabled(unsaved);
}

// Finds each row by its label, made from the same text constants as in the constructor, so two
// rows must not share a label. Title, artist and album have no suggesting widget and are skipped.
void MetadataForm::followSuggestions()
{
    const FormSuggestions& suggestions = m_model.suggestions();
    for (Row& row : m_rows) {
        if (!row.suggesting) {
            continue;
        }
        if (row.label == texts::kRemixersRow) {
            row.suggesting->setSuggestions(suggestions.remixers);
        } else if (row.label == texts::kLabelRow) {
            row.suggesting->setSuggestions(suggestions.labels);
        } else if (row.label == texts::kGenreRow) {
            row.suggesting->setSuggestions(suggestions.genres);
        } else if (row.label == texts::kYearRow) {
            row.suggesting->setSuggestions(suggestions.years);
        } else if (row.label == texts::kBpmRow) {
            row.suggesting->setSuggestions(suggestions.bpms);
        } else if (row.label == texts::kKeyRow) {
            row.suggesting->setSuggestions(suggestions.keys);
        }
    }
}

QLineEdit* MetadataForm::field(const QString& label) const
{
    for (const Row& row : m_rows) {
        if (row.label == label) {
            return row.edit;
        }
    }
    return nullptr;
}

// Null has two meanings here: no row has this label, or the row is a plain one, as for the title,
// for which field() still gives the line edit.
ui::SuggestingInfoRow* MetadataForm::suggestingRow(const QString& label) const
{
    for (const Row& row : m_rows) {
        if (row.label == label) {
            return row.suggesting;
        }
    }
    return nullptr;
}

void MetadataForm::askExtract()
{
    ui::Confirmation confirmation;
    confirmation.title = texts::kExtractTitle.toString();
    confirmation.message = texts::kExtractMessage.toString();
    confirmation.confirmTitle = texts::kExtract.toString();
    confirmation.cancelTitle = texts::kCancel.toString();
    // The answer comes later, when the model may be gone or show another track. The callback
    // therefore holds a guarded pointer and a copy of the track's id.
    QPointer<TrackInspectorModel> model(&m_model);
    const QString trackId = m_model.track().id.value;
    ui::openConfirmation(this, confirmation, [model, trackId] {
        // Asked about track A and confirmed after a switch to track B, the ids differ and nothing
        // is extracted, so B's draft is not overwritten by an answer meant for A.
        if (model && model->track().id.value == trackId) {
            model->extractFromFile();
        }
    });
}

}  // namespace quelto::inspector
