/*
 * Shows one submission in a panel and lets the user edit a copy of it. m_submission holds the
 * record last handed in and m_draft the copy; edits go into the draft or the rejected flag and
 * then through draftEdited(), which works out the status and the link again. Save sends the draft
 * to the store, Discard copies the record back over it. m_showing is raised while code fills the
 * fields, so that the text and checkbox handlers do not take this for user input. The track and
 * label details are looked up by id and rebuilt when their models or the colours change.
 */
#include "submissions/views/submission_inspector.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "labels/labels_view_model.h"
#include "labels/views/label_view_parts.h"
#include "library/track_list.h"
#include "submissions/submission_rules.h"
#include "submissions/submission_texts.h"
#include "submissions/submissions_view_model.h"
#include "submissions/views/submission_inspector_parts.h"
#include "submissions/views/submission_status_look.h"
#include "submissions/views/submission_view_texts.h"
#include "ui/action_button.h"
#include "ui/info_row.h"
#include "ui/overlay_room.h"
#include "ui/plain_label.h"
#include "ui/symbols.h"
#include "ui/theme.h"
#include "ui/views/confirmation_alert.h"
#include "ui/views/text_styles.h"
#include "ui/wheel_guard.h"
#include "values/link_address.h"

namespace quelto::submissions {
namespace {

using storage::Submission;

constexpr int kPadding = 12;

// A plain frame paints its palette's Window colour only with auto-fill on. The object name is how
// applyScheme() finds the lines to recolour them.
QFrame* divider(const QColor& color)
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setObjectName(QStringLiteral("divider"));
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

// At most `lines` lines: a long text ends in an ellipsis, with the whole of it as the tooltip,
// instead of widening the panel.
labels::LineLimitedLabel* limitedLines(const QString& text, const QFont& font, int lines = 1)
{
    auto* label = new labels::LineLimitedLabel(lines);
    label->setFont(font);
    label->setText(text);
    // Ignored makes the layout disregard the width the text asks for, so the label takes the room
    // it is given and shortens its text to that.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace

// The widgets are built first because showDraft() and refreshLinked() write into them. m_colors is
// set in the initialiser list, since divider() already needs a colour while the panel is being
// built.
SubmissionInspector::SubmissionInspector(const Submission& submission, Links links,
                                         QWidget* parent)
    : ui::ThemedWidget(parent), m_links(std::move(links)), m_colors(*ui::schemeFor(parent)),
      m_submission(submission),
      m_draft(submission), m_rejected(submission.status == storage::SubmissionStatus::Rejected)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    column->addWidget(divider(m_colors.borderDefault));
    column->addWidget(buildContent(), 1);
    column->addWidget(divider(m_colors.borderDefault));
    column->addWidget(buildFooter());

    if (m_links.tracks) {
        // The track is found by id, so no signal is checked for the rows it concerns: each one
        // just looks the track up again.
        const auto follow = [this] { refreshLinked(); };
        connect(m_links.tracks, &QAbstractItemModel::modelReset, this, follow);
        connect(m_links.tracks, &QAbstractItemModel::dataChanged, this, follow);
        connect(m_links.tracks, &QAbstractItemModel::rowsInserted, this, follow);
        connect(m_links.tracks, &QAbstractItemModel::rowsRemoved, this, follow);
    }
    if (m_links.labels) {
        connect(m_links.labels, &labels::LabelsViewModel::labelsChanged, this,
                [this] { refreshLinked(); });
    }
    showDraft();
    refreshLinked();
    ensureScheme();
}

void SubmissionInspector::buildHeader(QVBoxLayout* column)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Both lines start empty; refreshLinked() fills them once the track and label have been looked
    // up.
    m_title = limitedLines(QString(), ui::text_styles::headline(), 2);
    m_labelLine = limitedLines(QString(), ui::theme::font12());
    texts->addWidget(m_title);
    texts->addWidget(m_labelLine);
    row->addLayout(texts, 1);
    auto* close = new QToolButton;
    // applyScheme() finds the button by this name, as no member points to it.
    close->setObjectName(QStringLiteral("close"));
    close->setAutoRaise(true);
    close->setFont(ui::symbols::font(ui::symbols::pixelSizeFor(ui::text_styles::callout())));
    close->setText(ui::symbols::glyph(u"xmark"));
    close->setToolTip(texts::kClose);
    close->setAccessibleName(texts::kClose);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] {
        // The callback is optional, and calling an empty std::function throws.
        if (m_links.onClose) {
            m_links.onClose();
        }
    });
    row->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);
}

