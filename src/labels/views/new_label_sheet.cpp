/*
 * Builds the sheet's widgets once in the constructor, then keeps the name message, the outline of
 * the name box and the Create button in step with the typed text through refresh(). The state
 * behind them is the list of soft-deleted names, which arrives later from the store, and a flag
 * that is up while an insert runs. Return in the name field and the Create button both end in
 * create(), which checks the name again, turns the fields into a label and hands it to the store.
 * The result comes back through a future watcher, which closes the sheet on success and leaves it
 * open for another try on failure. Toggling the additional fields changes only their visibility
 * and the sheet's height, so values typed there are still read while they are hidden.
 */
#include "labels/views/new_label_sheet.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "labels/label_type.h"
#include "labels/labels_view_model.h"
#include "labels/views/label_view_parts.h"
#include "platform/values.h"
#include "ui/action_button.h"
#include "ui/genre_token_field.h"
#include "ui/plain_label.h"
#include "ui/star_rating.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/screen_fit.h"
#include "ui/wheel_guard.h"

namespace quelto::labels {
namespace theme = ui::theme;
namespace {

const QString kDuplicateMessage = QStringLiteral("A label with this name already exists.");
// Deleted labels are not shown anywhere, so the message says where the name is held.
const QString kDeletedDuplicateMessage = QStringLiteral("A deleted label still holds this name.");

// The capitals come from the font alone: the label's text keeps the letter case it was given, so
// code that reads it back sees "Required", not "REQUIRED".
QLabel* sectionHeader(const QString& text, const theme::Scheme& colors, QWidget* parent)
{
    QFont font = theme::font11();
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    font.setCapitalization(QFont::AllUppercase);
    return ui::plainLabel(text, font, colors.textTertiary, parent);
}

// Return in the name field submits; QLineEdit would otherwise hand it to the dialog.
class ReturnFilter final : public QObject {
public:
    // The callback runs synchronously inside event delivery. Making the watched field the parent
    // ties the filter's life to it, so the callback cannot run after the field is gone.
    ReturnFilter(std::function<void()> onReturn, QObject* parent)
        : QObject(parent), m_onReturn(std::move(onReturn))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt reports the main key as Key_Return and the keypad's as Key_Enter; both submit.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onReturn();
                // The key counts as handled even when the callback did nothing, for example on an
                // empty or duplicate name, so it never travels on to the dialog.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onReturn;
};

}  // namespace

NewLabelSheet::NewLabelSheet(Links links, QWidget* parent)
    : QDialog(parent), m_links(std::move(links))
{
    const theme::Scheme& colors = *ui::schemeFor(this);
    setWindowTitle(QStringLiteral("New Label"));
    setFixedWidth(kWidth);
    setMinimumHeight(360);
    setMaximumHeight(820);
    resize(kWidth, 380);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.bgSurface);
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("newLabelHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    // The object-name selector keeps the rule on this one widget. Without it the background and
    // the border would also apply to the child widgets, such as the title label.
    header->setStyleSheet(QStringLiteral("#newLabelHeader { background: %1; border-bottom: 1px solid %2; }")
                              .arg(colors.bgSurface2.name(), colors.borderDefault.name()));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 12, 12);
    headerRow->addWidget(ui::plainLabel(QStringLiteral("New Label"), theme::font14Semibold(),
                                        colors.textPrimary, header));
    headerRow->addStretch(1);
    column->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ui::keepWheelForScrolling(scroll);
    // The panel only scrolls: a click on it, or on a button that takes no click focus (a chip's
    // remove button), leaves the keyboard where the user had it.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Made without a parent because setWidget() below passes ownership to the scroll area.
    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(12, 12, 12, 12);
    formColumn->setSpacing(16);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    // Makes a captioned line edit owned by `host` and returns its row, which the caller still has
    // to add to a layout. The caption doubles as the key in m_fields: field() finds the edit by
    // this exact text and input() repeats the same strings, so a caption changed here has to be
    // changed there as well.
    const auto fieldRow = [&](QWidget* host, const QString& label, const QString& placeholder) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel* caption = ui::plainLabel(label, theme::font12(), colors.textSecondary, host);
        caption->setFixedWidth(110);
        row->addWidget(caption);
        auto* edit = new QLineEdit(host);
        edit->setPlaceholderText(placeholder);
        edit->setFont(theme::font12());
        edit->setStyleSheet(textBoxStyle(colors, colors.borderDefault));
        row->addWidget(edit, 1);
        m_fields.emplace_back(label, edit);
        return std::pair{row, edit};
    };

    // Required
    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(6);
    nameSection->addWidget(sectionHeader(QStringLiteral("Required"), colors, form));
    auto [nameRow, nameEdit] = fieldRow(form, QStringLiteral("Name"), QStringLiteral("Label"));
    m_name = nameEdit;
    // create() does its own checking, so Return may be pressed in any state of the form.
    m_name->installEventFilter(new ReturnFilter([this] { create(); }, m_name));
    // refresh() touches m_duplicate and m_create, which do not exist yet at this point. That holds
    // as long as nothing sets the name's text before the constructor has built the footer.
    connect(m_name, &QLineEdit::textChanged, this, &NewLabelSheet::refresh);
    nameSection->addLayout(nameRow);
    m_duplicate = ui::plainLabel(kDuplicateMessage, theme::font11(), colors.error, form);
    // Under the field: past the caption's 110 and the row's spacing of 8. The indent is a
    // spacing of the layout; a label's own contents margins do not survive its polishing.
    auto* duplicateRow = new QHBoxLayout;
    duplicateRow->setSpacing(0);
    duplicateRow->addSpacing(118);
    duplicateRow->addWidget(m_duplicate, 1);
    nameSection->addLayout(duplicateRow);
    formColumn->addLayout(nameSection);

    // Contact
    auto* contact = new QVBoxLayout;
    contact->setSpacing(8);
    contact->addWidget(sectionHeader(QStringLiteral("Contact (optional)"), colors, form));
    contact->addLayout(fieldRow(form, QStringLiteral("Owner"), QStringLiteral("Label Owner Name")).first);
    contact->addLayout(
        fieldRow(form, QStringLiteral("Submission Email"), QStringLiteral("demos@label.example")).first);
    formColumn->addLayout(contact);

    m_moreToggle = new QToolButton(form);
    m_moreToggle->setAutoRaise(true);
    m_moreToggle->setCursor(Qt::PointingHandCursor);
    m_moreToggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont toggleFont = theme::font12();
    toggleFont.setWeight(QFont::Medium);
    m_moreToggle->setFont(toggleFont);
    m_moreToggle->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; padding-top: 4px; }")
            .arg(colors.textSecondary.name()));
    connect(m_moreToggle, &QToolButton::clicked, this, [this] { setShowMore(!m_showMore); });
    formColumn->addWidget(m_moreToggle);

    m_more = new QWidget(form);
    auto* more = new QVBoxLayout(m_more);
    more->setContentsMargins(0, 0, 0, 0);
    more->setSpacing(12);
    more->addLayout(fieldRow(m_more, QStringLiteral("Location"), QStringLiteral("City, Country")).first);
    more->addLayout(fieldRow(m_more, QStringLiteral("Website URL"), QStringLiteral("label.example")).first);
    more->addLayout(fieldRow(m_more, QStringLiteral("A&R Name"), QStringLiteral("A&R Contact")).first);
    more->addLayout(
        fieldRow(m_more, QStringLiteral("Submission URL"), QStringLiteral("label.example/demo")).first);

    auto* genres = new QVBoxLayout;
    genres->setSpacing(4);
    genres->addWidget(
        ui::plainLabel(QStringLiteral("Genres"), theme::font12(), colors.textSecondary, m_more));
    // A named constant rather than a temporary, so both branches of the conditional below are
    // const lvalues and the library's track list is passed by reference instead of being copied.
    const std::vector<storage::Track> none;
    // The suggestions are worked out once, here. Tracks or labels that change while the sheet is
    // open do not alter them.
    m_genres = new ui::GenreTokenField(
        labelGenreSuggestions(m_links.tracks ? m_links.tracks() : none,
                              m_links.store ? m_links.store->labels() : std::vector<Label>{}),
        {}, QStringLiteral("Add genre\u2026"), m_more);
    genres->addWidget(m_genres);
    more->addLayout(genres);

    const auto captionColumn = [&](const QString& text) {
        QLabel* caption = ui::plainLabel(text, theme::font12(), colors.textSecondary, m_more);
        caption->setFixedWidth(110);
        return caption;
    };
    auto* tempo = new QHBoxLayout;
    tempo->setSpacing(8);
    tempo->addWidget(captionColumn(QStringLiteral("Tempo")));
    const auto tempoField = [&](const QString& placeholder) {
        auto* edit = new QLineEdit(m_more);
        edit->setPlaceholderText(placeholder);
        edit->setFont(theme::font12());
        edit->setStyleSheet(textBoxStyle(colors, colors.borderDefault));
        edit->setFixedWidth(80 + 24);
        return edit;
    };
    m_tempoLow = tempoField(QStringLiteral("Low"));
    m_tempoHigh = tempoField(QStringLiteral("High"));
    tempo->addWidget(m_tempoLow);
    tempo->addWidget(
        ui::plainLabel(QStringLiteral("\u2013"), theme::font13(), colors.textSecondary, m_more));
    tempo->addWidget(m_tempoHigh);
    tempo->addStretch(1);
    more->addLayout(tempo);

    auto* type = new QHBoxLayout;
    type->setSpacing(8);
    type->addWidget(captionColumn(QStringLiteral("Type")));
    m_type = new QComboBox(m_more);
    // The dash at index 0 stands for no type and shifts each real type up by one; input() takes
    // that one off again.
    m_type->addItem(QStringLiteral("\u2013"));
    for (LabelType t : kAllLabelTypes) {
        m_type->addItem(labelTypeDisplayName(t));
    }
    m_type->setCursor(Qt::PointingHandCursor);
    type->addWidget(m_type);
    type->addStretch(1);
    more->addLayout(type);

    auto* rating = new QHBoxLayout;
    rating->setSpacing(8);
    rating->addWidget(captionColumn(QStringLiteral("Rating")));
    m_rating = new ui::StarRatingView(0, true, theme::fontBody(), m_more);
    // The view's edit signal is wired back to its own setter, so the stars the user picks become
    // the rating that input() reads.
    connect(m_rating, &ui::StarRatingView::ratingEdited, m_rating, &ui::StarRatingView::setRating);
    rating->addWidget(m_rating);
    rating->addStretch(1);
    more->addLayout(rating);

    auto* notes = new QVBoxLayout;
    notes->setSpacing(4);
    notes->addWidget(
        ui::plainLabel(QStringLiteral("Notes"), theme::font12(), colors.textSecondary, m_more));
    m_notes = notesEditor(colors, m_more);
    m_notes->setMaximumHeight(120);
    notes->addWidget(m_notes);
    more->addLayout(notes);
    formColumn->addWidget(m_more);
    formColumn->addStretch(1);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("newLabelFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#newLabelFooter { background: %1; border-top: 1px solid %2; }")
                              .arg(colors.bgSurface.name(), colors.borderDefault.name()));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(12, 12, 12, 12);
    footerRow->setSpacing(8);
    footerRow->addStretch(1);
    m_cancel = new ui::NeutralActionButton(QStringLiteral("Cancel"), footer);
    m_create = new ui::PrimaryActionButton(QStringLiteral("Create"), std::nullopt,
                                           ui::ActionButton::Size::Compact, footer);
    connect(m_cancel, &ui::ActionButton::triggered, this, &QDialog::reject);
    connect(m_create, &ui::ActionButton::triggered, this, &NewLabelSheet::create);
    footerRow->addWidget(m_cancel);
    footerRow->addWidget(m_create);
    column->addWidget(footer);

    // Growing with the more fields, the sheet moves up as far as it needs to stay on the
    // screen with its buttons.
    ui::keepOnScreen(this);
    // Both calls need all the widgets above. The first also gives the toggle its text and, as the
    // sheet is not visible yet, sets the height without animating.
    setShowMore(false);
    refresh();
    m_name->setFocus();

    // Soft-deleted names stay unique in the table (exactly as written): the duplicate rule
    // takes them in too.
    if (m_links.store) {
        auto* watcher = new QFutureWatcher<QStringList>(this);
        // Until this runs, only live names can clash, so refresh() is called again for a name
        // typed in the meantime. The watcher is a child of the sheet: if the sheet goes first, the
        // callback goes with it.
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            // A future that was cancelled finishes without a result, and asking it for one would
            // be invalid. The list then stays empty.
            if (watcher->future().resultCount() > 0) {
                m_softDeletedNames = watcher->future().result();
                refresh();
            }
        });
        // Set after the connection, so that a future which finishes quickly is not missed.
        watcher->setFuture(m_links.store->softDeletedNames());
    }
}

