#pragma once

#include <optional>

#include <QString>
#include <QStringView>
#include <QtGlobal>

// How the editors show optional record fields in plain text fields, and the one stored form of a
// typed web address.
namespace quelto::labels {

// The text a field shows for an optional text: the empty text for no value.
QString textOf(const std::optional<QString>& value);
// What an edited text stores: no value for the empty text, else the text exactly as typed
// (nothing trimmed).
std::optional<QString> optionalTextFrom(const QString& text);

// The text a field shows for an optional whole number: plain decimal, "-" for negatives.
QString textOf(const std::optional<qint64>& value);
// What an edited text stores: the number when the whole text is an optional "+" or "-" followed
// by ASCII digits within the 64-bit range ("007" gives 7), else no value (blanks anywhere, a
// decimal point, grouping, a sign alone all give none).
std::optional<qint64> optionalIntFrom(QStringView text);

// The web address to store or open for a typed text: trimmed of white space and line breaks;
// none when nothing is left; kept as it is when it starts with "http://" or "https://" in any
// letter case; else "https://" in front. Nothing else is checked.
std::optional<QString> normalizedWebURL(const std::optional<QString>& text);

}  // namespace quelto::labels
