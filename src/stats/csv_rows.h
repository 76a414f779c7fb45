#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "labels/label_record.h"
#include "platform/result.h"
#include "stats/csv_document.h"
#include "storage/submission_record.h"
#include "storage/track_record.h"

namespace SQLite {
class Database;
}

// The four CSV exports' rows: the fixed headers, one row of cell texts per record, and the
// reads that gather them. Each read runs inside one read transaction of the caller's, so every
// query of one export sees one state of the library. An absent id list means every live record
// in the order read; a present list (even an empty one) means exactly those records, in its
// order, repeated ids repeated and ids that name nothing skipped.
namespace quelto::stats {

// A label's figures in the labels export, from its analysed tracks.
struct CsvLabelFigures {
    qint64 trackCount = 0;
    qint64 analysedCount = 0;
    std::optional<double> lufsMin;
    std::optional<double> lufsMax;
    std::optional<double> avgLufs;
    std::optional<double> avgCrest;
    std::optional<double> avgRms;
};

const QStringList& csvTrackHeader();       // 47 columns
const QStringList& csvLabelHeader();       // 23 columns
const QStringList& csvSubmissionHeader();  // 16 columns
const QStringList& csvPlaylistHeader();    // 9 columns

// `tags`: the track's tag names, in any order; the cell lists them sorted (see
// sortedTagNames) and joined with ";".
QStringList csvTrackRow(const storage::Track& track, QStringList tags);
QStringList csvLabelRow(const labels::Label& label, const CsvLabelFigures& figures);
QStringList csvSubmissionRow(const storage::Submission& submission, const QString& trackTitle,
                             const QString& trackArtist, const QString& labelName);

// Sorted by code point of their canonical (NFC) form, so canonically equal names sort
// together and "Alpha" comes before "alpha"; equal keys keep their order.
QStringList sortedTagNames(QStringList names);

// Reads on `db`; each throws nothing and fails with the first database error.
//
// Tracks: with ids, soft-deleted tracks named there are exported too.
[[nodiscard]] Result<CsvDocument> csvFetchTrackRows(SQLite::Database& db,
                                                    const std::optional<QStringList>& trackIds);
// Labels: live labels only, with figures from the live tracks whose label, trimmed and folded,
// equals the label's folded name (labelKeyTrimmed, labelKeyUntrimmed).
[[nodiscard]] Result<CsvDocument> csvFetchLabelRows(SQLite::Database& db,
                                                    const std::optional<QStringList>& labelIds);
// Submissions: live submissions only; title, artist and label name from live records.
[[nodiscard]] Result<CsvDocument> csvFetchSubmissionRows(
    SQLite::Database& db, const std::optional<QStringList>& submissionIds);
// Playlists: one row per entry of each live playlist in position order, one row with empty
// entry cells for a playlist without entries.
[[nodiscard]] Result<CsvDocument> csvFetchPlaylistRows(SQLite::Database& db);

}  // namespace quelto::stats