// One builder serves both the reply and the notes: the member pointer tells the handler which
// field of the draft to write. The editor is handed back through `edit`, because showDraft() and
// applyScheme() need it later.
QWidget* SubmissionInspector::textSection(const QString& title, QPlainTextEdit*& edit,
                                          std::optional<QString> Submission::*field)
{
    auto* section = new QWidget;
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(4);
    QLabel* heading = ui::plainLabel(title, ui::theme::font12());
    heading->setObjectName(QStringLiteral("secondary"));
    stack->addWidget(heading);
    edit = new QPlainTextEdit;
    edit->setFont(ui::theme::font12());
    edit->setMinimumHeight(62);
    // Tab moves on to the next field instead of typing a tab character into the text.
    edit->setTabChangesFocus(true);
    edit->document()->setDocumentMargin(8);
    stack->addWidget(edit);
    QPlainTextEdit* target = edit;
    connect(edit, &QPlainTextEdit::textChanged, this, [this, target, field] {
        // textChanged also fires for setPlainText(). Without this check, filling the field would
        // call draftEdited(), which lowers m_showing while showDraft() is still at work.
        if (!m_showing) {
            m_draft.*field = optionalFromEdit(target->toPlainText());
            draftEdited();
        }
    });
    return section;
}

// Lays out the sections from top to bottom without any values. showDraft() fills the fields
// afterwards, and refreshLinked() fills the details at the end.
QWidget* SubmissionInspector::buildContent()
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the content's width the same whether or not it has to
    // scroll, for example when the rebuilt details grow longer.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui::keepWheelForScrolling(scroll);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(0);
    // Works only on a widget that already has its layout, because layout() is null before that.
    const auto padded = [](QWidget* inner) {
        inner->layout()->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
        return inner;
    };

    // Status
    auto* status = new QWidget;
    auto* statusRow = new QHBoxLayout(status);
    QLabel* statusWord = ui::plainLabel(texts::kStatus, ui::theme::font12());
    statusWord->setObjectName(QStringLiteral("secondary"));
    statusWord->setFixedWidth(56);
    QFont semibold = ui::theme::font12();
    semibold.setWeight(QFont::DemiBold);
    m_statusValue = ui::plainLabel(QString(), semibold);
    statusRow->addWidget(statusWord);
    statusRow->addWidget(m_statusValue);
    statusRow->addStretch(1);
    sections->addWidget(padded(status));
    sections->addWidget(divider(m_colors.borderDefault));

    // Demo link
    auto* link = new QWidget;
    auto* linkRow = new QHBoxLayout(link);
    m_linkButton = new LinkIconButton;
    connect(m_linkButton, &LinkIconButton::clicked, this, [this] {
        // Opens the address as it now stands in the field, saved or not, because refreshLink()
        // runs after each edit. Without a link set on the button, the click does nothing.
        if (m_linkButton->link() && m_links.openLink) {
            m_links.openLink(*m_linkButton->link());
        }
    });
    m_linkRow = new ui::InfoRow(texts::kDemoLink, 72, m_linkButton);
    connect(m_linkRow, &ui::InfoRow::textEdited, this, [this](const QString& text) {
        m_draft.submissionLink = optionalFromEdit(text);
        draftEdited();
    });
    linkRow->addWidget(m_linkRow);
    sections->addWidget(padded(link));
    sections->addWidget(divider(m_colors.borderDefault));

    // Milestones
    auto* milestones = new QWidget;
    auto* rows = new QVBoxLayout(milestones);
    rows->setSpacing(8);
    // Made ahead of the loop below, since the second row, Responded, takes the box in.
    m_rejectedBox = new QCheckBox(texts::kRejected);
    m_rejectedBox->setFont(ui::theme::font12());
    connect(m_rejectedBox, &QCheckBox::toggled, this, [this](bool on) {
        // draftEdited() sets the box itself; without the flag, that would come back here and start
        // draftEdited() again.
        if (!m_showing) {
            m_rejected = on;
            draftEdited();
        }
    });
    const QString titles[4] = {texts::kMilestoneSubmitted, texts::kMilestoneResponded,
                               texts::kMilestoneAccepted, texts::kMilestoneReleased};
    // Titles, fields and m_milestones are matched by index, and showDraft() repeats the same
    // order. A changed or added milestone has to be changed in all of them.
    std::optional<QString> Submission::*const fields[4] = {
        &Submission::submittedAt, &Submission::responseAt, &Submission::acceptedAt,
        &Submission::releaseDate};
    for (int i = 0; i < 4; ++i) {
        m_milestones[i] = new MilestoneRow(titles[i], i == 1 ? m_rejectedBox : nullptr);
        // Each handler holds its own copy of the member pointer, so it goes on writing to the
        // right date after the loop has ended.
        const auto field = fields[i];
        connect(m_milestones[i], &MilestoneRow::edited, this,
                [this, field](const std::optional<QString>& value) {
                    m_draft.*field = value;
                    // Clearing the response date of a rejected submission drops the flag here;
                    // draftEdited() then unticks the box, disables it and shows the status that
                    // the remaining dates give.
                    if (field == &Submission::responseAt && !value) {
                        m_rejected = false;  // no response, no rejection
                    }
                    draftEdited();
                });
        rows->addWidget(m_milestones[i]);
    }
    sections->addWidget(padded(milestones));
    sections->addWidget(divider(m_colors.borderDefault));

    sections->addWidget(textSection(texts::kTheirReply, m_reply, &Submission::responseText));
    sections->addWidget(divider(m_colors.borderDefault));
    sections->addWidget(textSection(texts::kYourNotes, m_notes, &Submission::notes));
    sections->addWidget(divider(m_colors.borderDefault));

    // Stays empty here. refreshLinked() clears and refills this layout each time, so anything
    // added to it elsewhere would be lost.
    m_details = new QWidget;
    m_detailsLayout = new QVBoxLayout(m_details);
    m_detailsLayout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_detailsLayout->setSpacing(8);
    sections->addWidget(m_details);
    // Takes up the spare height in a tall panel, so the sections keep together at the top.
    sections->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget* SubmissionInspector::buildFooter()
{
    auto* footer = new QWidget;
    // paintBackground() looks the footer up by this name to paint the area behind it.
    footer->setObjectName(QStringLiteral("footer"));
    ui::OverlayRoom::markFloor(footer);  // a floating card rests above its buttons
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(8);
    auto* remove = new QPushButton(texts::kDelete);
    remove->setObjectName(QStringLiteral("delete"));
    remove->setFont(ui::theme::font12());
    remove->setCursor(Qt::PointingHandCursor);
    connect(remove, &QPushButton::clicked, this, [this] { confirmDelete(); });
    auto* discard = new ui::NeutralActionButton(texts::kDiscard);
    connect(discard, &ui::ActionButton::triggered, this, [this] { resetDraft(); });
    auto* save = new ui::PrimaryActionButton(texts::kSave, std::nullopt,
                                             ui::ActionButton::Size::Compact);
    // The local variable `save` hides the method of the same name, hence the explicit this.
    connect(save, &ui::ActionButton::triggered, this, [this] { this->save(); });
    row->addWidget(remove);
    row->addStretch(1);
    row->addWidget(discard);
    row->addWidget(save);
    return footer;
}

