#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "library/batch_field_decision.h"
#include "storage/tag_records.h"

// The rules of the batch metadata edit sheet and of its two tag token fields, apart from the
// widgets: how a field's Keep/Set/Clear choice maps to its decision, how the year text is read,
// the texts that count what will change, the tag suggestions, and the token list edits.
namespace quelto::library::batch_edit {

enum class FieldAction { Keep, Set, Clear };

template <class T>
FieldAction actionOf(const BatchFieldDecision<T>& decision)
{
    switch (decision.kind) {
        case BatchFieldDecision<T>::Kind::Set:
            return FieldAction::Set;
        case BatchFieldDecision<T>::Kind::Clear:
            return FieldAction::Clear;
        case BatchFieldDecision<T>::Kind::Keep:
            break;
    }
    return FieldAction::Keep;
}

// Choosing an action: Set keeps a decision that already is Set; the value it carries is only a
// marker (the text is read from the field when applying).
template <class T>
BatchFieldDecision<T> choose(const BatchFieldDecision<T>& current, FieldAction action)
{
    switch (action) {
        case FieldAction::Keep:
            return BatchFieldDecision<T>::keep();
        case FieldAction::Clear:
            return BatchFieldDecision<T>::clear();
        case FieldAction::Set:
            break;
    }
    return current.kind == BatchFieldDecision<T>::Kind::Set ? current : BatchFieldDecision<T>::set(T{});
}

// The year text: trimmed of white space and line breaks, then an optional "+" or "-" and
// decimal digits only, within the 64-bit range. None for anything else (empty, "2024a", "+").
std::optional<qint64> parseYear(const QString& text);

// "3 tracks selected. Choose which fields to change; the rest stay untouched."
QString countLine(int trackCount);
// "Will set to empty on all 3 selected tracks."
QString clearNote(int trackCount);
// "Updating 2 fields, +2 tags, −1 tag on 5 tracks.", or none when nothing changes.
std::optional<QString> changeSummary(int changedFields, int tagsToAdd, int tagsToRemove,
                                     int trackCount);
// "Update 1 track?" / "Update 5 tracks?"
QString confirmTitle(int trackCount);
QString confirmMessage(const std::optional<QString>& summary);

// The Mix Type menu's fourteen entries.
const QStringList& mixTypeOptions();

// Every tag name except those equal, ignoring case, to a token to add; sorted by code point.
QStringList addTagSuggestions(const std::vector<storage::Tag>& allTags, const QStringList& tagsToAdd);
// The names of the tags the tracks carry, each once, sorted by code point.
QStringList removeTagSuggestions(const QStringList& trackIds,
                                 const QHash<QString, QSet<QString>>& trackTagMap,
                                 const std::vector<storage::Tag>& allTags);

// --- token lists ---

// Adds the text as a tag name is stored (normalisedTagName) unless it is blank or a token folds
// like it already (foldCase). True when it was added.
bool addToken(QStringList& tokens, const QString& text);
// Removes every token that folds like the text (foldCase).
void removeToken(QStringList& tokens, const QString& text);
// The input after a change: each piece before a comma becomes a token; the returned text is
// what follows the last comma, untrimmed. Text without a comma comes back unchanged.
QString splitInputOnComma(QStringList& tokens, const QString& input);
// The suggestions whose folded form (foldCase) contains the trimmed input folded and is not a
// token's, in the given order, at most eight; none while the input has no focus or is blank.
QStringList filteredSuggestions(const QStringList& suggestions, const QStringList& tokens,
                                const QString& input, bool inputFocused);
inline constexpr int kMaxSuggestions = 8;

}  // namespace quelto::library::batch_edit
