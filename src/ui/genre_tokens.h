#pragma once

#include <optional>

#include <QSet>
#include <QString>
#include <QStringList>

// The rules of the genre token field, kept apart from the widget: genres live in one
// comma-separated text; every change rewrites that text as trimmed tokens joined by ", ".
// "Without regard to case" and "lower-cased" below both mean folded with foldCase
// (platform/values.h): "ΟΔΟΣ" and "Οδος" are one genre.
namespace quelto::ui::genre_tokens {

// The tokens of a text: split at commas, trimmed, empty pieces dropped; order and repeats kept.
QStringList tokens(const QString& raw);
QString join(const QStringList& tokens);

// Every word (split at single blanks, runs of blanks kept) with its first letter upper-cased
// and everything else lower-cased as lowerCased writes it: "HIP-HOP" -> "Hip-hop", "90s house"
// -> "90S House", "ΤΕΧΝΟ ΟΔΟΣ" -> "Τεχνο Οδος".
QString titleCased(const QString& text);
// The token a typed text commits as: the first suggestion equal to it without regard to case,
// in the suggestion's spelling, else its title case; empty when the text is blank.
QString canonicalToken(const QString& text, const QStringList& suggestions);

// The new text after committing `text`, or none when nothing changes (blank, or a token equal
// to it without regard to case is already there).
std::optional<QString> addToken(const QString& raw, const QString& text,
                                const QStringList& suggestions);
// The new text without every case variant of `token`, or none when it is locked (its folded
// form is in `locked`, which holds folded genres).
std::optional<QString> removeToken(const QString& raw, const QString& token,
                                   const QSet<QString>& locked);
bool isLocked(const QString& token, const QSet<QString>& locked);

// The suggestions to offer for the typed input: none without focus or for a blank input; else
// up to 8 whose folded form contains the folded trimmed input and is not a token's.
QStringList filteredSuggestions(const QString& input, bool focused,
                                const QStringList& suggestions, const QString& raw);

// A typed or pasted text with commas: every piece but the last is committed in turn; returns
// the new raw text and the rest that stays in the input (the last piece, untrimmed).
struct CommaResult {
    QString raw;
    QString remainder;
};
std::optional<CommaResult> commitCommaPieces(const QString& raw, const QString& input,
                                             const QStringList& suggestions);

}  // namespace quelto::ui::genre_tokens
