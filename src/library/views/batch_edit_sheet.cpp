/*
 * Collects metadata decisions for a group of tracks in a window-modal dialog and sends them as one
 * batch update. A click on a field's segment goes through choose(), which stores the action,
 * switches the page below the segments and refreshes the footer; the tag fields refresh it through
 * their change signals. requestApply() asks for confirmation, then apply() turns the controls into
 * a BatchEditRequest and awaits m_apply. The stored callback and the code after the await can both
 * reach closeAfterUpdate(), which acts once. Since the sheet deletes itself on close, the
 * confirmation and update callbacks hold it through a QPointer.
 */
#include "library/views/batch_edit_sheet.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

#include "library/library_view_model.h"
#include "library/row_action_texts.h"
#include "library/views/batch_tag_field.h"
#include "ui/divider.h"
#include "ui/plain_label.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/segment_button.h"
#include "ui/theme_environment.h"
#include "ui/views/busy_spinner.h"
#include "ui/views/confirmation_alert.h"
#include "ui/wheel_guard.h"

namespace quelto::library {

using batch_edit::FieldAction;

namespace {

constexpr int kSheetWidth = 520;
constexpr int kSheetHeight = 560;
constexpr int kTextFieldWidth = 240;
constexpr int kYearFieldWidth = 100;
constexpr int kTagFieldWidth = 360;

// Pairs a field's action with its input's text. The text counts only for Set and passes through
// unaltered; under Keep or Clear, whatever was typed earlier stays in the input but is left out of
// the decision.
BatchFieldDecision<QString> textDecision(FieldAction action, const QString& text)
{
    switch (action) {
        case FieldAction::Set:
            return BatchFieldDecision<QString>::set(text);
        case FieldAction::Clear:
            return BatchFieldDecision<QString>::clear();
        case FieldAction::Keep:
            break;
    }
    return BatchFieldDecision<QString>::keep();
}

}  // namespace

BatchEditSheet* BatchEditSheet::reopen(QPointer<BatchEditSheet>& current,
                                       const QStringList& trackIds, LibraryViewModel& library,
                                       QWidget* parent)
{
    // Tested before the old sheet is touched, so a call without ids leaves an open sheet as it is.
    if (trackIds.isEmpty()) {
        return nullptr;
    }
    // Deletion on close is deferred to the event loop, so the old sheet may still exist after
    // close(). The assignment to current below replaces the pointer either way.
    if (current) {
        current->close();
    }
    auto* sheet = new BatchEditSheet(trackIds, library, parent);
    // The sheet only asks to be closed; this connection is what answers. A sheet constructed
    // without reopen() needs its owner to handle closeRequested.
    connect(sheet, &BatchEditSheet::closeRequested, sheet, &QWidget::close);
    current = sheet;
    // open() returns at once rather than running a nested event loop, so the caller gets the sheet
    // while it is still showing.
    sheet->open();
    return sheet;
}

BatchEditSheet::BatchEditSheet(QStringList trackIds, LibraryViewModel& library, QWidget* parent)
    : QDialog(parent), m_trackIds(std::move(trackIds)), m_library(library)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(row_texts::kSheetTitle);
    setFixedSize(kSheetWidth, kSheetHeight);
    // The default applier unpacks the request into the library model's argument list. It sits in a
    // std::function so that setApplier() can replace it without apply() knowing.
    m_apply = [this](BatchEditRequest r, std::function<void(qint64)> stored) {
        return m_library.applyBatchMetadata(r.trackIds, r.label, r.genre, r.year, r.mixType,
                                            r.tagsToAdd, r.tagsToRemove, std::move(stored));
    };
    const ui::SchemePtr scheme = ui::schemeFor(parent);
    setAutoFillBackground(true);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, scheme->bgSurface);
    setPalette(surface);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 24, 24, 24);
    headerColumn->setSpacing(4);
    QFont headline = ui::theme::font13();
    headline.setBold(true);
    headerColumn->addWidget(
        ui::plainLabel(row_texts::kSheetTitle, headline, scheme->textPrimary, header));
    auto* count = ui::plainLabel(batch_edit::countLine(static_cast<int>(m_trackIds.size())),
                                 ui::theme::font12(), scheme->textSecondary, header);
    count->setWordWrap(true);
    headerColumn->addWidget(count);
    column->addWidget(header);
    column->addWidget(new ui::Divider(this));

    // Fields.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::keepWheelForScrolling(scroll);
    // The panel only scrolls: a click on it, or on a button that takes no click focus (a chip's
    // remove button), leaves the keyboard where the user had it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(12, 24, 12, 24);
    fields->setSpacing(16);

    // The inputs start as children of the scrolled body. fieldRow() relies on that parent to place
    // its row, then moves the input into the row's own page.
    const auto lineEdit = [body](const QString& placeholder, int width) {
        auto* edit = new QLineEdit(body);
        edit->setPlaceholderText(placeholder);
        edit->setFixedWidth(width);
        return edit;
    };
    m_labelValue = lineEdit(row_texts::kLabelPlaceholder, kTextFieldWidth);
    m_genreValue = lineEdit(row_texts::kGenrePlaceholder, kTextFieldWidth);
    m_yearValue = lineEdit(row_texts::kYearPlaceholder, kYearFieldWidth);
    m_mixTypeValue = new QComboBox(body);
    m_mixTypeValue->addItems(batch_edit::mixTypeOptions());
    m_mixTypeValue->setCurrentIndex(0);
    fields->addWidget(fieldRow(row_texts::kLabel, m_label, m_labelValue));
    fields->addWidget(fieldRow(row_texts::kGenre, m_genre, m_genreValue));
    fields->addWidget(fieldRow(row_texts::kYear, m_year, m_yearValue));
    fields->addWidget(fieldRow(row_texts::kMixType, m_mixType, m_mixTypeValue));

    // Tags.
    auto* tags = new QWidget(body);
    auto* tagColumn = new QVBoxLayout(tags);
    tagColumn->setContentsMargins(0, 0, 0, 0);
    tagColumn->setSpacing(8);
    tagColumn->addWidget(
        ui::plainLabel(row_texts::kTags, ui::theme::font12(), scheme->textPrimary, tags));
    auto* help =
        ui::plainLabel(row_texts::kTagsHelp, ui::theme::font11(), scheme->textTertiary, tags);
    help->setWordWrap(true);
    tagColumn->addWidget(help);
    // Builds one titled tag field and appends it to the tag column, so the order of the two calls
    // below is the order on screen.
    const auto tagGroup = [&](const QString& title, const QString& placeholder) {
        auto* group = new QWidget(tags);
        auto* groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(4);
        groupColumn->addWidget(
            ui::plainLabel(title, ui::theme::font11(), scheme->textSecondary, group));
        auto* field = new BatchTagField(placeholder, group);
        field->setFixedWidth(kTagFieldWidth);
        groupColumn->addWidget(field, 0, Qt::AlignLeft);
        tagColumn->addWidget(group);
        return field;
    };
    m_addTags = tagGroup(row_texts::kAdd, row_texts::kAddTagPlaceholder);
    m_removeTags = tagGroup(row_texts::kRemove, row_texts::kRemoveTagPlaceholder);
    fields->addWidget(tags);
    fields->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    column->addWidget(new ui::Divider(this));

    // Footer.
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(8);
    // The summary and the error share the row with the buttons: each wraps at word boundaries
    // when both are long rather than being cut off mid-word.
    m_summary = ui::plainLabel(QString(), ui::theme::font11(), scheme->textSecondary, footer);
    m_summary->setWordWrap(true);
    row->addWidget(m_summary, 1);
    m_error = ui::plainLabel(QString(), ui::theme::font11(), QColor(0xff, 0x3b, 0x30), footer);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_error->hide();
    row->addWidget(m_error, 1);
    m_cancelButton = new QPushButton(row_texts::kCancel, footer);
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one takes
    // over Return. Turning it off here keeps Apply as the default button.
    m_cancelButton->setAutoDefault(false);
    ui::addPointingHandCursor(m_cancelButton);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_cancelButton);
    m_applyButton = new QPushButton(row_texts::kApply, footer);
    m_applyButton->setDefault(true);
    ui::addPointingHandCursor(m_applyButton);
    connect(m_applyButton, &QPushButton::clicked, this, &BatchEditSheet::requestApply);
    row->addWidget(m_applyButton);
    m_spinner = new ui::BusySpinner(16, footer);
    m_spinner->hide();
    row->addWidget(m_spinner);
    column->addWidget(footer);
    // Escape and Cancel both ask the presenter to close.
    connect(this, &QDialog::rejected, this, &BatchEditSheet::closeRequested);

    // The suggestions for adding depend on the tokens already entered, so a change here refreshes
    // both the suggestions and the footer. The remove field's suggestions do not depend on its
    // tokens, hence the footer alone for it.
    connect(m_addTags, &BatchTagField::tokensChanged, this, [this] {
        refreshTagSuggestions();
        refreshFooter();
    });
    connect(m_removeTags, &BatchTagField::tokensChanged, this, &BatchEditSheet::refreshFooter);
    connect(&m_library, &LibraryViewModel::tagsChanged, this, [this] {
        // An empty list is the sign that the remove suggestions must be worked out again. Without
        // this clear, refreshTagSuggestions() would go on using those from before the tag change.
        m_removeSuggestions.clear();
        refreshTagSuggestions();
    });
    refreshTagSuggestions();
    // Sets the first footer state: with every field on Keep and no tokens, the summary shows the
    // no-changes text and Apply is disabled. It must come after the tag fields and footer widgets
    // exist, as it reads them all.
    refreshFooter();
}

