/*
 * Works out genre edits as plain functions from the old text to a new one, holding no state. Each
 * edit splits the text into tokens, compares them by their folded forms and joins the result
 * again, which also brings the untouched tokens into the normal form. An empty optional tells the
 * caller that there is nothing to write. commitCommaPieces builds on addToken, which takes its
 * spelling from canonicalToken.
 */
#include "ui/genre_tokens.h"

#include "platform/letter_case.h"
#include "platform/values.h"
#include "storage/track_record.h"

namespace quelto::ui::genre_tokens {

namespace {

bool sameIgnoringCase(const QString& a, const QString& b) { return foldCase(a) == foldCase(b); }

}  // namespace

QStringList tokens(const QString& raw) { return storage::splitCommaList(raw); }

QString join(const QStringList& list)
{
    return list.join(QStringLiteral(", "));
}

QString titleCased(const QString& text)
{
    bool seenLetter = false;  // in the current word
    // Only a blank starts a new word, so the letter after a hyphen stays small. Digits do not
    // count as the first letter, which is why the "s" of "90s" is the one raised.
    return lowerCasedWithCapitals(text, [&seenLetter](qsizetype, char32_t c) {
        if (c == u' ') {
            seenLetter = false;
            return false;
        }
        if (!seenLetter && QChar::isLetter(c)) {
            seenLetter = true;
            return true;
        }
        return false;
    });
}

QString canonicalToken(const QString& text, const QStringList& suggestions)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    for (const QString& suggestion : suggestions) {
        if (sameIgnoringCase(suggestion, trimmed)) return suggestion;
    }
    return titleCased(trimmed);
}

std::optional<QString> addToken(const QString& raw, const QString& text,
                                const QStringList& suggestions)
{
    const QString token = canonicalToken(text, suggestions);
    if (token.isEmpty()) {
        return std::nullopt;
    }
    // Compared after the spelling is settled. The new token goes to the end: "a ,b" with "jazz"
    // becomes "a, b, Jazz".
    QStringList current = tokens(raw);
    for (const QString& existing : current) {
        if (sameIgnoringCase(existing, token)) return std::nullopt;
    }
    current.append(token);
    return join(current);
}

bool isLocked(const QString& token, const QSet<QString>& locked)
{
    return locked.contains(foldCase(token));
}

std::optional<QString> removeToken(const QString& raw, const QString& token,
                                   const QSet<QString>& locked)
{
    if (isLocked(token, locked)) {
        return std::nullopt;
    }
    // A token that is not there still gives a text, the old one in its normal form, rather than
    // none.
    QStringList kept;
    for (const QString& existing : tokens(raw)) {
        if (!sameIgnoringCase(existing, token)) kept.append(existing);
    }
    return join(kept);
}

QStringList filteredSuggestions(const QString& input, bool focused,
                                const QStringList& suggestions, const QString& raw)
{
    if (!focused) {
        return {};
    }
    const QString query = foldCase(input.trimmed());
    if (query.isEmpty()) {
        return {};
    }
    QSet<QString> present;
    for (const QString& token : tokens(raw)) present.insert(foldCase(token));
    QStringList shown;
    for (const QString& suggestion : suggestions) {
        const QString folded = foldCase(suggestion);
        // The match may lie anywhere in the suggestion: "ous" finds "House", unless "house" is
        // already a token. The caller's order decides which 8 are kept.
        if (folded.contains(query) && !present.contains(folded)) {
            shown.append(suggestion);
            if (shown.size() == 8) break;
        }
    }
    return shown;
}

std::optional<CommaResult> commitCommaPieces(const QString& raw, const QString& input,
                                             const QStringList& suggestions)
{
    if (!input.contains(u',')) {
        return std::nullopt;
    }
    const QStringList pieces = input.split(u',');  // empty pieces kept
    QString current = raw;
    // Each piece is added to the result of the one before, so "jazz,Jazz,te" on an empty text adds
    // Jazz once and leaves "te". A comma at the end leaves an empty rest.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        if (pieces[i].trimmed().isEmpty()) continue;
        if (std::optional<QString> next = addToken(current, pieces[i], suggestions)) {
            current = *next;
        }
    }
    return CommaResult{current, pieces.last()};
}

}  // namespace quelto::ui::genre_tokens
