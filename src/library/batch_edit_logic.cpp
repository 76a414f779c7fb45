/*
 * Holds the parsing, wording and list handling behind an edit of several tracks at once; it works
 * on values passed in and writes no track. The text functions build the sentences for the
 * selection, the summary and the confirmation, where a missing summary means nothing would change.
 * Token lists grow through addToken, which splitInputOnComma calls for each finished piece of
 * input. Two functions collect candidate tag names, and filteredSuggestions narrows such a list by
 * the typed text. Tokens are compared by foldCase but keep their spelling.
 */
#include "library/batch_edit_logic.h"

#include <charconv>
#include <limits>

#include "library/library_filter_state.h"
#include "library/row_action_texts.h"
#include "library/tag_names.h"
#include "platform/values.h"

namespace quelto::library::batch_edit {

namespace {

// Adds a plain "s" for every count but 1, zero included, so it suits only nouns with a regular
// plural.
QString plural(int count, const QString& noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

// Accepts surrounding blanks and one sign: " +1999 " gives 1999 and "-5" gives -5. Blank text, a
// lone sign, "19 99" and numbers beyond 64 bits give nothing. No narrower range of years is
// enforced.
std::optional<qint64> parseYear(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Our own reading: from_chars takes no "+", and parseInt-style readers take blanks inside.
    qsizetype at = 0;
    bool negative = false;
    if (trimmed[0] == u'+' || trimmed[0] == u'-') {
        negative = trimmed[0] == u'-';
        at = 1;
    }
    if (at == trimmed.size()) {
        return std::nullopt;
    }
    // Characters outside Latin-1 turn into a question mark here, so the digit check below refuses
    // them, digits of other scripts included.
    const QByteArray digits = trimmed.mid(at).toLatin1();
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    // Read with the sign so that the lowest 64-bit number still fits.
    const QByteArray signedDigits = negative ? QByteArray("-") + digits : digits;
    qint64 value = 0;
    const auto [end, error] =
        std::from_chars(signedDigits.constData(), signedDigits.constData() + signedDigits.size(), value);
    // Catches overflow: -9223372036854775808 is read, while 9223372036854775808 without the sign
    // is out of range.
    if (error != std::errc() || end != signedDigits.constData() + signedDigits.size()) {
        return std::nullopt;
    }
    return value;
}

QString countLine(int trackCount)
{
    return plural(trackCount, QStringLiteral("track")) +
           QStringLiteral(" selected. Choose which fields to change; the rest stay untouched.");
}

QString clearNote(int trackCount)
{
    return QStringLiteral("Will set to empty on all ") + QString::number(trackCount) +
           QStringLiteral(" selected tracks.");
}

// Parts with a count of zero are left out. Two fields, one tag to add and none to remove on five
// tracks give "Updating 2 fields, +1 tag on 5 tracks."
std::optional<QString> changeSummary(int changedFields, int tagsToAdd, int tagsToRemove,
                                     int trackCount)
{
    QStringList parts;
    if (changedFields > 0) {
        parts << plural(changedFields, QStringLiteral("field"));
    }
    if (tagsToAdd > 0) {
        parts << u'+' + plural(tagsToAdd, QStringLiteral("tag"));
    }
    if (tagsToRemove > 0) {
        // U+2212 is the true minus sign, not the hyphen on the keyboard.
        parts << QChar(0x2212) + plural(tagsToRemove, QStringLiteral("tag"));
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("Updating ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" on ") +
           plural(trackCount, QStringLiteral("track")) + u'.';
}

QString confirmTitle(int trackCount)
{
    return trackCount == 1 ? QStringLiteral("Update 1 track?")
                           : QStringLiteral("Update ") + QString::number(trackCount) +
                                 QStringLiteral(" tracks?");
}

QString confirmMessage(const std::optional<QString>& summary)
{
    // Without a summary a general sentence takes its place; the note about the files follows in
    // both cases.
    return summary.value_or(row_texts::kApplySelected) + row_texts::kFilesUntouched;
}

const QStringList& mixTypeOptions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList options{
        QStringLiteral("Original Mix"), QStringLiteral("Extended Mix"), QStringLiteral("Remix"),
        QStringLiteral("Rework"),       QStringLiteral("Refix"),        QStringLiteral("Bootleg"),
        QStringLiteral("Mashup"),       QStringLiteral("Radio Edit"),   QStringLiteral("Club Mix"),
        QStringLiteral("Dub"),          QStringLiteral("Instrumental"), QStringLiteral("Acapella"),
        QStringLiteral("VIP"),          QStringLiteral("Edit"),
    };
    return options;
}

QStringList addTagSuggestions(const std::vector<storage::Tag>& allTags, const QStringList& tagsToAdd)
{
    // Folded once up front, so a tag is left out whatever the case it was typed in: "techno" hides
    // "Techno".
    QSet<QString> taken;
    for (const QString& token : tagsToAdd) {
        taken.insert(foldCase(token));
    }
    QStringList names;
    names.reserve(static_cast<qsizetype>(allTags.size()));
    for (const storage::Tag& tag : allTags) {
        if (!taken.contains(foldCase(tag.name))) {
            names.append(tag.name);
        }
    }
    return sortedByCodePoints(std::move(names));
}

// Offers the tags that at least one of the selected tracks carries. Tracks without an entry in the
// map add nothing.
QStringList removeTagSuggestions(const QStringList& trackIds,
                                 const QHash<QString, QSet<QString>>& trackTagMap,
                                 const std::vector<storage::Tag>& allTags)
{
    QSet<QString> tagIds;
    for (const QString& id : trackIds) {
        const auto found = trackTagMap.constFind(id);
        if (found != trackTagMap.constEnd()) {
            tagIds.unite(*found);
        }
    }
    if (tagIds.isEmpty()) {
        return {};
    }
    // A set, so two tags with different ids but the same name give one suggestion.
    QSet<QString> names;
    QSet<QString> seenIds;
    for (const storage::Tag& tag : allTags) {
        // The first tag with an id names it.
        if (tagIds.contains(tag.id.value) && !seenIds.contains(tag.id.value)) {
            seenIds.insert(tag.id.value);
            names.insert(tag.name);
        }
    }
    return sortedByCodePoints(names);
}

// --- token lists ---

bool addToken(QStringList& tokens, const QString& text)
{
    // Normalised before the tests, so the text checked for emptiness and duplicates is the text
    // that gets stored.
    const QString token = normalisedTagName(text);
    if (token.isEmpty()) {
        return false;
    }
    const QString folded = foldCase(token);
    for (const QString& existing : tokens) {
        // The spelling already in the list wins: with "House" present, "house" is refused.
        if (foldCase(existing) == folded) {
            return false;
        }
    }
    tokens.append(token);
    return true;
}

void removeToken(QStringList& tokens, const QString& text)
{
    // Folds the case but does not normalise, so `text` should be a token as the list holds it.
    const QString folded = foldCase(text);
    tokens.removeIf([&folded](const QString& token) { return foldCase(token) == folded; });
}

// Passes each piece before the last comma to addToken and returns the rest as the input still
// being typed. From "house, techno, de" it submits "house" and " techno" and returns " de" with
// its blank; from "house," it returns an empty text. Pieces that addToken refuses are dropped
// silently.
QString splitInputOnComma(QStringList& tokens, const QString& input)
{
    if (!input.contains(u',')) {
        return input;
    }
    const QStringList pieces = input.split(u',');
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        addToken(tokens, pieces[i]);
    }
    return pieces.back();
}

QStringList filteredSuggestions(const QStringList& suggestions, const QStringList& tokens,
                                const QString& input, bool inputFocused)
{
    const QString query = foldCase(input.trimmed());
    // An empty query has to stop here, since every name contains the empty text and the whole list
    // would match.
    if (!inputFocused || query.isEmpty()) {
        return {};
    }
    QSet<QString> taken;
    for (const QString& token : tokens) {
        taken.insert(foldCase(token));
    }
    QStringList shown;
    for (const QString& suggestion : suggestions) {
        const QString folded = foldCase(suggestion);
        // Matches anywhere in the name, not just at its start.
        if (folded.contains(query) && !taken.contains(folded)) {
            shown.append(suggestion);
            // Stops at the limit, so the order of `suggestions` decides which matches are shown.
            if (shown.size() == kMaxSuggestions) {
                break;
            }
        }
    }
    return shown;
}

}  // namespace quelto::library::batch_edit