// Builds title, segments and stacked pages for one field and fills in the Field's pointers, which
// choose() later relies on. Segment order and page order must agree: 0 is Keep with a blank page,
// 1 is Set with the input, 2 is Clear with the note.
QWidget* BatchEditSheet::fieldRow(const QString& title, Field& field, QWidget* input)
{
    const ui::SchemePtr scheme = ui::schemeFor(parentWidget());
    // Reads the input's parent before the input is moved further down; afterwards it would be the
    // holder inside this same row.
    auto* row = new QWidget(input->parentWidget());
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(ui::plainLabel(title, ui::theme::font12(), scheme->textPrimary, row));

    auto* segments = new QWidget(row);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto* group = new QButtonGroup(segments);
    group->setExclusive(true);
    const std::array<std::pair<QString, FieldAction>, 3> choices{{
        {row_texts::kKeep, FieldAction::Keep},
        {row_texts::kSet, FieldAction::Set},
        {row_texts::kClear, FieldAction::Clear},
    }};
    for (size_t i = 0; i < choices.size(); ++i) {
        auto* button = new ui::SegmentButton(choices[i].first, segments);
        // Matches the default action in Field, so the checked segment and the stored action agree
        // before the first click.
        button->setChecked(choices[i].second == FieldAction::Keep);
        group->addButton(button);
        segmentRow->addWidget(button);
        field.buttons[i] = button;
        const FieldAction action = choices[i].second;
        // Each Field is a member of the sheet, so the pointer stays valid for as long as the
        // connection, which ends with the sheet.
        Field* f = &field;
        connect(button, &QPushButton::clicked, this, [this, f, action] { choose(*f, action); });
    }
    segmentRow->addStretch(1);
    column->addWidget(segments);

    field.under = new QStackedWidget(row);
    field.under->addWidget(new QWidget(field.under));
    auto* inputHolder = new QWidget(field.under);
    auto* inputRow = new QHBoxLayout(inputHolder);
    inputRow->setContentsMargins(0, 0, 0, 0);
    input->setParent(inputHolder);
    inputRow->addWidget(input);
    inputRow->addStretch(1);
    field.under->addWidget(inputHolder);
    auto* note = ui::plainLabel(batch_edit::clearNote(static_cast<int>(m_trackIds.size())),
                                ui::theme::font11(), scheme->textTertiary, field.under);
    field.under->addWidget(note);
    field.under->setCurrentIndex(0);
    // Only the shown page takes room: Keep shows nothing.
    field.under->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A stacked widget asks for room for its largest page, even while the blank one is current.
    // The height cap of 0 is what collapses the row under Keep; choose() lifts it for the other
    // two pages.
    field.under->setMaximumHeight(0);
    column->addWidget(field.under);
    return row;
}