// Both kinds of names in one list, soft-deleted ones first. nameClash() does not use it, because
// the two kinds are compared by different rules.
QStringList NewLabelSheet::takenNames() const
{
    QStringList names = m_softDeletedNames;
    if (m_links.store) {
        for (const Label& label : m_links.store->labels()) {
            names << label.name;
        }
    }
    return names;
}

NewLabelSheet::NameClash NewLabelSheet::nameClash() const
{
    // Live labels clash in any letter case. A soft-deleted label holds its name in the table
    // exactly as written, so only that exact name clashes; another case is free.
    QStringList live;
    if (m_links.store) {
        for (const Label& label : m_links.store->labels()) {
            live << label.name;
        }
    }
    // Outer spaces do not count: with a soft-deleted "Blue Room", typing "Blue Room " gives
    // Deleted, while "blue room" gives None unless a live label has that name.
    const QString typed = m_name->text().trimmed();
    // Live names are tested first, so a name held by both a live and a deleted label is reported
    // as Live.
    if (isDuplicateLabelName(typed, live)) {
        return NameClash::Live;
    }
    if (!typed.isEmpty() && m_softDeletedNames.contains(typed)) {
        return NameClash::Deleted;
    }
    return NameClash::None;
}

bool NewLabelSheet::isDuplicateName() const { return nameClash() != NameClash::None; }

