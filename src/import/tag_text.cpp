/*
 * Turns tag text into numbers and plain strings, with nullopt for what does not count. Most rules
 * trim first and then hand the text, or the part that matters, to a strict number parser that
 * takes the whole of it or nothing.
 */
#include "import/tag_text.h"

#include <charconv>
#include <cmath>

#include "platform/values.h"

namespace quelto::import {

namespace {

// The text as ASCII bytes; nullopt when it holds anything else.
std::optional<QByteArray> asciiBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
        bytes.append(static_cast<char>(c.unicode()));
    }
    return bytes;
}

}  // namespace

std::optional<double> parseFloatingPoint(QStringView text)
{
    const auto bytes = asciiBytes(text);
    if (!bytes || bytes->isEmpty()) {
        return std::nullopt;
    }
    const char* first = bytes->constData();
    const char* last = first + bytes->size();
    double sign = 1.0;
    // from_chars takes no leading plus, so the sign is read by hand and applied at the end.
    if (*first == '+' || *first == '-') {
        sign = *first == '-' ? -1.0 : 1.0;
        ++first;
    }
    if (first == last || *first == '+' || *first == '-') {
        return std::nullopt;
    }
    auto format = std::chars_format::general;
    // from_chars wants hexadecimal digits without their prefix. A bare "0x" stays in the general
    // format, stops at the "x" and is refused below.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        format = std::chars_format::hex;
        first += 2;
    }
    double value = 0;
    const auto res = std::from_chars(first, last, value, format);
    // Trailing characters refuse the number, as in "128 bpm"; isfinite is needed because
    // from_chars reads "inf" and "nan".
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(value)) {
        return std::nullopt;
    }
    return sign * value;
}

std::optional<QString> plainTagText(const QString& text)
{
    return trimmedOrAbsent(text);
}

std::optional<double> bpmFromText(const QString& text)
{
    const auto trimmed = trimmedOrAbsent(text);
    return trimmed ? parseFloatingPoint(*trimmed) : std::nullopt;
}

std::optional<qint64> yearFromText(const QString& text)
{
    const auto trimmed = trimmedOrAbsent(text);
    // left(4) gives a shorter text whole, so "5/99" fails on its slash.
    return trimmed ? parseDecimalInteger(QStringView(*trimmed).left(4)) : std::nullopt;
}

std::optional<qint64> trackNumberFromText(const QString& text)
{
    const qsizetype slash = text.indexOf(u'/');
    const QStringView first = slash < 0 ? QStringView(text) : QStringView(text).left(slash);
    return parseDecimalInteger(trimSpacesAndTabs(first));
}

std::optional<QString> genreFromText(const QString& text)
{
    const auto trimmed = trimmedOrAbsent(text);
    if (!trimmed) {
        return std::nullopt;
    }
    // Only the first closing bracket counts: "(17) Rock (live)" gives "Rock (live)", and
    // "(17)(18)" gives "(18)". "Rock (live)" and an unclosed "(Rock" stay whole.
    const qsizetype close = trimmed->indexOf(u')');
    if (!trimmed->startsWith(u'(') || close < 0) {
        return trimmed;
    }
    const QStringView rest = trimSpacesAndTabs(QStringView(*trimmed).sliced(close + 1));
    if (rest.isEmpty()) {
        return std::nullopt;
    }
    return rest.toString();
}

std::optional<qint64> yearFromFolderName(const QString& folderName)
{
    const auto year = parseDecimalInteger(folderName);
    if (!year || *year < 1950 || *year > 2100) {
        return std::nullopt;
    }
    return year;
}

}  // namespace quelto::import
