/*
 * Decides which suggestions show, which one is highlighted and what each key does to the text.
 * Inputs and keys change the fields and then call settle(), which compares text, focus and list
 * with the m_seen copies and runs the reactions until a round finds nothing new. The shown list is
 * worked out afresh on each call of filteredSuggestions(), so a row index holds only for the state
 * it was taken in.
 */
#include "ui/suggestion_session.h"

#include "platform/values.h"

namespace quelto::ui {

namespace {
constexpr int kMaxShown = 8;
}

SuggestionSession::SuggestionSession(QStringList suggestions, bool showSuggestionsOnFocus,
                                     Commit onCommit)
    : m_suggestions(std::move(suggestions)),
      m_showOnFocus(showSuggestionsOnFocus),
      m_onCommit(std::move(onCommit))
{
    // Still unfocused, so this is the empty list and the first settle() sees no false change.
    m_seenList = filteredSuggestions();
}

void SuggestionSession::setSuggestions(const QStringList& suggestions)
{
    m_suggestions = suggestions;
    settle();
}

void SuggestionSession::setText(const QString& text)
{
    m_text = text;
    settle();
}

void SuggestionSession::setFocused(bool focused)
{
    m_focused = focused;
    settle();
}

QStringList SuggestionSession::filteredSuggestions() const
{
    if (!m_focused) {
        return {};
    }
    const QString query = foldCase(m_text.trimmed());
    if (query.isEmpty()) {
        return m_browseAll ? m_suggestions.mid(0, kMaxShown) : QStringList();
    }
    QStringList shown;
    for (const QString& suggestion : m_suggestions) {
        const QString folded = foldCase(suggestion);
        // A suggestion equal to the query is left out, as taking it would add nothing: "jazz"
        // shows "acid jazz" but not "jazz".
        if (folded.contains(query) && folded != query) {
            shown.append(suggestion);
            if (shown.size() == kMaxShown) break;
        }
    }
    return shown;
}

void SuggestionSession::syncHighlight(bool resetToFirst)
{
    const qsizetype count = filteredSuggestions().size();
    if (count == 0) {
        m_highlighted.reset();
    } else if (resetToFirst || !m_highlighted) {
        m_highlighted = 0;
    } else if (*m_highlighted >= count) {
        // A shorter list pulls the highlight back to its last row: row 5 becomes row 2 when three
        // remain.
        m_highlighted = int(count - 1);
    }
}

SuggestionSession::KeyResult SuggestionSession::downArrow()
{
    const QStringList list = filteredSuggestions();
    if (!list.isEmpty()) {
        // No highlight counts as -1, so the first press lands on row 0. The highlight stops at the
        // end without wrapping: in a list of three it goes 0, 1, 2, 2.
        m_highlighted = std::min(int(list.size()) - 1, m_highlighted.value_or(-1) + 1);
        settle();
        return KeyResult::Handled;
    }
    // With an empty field, Down opens the browse list even when suggestions do not show on focus.
    if (m_text.trimmed().isEmpty() && !m_suggestions.isEmpty()) {
        m_browseAll = true;
        m_highlighted = 0;
        settle();
        return KeyResult::Handled;
    }
    return KeyResult::Ignored;
}

SuggestionSession::KeyResult SuggestionSession::upArrow()
{
    if (filteredSuggestions().isEmpty()) {
        return KeyResult::Ignored;
    }
    m_highlighted = std::max(0, m_highlighted.value_or(0) - 1);
    settle();
    return KeyResult::Handled;
}

SuggestionSession::KeyResult SuggestionSession::returnKey()
{
    const QStringList list = filteredSuggestions();
    // A highlighted row wins over the typed text, which is committed only when no row is
    // highlighted.
    if (m_highlighted && *m_highlighted >= 0 && *m_highlighted < list.size()) {
        acceptSuggestion(list[*m_highlighted]);
        return KeyResult::Handled;
    }
    const QString trimmed = m_text.trimmed();
    if (m_onCommit && !trimmed.isEmpty()) {
        commitText(trimmed);
        return KeyResult::Handled;
    }
    return KeyResult::Ignored;
}

SuggestionSession::KeyResult SuggestionSession::escapeKey()
{
    if (!filteredSuggestions().isEmpty() || m_browseAll || m_highlighted ||
        m_text != m_textAtFocusStart) {
        revertEditing();
        return KeyResult::Handled;
    }
    return KeyResult::Ignored;
}

void SuggestionSession::exitCommand()
{
    revertEditing();
}

void SuggestionSession::click(int index)
{
    const QStringList list = filteredSuggestions();
    if (index >= 0 && index < list.size()) {
        acceptSuggestion(list[index]);
    }
}

void SuggestionSession::acceptSuggestion(const QString& suggestion)
{
    if (m_onCommit) {
        commitText(suggestion);
        return;
    }
    m_text = suggestion;
    // The taken text becomes the new start, so a later Escape does not undo the take.
    m_textAtFocusStart = suggestion;
    m_browseAll = false;
    m_highlighted.reset();
    m_sessionActive = false;
    m_focused = true;
    settle();
}

void SuggestionSession::commitText(const QString& text)
{
    // Runs before the clearing below, so text the action sets through setText() is emptied again.
    m_onCommit(text);
    m_text.clear();
    m_textAtFocusStart.clear();
    m_browseAll = false;
    m_highlighted.reset();
    m_sessionActive = false;
    m_focused = true;
    // If the field held text and suggestions show on focus, emptying it makes settle() browse
    // again. A row taken while the field was already empty closes the list instead.
    settle();
}

void SuggestionSession::revertEditing()
{
    m_text = m_textAtFocusStart;
    m_browseAll = false;
    m_highlighted.reset();
    m_sessionActive = false;
    m_focused = true;
    // With suggestions shown on focus, Escape from "a" to an empty start opens the browse list
    // again; a second Escape closes it.
    settle();
}

void SuggestionSession::settle()
{
    // Each reaction runs after its value changed and may change the others; a few rounds
    // always suffice, the bound only guards against a rule that never comes to rest.
    for (int round = 0; round < 16; ++round) {
        bool reacted = false;
        if (m_text != m_seenText) {
            // The copy is updated before the reaction, so each change is handled once.
            m_seenText = m_text;
            reacted = true;
            if (m_text.trimmed().isEmpty() && m_showOnFocus && m_focused) {
                m_browseAll = true;
                m_highlighted.reset();
            } else {
                m_browseAll = false;
                // Value mode goes back to the first row at each edit; entry mode keeps the row
                // number while it fits.
                syncHighlight(/*resetToFirst=*/!m_onCommit);
            }
        }
        if (m_focused != m_seenFocused) {
            m_seenFocused = m_focused;
            reacted = true;
            if (m_focused) {
                // Taken as the focus arrives, before any typing: this is what Escape restores.
                m_textAtFocusStart = m_text;
                m_sessionActive = false;
                m_browseAll = m_showOnFocus;
                m_highlighted.reset();
            } else {
                // Leaving keeps what was typed, also after the list showed: only Escape (or
                // the cancel command) puts the start text back.
                m_browseAll = false;
                m_highlighted.reset();
                m_sessionActive = false;
            }
        }
        // Compared last, because the list depends on the text, focus and browse flag settled
        // above. A list that opens gets row 0 highlighted when nothing is.
        const QStringList list = filteredSuggestions();
        if (list != m_seenList) {
            m_seenList = list;
            reacted = true;
            if (!list.isEmpty()) {
                m_sessionActive = true;
                syncHighlight(false);
            } else {
                syncHighlight(false);
                m_highlighted.reset();
            }
        }
        if (!reacted) return;
    }
}

}  // namespace quelto::ui