// Keeps the stored action, checked segment, visible page and footer in step. For example, Clear
// gives page 2: button 2 is checked, the note is shown and the height cap goes up to
// QWIDGETSIZE_MAX. Going back to Keep restores the cap of 0.
void BatchEditSheet::choose(Field& field, FieldAction action)
{
    field.action = action;
    const int page = action == FieldAction::Keep ? 0 : (action == FieldAction::Set ? 1 : 2);
    // setChecked() does not emit clicked, so this cannot lead back into choose().
    field.buttons[page]->setChecked(true);
    field.under->setCurrentIndex(page);
    field.under->setMaximumHeight(page == 0 ? 0 : QWIDGETSIZE_MAX);
    refreshFooter();
}

// Looks a field up by the name given in its member initialiser, such as "mixType", not by its
// visible title. An unknown name gives nullptr, which callers must expect.
QAbstractButton* BatchEditSheet::actionButton(const QString& field, FieldAction action) const
{
    for (const Field* f : {&m_label, &m_genre, &m_year, &m_mixType}) {
        if (f->name == field) {
            return f->buttons[action == FieldAction::Keep ? 0 : (action == FieldAction::Set ? 1 : 2)];
        }
    }
    return nullptr;
}

// Counts decisions, not values: a field on Set is a change whatever its input holds. That is why
// typing in an input needs no footer refresh.
bool BatchEditSheet::hasChanges() const
{
    for (const Field* f : {&m_label, &m_genre, &m_year, &m_mixType}) {
        if (f->action != FieldAction::Keep) {
            return true;
        }
    }
    return !m_addTags->tokens().isEmpty() || !m_removeTags->tokens().isEmpty();
}

