#include "platform/letter_case.h"

#include <QChar>

namespace quelto {

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

// Unicode's Cased property: letters with a case of their own, and the few other characters
// that have one (ordinal indicators, Roman numerals, circled letters).
bool isCased(char32_t c)
{
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
            return true;
        default:
            break;
    }
    return c == 0x00AA || c == 0x00BA || (c >= 0x2160 && c <= 0x217F) ||
           (c >= 0x24B6 && c <= 0x24E9);
}

// Unicode's Case_Ignorable property: marks, format characters, modifier letters and symbols,
// and the apostrophes, points and colons that may stand inside a word.
bool isCaseIgnorable(char32_t c)
{
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Letter_Modifier:
        case QChar::Symbol_Modifier:
            return true;
        default:
            break;
    }
    switch (c) {
        case 0x0027: case 0x002E: case 0x003A: case 0x00B7: case 0x0387: case 0x055F:
        case 0x05F4: case 0x2018: case 0x2019: case 0x2024: case 0x2027: case 0xFE13:
        case 0xFE52: case 0xFE55: case 0xFF07: case 0xFF0E: case 0xFF1A:
            return true;
        default:
            return false;
    }
}

char32_t codePointAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(c, text[at + 1]);
    }
    return c.unicode();
}

// The code point that ends just before `end`.
qsizetype codePointStartBefore(QStringView text, qsizetype end)
{
    if (end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate()) {
        return end - 2;
    }
    return end - 1;
}

// Unicode's Final_Sigma condition for the capital sigma at `at`: a cased letter comes before it
// (past any case-ignorable characters), and none comes after it (past them likewise).
bool endsWord(QStringView text, qsizetype at)
{
    bool casedBefore = false;
    for (qsizetype i = at; i > 0;) {
        i = codePointStartBefore(text, i);
        const char32_t c = codePointAt(text, i);
        if (isCased(c)) {
            casedBefore = true;
            break;
        }
        if (!isCaseIgnorable(c)) {
            break;
        }
    }
    if (!casedBefore) {
        return false;
    }
    for (qsizetype i = at + 1; i < text.size();) {
        const char32_t c = codePointAt(text, i);
        if (isCased(c)) {
            return false;
        }
        if (!isCaseIgnorable(c)) {
            break;
        }
        i += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    return true;
}

}  // namespace

QString lowerCasedWithCapitals(QStringView text,
                               const std::function<bool(qsizetype, char32_t)>& capital)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = codePointAt(text, i);
        const qsizetype length = QChar::requiresSurrogates(c) ? 2 : 1;
        const QStringView one = text.mid(i, length);
        if (capital && capital(i, c)) {
            out += one.toString().toUpper();
        } else if (c == kCapitalSigma) {
            out += QChar(char16_t(endsWord(text, i) ? kFinalSigma : kSmallSigma));
        } else {
            out += one.toString().toLower();
        }
        i += length;
    }
    return out;
}

QString lowerCased(QStringView text)
{
    // Only the capital sigma's lower case depends on what stands around it.
    if (!text.contains(QChar(char16_t(kCapitalSigma)))) {
        return text.toString().toLower();
    }
    return lowerCasedWithCapitals(text, {});
}

}  // namespace quelto
