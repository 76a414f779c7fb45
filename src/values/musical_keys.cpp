/*
 * Reads free-text keys in two steps: the trimmed text is looked up as a Camelot code, and only if
 * that fails is a root taken from its leading letter and accidental. Flats and rare spellings
 * become sharps or naturals on the way, so that the root can be joined with the mode into a lookup
 * text such as "Amin". The tables are built on first use and only read afterwards, which lets
 * threads share them.
 */
#include "values/musical_keys.h"

#include <QHash>

#include "platform/values.h"

namespace quelto::import {
namespace {

constexpr QChar kMusicSharp(0x266F);
constexpr QChar kMusicFlat(0x266D);

// The keys of codeOfKey are a root without flats plus "min" or "maj"; camelotCode has to build its
// lookup text in exactly that form.
struct KeyTables {
    QStringList codes;                       // "1A", "1B", ... "12B"
    QHash<QString, QString> rootOfCode;      // "8A" -> "A"
    QHash<QString, QString> codeOfKey;       // "Amin" -> "8A", "Cmaj" -> "8B"
    QHash<QString, QString> enharmonic;      // "Eb" -> "D#"
};

const KeyTables& tables()
{
    // Function-local statics are initialised once, thread-safely.
    static const KeyTables t = [] {
        KeyTables k;
        // Roots of nA (minor) and nB (major) for n = 1 ... 12.
        static const char* const kMinorRoots[12] = {"G#", "D#", "A#", "F", "C", "G",
                                                    "D",  "A",  "E",  "B", "F#", "C#"};
        static const char* const kMajorRoots[12] = {"B", "F#", "C#", "G#", "D#", "A#",
                                                    "F", "C",  "G",  "D",  "A",  "E"};
        // Index n - 1 holds the roots of code n: for n = 8 they are "A" and "C", so "8A" maps to A
        // and "8B" to C, while "Amin" and "Cmaj" lead back to the codes.
        for (int n = 1; n <= 12; ++n) {
            const QString minorCode = QString::number(n) + u'A';
            const QString majorCode = QString::number(n) + u'B';
            const QString minorRoot = QLatin1String(kMinorRoots[n - 1]);
            const QString majorRoot = QLatin1String(kMajorRoots[n - 1]);
            k.codes << minorCode << majorCode;
            k.rootOfCode.insert(minorCode, minorRoot);
            k.rootOfCode.insert(majorCode, majorRoot);
            k.codeOfKey.insert(minorRoot + QLatin1String("min"), minorCode);
            k.codeOfKey.insert(majorRoot + QLatin1String("maj"), majorCode);
        }
        // Covers the seven flats plus E# and B#. The other five sharps stand for themselves, so
        // every root that rootFromLetters returns is one of the twelve used in the tables.
        static const char* const kEnharmonic[9][2] = {
            {"Ab", "G#"}, {"Bb", "A#"}, {"Cb", "B"}, {"Db", "C#"}, {"Eb", "D#"},
            {"Fb", "E"},  {"Gb", "F#"}, {"E#", "F"}, {"B#", "C"},
        };
        for (const auto& row : kEnharmonic) {
            k.enharmonic.insert(QLatin1String(row[0]), QLatin1String(row[1]));
        }
        return k;
    }();
    return t;
}

// A QChar that carries on the character before it (a combining accent), so that "É" written
// as E plus an accent is not read as the letter E.
bool continuesCharacter(const QString& text, qsizetype index)
{
    return index < text.size() && text.at(index).isMark();
}

// The root named by the first letter and accidental of a trimmed, non-empty key text that is
// not a Camelot code; `upper` is the same text upper-cased.
std::optional<QString> rootFromLetters(const QString& trimmed, const QString& upper)
{
    const QChar letter = upper.at(0);
    if (letter < u'A' || letter > u'G' || continuesCharacter(trimmed, 1)) {
        return std::nullopt;
    }
    QString root(letter);
    // The accidental is read from the text as typed, since upper-casing would turn a flat "b" into
    // "B": "Bb" gives A#, while "BB" gives B. An accidental that carries a combining mark is
    // ignored and the bare letter stands.
    if (trimmed.size() >= 2 && !continuesCharacter(trimmed, 2)) {
        const QChar second = trimmed.at(1);
        if (second == u'#' || second == kMusicSharp) {
            root += u'#';
        } else if (second == u'b' || second == kMusicFlat) {
            root += u'b';
        }
    }
    return tables().enharmonic.value(root, root);
}

std::optional<QString> trimmedKey(const std::optional<QString>& key)
{
    return key ? trimmedOrAbsent(*key) : std::nullopt;
}

}  // namespace

std::optional<QString> parseMusicalKey(const std::optional<QString>& key)
{
    const std::optional<QString> trimmed = trimmedKey(key);
    if (!trimmed) {
        return std::nullopt;
    }
    const QString upper = trimmed->toUpper();
    const KeyTables& t = tables();
    if (const auto it = t.rootOfCode.constFind(upper); it != t.rootOfCode.cend()) {
        return it.value();
    }
    return rootFromLetters(*trimmed, upper);
}

MusicalKeyMode musicalKeyMode(const QString& key)
{
    const QString lower = key.toLower();
    if (lower.contains(u"min")) {
        return MusicalKeyMode::Minor;
    }
    if (lower.contains(u"maj")) {
        return MusicalKeyMode::Major;
    }
    if (lower.endsWith(u'm')) {
        return MusicalKeyMode::Minor;
    }
    return MusicalKeyMode::Undetermined;
}

std::optional<QString> camelotCode(const std::optional<QString>& key)
{
    const std::optional<QString> trimmed = trimmedKey(key);
    if (!trimmed) {
        return std::nullopt;
    }
    const KeyTables& t = tables();
    const QString upper = trimmed->toUpper();
    // The upper-cased form is returned, so "8a" comes back as "8A".
    if (t.rootOfCode.contains(upper)) {
        return upper;
    }
    const std::optional<QString> root = rootFromLetters(*trimmed, upper);
    if (!root) {
        return std::nullopt;
    }
    // The trimmed text matters here, because a trailing space would hide a final "m" from
    // musicalKeyMode. For "E♭ major" the root is D# by now, and "D#maj" gives "5B".
    switch (musicalKeyMode(*trimmed)) {
    case MusicalKeyMode::Minor:
        return t.codeOfKey.value(*root + QLatin1String("min"));
    case MusicalKeyMode::Major:
        return t.codeOfKey.value(*root + QLatin1String("maj"));
    case MusicalKeyMode::Undetermined:
        break;
    }
    return std::nullopt;
}

const QStringList& camelotCodes()
{
    return tables().codes;
}

}  // namespace quelto::import