std::optional<QString> BatchEditSheet::changeSummary() const
{
    int fields = 0;
    for (const Field* f : {&m_label, &m_genre, &m_year, &m_mixType}) {
        // With label on Set, year on Clear and the other two on Keep, this reaches 2. Tag
        // additions and removals are counted separately below.
        fields += f->action != FieldAction::Keep ? 1 : 0;
    }
    return batch_edit::changeSummary(fields, static_cast<int>(m_addTags->tokens().size()),
                                     static_cast<int>(m_removeTags->tokens().size()),
                                     static_cast<int>(m_trackIds.size()));
}

// Reads the controls afresh on each call and changes nothing, so it can be called at any time,
// including before any choice is made.
BatchEditRequest BatchEditSheet::request() const
{
    BatchEditRequest request;
    request.trackIds = m_trackIds;
    request.label = textDecision(m_label.action, m_labelValue->text());
    request.genre = textDecision(m_genre.action, m_genreValue->text());
    request.mixType = textDecision(m_mixType.action, m_mixTypeValue->currentText());
    if (m_year.action == FieldAction::Clear) {
        request.year = BatchFieldDecision<qint64>::clear();
    } else if (m_year.action == FieldAction::Set) {
        const std::optional<qint64> year = batch_edit::parseYear(m_yearValue->text());
        // A year that cannot be parsed becomes Keep, so it does not reach the library as a value.
        // apply() compares this result with the field's action to tell a bad year from a real
        // Keep.
        request.year = year ? BatchFieldDecision<qint64>::set(*year) : BatchFieldDecision<qint64>::keep();
    }
    request.tagsToAdd = m_addTags->tokens();
    request.tagsToRemove = m_removeTags->tokens();
    return request;
}

// isHidden() reflects the label's own hide state, whereas isVisible() would also be false while
// the sheet itself is not on screen. The message can thus be read before the sheet is shown.
QString BatchEditSheet::errorMessage() const { return m_error->isHidden() ? QString() : m_error->text(); }

QString BatchEditSheet::footerText() const { return m_summary->text(); }

void BatchEditSheet::refreshTagSuggestions()
{
    // The remove suggestions are worked out from the selected tracks' tags and reused until
    // tagsChanged empties them. If the result is itself empty, the next refresh computes it again.
    if (m_removeSuggestions.isEmpty()) {
        m_removeSuggestions =
            batch_edit::removeTagSuggestions(m_trackIds, m_library.trackTagMap(), m_library.allTags());
        m_removeTags->setSuggestions(m_removeSuggestions);
    }
    m_addTags->setSuggestions(batch_edit::addTagSuggestions(m_library.allTags(), m_addTags->tokens()));
}

