/*
 * Joins a line edit and a suggestion list to a SuggestionSession, which holds the state. Typing,
 * list clicks, focus changes and keys go to the session first, and sync() then copies the outcome
 * into the widgets. That order matters, as sync() shows whatever the session holds at that moment.
 */
#include "ui/suggesting_info_row.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/bound_text_fields.h"
#include "ui/input_box.h"
#include "ui/layout_settle.h"
#include "ui/suggestion_session.h"

namespace quelto::ui {

SuggestingInfoRow::SuggestingInfoRow(const QString& label, const QStringList& suggestions,
                                     int labelWidth, const QString& placeholder,
                                     bool showSuggestionsOnFocus, Commit onCommit,
                                     QWidget* parent)
    : QWidget(parent),
      m_session(std::make_unique<SuggestionSession>(suggestions, showSuggestionsOnFocus,
                                                    std::move(onCommit))),
      m_box(new InputBox),
      m_list(new SuggestionList)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    if (!label.isEmpty()) {
        row->addWidget(new RowLabel(label, labelWidth));
    }
    row->addWidget(m_box, 1);
    column->addLayout(row);
    auto* listRow = new QHBoxLayout;
    // Starts the list under the field: a label width of 90 plus the row spacing of 8 indents it by
    // 98. Both 8s must change together.
    listRow->setContentsMargins(label.isEmpty() ? 0 : labelWidth + 8, 0, 0, 0);
    listRow->addWidget(m_list);
    column->addLayout(listRow);
    m_list->hide();

    QLineEdit* edit = lineEdit();
    m_list->setField(edit);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(!label.isEmpty()         ? label
                            : !placeholder.isEmpty() ? placeholder
                                                     : tr("Tag"));
    edit->installEventFilter(this);
    // QLineEdit emits this signal for user edits only, so the setText() in sync() does not come
    // back here. The field already holds the typed text, sync() finds no difference, and the row's
    // signal goes out once, from here.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_session->setText(text);
        sync();
        Q_EMIT textEdited(text);
    });
    connect(m_list, &SuggestionList::activated, this, [this](int index) {
        m_session->click(index);
        sync();
    });
}

// Defined here because the unique_ptr needs the complete SuggestionSession to delete it.
SuggestingInfoRow::~SuggestingInfoRow() = default;

QString SuggestingInfoRow::text() const
{
    return m_session->text();
}

void SuggestingInfoRow::setText(const QString& text)
{
    m_session->setText(text);
    m_syncing = true;  // the caller's own value: not reported back
    sync();
    m_syncing = false;
}

void SuggestingInfoRow::setSuggestions(const QStringList& suggestions)
{
    m_session->setSuggestions(suggestions);
    sync();
}

QLineEdit* SuggestingInfoRow::lineEdit() const
{
    return m_box->lineEdit();
}

void SuggestingInfoRow::sync()
{
    QLineEdit* edit = lineEdit();
    if (edit->text() != m_session->text()) {
        edit->setText(m_session->text());
        // Outside setText(), a difference means the session changed the text itself by taking,
        // reverting or committing, which listeners must hear about.
        if (!m_syncing) Q_EMIT textEdited(m_session->text());
    }
    // A value set by the caller does not move the focus: it may come while the focus leaves.
    if (!m_syncing && m_session->isFocused() && !edit->hasFocus() && edit->isVisible()) {
        // The FocusIn this causes runs sync() again through the event filter; the session already
        // counts as focused, so its state stays put.
        edit->setFocus(Qt::OtherFocusReason);
    }
    const QStringList shown = m_session->filteredSuggestions();
    m_list->setItems(shown, m_session->highlightedIndex());
    m_list->setVisible(!shown.isEmpty());
}

bool SuggestingInfoRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lineEdit()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        m_session->setFocused(true);
        sync();
        break;
    case QEvent::FocusOut:
        // When leavesField() says no, the session stays focused and its list stays up.
        if (leavesField(*static_cast<QFocusEvent*>(event))) {
            m_session->setFocused(false);
            sync();
            settleIfTabbedAway(*static_cast<QFocusEvent*>(event));
        }
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        SuggestionSession::KeyResult result = SuggestionSession::KeyResult::Ignored;
        switch (key->key()) {
        case Qt::Key_Down:
            result = m_session->downArrow();
            break;
        case Qt::Key_Up:
            result = m_session->upArrow();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            result = m_session->returnKey();
            break;
        case Qt::Key_Escape:
            result = m_session->escapeKey();
            if (result == SuggestionSession::KeyResult::Ignored) {
                m_session->exitCommand();  // puts the text back; the key still goes on
            }
            break;
        default:
            // Other keys go on to the line edit; those that change the text come back through
            // textEdited.
            return false;
        }
        sync();
        // True stops a handled key before the line edit gets it; an ignored one travels on as
        // usual.
        return result == SuggestionSession::KeyResult::Handled;
    }
    default:
        break;
    }
    return false;
}

}  // namespace quelto::ui
