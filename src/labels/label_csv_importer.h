#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "labels/label_record.h"
#include "platform/result.h"

namespace SQLite {
class Database;
}

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::labels {

// The label field one CSV column feeds. Declaration order is the order of the sheet's pickers.
enum class LabelImportColumn {
    Ignore,
    Name,
    Genres,
    TempoLow,
    TempoHigh,
    Location,
    WebsiteURL,
    LabelOwner,
    ArName,
    SubmissionEmail,
    SubmissionURL,
    LabelType,
    Rating,
    Notes,
};
inline constexpr std::array<LabelImportColumn, 14> kAllImportColumns = {
    LabelImportColumn::Ignore,     LabelImportColumn::Name,           LabelImportColumn::Genres,
    LabelImportColumn::TempoLow,   LabelImportColumn::TempoHigh,      LabelImportColumn::Location,
    LabelImportColumn::WebsiteURL, LabelImportColumn::LabelOwner,     LabelImportColumn::ArName,
    LabelImportColumn::SubmissionEmail, LabelImportColumn::SubmissionURL,
    LabelImportColumn::LabelType,  LabelImportColumn::Rating,         LabelImportColumn::Notes,
};
// "ignore", "name", ..., "notes": the case names.
QString importColumnRawValue(LabelImportColumn column);
// "–", "Name", "Genres", "Tempo Low", ..., "Notes".
QString importColumnDisplayName(LabelImportColumn column);

// What an import does with a name that a live label already has.
enum class LabelConflictPolicy { Skip, MergeFillEmpty, Overwrite };
inline constexpr std::array<LabelConflictPolicy, 3> kAllConflictPolicies = {
    LabelConflictPolicy::Skip, LabelConflictPolicy::MergeFillEmpty, LabelConflictPolicy::Overwrite};
QString conflictPolicyRawValue(LabelConflictPolicy policy);

// A parsed file: the header row, a proposed column per header and every further row.
struct LabelImportPreview {
    QStringList headers;  // as parsed, not trimmed
    std::vector<LabelImportColumn> detectedMapping;
    std::vector<QStringList> rows;  // a row may be shorter or longer than the headers

    bool operator==(const LabelImportPreview&) const = default;
};

// The outcome of one import.
struct LabelImportResult {
    qint64 imported = 0;
    qint64 updated = 0;
    qint64 skipped = 0;
    // One line per new label whose insert failed ("<name>: <error>"), and one per row with a
    // cell that did not parse and was left out ("<name>: Tempo Low \"120.5\" …").
    QStringList errors;
    // The rows among `errors` that wrote nothing; the others were written without some cells.
    qint64 failedRows = 0;

    bool operator==(const LabelImportResult&) const = default;
};

// Failures of the importer (Error::domain kLabelCsvDomain).
inline const QString kLabelCsvDomain = QStringLiteral("label_csv");
enum class LabelCsvErrorCode { ReadFailed = 1, EmptyFile = 2, MissingNameMapping = 3 };

namespace label_csv {

// The rows of cells of CSV text: "," separates cells; LF, CR and CR LF end rows; a blank line
// is no row. A double quote at the start of a cell opens a quoted section, in which commas and
// line breaks are text and "" is one quote; the cell goes on after the closing quote. A quote
// anywhere else in a cell is an ordinary character (so 12" Records stays one cell). An
// unterminated quoted section runs to the end of the text.
std::vector<QStringList> parseRows(QStringView text);
// The column a header proposes: lower-cased, spaces and "-" made "_", trimmed, then compared
// with the known header names.
LabelImportColumn detectColumn(const QString& header);
// The file's text: UTF-8 (a leading byte-order mark dropped), else ISO Latin-1 when the bytes
// are not valid UTF-8.
QString decodeText(const QByteArray& bytes);

// Reads and parses the file. Fails with ReadFailed ("Couldn't read the CSV file: …") or
// EmptyFile. Blocking: keep it off the GUI thread (loadPreviewAsync).
[[nodiscard]] Result<LabelImportPreview> loadPreview(const QString& path);
QFuture<Result<LabelImportPreview>> loadPreviewAsync(const QString& path);

// Sets one field of `label` from a cell (trimmed; blank changes nothing). Tempos and ratings
// are whole decimal integers (parseDecimalInteger), ratings clamped to 0-5. False when the cell
// does not parse for its column (120.5, "120 BPM", an unknown type): the field keeps its value.
bool applyCell(const QString& cell, LabelImportColumn column, Label& label);
bool fieldHasValue(const Label& label, LabelImportColumn column);
QString fieldText(const Label& label, LabelImportColumn column);

// The import itself, given the live labels read before: one write transaction on `db`. Fails
// with MissingNameMapping, or with the database's error when updating a label fails or an
// insert failure ended the transaction (nothing of the import then remains).
[[nodiscard]] Result<LabelImportResult> writeRows(SQLite::Database& db,
                                                  const std::vector<Label>& liveLabels,
                                                  const std::vector<QStringList>& rows,
                                                  const std::vector<LabelImportColumn>& mapping,
                                                  LabelConflictPolicy policy, const QString& now);

// Reads the live labels in one read and writes in one write transaction of `pool`. Blocking.
[[nodiscard]] Result<LabelImportResult> importLabels(storage::DatabasePool& pool,
                                                     const std::vector<QStringList>& rows,
                                                     const std::vector<LabelImportColumn>& mapping,
                                                     LabelConflictPolicy policy);
// The same on the global thread pool. A null pool fails with the library-not-open error.
QFuture<Result<LabelImportResult>> importLabelsAsync(std::shared_ptr<storage::DatabasePool> pool,
                                                     std::vector<QStringList> rows,
                                                     std::vector<LabelImportColumn> mapping,
                                                     LabelConflictPolicy policy);

}  // namespace label_csv
}  // namespace quelto::labels