bool NewLabelSheet::canCreate() const
{
    // Computed afresh from the field and the store's current labels at each call, so create() does
    // not depend on what the button last showed.
    return !m_name->text().trimmed().isEmpty() && !isDuplicateName() && !m_submitting;
}

QLineEdit* NewLabelSheet::field(const QString& label) const
{
    for (const auto& [name, edit] : m_fields) {
        if (name == label) {
            return edit;
        }
    }
    // Null for a caption that was never registered. input() uses the result without a test, which
    // relies on its strings matching those given to fieldRow.
    return nullptr;
}

// Texts are passed on as typed; the trimming in nameClash() and canCreate() serves their checks
// only and changes nothing here.
NewLabelInput NewLabelSheet::input() const
{
    NewLabelInput in;
    in.name = m_name->text();
    in.labelOwner = field(QStringLiteral("Owner"))->text();
    in.submissionEmail = field(QStringLiteral("Submission Email"))->text();
    in.location = field(QStringLiteral("Location"))->text();
    in.websiteURL = field(QStringLiteral("Website URL"))->text();
    in.arName = field(QStringLiteral("A&R Name"))->text();
    in.submissionURL = field(QStringLiteral("Submission URL"))->text();
    in.genres = m_genres->rawString();
    in.rating = m_rating->rating();
    const int type = m_type->currentIndex();
    // Index 0 is the dash and -1 means no current item; both give no type. Index 3 gives
    // kAllLabelTypes[2].
    in.labelType = type <= 0 ? std::nullopt : std::optional<LabelType>(kAllLabelTypes[size_t(type - 1)]);
    in.tempoLow = m_tempoLow->text();
    in.tempoHigh = m_tempoHigh->text();
    in.notes = m_notes->toPlainText();
    return in;
}

