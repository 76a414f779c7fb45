/*
 * Keeps one comma-separated text, m_raw, from which the chips are made. Enter, a comma, a clicked
 * suggestion, a chip's remove button and Backspace in the empty input all ask genre_tokens for a
 * new text, and write stores it, rebuilds the chips and suggestions and then tells the caller.
 * setRawString takes the same path without the signal. Text that the code itself puts in the input
 * goes through setInputQuietly, which keeps it from being read as typing, so its callers refresh
 * the suggestions themselves.
 */
#include "ui/genre_token_field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/bound_text_fields.h"
#include "ui/flow_layout.h"
#include "ui/focus_handover.h"
#include "ui/genre_tokens.h"
#include "ui/input_box.h"
#include "ui/layout_settle.h"
#include "ui/tag_chip.h"
#include "ui/theme_environment.h"

namespace quelto::ui {

GenreTokenField::GenreTokenField(const QStringList& suggestions, const QSet<QString>& lockedGenres,
                                 const QString& placeholder, QWidget* parent)
    : QWidget(parent),
      m_suggestions(suggestions),
      m_locked(lockedGenres),
      m_chipHost(new QWidget),
      m_chipFlow(new FlowLayout(6, m_chipHost)),
      m_box(new InputBox),
      m_list(new SuggestionList),
      m_hint(new QLabel(tr("Press Enter or , to add")))
{
    // The widgets are made without a parent; they get this one through the layouts. m_chipFlow is
    // built on m_chipHost, so the members must stay declared in that order.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_chipHost);
    auto* inputColumn = new QVBoxLayout;
    inputColumn->setSpacing(4);
    inputColumn->addWidget(m_box);
    inputColumn->addWidget(m_list);
    m_hint->setFont(theme::systemFont(10.5));
    m_hint->setContentsMargins(2, 0, 0, 0);
    applyHintColour();
    inputColumn->addWidget(m_hint);
    column->addLayout(inputColumn);
    // Hidden while there are no chips, so the column keeps neither a row nor its 6 pixels of
    // spacing for them.
    m_chipHost->hide();
    m_list->hide();
    m_list->setField(inputEdit());

    inputEdit()->setPlaceholderText(placeholder);
    inputEdit()->installEventFilter(this);
    connect(inputEdit(), &QLineEdit::textChanged, this, &GenreTokenField::inputChanged);
    // value() returns a copy, which stays valid while take changes the list's items; an index out
    // of range gives an empty text, which addToken refuses.
    connect(m_list, &SuggestionList::activated, this,
            [this](int index) { take(m_list->items().value(index)); });
}

void GenreTokenField::applyHintColour()
{
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, schemeFor(this)->textTertiary);
    m_hint->setPalette(hintPalette);
}

void GenreTokenField::changeEvent(QEvent* event)
{
    // The hint has a colour of its own set on it and would keep the old scheme's. Setting the
    // label's palette does not bring this event back to the field, so there is no loop.
    if (event->type() == QEvent::PaletteChange) {
        applyHintColour();
    }
    QWidget::changeEvent(event);
}

QLineEdit* GenreTokenField::inputEdit() const
{
    return m_box->lineEdit();
}

QString GenreTokenField::input() const
{
    return inputEdit()->text();
}

void GenreTokenField::clearInput()
{
    if (!input().isEmpty()) {
        setInputQuietly(QString());
        refreshSuggestions();
    }
}

void GenreTokenField::setInputQuietly(const QString& text)
{
    // QLineEdit emits textChanged for setText too, and does so before setText returns; the flag
    // makes inputChanged ignore that call.
    m_settingInput = true;
    inputEdit()->setText(text);
    m_settingInput = false;
}

void GenreTokenField::setRawString(const QString& raw)
{
    // Kept as given: "a,b" stays "a,b" until an edit writes it anew in the normal form.
    m_raw = raw;
    rebuildChips();
    refreshSuggestions();
}

void GenreTokenField::setSuggestions(const QStringList& suggestions)
{
    m_suggestions = suggestions;
    refreshSuggestions();
}

void GenreTokenField::setLockedGenres(const QSet<QString>& locked)
{
    m_locked = locked;
    // The suggestions do not depend on the locks, so only the chips are made anew.
    rebuildChips();
}

void GenreTokenField::write(const QString& raw)
{
    setRawString(raw);
    // Emitted last, so a listener finds the chips and suggestions already in step with the text.
    Q_EMIT rawStringEdited(m_raw);
}

