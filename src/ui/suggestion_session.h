#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

namespace quelto::ui {

// The state and rules of a text field with an autocomplete list, without any widget: which
// suggestions show, which one is highlighted, what the keys do, and what is put back when the
// user escapes. Leaving the field keeps the typed text. The widget feeds it events and shows its
// state.
//
// Value mode (no commit action): taking a suggestion writes it into the text.
// Entry mode (a commit action): taking a suggestion, or Return on typed text, hands the text to
// the commit action and empties the field.
class SuggestionSession {
public:
    enum class KeyResult { Handled, Ignored };
    using Commit = std::function<void(const QString&)>;

    SuggestionSession(QStringList suggestions, bool showSuggestionsOnFocus, Commit onCommit = {});

    // Inputs.
    void setSuggestions(const QStringList& suggestions);
    // The caller (or the user's typing) changed the text.
    void setText(const QString& text);
    void setFocused(bool focused);

    // Keys while the field has the focus.
    KeyResult downArrow();
    KeyResult upArrow();
    KeyResult returnKey();
    KeyResult escapeKey();
    // The platform's cancel command for the focused field: always puts the text back.
    void exitCommand();
    // A click on a row of the shown list.
    void click(int index);

    // State.
    const QString& text() const { return m_text; }
    bool isFocused() const { return m_focused; }
    std::optional<int> highlightedIndex() const { return m_highlighted; }
    bool browseAll() const { return m_browseAll; }
    const QString& textAtFocusStart() const { return m_textAtFocusStart; }
    bool sessionActive() const { return m_sessionActive; }
    bool isEntryMode() const { return bool(m_onCommit); }
    // The suggestions to show now: at most 8.
    QStringList filteredSuggestions() const;

private:
    void acceptSuggestion(const QString& suggestion);
    void commitText(const QString& text);
    void revertEditing();
    void syncHighlight(bool resetToFirst);
    // Runs the reactions to changes of the text, the focus and the shown list until quiet.
    void settle();

    QStringList m_suggestions;
    bool m_showOnFocus;
    Commit m_onCommit;

    QString m_text;
    bool m_focused = false;
    std::optional<int> m_highlighted;
    bool m_browseAll = false;
    QString m_textAtFocusStart;
    bool m_sessionActive = false;

    // What the reactions last saw.
    QString m_seenText;
    bool m_seenFocused = false;
    QStringList m_seenList;
};

}  // namespace quelto::ui
