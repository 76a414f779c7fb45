#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringView>

// Identifiers, timestamps and numbers as they are stored and exchanged: upper-case UUIDs,
// ISO-8601 UTC to the second, and numbers in the C locale whatever the user's locale is.
namespace quelto {

// A fresh random UUID in canonical upper-case form, without braces.
QString newUuid();

// "2026-12-13T14:05:00Z".
QString isoTimestamp(const QDateTime& when);
QString isoNow();
// Accepts the internet date-time form with Z or an offset and optional fractions.
std::optional<QDateTime> parseIsoTimestamp(QStringView text);

// The value when it is a finite number; NaN and infinities are no measurement.
std::optional<double> finiteOrAbsent(std::optional<double> value);

// Shortest text that reads back to the same double; nullopt for NaN and infinities.
std::optional<QString> formatDouble(double value);
// The value with `decimals` digits after the point, as C's "%.Nf" writes it: the exact binary
// value rounded to nearest (1.25 gives "1.2", 1.35 gives "1.4"), "-0.0" kept. Empty for NaN and
// infinities.
QString formatFixed(double value, int decimals);
// As formatFixed with the sign always written, as C's "%+.Nf" writes it: "+1.2", "-0.5",
// "+0.0", "-0.0". Empty for NaN and infinities.
QString formatSignedFixed(double value, int decimals);
// Strict C-locale parsing of the whole text (surrounding white space allowed).
std::optional<double> parseDouble(QStringView text);
std::optional<qint64> parseInt(QStringView text);
// An optional sign followed by the ASCII digits 0-9 only, within the 64-bit range. No white
// space anywhere (unlike parseInt).
std::optional<qint64> parseDecimalInteger(QStringView text);
// Removes spaces and tab characters (only those two) from both ends.
QStringView trimSpacesAndTabs(QStringView text);

// Folds A-Z to a-z and leaves every other character alone, as SQLite's LOWER() does.
QString asciiLower(QStringView text);

// The one fold by which texts are compared without regard to letter case: names of labels,
// artists, genres, tags and mix types, their keys, and every search. Lower case, then Unicode
// default case folding, then composed (NFC); no locale. "ΟΔΟΣ", "Οδος" and "οδοσ" fold alike
// (lower case alone keeps a final sigma apart from the other two), "NACHTBÜRO" and "Nachtbüro"
// as well, and canonically equivalent texts compare equal. Both sides of a comparison are
// folded with it; a key stored by an earlier version is folded again before it is compared.
// Plain ASCII takes a path of its own with the same result.
QString foldCase(const QString& text);
QString foldCase(QStringView text);

// Trims white space and line breaks; an empty result means absent.
std::optional<QString> trimmedOrAbsent(const QString& text);

}  // namespace quelto
