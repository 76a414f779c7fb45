#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// Musical keys are stored as free text ("Am", "A minor", "E♭ major", "8A"). These pure functions
// turn such text into a root note, a mode and a Camelot code for filters, columns and sort keys.
// Nothing is stored or rewritten. All are callable from any thread.
namespace quelto::import {

enum class MusicalKeyMode { Major, Minor, Undetermined };

// The root note written with sharps (C, C#, D, ... B), or absent when the text names no key.
// A Camelot code is accepted and gives its root ("8A" gives A). Only the first two characters
// count, so the mode is not part of the answer.
std::optional<QString> parseMusicalKey(const std::optional<QString>& key);

// Untrimmed: "min" anywhere is minor, else "maj" anywhere is major, else a final "m" is minor.
MusicalKeyMode musicalKeyMode(const QString& key);

// "1A" to "12B", or absent when the text has no root or no mode.
std::optional<QString> camelotCode(const std::optional<QString>& key);

// The 24 codes number first, A before B: "1A", "1B", "2A", ... "12B".
const QStringList& camelotCodes();

}  // namespace quelto::import
