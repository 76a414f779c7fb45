#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "storage/track_record.h"

// The sort order of the Library table: the sortable columns with their sort keys, the text
// order of those keys, and the alternative order of a playlist by track position.
namespace quelto::library {

// The sort keys of the sortable columns, in the order the column ids are searched.
enum class TrackSortKey {
    Title,
    Artist,
    MixType,
    Album,
    Label,
    Genre,
    Year,
    Bpm,
    Key,
    Camelot,
    Duration,
    Rating,
    Lufs,
    Lra,
    Rms,
    Crest,
    Added,
    FileType,
};
enum class SortKeyKind { Text, Integer, Real };
enum class SortDirection { Forward, Reverse };

const std::array<TrackSortKey, 18>& allTrackSortKeys();
SortKeyKind sortKeyKind(TrackSortKey key);
// "title", "artist", ... "fileType".
QString columnId(TrackSortKey key);

// One column's order: a sort key and a direction. A list of them sorts by the first and breaks
// ties with the next.
struct TrackComparator {
    TrackSortKey key = TrackSortKey::Title;
    SortDirection direction = SortDirection::Forward;

    friend bool operator==(const TrackComparator&, const TrackComparator&) = default;
};
using TrackSortOrder = std::vector<TrackComparator>;

// The comparator of the column with that id (exact, case-sensitive) in that direction; any other
// id gives title, forward, whatever direction was asked for.
TrackComparator trackSortComparator(QStringView columnId, SortDirection direction);
// The id of the column whose comparator (in the same direction) equals `comparator`; none for a
// comparator on a key outside the table.
std::optional<QString> trackSortColumnID(const TrackComparator& comparator);

// The values a track sorts by. Absent fields take the substitutes of the Track accessors
// (empty text, 0, or -1000 for the loudness figures).
QString sortText(const storage::Track& track, TrackSortKey key);
qint64 sortInteger(const storage::Track& track, TrackSortKey key);
// NaN sorts as minus infinity, so the order stays total.
double sortReal(const storage::Track& track, TrackSortKey key);

// A precomputed text sort key: compares the way TextCollation::compare does.
class TextSortKey {
public:
    int compare(const TextSortKey& other) const;

private:
    friend class TextCollation;
    std::optional<QCollatorSortKey> m_collated;
    QString m_natural;
};

// The text order of sort keys, the way a file browser orders names: by the locale, ignoring
// case, digit runs by their value (Track 2 before Track 10, alpha before Beta). A locale whose
// collator cannot do that (the C locale has no collation) is replaced by US English; when that
// fails too, a natural order of case-folded text with numbers by value stands in. Compare the
// keys of one TextCollation only with each other.
class TextCollation {
public:
    explicit TextCollation(const QLocale& locale = QLocale());

    int compare(const QString& a, const QString& b) const;
    TextSortKey sortKey(const QString& text) const;
    // Whether a locale collator orders the text (false: the natural fallback).
    bool usesCollator() const { return m_collator.has_value(); }
    // The locale whose collator is in use.
    QLocale locale() const;

private:
    std::optional<QCollator> m_collator;
};

// Natural order of text without a collator: case-folded, digit runs by value.
QString naturalSortKey(const QString& text);

// Sorts stably by the comparators; tracks whose keys all compare equal keep their order.
void sortTracks(std::vector<storage::Track>& tracks, const TrackSortOrder& order,
                const TextCollation& collation);

// Each id of a playlist's ordered list mapped to its index from 0.
QHash<QString, qint64> playlistPositions(const QStringList& orderedTrackIds);
// Ascending by position, stably; a track without a position counts as the largest integer and
// follows every positioned track, in its previous order.
void sortTracksByPlaylistPosition(std::vector<storage::Track>& tracks,
                                  const QHash<QString, qint64>& positions);

}  // namespace quelto::library