// A record with the same id and updatedAt leaves the draft alone. If a reload caused by another
// submission hands in this one unchanged, half-typed notes stay; after a save the new updatedAt
// makes the stored record the fresh draft.
void SubmissionInspector::setSubmission(const Submission& submission)
{
    // Compared before m_submission is overwritten below; afterwards the two would always be equal.
    const bool reset = submission.id != m_submission.id ||
                       submission.updatedAt != m_submission.updatedAt;
    m_submission = submission;
    if (reset) {
        resetDraft();
    }
    refreshLinked();
}

storage::SubmissionStatus SubmissionInspector::derivedStatus() const
{
    // The qualified name reaches the free function. Without it, lookup would stop at this method,
    // which takes no arguments.
    return submissions::derivedStatus(m_draft, m_rejected);
}

void SubmissionInspector::resetDraft()
{
    m_draft = m_submission;
    // The rejection is kept beside the draft as a flag of its own, so restoring the draft alone
    // would leave the user's last tick in place. It is read back from the stored status.
    m_rejected = m_submission.status == storage::SubmissionStatus::Rejected;
    showDraft();
}

void SubmissionInspector::save()
{
    Submission copy = m_draft;
    // The draft still carries the status it was copied with, because edits change only dates,
    // texts and the flag. The status is worked out here, at the moment of saving.
    copy.status = derivedStatus();
    if (m_links.store) {
        // A QCoro task starts at the call and runs on when its Task object is destroyed, so
        // letting `running` go does not stop the save. The panel does not wait for the result:
        // m_submission stays the old record until setSubmission() brings another.
        auto running = m_links.store->update(copy);
        Q_UNUSED(running);
    }
}