void NewLabelSheet::create()
{
    if (!canCreate() || !m_links.store) {
        return;
    }
    m_submitting = true;  // before anything can wait: a second Return or click finds it set
    refresh();
    const QString now = isoNow();
    // The fields are read once, here. They stay editable while the insert runs, but later typing
    // does not reach this label.
    const Label label = newLabelFromInput(input(), LabelId{newUuid()}, now);
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A future that ended without a result counts as a failed insert. The count is tested
        // first because result() needs one to be there.
        const bool inserted = watcher->future().resultCount() > 0 && watcher->future().result();
        // Cleared before the signal, so a receiver that asks isSubmitting() or canCreate() no
        // longer finds the insert under way. The signal in turn comes before accept(), while the
        // sheet is still open.
        m_submitting = false;
        Q_EMIT createFinished(inserted);
        if (inserted) {
            accept();
        } else {
            refresh();  // the failure is logged by the store; the fields stay as typed
        }
    });
    watcher->setFuture(m_links.store->create(label));
}

void NewLabelSheet::refresh()
{
    // Looked up at each call, so the name box takes the colors of the current scheme; the other
    // boxes keep the style the constructor gave them.
    const theme::Scheme& colors = *ui::schemeFor(this);
    const NameClash clash = nameClash();
    const bool duplicate = clash != NameClash::None;
    // Without a clash the ordinary message is set too, but the next line hides it.
    m_duplicate->setText(clash == NameClash::Deleted ? kDeletedDuplicateMessage : kDuplicateMessage);
    m_duplicate->setVisible(duplicate);
    m_name->setStyleSheet(textBoxStyle(colors, duplicate ? colors.error : colors.borderDefault));
    m_create->setTitle(m_submitting ? QStringLiteral("Creating\u2026") : QStringLiteral("Create"));
    m_create->setActionEnabled(canCreate());
}

