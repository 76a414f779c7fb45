/*
 * Finds remixer names in a tag, or in a title when the tag gives none. A text that is only a mix
 * type is rejected; otherwise it loses its trailing mix word, is rejected if it opens with a
 * featuring credit, and is split into artists. The names left are de-duplicated and joined. The
 * words and patterns behind these steps are built once, on first use, and are not changed
 * afterwards.
 */
#include "values/remixer_extraction.h"

#include <QRegularExpression>
#include <QSet>

#include "platform/values.h"

namespace quelto::import {
namespace {

// Put in place of each separator so that one plain split finds the pieces. A text that already
// holds this character is split there too.
constexpr QChar kPieceBreak(0x1E);

struct Vocabulary {
    QStringList knownMixTypes;
    QSet<QString> mixTypeWords;   // folded (foldCase)
    QSet<QString> genericWords;   // folded
    QRegularExpression remixSuffix;
    QRegularExpression separator;
    QRegularExpression featuringPrefix;
};

QRegularExpression caseInsensitive(const QString& pattern)
{
    // Unicode properties make \s and \b see every white-space character and every letter, not
    // just ASCII ones.
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
}

const Vocabulary& vocabulary()
{
    static const Vocabulary v = [] {
        Vocabulary w;
        w.knownMixTypes = {
            QStringLiteral("Original Mix"), QStringLiteral("Extended Mix"), QStringLiteral("Remix"),
            QStringLiteral("Rework"),       QStringLiteral("Refix"),        QStringLiteral("Bootleg"),
            QStringLiteral("Mashup"),       QStringLiteral("Radio Edit"),   QStringLiteral("Club Mix"),
            QStringLiteral("Dub"),          QStringLiteral("Instrumental"), QStringLiteral("Acapella"),
            QStringLiteral("VIP"),          QStringLiteral("Edit"),
        };
        for (const QString& name : std::as_const(w.knownMixTypes)) {
            w.mixTypeWords.insert(foldCase(name));
        }
        static const char* const kMoreMixTypeWords[] = {
            "original", "extended", "extended remix", "remix", "rework", "refix", "bootleg",
            "mashup", "radio edit", "radio mix", "club mix", "club edit", "dub", "dub mix",
            "instrumental", "instrumental mix", "acapella", "vip", "vip mix", "edit", "mix",
        };
        // Inserted without foldCase, although lookups fold the text first, so the literals must
        // already be written in folded form. The same holds for the generic words below.
        for (const char* word : kMoreMixTypeWords) {
            w.mixTypeWords.insert(QLatin1String(word));
        }
        static const char* const kGenericWords[] = {
            "original", "extended", "radio", "club", "official",
            "instrumental", "vip", "edit", "mix", "remix",
        };
        for (const char* word : kGenericWords) {
            w.genericWords.insert(QLatin1String(word));
        }
        // The leading white space is required, so a text that is just "Remix" is not emptied by
        // this pattern. "Jane Roe Extended Remix" becomes "Jane Roe".
        w.remixSuffix = caseInsensitive(
            QStringLiteral("\\s+(?:extended\\s+)?(?:remix|rework|refix|bootleg|mashup|edit|mix)$"));
        // The spaces around "x" and the word boundaries around "and" keep names such as "Max" and
        // "Anderson" whole.
        w.separator = caseInsensitive(QStringLiteral("\\s*(?:&|,| x |\\band\\b|\\bvs\\.?\\b)\\s*"));
        // Anchored at the start and followed by white space, so "feat. Jane Roe" matches but
        // "Feather" does not.
        w.featuringPrefix = caseInsensitive(QStringLiteral("^(?:feat\\.?|ft\\.?|featuring)\\s+"));
        return w;
    }();
    return v;
}

bool isMixTypeWord(const QString& text)
{
    return vocabulary().mixTypeWords.contains(foldCase(text));
}

}  // namespace

std::optional<QString> RemixerExtractor::extract(const std::optional<QString>& tagText,
                                                 const std::optional<QString>& title)
{
    QStringList names = candidateNames(tagText);
    if (names.isEmpty() && title) {
        if (const std::optional<QString> part = parenthesisedPart(*title)) {
            names = candidateNames(part);
        }
    }
    return joinDistinct(names);
}

QStringList RemixerExtractor::candidateNames(const std::optional<QString>& text)
{
    if (!text) {
        return {};
    }
    QString remaining = text->trimmed();
    if (remaining.isEmpty() || isMixTypeWord(remaining)) {
        return {};
    }
    const Vocabulary& v = vocabulary();
    // Stripped before splitting, so that "Jane Roe & John Doe Remix" ends with the piece "John
    // Doe". "Original Remix" shrinks to "Original", which is why the mix-type test is repeated
    // below.
    remaining = remaining.remove(v.remixSuffix).trimmed();
    if (remaining.isEmpty() || isMixTypeWord(remaining)) {
        return {};
    }
    if (v.featuringPrefix.match(remaining).hasMatch()) {
        return {};
    }
    const QStringList names = splitArtists(remaining);
    // "Official Remix" arrives here as the single name "Official" and is dropped. Beside another
    // name a generic word is kept, since it may belong to a real credit.
    if (names.size() == 1 && v.genericWords.contains(foldCase(names.constFirst()))) {
        return {};
    }
    return names;
}

std::optional<QString> RemixerExtractor::joinDistinct(const QStringList& names)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString key = foldCase(name);
        if (!seen.contains(key)) {
            seen.insert(key);
            kept << name;
        }
    }
    if (kept.isEmpty()) {
        return std::nullopt;
    }
    return kept.join(QStringLiteral(", "));
}

std::optional<QString> RemixerExtractor::parenthesisedPart(const QString& title)
{
    const qsizetype close = title.lastIndexOf(u')');
    if (close < 0) {
        return std::nullopt;
    }
    // Searching backwards from the closing parenthesis ignores one opened after it. In "Song (AB)"
    // open is 5 and close is 8, so the two characters from index 6 are taken.
    const qsizetype open = title.lastIndexOf(u'(', close);
    if (open < 0) {
        return std::nullopt;
    }
    const QString inside = title.mid(open + 1, close - open - 1).trimmed();
    if (inside.isEmpty()) {
        return std::nullopt;
    }
    return inside;
}

QStringList RemixerExtractor::splitArtists(const QString& text)
{
    QString marked = text;
    marked.replace(vocabulary().separator, QString(kPieceBreak));
    QStringList names;
    for (const QString& piece : marked.split(kPieceBreak, Qt::SkipEmptyParts)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty() && !isMixTypeWord(name)) {
            names << name;
        }
    }
    return names;
}

const QStringList& RemixerExtractor::knownMixTypes()
{
    return vocabulary().knownMixTypes;
}

}  // namespace quelto::import