void BatchEditSheet::refreshFooter()
{
    const ui::SchemePtr scheme = ui::schemeFor(parentWidget());
    const std::optional<QString> summary = changeSummary();
    m_summary->setText(summary.value_or(row_texts::kNoChanges));
    // Changes a copy of the label's palette so that only the text colour differs: dimmer when
    // there is no summary.
    QPalette palette = m_summary->palette();
    palette.setColor(QPalette::WindowText, summary ? scheme->textSecondary : scheme->textTertiary);
    m_summary->setPalette(palette);
    m_applyButton->setEnabled(hasChanges());
}

// No message both empties and hides the label, so errorMessage() then returns an empty string.
void BatchEditSheet::setError(const std::optional<QString>& message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

// Swaps the Apply button for the spinner and sets the flag that makes requestApply() return early.
// Cancel stays usable, so the sheet can go away while an update is running.
void BatchEditSheet::setApplying(bool applying)
{
    m_applying = applying;
    m_applyButton->setVisible(!applying);
    m_spinner->setVisible(applying);
}

void BatchEditSheet::requestApply()
{
    // Repeats the check behind the button's enabled state, because this method is public and can
    // be called without the button.
    if (!hasChanges() || m_applying) {
        return;
    }
    const QString title = batch_edit::confirmTitle(static_cast<int>(m_trackIds.size()));
    const QString message = batch_edit::confirmMessage(changeSummary());
    // The confirmation may answer after the sheet has been closed and deleted; the guarded pointer
    // then turns the answer into a no-op.
    QPointer<BatchEditSheet> self(this);
    auto update = [self] {
        if (self) {
            // The coroutine starts running when called and finishes on its own, so the task is
            // named only to be dropped; nothing here waits for it.
            auto running = self->apply();
            Q_UNUSED(running);
        }
    };
    // A confirmer set through setConfirmer() replaces the dialog entirely. It gets the same
    // closure and starts the update by calling it.
    if (m_confirm) {
        m_confirm(title, message, update);
        return;
    }
    // The shared confirmation: the message wraps at a paragraph's width and the title stays whole.
    ui::openConfirmation(this,
                         {title, message, row_texts::kUpdate, row_texts::kCancel,
                          QMessageBox::Question, {}, QMessageBox::AcceptRole},
                         std::move(update));
}

// Resolves the choices once, up front, so edits made in the sheet during the wait do not alter
// what was sent.
QCoro::Task<> BatchEditSheet::apply()
{
    const BatchEditRequest resolved = request();
    // Set in the control but Keep in the request can only mean that the year did not parse.
    // Returning before setApplying() leaves the sheet open and nothing written, even if other
    // fields were valid.
    if (m_year.action == FieldAction::Set &&
        resolved.year.kind == BatchFieldDecision<qint64>::Kind::Keep) {
        setError(row_texts::kYearNotNumber);
        co_return;
    }
    setError(std::nullopt);
    setApplying(true);
    QPointer<BatchEditSheet> self(this);
    // The sheet goes as soon as the edit is stored: the list's update that follows runs while
    // the rows are re-read, after the window has gone.
    auto running = m_apply(resolved, [self](qint64 updated) {
        // A count of 0 does not close the sheet here; the code after the await deals with that
        // case and shows the error.
        if (self && updated >= 1) {
            self->closeAfterUpdate();
        }
    });
    // The stored callback may run during this wait, so the sheet can already be closing when the
    // coroutine resumes. Members may be touched only after the check on self.
    const qint64 updated = co_await running;
    // Cancel, or the stored update, may have closed (and deleted) the sheet meanwhile.
    if (!self) {
        co_return;
    }
    setApplying(false);
    if (updated >= 1) {
        closeAfterUpdate();
    } else if (hasChanges()) {
        setError(row_texts::kNothingUpdated);
    }
}

void BatchEditSheet::closeAfterUpdate()
{
    // exchange() returns the old value: false on the first call, which goes on, and true on a
    // later one, which stops. One successful update can come here twice, from the stored callback
    // and then from the end of apply().
    if (std::exchange(m_closedAfterUpdate, true)) {
        return;
    }
    setApplying(false);
    // Accepted, not rejected: the sheet goes without also asking through rejected(), which
    // Escape and Cancel use, so the presenter hears of it once.
    accept();
    Q_EMIT closeRequested();
}

}  // namespace quelto::library
