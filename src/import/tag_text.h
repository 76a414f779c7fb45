#pragma once

#include <optional>

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include "platform/values.h"

// The rules that turn tag text into values. Text is trimmed of white space and line breaks
// unless a rule says otherwise; empty text and numbers that do not parse count as absent.
namespace quelto::import {

// Spaces and tabs trimmed; whole decimal integers without white space (platform/values.h).
using quelto::parseDecimalInteger;
using quelto::trimSpacesAndTabs;

// A floating-point number over the whole text, in the C locale: optional sign, decimal or
// hexadecimal ("0x1.8p7") notation, optional exponent. No white space anywhere. Infinities and
// NaN are refused: no tempo can be infinite.
std::optional<double> parseFloatingPoint(QStringView text);

// Trimmed; empty is absent.
std::optional<QString> plainTagText(const QString& text);
// Trimmed, then the whole text as a floating-point number; 0 and negative values count.
std::optional<double> bpmFromText(const QString& text);
// Trimmed, then its first four characters as a decimal integer: "2019-05-01" gives 2019 and
// "19" gives 19. No range check.
std::optional<qint64> yearFromText(const QString& text);
// The text before the first "/", trimmed of spaces and tabs only: "3/12" gives 3.
std::optional<qint64> trackNumberFromText(const QString& text);
// Trimmed; "(17)Rock" gives "Rock", "(17)" gives nothing, other text is kept whole.
std::optional<QString> genreFromText(const QString& text);
// A folder named like a year between 1950 and 2100: the whole name must be the number.
std::optional<qint64> yearFromFolderName(const QString& folderName);

}  // namespace quelto::import
