/*
 * Edits a list of tags shown as removable chips above a text input, with a list of suggestions
 * below. Return, a typed comma, Backspace in an empty input, a chip's remove button and a clicked
 * suggestion each change a copy of m_tokens and hand it to writeTokens(), which stores it,
 * rebuilds the chips, emits tokensChanged and refreshes the suggestions. setTokens() and
 * setSuggestions() bring in lists from outside without that signal. refreshSuggestions() filters
 * by tokens, text and focus, and rebuilds the rows only when the result differs from m_shown.
 */
#include "library/views/batch_tag_field.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "library/batch_edit_logic.h"
#include "ui/flow_layout.h"
#include "ui/focus_handover.h"
#include "ui/input_box.h"
#include "ui/layout_settle.h"
#include "ui/painting.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/tag_chip.h"
#include "ui/theme_environment.h"

namespace quelto::library {

namespace {

constexpr int kSpacing = 6;
constexpr qreal kCornerRadius = 6;

// One suggestion: its text at the leading edge, inset 5 and 8, with no highlight.
class SuggestionRow final : public QAbstractButton {
public:
    SuggestionRow(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setFont(ui::theme::font12());
        // Keeps the keyboard in the input during a click. Otherwise the press would cause a
        // FocusOut refresh, which could take this row away before its click arrives.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ui::addPointingHandCursor(this);
    }
    // The extra 16 and 10 are twice the insets of 8 and 5 used in paintEvent(), so the two must
    // change together. Text 50 wide in a font 15 high gives a hint of 66 by 25, which leaves
    // exactly 50 by 15 for drawing.
    QSize sizeHint() const override
    {
        // The suggestion's width rounded up: a row given its hint shows it whole.
        return {ui::painting::textWidth(font(), text()) + 16, QFontMetrics(font()).height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = rect().adjusted(8, 5, -8, -5);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(font()).elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// The suggestion list's box: the input box's fill and border, a rule between rows.
class SuggestionList final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::SchemePtr scheme = ui::schemeFor(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::painting::roundedBox(painter, rect(), kCornerRadius, scheme->bgSurface2,
                                 scheme->borderDefault);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QColor rule = ui::theme::withOpacity(scheme->borderDefault, 0.5);
        const QList<QAbstractButton*> rows = findChildren<QAbstractButton*>();
        for (QAbstractButton* row : rows) {
            // The rule goes into the one-pixel gap that the layout leaves below a row, and the
            // test skips the last row. With two rows of 25 the list is 51 high: the first ends at
            // 24 and gets its rule at 25, while the second ends at 50, and 51 is not below 50.
            if (row->isVisible() && row->geometry().bottom() + 1 < height() - 1) {
                painter.fillRect(QRect(1, row->geometry().bottom() + 1, width() - 2, 1), rule);
            }
        }
    }
};

}  // namespace

BatchTagField::BatchTagField(const QString& placeholder, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    m_chips = new QWidget(this);
    m_chipFlow = new ui::FlowLayout(kSpacing, m_chips);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    m_chips->hide();
    column->addWidget(m_chips);

    m_box = new ui::InputBox(this);
    QLineEdit* edit = m_box->lineEdit();
    edit->setPlaceholderText(placeholder);
    edit->setFont(ui::theme::font12());
    edit->installEventFilter(this);
    // textEdited fires only for the user's edits, so the setText() inside onTextEdited() does not
    // start it again. textChanged fires for both kinds, which keeps the suggestions in step with
    // clears made in code too.
    connect(edit, &QLineEdit::textEdited, this, &BatchTagField::onTextEdited);
    connect(edit, &QLineEdit::textChanged, this, &BatchTagField::refreshSuggestions);
    column->addWidget(m_box);

    m_list = new SuggestionList(this);
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(1);  // the rule between rows
    m_list->hide();
    column->addWidget(m_list);
}

QLineEdit* BatchTagField::input() const { return m_box->lineEdit(); }

// Emits nothing, so an owner can push a list in without hearing its own change back.
void BatchTagField::setTokens(const QStringList& tokens)
{
    if (tokens == m_tokens) {
        return;
    }
    m_tokens = tokens;
    rebuildChips();
    refreshSuggestions();
}

void BatchTagField::setSuggestions(const QStringList& suggestions)
{
    if (suggestions == m_suggestions) {
        return;
    }
    m_suggestions = suggestions;
    refreshSuggestions();
}

void BatchTagField::writeTokens(QStringList tokens)
{
    // Compared before the move below, which overwrites the old list that the comparison needs.
    const bool changed = tokens != m_tokens;
    // Stored before the signal goes out, because slots such as the sheet's footer refresh read the
    // field's tokens back.
    m_tokens = std::move(tokens);
    if (changed) {
        rebuildChips();
    }
    // The owner's list is written back even when nothing matched.
    Q_EMIT tokensChanged(m_tokens);
    refreshSuggestions();
}

void BatchTagField::commitInput()
{
    QStringList tokens = m_tokens;
    const bool added = batch_edit::addToken(tokens, input()->text());
    // The input is emptied even when addToken() turns the text down; in that case no signal
    // follows and the tokens stay as they were.
    input()->clear();
    if (added) {
        writeTokens(std::move(tokens));
    }
}

void BatchTagField::onTextEdited(const QString& text)
{
    if (!text.contains(u',')) {
        return;
    }
    QStringList tokens = m_tokens;
    // Works on a copy that the split may add to, and returns the text that belongs back in the
    // input. Comparing the copy with m_tokens afterwards shows whether there is anything to write.
    const QString rest = batch_edit::splitInputOnComma(tokens, text);
    input()->setText(rest);
    if (tokens != m_tokens) {
        writeTokens(std::move(tokens));
    }
}

void BatchTagField::chooseSuggestion(const QString& suggestion)
{
    input()->clear();
    QStringList tokens = m_tokens;
    if (batch_edit::addToken(tokens, suggestion)) {
        writeTokens(std::move(tokens));
    }
    input()->setFocus(Qt::OtherFocusReason);
    // If the input already had the focus, setFocus() brings no FocusIn event, so the list is
    // refreshed explicitly.
    refreshSuggestions();
}

bool BatchTagField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input()) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                commitInput();
                return true;  // never the dialog's default button
            }
            // Only an empty input gives Backspace this meaning: with the tokens a and b it takes b
            // away. When there is text, the event falls through and deletes a character as usual.
            if (key->key() == Qt::Key_Backspace && input()->text().isEmpty() && !m_tokens.isEmpty()) {
                QStringList tokens = m_tokens;
                batch_edit::removeToken(tokens, tokens.back());
                writeTokens(std::move(tokens));
                return true;
            }
        } else if (event->type() == QEvent::ShortcutOverride) {
            // Return must reach the field rather than a default-button shortcut.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // Qt has already moved the focus when these events arrive, so hasFocus() in
            // refreshSuggestions() gives the new state.
            refreshSuggestions();
        } else if (event->type() == QEvent::FocusOut) {
            refreshSuggestions();
            ui::settleIfTabbedAway(*static_cast<QFocusEvent*>(event));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BatchTagField::rebuildChips()
{
    // A chip removed from the keyboard leaves it on the next chip, else in the input.
    const ui::RowFocus focus(this, ui::chipEntries(m_chipFlow));
    while (QLayoutItem* item = m_chipFlow->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            // Deletion is deferred because the rebuild may have been started by this chip's own
            // remove callback, which is still running. takeAt() hands over the layout item, and
            // deleting that does not delete the chip, so both need releasing.
            chip->deleteLater();
        }
        delete item;
    }
    for (const QString& token : m_tokens) {
        auto* chip = new ui::TagChip(token, ui::TagChip::Style::Neutral, std::nullopt, {},
                                     [this, token] {
                                         // Starts from the tokens at the time of the click; only
                                         // the chip's own text is captured.
                                         QStringList tokens = m_tokens;
                                         batch_edit::removeToken(tokens, token);
                                         writeTokens(std::move(tokens));
                                     },
                                     m_chips);
        m_chipFlow->addWidget(chip);
        chip->show();  // at once, not a turn later: the focus may go on to it
    }
    m_chips->setVisible(!m_tokens.isEmpty());
    updateGeometry();
    // Must follow the loop that shows the new chips, since the focus recorded before the old ones
    // were removed may go to one of them.
    focus.handOn(ui::chipEntries(m_chipFlow), input());
}

void BatchTagField::refreshSuggestions()
{
    const QStringList shown = batch_edit::filteredSuggestions(m_suggestions, m_tokens, input()->text(),
                                                              input()->hasFocus());
    // Saves rebuilding on events that leave the result alone, such as the second refresh in one
    // writeTokens() call when the owner's slot has already caused one.
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // Clearing the input in chooseSuggestion() can lead here while the clicked row is
            // still delivering its signal. Deferred deletion keeps the row, and the suggestion
            // text its handler captured, alive until that call is over.
            row->deleteLater();
        }
        delete item;
    }
    for (const QString& suggestion : m_shown) {
        auto* row = new SuggestionRow(suggestion, m_list);
        connect(row, &QAbstractButton::clicked, this,
                [this, suggestion] { chooseSuggestion(suggestion); });
        m_listColumn->addWidget(row);
    }
    m_list->setVisible(!m_shown.isEmpty());
    updateGeometry();
}

}  // namespace quelto::library
