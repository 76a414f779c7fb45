/*
 * Converts identifiers, times, numbers and text to the forms in which they are stored and
 * compared, and parses them back. Numbers go through std::to_chars and std::from_chars, which
 * ignore the locale, and the parsers return nullopt unless the text is consumed to its end. Case
 * folding first classifies the text, so that plain ASCII avoids the Unicode steps.
 */
#include "platform/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QUuid>

namespace quelto {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString isoTimestamp(const QDateTime& when)
{
    // Converting to UTC first is what makes Qt write the "Z" suffix; Qt::ISODate leaves out
    // milliseconds.
    return when.toUTC().toString(Qt::ISODate);
}

QString isoNow()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return isoTimestamp(now);
}

std::optional<QDateTime> parseIsoTimestamp(QStringView text)
{
    const QString s = text.trimmed().toString();
    if (s.isEmpty()) {
        return std::nullopt;
    }
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        dt = QDateTime::fromString(s, Qt::ISODate);
    }
    if (!dt.isValid()) {
        return std::nullopt;
    }
    // Offsets are resolved here: "2026-12-13T15:05:00+01:00" becomes 14:05 UTC.
    return dt.toUTC();
}

std::optional<double> finiteOrAbsent(std::optional<double> value)
{
    if (value && std::isfinite(*value)) {
        return value;
    }
    return std::nullopt;
}

std::optional<QString> formatDouble(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // The shortest form of a double takes at most 24 characters, as in "-1.7976931348623157e+308".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec != std::errc()) {
        return std::nullopt;
    }
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value)) {
        return {};
    }
    // The largest doubles have 309 digits before the point. With a sign and the point that leaves
    // room for 89 decimals; a result that does not fit gives an empty string.
    char buf[400];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(decimals, 0));
    if (res.ec != std::errc()) {
        return {};
    }
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

QString formatSignedFixed(double value, int decimals)
{
    QString text = formatFixed(value, decimals);
    // Negative zero already starts with a minus, so it stays "-0.0". The empty text for NaN and
    // infinities must stay empty rather than become a lone "+".
    if (!text.isEmpty() && !text.startsWith(u'-')) {
        text.prepend(u'+');
    }
    return text;
}

namespace {

// Sets `ok` to false for blank text or any character beyond ASCII. Callers must check it before
// they read the first byte.
QByteArray trimmedLatin1(QStringView text, bool& ok)
{
    const QStringView t = text.trimmed();
    ok = !t.isEmpty();
    for (QChar c : t) {
        if (c.unicode() > 0x7f) {
            ok = false;
        }
    }
    return t.toLatin1();
}

}  // namespace

std::optional<double> parseDouble(QStringView text)
{
    bool ok = false;
    QByteArray bytes = trimmedLatin1(text, ok);
    if (!ok) {
        return std::nullopt;
    }
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars accepts a leading minus but not a plus, so the plus is skipped by hand.
    if (*first == '+') {
        ++first;
    }
    double value = 0;
    const auto res = std::from_chars(first, last, value);
    // Rejects values out of range as well as leftovers: "12abc" parses as 12 but stops before
    // `last`.
    if (res.ec != std::errc() || res.ptr != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<qint64> parseInt(QStringView text)
{
    bool ok = false;
    QByteArray bytes = trimmedLatin1(text, ok);
    if (!ok) {
        return std::nullopt;
    }
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (*first == '+') {
        ++first;
    }
    long long value = 0;
    const auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc() || res.ptr != last) {
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

QString asciiLower(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') {
            c = QChar(c.unicode() + ('a' - 'A'));
        }
    }
    return out;
}

namespace {

// Folded means that the text is already its own fold and can be returned as it stands.
enum class AsciiCase { Folded, HasCapitals, NotAscii };

AsciiCase asciiCaseOf(QStringView text)
{
    bool capitals = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            // Capitals seen so far no longer matter, since the full Unicode fold handles them too.
            return AsciiCase::NotAscii;
        }
        capitals |= u >= 'A' && u <= 'Z';
    }
    return capitals ? AsciiCase::HasCapitals : AsciiCase::Folded;
}

QString foldBeyondAscii(const QString& text)
{
    // Lower-cased first, so that every text that matched by lower case alone still does (the
    // folding has no mapping for some capitals, U+0130 among them).
    return text.toLower().toCaseFolded().normalized(QString::NormalizationForm_C);
}

}  // namespace

// "deep house" comes back unchanged, "Deep House" takes the ASCII path, and "Nachtbüro" goes
// through foldBeyondAscii(). Both overloads must choose alike, or equal texts would get different
// keys.
QString foldCase(const QString& text)
{
    switch (asciiCaseOf(text)) {
        case AsciiCase::Folded:
            return text;  // shared, not copied
        case AsciiCase::HasCapitals:
            return asciiLower(text);
        case AsciiCase::NotAscii:
            break;
    }
    return foldBeyondAscii(text);
}

QString foldCase(QStringView text)
{
    switch (asciiCaseOf(text)) {
        case AsciiCase::Folded:
            return text.toString();
        case AsciiCase::HasCapitals:
            return asciiLower(text);
        case AsciiCase::NotAscii:
            break;
    }
    return foldBeyondAscii(text.toString());
}

std::optional<QString> trimmedOrAbsent(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    return t;
}

// The result points into the caller's text, which must outlive it. If the text is all blanks,
// `begin` meets `end` and the view is empty.
QStringView trimSpacesAndTabs(QStringView text)
{
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

std::optional<qint64> parseDecimalInteger(QStringView text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        // Checked before the cast to char, which would cut a wider character down to an unrelated
        // byte.
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
        ascii.append(static_cast<char>(c.unicode()));
    }
    if (ascii.isEmpty()) {
        return std::nullopt;
    }
    const char* first = ascii.constData();
    const char* last = first + ascii.size();
    const bool negative = *first == '-';
    if (*first == '+' || *first == '-') {
        ++first;
    }
    // from_chars would take a second sign ("+-5"); only digits may follow.
    if (first == last || *first < '0' || *first > '9') {
        return std::nullopt;
    }
    // Parse with the sign in place so that the most negative value fits.
    const char* start = negative ? first - 1 : first;
    // For "-42" `start` points at the minus, for "+42" at the 4.
    long long value = 0;
    const auto res = std::from_chars(start, last, value);
    if (res.ec != std::errc() || res.ptr != last) {
        return std::nullopt;
    }
    return static_cast<qint64>(value);
}

}  // namespace quelto