void NewLabelSheet::setShowMore(bool show)
{
    m_showMore = show;
    m_more->setVisible(show);
    m_moreToggle->setText(show ? QStringLiteral("\u2304  Hide more fields")
                               : QStringLiteral("\u203A  Show more fields"));
    // As tall as the screen has room for; the form scrolls past that (a 1,366 × 768 screen has
    // no room for the 780 with the more fields).
    const int target = std::max(std::min(show ? kHeightWithMore : kHeightWithoutMore,
                                         ui::roomOnScreen(this).height()),
                                minimumHeight());
    if (!isVisible()) {
        resize(kWidth, target);
        return;
    }
    // The sheet grows or shrinks to its new height in an ease-in-out of 0.18 s.
    if (!m_heightAnimation) {
        m_heightAnimation = new QVariantAnimation(this);
        m_heightAnimation->setDuration(kShowMoreMs);
        m_heightAnimation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_heightAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& height) { resize(kWidth, height.toInt()); });
    }
    // start() does nothing on an animation that is already running, so it is stopped first.
    // Starting from the present height lets a quick second toggle turn round midway: at 500 on the
    // way up, it runs from 500 back to 380 without a jump.
    m_heightAnimation->stop();
    m_heightAnimation->setStartValue(height());
    m_heightAnimation->setEndValue(target);
    m_heightAnimation->start();
}

// Returns as soon as the sheet is shown; the outcome arrives through createFinished and the
// dialog's own signals. The pointer is valid only until the sheet closes, so a caller that keeps
// it longer needs a guarded one.
NewLabelSheet* openNewLabelSheet(QWidget* parent, NewLabelSheet::Links links)
{
    auto* sheet = new NewLabelSheet(std::move(links), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->open();
    sheet->nameEdit()->setFocus();
    return sheet;
}

}  // namespace quelto::labels
