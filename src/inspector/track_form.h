#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>

#include "storage/tag_records.h"
#include "storage/track_record.h"

// The rules of the inspector's metadata form and store links, as plain functions over tracks:
// the text of each field, what the user's text stores, when the form differs from the stored
// row, the suggestion lists, and the web search.
namespace quelto::inspector {

// ---- field texts ----

// "" for none; a whole number without decimals ("128"), else one decimal ("127.5", 127.95 gives
// "128.0"); a whole number beyond the 64-bit range shows with one decimal too.
QString bpmText(std::optional<double> bpm);
// Every "," read as "."; then the whole text as a finite decimal or exponent number, an optional
// leading sign allowed. Blanks around, letters, "inf" and "nan" store none.
std::optional<double> parseBpmText(const QString& text);
QString yearText(std::optional<qint64> year);
// An optional sign and the digits only; blanks anywhere store none.
std::optional<qint64> parseYearText(const QString& text);
// Empty text stores none; anything else as typed.
std::optional<QString> optionalText(const QString& text);
// The Camelot code of the key text, or none.
std::optional<QString> camelotText(const std::optional<QString>& key);

// ---- the ten form fields ----

// Whether the draft's ten form fields (title, artist, album, label, genre, year, BPM, key, mix
// type, remixers) differ from the stored track; BPM compares numerically.
bool hasUnsavedMetadataChanges(const storage::Track& draft, const storage::Track& stored);
// Copies the ten form fields of `stored` into `draft`; everything else stays.
void discardMetadataEdits(storage::Track& draft, const storage::Track& stored);
// A republished row of the same track: the form fields the user has not touched (equal in
// `draft` and `base`) take the new values; edited ones stay.
void followRepublishedRow(storage::Track& draft, const storage::Track& base,
                          const storage::Track& republished);

// ---- suggestions ----

// Empty texts dropped; each distinct text (case-sensitive) once, by count, highest first; equal
// counts by `collator` (case-insensitive), then by code point so the order is total.
QStringList rankedSuggestions(const QStringList& texts, const QCollator& collator);
// The fourteen mix types, in their fixed order.
const QStringList& mixTypeSuggestions();

struct FormSuggestions {
    QStringList remixers;  // artists and remixers, each split on commas
    QStringList labels;    // label names, sorted, duplicates kept
    QStringList genres;
    QStringList years;
    QStringList bpms;      // rounded to whole numbers, halves away from zero
    QStringList keys;
};
// The values of a track that the suggestions count: taken from the library's tracks on the
// window's thread (a few shared texts each), counted and sorted on another.
struct SuggestedValues {
    std::optional<QString> artist;
    std::optional<QString> remixers;
    std::optional<QString> genre;
    std::optional<QString> musicalKey;
    std::optional<qint64> year;
    std::optional<double> bpm;

    static SuggestedValues of(const storage::Track& track);
};
// One pass over the library's tracks per list.
FormSuggestions buildFormSuggestions(const std::vector<SuggestedValues>& values,
                                     const QStringList& labelNames, const QCollator& collator);
// The label names of the suggestions, sorted under `collator` (duplicates kept).
QStringList labelSuggestions(QStringList labelNames, const QCollator& collator);
// The collator of the suggestions: case-insensitive, numbers by value, in `locale`.
QCollator suggestionCollator(const QLocale& locale = QLocale());

// The tags offered for a track: every tag it does not carry (names compared ignoring case), by
// the number of tracks carrying it, highest first; equal counts by name under `collator`, then
// in the order of `allTags`.
QStringList tagSuggestions(const std::vector<storage::Tag>& allTags, const std::vector<int>& useCounts,
                           const std::vector<storage::Tag>& trackTags, const QCollator& collator);

// ---- store links and web search ----

struct LinkField {
    const char* label;
    const char* help;  // of the open button
    std::optional<QString> storage::Track::*member;
};
// SoundCloud, Spotify, Bandcamp, Beatport, YouTube, Apple Music, URL: the display order.
const std::array<LinkField, 7>& linkFields();
// True when any of the seven links holds more than white space and line breaks.
bool anyLinkSet(const storage::Track& track);
// The draft's artist and title, trimmed, blanks left out, joined by one space.
QString webSearchQuery(const storage::Track& track);
// The search page for `query` (https, path "/search", one item "q"; spaces as %20, "+" as
// %2B); an invalid URL for an empty query.
QUrl webSearchUrl(const QString& query);
// How a typed link becomes an address; the submission tracker's rule, handed in.
using LinkNormalizer = std::function<std::optional<QUrl>(const std::optional<QString>& link)>;

// ---- notes autosave ----

// The notes and the seven links: what the delayed save writes.
using NotesAndLinks = std::array<std::optional<QString>, 8>;
NotesAndLinks notesAndLinks(const storage::Track& track);

// ---- section help ----

struct HelpPopoverPlacement {
    double x = 0;
    double width = 0;
    double y = 0;
};
// Where a section's help appears in a bar `barWidth` wide, below an icon whose left edge and
// bottom are given: at most 240 wide (barWidth − 24), kept 8 from the bar's edges.
HelpPopoverPlacement helpPopoverPlacement(double barWidth, double iconLeft, double iconBottom);

}  // namespace quelto::inspector
