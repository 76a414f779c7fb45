#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "labels/label_record.h"

namespace SQLite {
class Database;
}

namespace quelto::storage {
struct Track;
}

// Label writes that run on a connection the caller holds inside its own write transaction (the
// track import, metadata edits, bulk tasks). Each returns the database's error instead of
// reporting it, so that the caller ends its whole transaction with it.
//
// A track names a label by its `label` text: a live label is found by namesLabel (the text
// trimmed, both folded with foldCase), the rule by which the New Label sheet refuses a
// duplicate, so "NACHTBÜRO RECORDS" on a track finds "Nachtbüro Records" and "Αλφα Οδος" finds
// "ΑΛΦΑ ΟΔΟΣ". Labels stored twice under such names before are left as they are.
namespace quelto::labels {

// Inserts `label` as a new row with all columns, no conflict clause.
[[nodiscard]] Result<void> insertLabel(const Label& label, SQLite::Database& db);

// The first live label the text names, or nullopt when the text is absent or blank
// or no live label matches.
[[nodiscard]] Result<std::optional<Label>> findLiveLabelNamed(
    const std::optional<QString>& labelText, SQLite::Database& db);

// Creates an auto-created label named by the track's trimmed label text, stamped `now`, unless
// the text is absent or blank or a live label already matches it. A soft-deleted label holding
// exactly that name blocks the name (names are unique over all rows): then nothing is created
// either, so a deleted label never fails the write. Returns whether a label was created.
[[nodiscard]] Result<bool> createLabelForTrackIfMissing(const storage::Track& track,
                                                        const QString& now, SQLite::Database& db);

// Creates an auto-created label, stamped `now`, for every distinct label text of live tracks
// that names no live label, in the order the query yields them; the first form of a name met
// decides the created label's letter case. Names held
// exactly by a soft-deleted label are passed over, as above. Returns how many were created.
[[nodiscard]] Result<int> createLabelsNamedByTracks(const QString& now, SQLite::Database& db);

// Appends each item of the track's genre (split at commas, trimmed) that the genres of the live
// label the track names lack, compared folded (foldCase). The rewrite joins the items with ", ".
// Does nothing without a label text, without a genre, or when no live label matches.
[[nodiscard]] Result<void> mergeTrackGenreIntoLabel(const storage::Track& track,
                                                    SQLite::Database& db);

// Widens the tempo range of the live label the track names to hold the track's BPM (floor and
// ceiling). Does nothing without a label text, without a BPM above 0 (NaN included), for a BPM
// too large for a whole number, or when the range already holds it.
[[nodiscard]] Result<void> widenLabelTempoRange(const storage::Track& track, SQLite::Database& db);

// What the label updates read of a track.
struct TrackLabelFields {
    std::optional<QString> label;
    std::optional<QString> genre;
    std::optional<double> bpm;
};
TrackLabelFields labelFieldsOf(const storage::Track& track);

// The two above for many tracks at once, with the same outcome as calling them for each track
// in order, but each label looked up once and written at most once (the whole-library runs).
[[nodiscard]] Result<void> mergeTrackGenresIntoLabels(const std::vector<TrackLabelFields>& tracks,
                                                      SQLite::Database& db);
[[nodiscard]] Result<void> widenLabelTempoRanges(const std::vector<TrackLabelFields>& tracks,
                                                 SQLite::Database& db);

}  // namespace quelto::labels