void SubmissionInspector::confirmDelete()
{
    ui::Confirmation confirmation{texts::kConfirmDeleteOne, QString(), texts::kDelete,
                                  texts::kCancel};
    // The panel goes with onClose: the id and the store are taken first.
    const QString id = m_submission.id.value;
    SubmissionsViewModel* store = m_links.store;
    const std::function<void()> close = m_links.onClose;
    ui::openConfirmation(this, confirmation, [id, store, close] {
        // Closing comes before the delete, so the panel no longer stands on this submission when
        // the store publishes the list without it.
        if (close) {
            close();
        }
        if (store) {
            auto running = store->remove(id);
            Q_UNUSED(running);
        }
    });
}

// Copies the draft into the fields. An unset value and an empty text look the same there, which is
// why both are compared as an empty string.
void SubmissionInspector::showDraft()
{
    m_showing = true;
    if (m_linkRow->text() != m_draft.submissionLink.value_or(QString())) {
        m_linkRow->setText(m_draft.submissionLink.value_or(QString()));
    }
    const std::optional<QString> Submission::*const fields[4] = {
        &Submission::submittedAt, &Submission::responseAt, &Submission::acceptedAt,
        &Submission::releaseDate};
    for (int i = 0; i < 4; ++i) {
        m_milestones[i]->setValue(m_draft.*fields[i]);
    }
    // setPlainText() resets the cursor and the undo history, so a text that already matches is
    // left untouched.
    if (m_reply->toPlainText() != m_draft.responseText.value_or(QString())) {
        m_reply->setPlainText(m_draft.responseText.value_or(QString()));
    }
    if (m_notes->toPlainText() != m_draft.notes.value_or(QString())) {
        m_notes->setPlainText(m_draft.notes.value_or(QString()));
    }
    m_showing = false;
    // Called only once the flag is down, because draftEdited() raises and lowers it itself. It
    // brings the box, the status and the link in line with the draft.
    draftEdited();
}