void GenreTokenField::rebuildChips()
{
    // A chip removed from the keyboard leaves it on the next chip, else in the input.
    const RowFocus focus(this, chipEntries(m_chipFlow));
    for (TagChip* chip : m_chips) {
        m_chipFlow->removeWidget(chip);
        chip->hide();
        chip->deleteLater();  // may be the chip whose remove button is being clicked
    }
    m_chips.clear();
    for (const QString& token : genre_tokens::tokens(m_raw)) {
        const bool locked = genre_tokens::isLocked(token, m_locked);
        TagChip::Action remove;
        if (!locked) {
            // The token is captured by value because it outlives the loop. The text and the locks
            // are read at the click, not when the chip is made. A locked chip gets an empty
            // action.
            remove = [this, token] {
                if (auto next = genre_tokens::removeToken(m_raw, token, m_locked)) write(*next);
            };
        }
        auto* chip = new TagChip(token, TagChip::Style::Neutral, std::nullopt, {}, remove);
        chip->setToolTip(locked ? tr("Auto-synced from a track on this label") : QString());
        m_chipFlow->addWidget(chip);
        chip->show();  // at once, not a turn later: the focus may go on to it
        m_chips.append(chip);
    }
    m_chipHost->setVisible(!m_chips.isEmpty());
    focus.handOn(chipEntries(m_chipFlow), inputEdit());
}

void GenreTokenField::refreshSuggestions()
{
    const QStringList shown =
        genre_tokens::filteredSuggestions(input(), m_inputFocused, m_suggestions, m_raw);
    m_list->setItems(shown);
    m_list->setVisible(!shown.isEmpty());
}

void GenreTokenField::inputChanged(const QString& text)
{
    if (m_settingInput) {
        return;
    }
    // With "Jazz" stored and no suggestions, "house, te" writes "Jazz, House" and leaves " te" in
    // the input. If the pieces are all there already, the text is unchanged and nothing is
    // emitted, but the input is still cut down to the rest.
    if (auto result = genre_tokens::commitCommaPieces(m_raw, text, m_suggestions)) {
        if (result->raw != m_raw) {
            write(result->raw);
        }
        setInputQuietly(result->remainder);
    }
    refreshSuggestions();
}

void GenreTokenField::commitInput()
{
    // Copied before the input is emptied. The input is emptied even when nothing is added, as for
    // a genre that is already there.
    const QString typed = input();
    setInputQuietly(QString());
    if (auto next = genre_tokens::addToken(m_raw, typed, m_suggestions)) {
        write(*next);
    }
    // Needed when nothing was written: the quiet clearing has not refreshed the list.
    refreshSuggestions();
}

void GenreTokenField::take(const QString& suggestion)
{
    setInputQuietly(QString());
    if (auto next = genre_tokens::addToken(m_raw, suggestion, m_suggestions)) {
        write(*next);
    }
    inputEdit()->setFocus(Qt::OtherFocusReason);
    refreshSuggestions();
}

bool GenreTokenField::removeLastUnlocked()
{
    const QStringList current = genre_tokens::tokens(m_raw);
    // Goes from the end past the locked genres: in "Jazz, House, Techno" with Techno locked, House
    // goes. When all are locked the result is false and the key goes on to the input.
    for (auto it = current.crbegin(); it != current.crend(); ++it) {
        if (!genre_tokens::isLocked(*it, m_locked)) {
            if (auto next = genre_tokens::removeToken(m_raw, *it, m_locked)) write(*next);
            return true;
        }
    }
    return false;
}

bool GenreTokenField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != inputEdit()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        // Set before the signal, so that suggestions set by a listener are already filtered as for
        // a focused input.
        m_inputFocused = true;
        Q_EMIT suggestionsWanted();
        refreshSuggestions();
        break;
    case QEvent::FocusOut:
        if (leavesField(*static_cast<QFocusEvent*>(event))) {
            m_inputFocused = false;
            refreshSuggestions();
            settleIfTabbedAway(*static_cast<QFocusEvent*>(event));
        }
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commitInput();
            return true;  // the field's own submit; a dialog's default button does not fire
        }
        // Backspace is taken over only in an empty input; otherwise it deletes a character as
        // usual.
        if (key->key() == Qt::Key_Backspace && input().isEmpty()) {
            return removeLastUnlocked();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

}  // namespace quelto::ui
