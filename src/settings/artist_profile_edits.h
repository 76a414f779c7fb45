#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "settings/artist_profile.h"

// How the Artist pane turns what the user typed into profile fields. Pure functions: the pane
// applies them on every keystroke and saves the result.
namespace quelto::settings {

// One whole number as the C library reads it in the "C" locale: spaces and tabs trimmed at
// both ends, then optional sign, digits with a point, optional exponent, and nothing left over.
// The empty text, any other leading white space, trailing text and the minus sign U+2212 give
// nothing. "inf" and "nan" are read as such (the range checks refuse them).
std::optional<double> parseProfileNumber(const QString& text);

// True when the text trimmed of spaces and tabs is empty.
bool isBlankProfileText(const QString& text);

// A stored number as the pane shows it: whole values without a point ("120", "-14"), others as
// "%.1f" writes them ("128.5"). Values beyond what a whole-number conversion holds and values
// that are not finite take the "%.1f" form too.
QString formatProfileNumber(std::optional<double> value);

// The names of a comma-separated text: trimmed, empty parts dropped, and of names equal apart
// from letter case (foldCase) only the first kept, in its own spelling.
QStringList parseArtistNamesText(const QString& text);
// The tags of a comma-separated text: trimmed, empty parts dropped, duplicates kept.
QStringList parseStyleTagsText(const QString& text);

// A tempo is in range when its whole part (truncated toward zero) lies within 60...220.
bool isBpmInRange(double bpm);
// The tempo range after the user typed `minText` and `maxText`: min and max are only ever set
// together with max at least min; setting one alone clears the other; out-of-range or crossed
// input leaves the profile as it was.
void applyBpmRange(ArtistProfile& profile, const QString& minText, const QString& maxText);
// The master target after the user typed `text`: a number within -25...0 sets it, the empty
// text clears it, anything else leaves it.
void applyLufsTarget(ArtistProfile& profile, const QString& text);

// "No matching tracks found." for 0, else "1 track flagged as your own work." and
// "N tracks flagged as your own work.".
QString artistScanResultText(int flagged);

}  // namespace quelto::settings