// The common last step of each edit and of showDraft(): whatever depends on the draft is refreshed
// here, so a new edit handler has to end with this call.
void SubmissionInspector::draftEdited()
{
    m_showing = true;
    // Only a submission with a response date can be ticked as rejected. Entering a date in the
    // Responded row enables the box at once, before anything is saved.
    m_rejectedBox->setEnabled(m_draft.responseAt.has_value());
    m_rejectedBox->setChecked(m_rejected);
    m_showing = false;
    refreshStatus();
    refreshLink();
}

// Shows the status that Save would store now, not the stored one. applyScheme() calls it too,
// since the text colour depends on both the status and the scheme.
void SubmissionInspector::refreshStatus()
{
    const storage::SubmissionStatus status = derivedStatus();
    m_statusValue->setText(storage::submissionStatusTitle(status));
    ui::setForeground(m_statusValue, statusColor(m_colors, status));
}

void SubmissionInspector::refreshLink()
{
    m_linkButton->setLink(normalizedLinkURL(m_draft.submissionLink), texts::kOpenDemoLink);
}

// Looks the track and label up by the ids of m_submission, which no field of this panel edits.
// Without a model, or without a match, the unknown texts are shown. The details are thrown away
// and built anew on each call, so no pointer to one of their labels may be kept.
void SubmissionInspector::refreshLinked()
{
    const storage::Track* track =
        m_links.tracks ? m_links.tracks->find(m_submission.trackId.value) : nullptr;
    const labels::Label* label = nullptr;
    if (m_links.labels) {
        for (const labels::Label& l : m_links.labels->labels()) {
            if (l.id == m_submission.labelId) {
                label = &l;
                break;
            }
        }
    }
    // A track without a title gets the same heading as a track that was not found. The details
    // still tell them apart: kMissing for the first, kTrackNotFound for the second.
    m_title->setText(track && track->title ? *track->title : texts::kUnknownTrack);
    m_labelLine->setText(texts::kLabelArrow + (label ? label->name : texts::kUnknownLabel));

    // takeAt() hands the item over but leaves its widget a child of m_details. Without deleting
    // both, the old lines would remain under the new ones.
    while (QLayoutItem* item = m_detailsLayout->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    const ui::theme::Scheme& colors = m_colors;
    const auto add = [this](QLabel* text, const QColor& color) {
        ui::setForeground(text, color);
        m_detailsLayout->addWidget(text);
    };
    // Keeps related lines closer together, 2 pixels apart against 8 between the blocks. `fill`
    // runs before this returns, so the callers can capture their locals by reference.
    const auto detailBlock = [](const std::function<void(QVBoxLayout*)>& fill) {
        auto* block = new QWidget;
        auto* stack = new QVBoxLayout(block);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        fill(stack);
        return block;
    };
    add(ui::plainLabel(texts::kTrackHeading, ui::theme::font12()), colors.textSecondary);
    if (track) {
        m_detailsLayout->addWidget(detailBlock([&](QVBoxLayout* stack) {
            QLabel* title = limitedLines(track->title.value_or(submissions::texts::kMissing),
                                         ui::theme::font12());
            ui::setForeground(title, colors.textPrimary);
            stack->addWidget(title);
            if (track->artist) {
                QLabel* artist = limitedLines(*track->artist, ui::theme::font11());
                ui::setForeground(artist, colors.textTertiary);
                stack->addWidget(artist);
            }
            auto* figures = new QHBoxLayout;
            figures->setSpacing(12);
            for (const QString& text :
                 {texts::kBpm + track->bpmText(),
                  texts::kKey + track->musicalKey.value_or(submissions::texts::kMissing)}) {
                QLabel* figure = ui::plainLabel(text, ui::theme::font11());
                ui::setForeground(figure, colors.textTertiary);
                figures->addWidget(figure);
            }
            figures->addStretch(1);
            stack->addLayout(figures);
        }));
    } else {
        QFont italic = ui::theme::font12();
        italic.setItalic(true);
        add(ui::plainLabel(texts::kTrackNotFound, italic), colors.textTertiary);
    }
    m_detailsLayout->addWidget(divider(m_colors.borderDefault));
    add(ui::plainLabel(texts::kLabelHeading, ui::theme::font12()), colors.textSecondary);
    if (label) {
        m_detailsLayout->addWidget(detailBlock([&](QVBoxLayout* stack) {
            QLabel* name = limitedLines(label->name, ui::theme::font12());
            ui::setForeground(name, colors.textPrimary);
            stack->addWidget(name);
            // Only the values present are collected, so a missing one leaves no gap: a label with
            // genres and a fit score but no address gets two lines.
            QStringList lines;
            if (label->genres) {
                lines << *label->genres;
            }
            if (label->submissionEmail) {
                lines << *label->submissionEmail;
            }
            if (label->fitScore) {
                lines << texts::kMatch.arg(*label->fitScore);
            }
            for (const QString& line : lines) {
                QLabel* detail = limitedLines(line, ui::theme::font11());
                ui::setForeground(detail, colors.textTertiary);
                stack->addWidget(detail);
            }
        }));
    } else {
        QFont italic = ui::theme::font12();
        italic.setItalic(true);
        add(ui::plainLabel(texts::kLabelNotFound, italic), colors.textTertiary);
    }
}

// Needs the finished widgets. Those with a member pointer are coloured directly, the others are
// found by the object names given while building.
void SubmissionInspector::applyScheme(const ui::theme::Scheme& colors)
{
    // Stored first, because refreshStatus() and refreshLinked() below take their colours from
    // m_colors.
    m_colors = colors;
    ui::setForeground(m_title, colors.textPrimary);
    ui::setForeground(m_labelLine, colors.textSecondary);
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("secondary"))) {
        ui::setForeground(label, colors.textSecondary);
    }
    for (QFrame* line : findChildren<QFrame*>(QStringLiteral("divider"))) {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, colors.borderDefault);
        line->setPalette(palette);
    }
    for (MilestoneRow* row : m_milestones) {
        row->setColors(colors.textSecondary, colors.accent, colors.textTertiary);
    }
    if (auto* close = findChild<QToolButton*>(QStringLiteral("close"))) {
        ui::setForeground(close, colors.textTertiary);
    }
    if (auto* remove = findChild<QPushButton*>(QStringLiteral("delete"))) {
        // The background and border are the error colour at 10 and 30 percent opacity. HexArgb
        // keeps that alpha in the style sheet; the default form of name() would drop it and give
        // solid red-on-red tones.
        remove->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; "
                           "border-radius: 8px; padding: 8px 12px; }")
                .arg(colors.error.name(QColor::HexArgb),
                     ui::theme::withOpacity(colors.error, 0.1).name(QColor::HexArgb),
                     ui::theme::withOpacity(colors.error, 0.3).name(QColor::HexArgb)));
    }
    for (QPlainTextEdit* edit : {m_reply, m_notes}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, colors.bgSurface2);
        palette.setColor(QPalette::Text, colors.textPrimary);
        edit->setPalette(palette);
    }
    refreshStatus();
    // The detail lines get their colours when they are made, so a new scheme means building them
    // again.
    refreshLinked();
}

// The footer paints no background of its own, so the panel fills the area behind it.
void SubmissionInspector::paintBackground(QPainter& painter)
{
    painter.fillRect(rect(), scheme().bgCanvas);
    if (auto* footer = findChild<QWidget*>(QStringLiteral("footer"))) {
        // The footer sits directly in the panel's layout, so its geometry is already in the
        // coordinates of this painter.
        const QRect area = footer->geometry();
        painter.fillRect(area, scheme().bgSurface);
        painter.fillRect(QRect(area.topLeft(), QSize(area.width(), 1)), scheme().borderDefault);
    }
}

}  // namespace quelto::submissions
