/*
 * Reads a CSV file of labels and writes its rows into the library. The work has two stages:
 * loadPreview() decodes and splits the file and proposes a column for each header, and
 * importLabels() takes the rows with a mapping and stores them. writeRows() files the rows by
 * name, then merges each into the live label of that name or inserts a new one, as the conflict
 * policy says. The column table links the stages, giving the recognised headers and the display
 * names used in messages. Cells that do not parse are reported, and the rest of their row is still
 * used.
 */
#include "labels/label_csv_importer.h"

#include <sqlite3.h>

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "labels/label_keys.h"
#include "labels/labels_strings.h"
#include "platform/values.h"
#include "storage/database_pool.h"
#include "storage/row_writers.h"

namespace quelto::labels {

namespace {

// One column's names: its raw value, the text shown to the user, and the headers it is recognised
// by. The display text is pointed to, not copied.
struct ColumnInfo {
    LabelImportColumn column;
    const char* raw;
    const QString* display;
    std::array<const char*, 4> headers;  // recognised, in the order tested; null ends the list
};

// The rows must follow the order of the LabelImportColumn values, because infoOf() uses the value
// as an index. Headers have to be written in lower case with underscores, the form detectColumn()
// brings a header into; written otherwise they would never match.
const std::array<ColumnInfo, 14>& columnTable()
{
    static const std::array<ColumnInfo, 14> table = {{
        {LabelImportColumn::Ignore, "ignore", &strings::kColumnIgnore, {}},
        {LabelImportColumn::Name, "name", &strings::kColumnName, {"name", "label", "label_name"}},
        {LabelImportColumn::Genres, "genres", &strings::kColumnGenres, {"genres", "genre"}},
        {LabelImportColumn::TempoLow, "tempoLow", &strings::kColumnTempoLow,
         {"tempo_low", "bpm_low", "min_bpm"}},
        {LabelImportColumn::TempoHigh, "tempoHigh", &strings::kColumnTempoHigh,
         {"tempo_high", "bpm_high", "max_bpm"}},
        {LabelImportColumn::Location, "location", &strings::kColumnLocation, {"location"}},
        {LabelImportColumn::WebsiteURL, "websiteURL", &strings::kColumnWebsiteURL,
         {"website_url", "website"}},
        {LabelImportColumn::LabelOwner, "labelOwner", &strings::kColumnOwner,
         {"label_owner", "owner"}},
        {LabelImportColumn::ArName, "arName", &strings::kColumnArName,
         {"ar_name", "ar", "a_r_name"}},
        {LabelImportColumn::SubmissionEmail, "submissionEmail", &strings::kColumnSubmissionEmail,
         {"submission_email", "contact_email", "email"}},
        {LabelImportColumn::SubmissionURL, "submissionURL", &strings::kColumnSubmissionURL,
         {"submission_url", "demo_submission", "demo_url", "demo"}},
        {LabelImportColumn::LabelType, "labelType", &strings::kColumnType, {"label_type", "type"}},
        {LabelImportColumn::Rating, "rating", &strings::kColumnRating, {"rating", "stars"}},
        {LabelImportColumn::Notes, "notes", &strings::kColumnNotes,
         {"notes", "note", "comment", "comments"}},
    }};
    return table;
}

const ColumnInfo& infoOf(LabelImportColumn column) { return columnTable()[size_t(column)]; }

Error csvError(LabelCsvErrorCode code, const QString& message)
{
    return Error{kLabelCsvDomain, int(code), message, false};
}

// The optional text field a column sets, or null for the columns that are no plain text.
std::optional<QString>* textField(Label& label, LabelImportColumn column)
{
    // Name falls to the default as well, because label.name is a plain string and not an optional.
    // Callers take null as the sign to handle the column in their own switch.
    switch (column) {
        case LabelImportColumn::Genres:
            return &label.genres;
        case LabelImportColumn::Location:
            return &label.location;
        case LabelImportColumn::WebsiteURL:
            return &label.websiteURL;
        case LabelImportColumn::LabelOwner:
            return &label.labelOwner;
        case LabelImportColumn::ArName:
            return &label.arName;
        case LabelImportColumn::SubmissionEmail:
            return &label.submissionEmail;
        case LabelImportColumn::SubmissionURL:
            return &label.submissionURL;
        case LabelImportColumn::Notes:
            return &label.notes;
        default:
            return nullptr;
    }
}

const std::optional<QString>* textField(const Label& label, LabelImportColumn column)
{
    // The cast is there to reuse the switch above, which takes an address and writes nothing. The
    // caller gets a pointer to const back.
    return textField(const_cast<Label&>(label), column);
}

// Why a cell of this column did not parse.
QString leftOutReason(LabelImportColumn column)
{
    // Only the two tempos, the rating and the label type can fail in applyCell(), so everything
    // but the type is a number here.
    return column == LabelImportColumn::LabelType ? strings::kCsvNotLabelType
                                                  : strings::kCsvNotWholeNumber;
}

// Applies one cell and notes it when it does not parse.
bool applyNoting(const QString& cell, LabelImportColumn column, Label& label, QStringList& leftOut)
{
    // Blank cells and ignored columns count as applied, so they leave no note.
    if (label_csv::applyCell(cell, column, label)) {
        return true;
    }
    leftOut << strings::kCsvCellLeftOut.arg(importColumnDisplayName(column), cell.trimmed(),
                                            leftOutReason(column));
    return false;
}

}  // namespace

QString importColumnRawValue(LabelImportColumn column) { return QString::fromLatin1(infoOf(column).raw); }

QString importColumnDisplayName(LabelImportColumn column) { return *infoOf(column).display; }

QString conflictPolicyRawValue(LabelConflictPolicy policy)
{
    switch (policy) {
        case LabelConflictPolicy::Skip:
            return QStringLiteral("skip");
        case LabelConflictPolicy::MergeFillEmpty:
            return QStringLiteral("mergeFillEmpty");
        case LabelConflictPolicy::Overwrite:
            break;
    }
    return QStringLiteral("overwrite");
}

namespace label_csv {

// A small state machine over the characters. The line a,"b ""x"", c" gives two fields: a, and b
// "x", c. Inside quotes commas and line breaks are ordinary text, and a quote that is never closed
// takes in the rest of the text. Rows keep the length they have, so callers must check it before
// they index.
std::vector<QStringList> parseRows(QStringView text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    // A quote opens a quoted field only as the first character. In 5"mix it is kept as text, and
    // so are quotes after a leading space.
    bool atFieldStart = true;
    const auto endRow = [&] {
        row << field;
        // A blank line parses as one empty field and is dropped. A line with just a comma has two
        // empty fields and is kept.
        if (!(row.size() == 1 && row.front().isEmpty())) {
            rows.push_back(row);
        }
        row.clear();
        field.clear();
        atFieldStart = true;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                // Two quotes in a row stand for one; the second is stepped over so that it does
                // not end the field.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    // Ends the quoting, not the field: text up to the next comma is still added to
                    // it.
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && atFieldStart) {
            inQuotes = true;
            atFieldStart = false;
        } else if (c == u',') {
            row << field;
            field.clear();
            atFieldStart = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                ++i;
            }
            endRow();
        } else {
            field += c;
            atFieldStart = false;
        }
    }
    // Covers a last line without a line break. After a final line break both are empty, so no
    // extra row appears; "a," at the end still gives its empty second field.
    if (!field.isEmpty() || !row.isEmpty()) {
        endRow();
    }
    return rows;
}

// "Label-Name" becomes "label_name" and is found as Name. A header that matches nothing maps to
// Ignore. Two headers may map to the same column, since nothing here makes the result unique.
LabelImportColumn detectColumn(const QString& header)
{
    QString normalised = header.toLower();
    normalised.replace(u' ', u'_');
    normalised.replace(u'-', u'_');
    normalised = normalised.trimmed();
    for (const ColumnInfo& info : columnTable()) {
        for (const char* known : info.headers) {
            if (known != nullptr && normalised == QLatin1String(known)) {
                return info.column;
            }
        }
    }
    return LabelImportColumn::Ignore;
}

QString decodeText(const QByteArray& bytes)
{
    // The decoder drops a leading byte order mark, which would otherwise stick to the first header
    // and keep it from matching.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // Latin-1 gives every byte a character, so this fallback cannot fail. The whole file is
        // decoded again, not just the part that was no UTF-8.
        return QString::fromLatin1(bytes);
    }
    return text;
}

Result<LabelImportPreview> loadPreview(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(csvError(LabelCsvErrorCode::ReadFailed,
                             strings::kCsvReadFailed + file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got and does not report a failure itself. Without this test a
    // file cut short by a read error would pass as a shorter list.
    if (file.error() != QFileDevice::NoError) {
        return fail(csvError(LabelCsvErrorCode::ReadFailed,
                             strings::kCsvReadFailed + file.errorString()));
    }
    std::vector<QStringList> rows = parseRows(decodeText(bytes));
    // Reached when the file is empty or holds nothing but blank lines. A file with just a header
    // row is no error; its preview has no rows.
    if (rows.empty()) {
        return fail(csvError(LabelCsvErrorCode::EmptyFile, strings::kCsvEmptyFile));
    }
    LabelImportPreview preview;
    preview.headers = rows.front();
    for (const QString& header : preview.headers) {
        // Adds one entry per header, so the mapping has the same positions as the cells of a row.
        preview.detectedMapping.push_back(detectColumn(header));
    }
    rows.erase(rows.begin());
    preview.rows = std::move(rows);
    return preview;
}

QFuture<Result<LabelImportPreview>> loadPreviewAsync(const QString& path)
{
    // The path is captured by value because the task may run after this call has returned.
    return QtConcurrent::run([path] { return loadPreview(path); });
}

// Returns false only for a cell that has text but does not parse, and the label is then unchanged.
// A blank cell is a success that changes nothing, so a value can never be cleared this way.
bool applyCell(const QString& cell, LabelImportColumn column, Label& label)
{
    const QString text = cell.trimmed();
    if (text.isEmpty()) {
        return true;
    }
    // Plain text columns need no parsing and are done here; the switch below deals with the
    // others.
    if (std::optional<QString>* field = textField(label, column)) {
        *field = text;
        return true;
    }
    switch (column) {
        case LabelImportColumn::Name:
            label.name = text;
            return true;
        case LabelImportColumn::TempoLow:
        case LabelImportColumn::TempoHigh: {
            // Low and high are not compared with each other, as they arrive in separate cells.
            const std::optional<qint64> value = parseDecimalInteger(text);
            if (!value) {
                return false;
            }
            (column == LabelImportColumn::TempoLow ? label.tempoLow : label.tempoHigh) = value;
            return true;
        }
        case LabelImportColumn::LabelType: {
            const std::optional<LabelType> type = parseLabelTypeLeniently(text);
            if (!type) {
                return false;
            }
            label.labelType = type;
            return true;
        }
        case LabelImportColumn::Rating: {
            const std::optional<qint64> value = parseDecimalInteger(text);
            if (!value) {
                return false;
            }
            // Out of range is not a failure: 9 is stored as 5 and -1 as 0, without a note.
            label.rating = std::clamp<qint64>(*value, 0, 5);
            return true;
        }
        // Ignore ends here, and counts as applied.
        default:
            return true;
    }
}

// Decides what MergeFillEmpty may fill. An empty text counts as no value, and so does a rating of
// 0. Ignore and Name answer true, so a merge would leave them alone.
bool fieldHasValue(const Label& label, LabelImportColumn column)
{
    if (const std::optional<QString>* field = textField(label, column)) {
        return field->has_value() && !(*field)->isEmpty();
    }
    switch (column) {
        case LabelImportColumn::TempoLow:
            return label.tempoLow.has_value();
        case LabelImportColumn::TempoHigh:
            return label.tempoHigh.has_value();
        case LabelImportColumn::LabelType:
            return label.labelType.has_value();
        case LabelImportColumn::Rating:
            return label.rating > 0;
        default:
            return true;  // ignore, name
    }
}

// Gives a field in the form a cell would have, for the comparison under Overwrite. An unset field
// gives an empty text, which differs from any cell that is not blank.
QString fieldText(const Label& label, LabelImportColumn column)
{
    if (const std::optional<QString>* field = textField(label, column)) {
        return field->value_or(QString());
    }
    const auto number = [](const std::optional<qint64>& value) {
        return value ? QString::number(*value) : QString();
    };
    switch (column) {
        case LabelImportColumn::TempoLow:
            return number(label.tempoLow);
        case LabelImportColumn::TempoHigh:
            return number(label.tempoHigh);
        case LabelImportColumn::LabelType:
            return label.labelType ? labelTypeRawValue(*label.labelType) : QString();
        case LabelImportColumn::Rating:
            return QString::number(label.rating);
        default:
            return QString();
    }
}

// Runs in two passes: first the rows are filed by name, then each name is written once. `rows` and
// `liveLabels` must stay unchanged during the call, because both hashes hold pointers into them.
// The caller supplies the open write transaction and one time stamp for the whole run.
Result<LabelImportResult> writeRows(SQLite::Database& db, const std::vector<Label>& liveLabels,
                                    const std::vector<QStringList>& rows,
                                    const std::vector<LabelImportColumn>& mapping,
                                    LabelConflictPolicy policy, const QString& now)
{
    const auto namePosition = std::find(mapping.begin(), mapping.end(), LabelImportColumn::Name);
    if (namePosition == mapping.end()) {
        return fail(csvError(LabelCsvErrorCode::MissingNameMapping, strings::kCsvMissingNameMapping));
    }
    // If several columns are mapped to Name, the first one identifies the row.
    const qsizetype nameIndex = namePosition - mapping.begin();

    QHash<QString, const Label*> live;
    live.reserve(qsizetype(liveLabels.size()));
    for (const Label& label : liveLabels) {
        live.insert(labelKeyUntrimmed(label.name), &label);  // found as namesLabel() finds it
    }

    LabelImportResult result;
    // Key -> the last row filed under it; keys in the order first met.
    QHash<QString, const QStringList*> filed;
    QStringList order;
    for (const QStringList& row : rows) {
        // A row too short to reach the name column is passed over without being counted, whereas a
        // blank name counts as skipped.
        if (row.size() <= nameIndex) {
            continue;
        }
        const QString name = row[nameIndex].trimmed();
        if (name.isEmpty()) {
            ++result.skipped;
            continue;
        }
        const QString key = labelKeyTrimmed(name);
        // A repeated name keeps its first place but takes its last row. With "Foo, house", "Bar"
        // and "Foo, techno", Foo is written first, with techno. The replaced row appears in no
        // count.
        if (!filed.contains(key)) {
            order << key;
        }
        filed.insert(key, &row);
    }

    for (const QString& key : order) {
        const QStringList& row = *filed.value(key);
        const QString name = row[nameIndex].trimmed();
        QStringList leftOut;
        // value() gives null for a key that is not in the hash, which marks the name as new.
        if (const Label* existing = live.value(key)) {
            if (policy == LabelConflictPolicy::Skip) {
                ++result.skipped;
                continue;
            }
            // Works on a copy, so the list of live labels stays as it was read.
            Label label = *existing;
            bool changed = false;
            // Bounded by both lengths, since a row can have fewer or more cells than the mapping
            // has columns.
            for (qsizetype j = 0; j < qsizetype(mapping.size()) && j < row.size(); ++j) {
                const LabelImportColumn column = mapping[size_t(j)];
                // Name is passed over, so an existing label keeps the spelling it has.
                if (column == LabelImportColumn::Ignore || column == LabelImportColumn::Name) {
                    continue;
                }
                const QString cell = row[j].trimmed();
                // A blank cell never clears a stored value, not even under Overwrite.
                if (cell.isEmpty()) {
                    continue;
                }
                // The comparison is with the label as changed so far. If two columns map to the
                // same text field, a merge keeps the first filled cell and Overwrite the last.
                // Overwrite compares text: a rating cell of 9 differs from a stored 5 and counts
                // as a change, although it is clamped back to 5.
                const bool wanted = policy == LabelConflictPolicy::MergeFillEmpty
                                        ? !fieldHasValue(label, column)
                                        : cell != fieldText(label, column);
                // The order matters: a cell that is not wanted is never parsed, so a bad cell for
                // a field already filled is not reported in a merge.
                if (wanted && applyNoting(cell, column, label, leftOut)) {
                    changed = true;
                }
            }
            // Without a change nothing is written and updatedAt keeps its value; the label then
            // counts as skipped.
            if (changed) {
                label.updatedAt = now;
                // A failed update ends the run with its error, unlike a failed insert, which can
                // be noted and passed over.
                if (Result<void> written = library::persistExistingColumns(db, label); !written) {
                    return fail(written.error());
                }
                ++result.updated;
            } else {
                ++result.skipped;
            }
        } else {
            Label label = Label::autoCreatedNamed(name, now);
            label.autoCreated = false;  // the user's own list
            for (qsizetype j = 0; j < qsizetype(mapping.size()) && j < row.size(); ++j) {
                applyNoting(row[j], mapping[size_t(j)], label, leftOut);
            }
            if (Result<void> inserted = label.insert(db); !inserted) {
                // A constraint fails the one statement; a full disk or an I/O error makes
                // SQLite roll the whole transaction back, and then no count would be true.
                if (sqlite3_get_autocommit(db.getHandle()) != 0) {
                    return fail(inserted.error());
                }
                // The transaction is still open here, so the other names can go on. The row gets
                // this one message; its notes about single cells are dropped by the continue.
                result.errors << name + QStringLiteral(": ") + inserted.error().description();
                ++result.failedRows;
                continue;
            }
            ++result.imported;
        }
        // Comes after both branches, so bad cells are also reported for a label that was counted
        // as skipped. They do not raise failedRows.
        if (!leftOut.isEmpty()) {
            result.errors << name + QStringLiteral(": ") + leftOut.join(QStringLiteral("; "));
        }
    }
    return result;
}

// The mapping is checked before the database is touched, so a missing name column costs no read or
// write. The live labels are read first and then passed into the write.
Result<LabelImportResult> importLabels(storage::DatabasePool& pool,
                                       const std::vector<QStringList>& rows,
                                       const std::vector<LabelImportColumn>& mapping,
                                       LabelConflictPolicy policy)
{
    if (std::find(mapping.begin(), mapping.end(), LabelImportColumn::Name) == mapping.end()) {
        return fail(csvError(LabelCsvErrorCode::MissingNameMapping, strings::kCsvMissingNameMapping));
    }
    // Deleted labels are left out, so a name that only a deleted label carries is treated as new
    // and takes the insert path.
    Result<std::vector<Label>> live = pool.read([](SQLite::Database& db) {
        return Label::query(db, QStringLiteral("SELECT * FROM labels WHERE deleted_at IS NULL"));
    });
    if (!live) {
        return fail(live.error());
    }
    // Taken once, so that every label written in this run carries the same time.
    const QString now = isoNow();
    return pool.write([&](SQLite::Database& db) {
        return writeRows(db, *live, rows, mapping, policy, now);
    });
}

QFuture<Result<LabelImportResult>> importLabelsAsync(std::shared_ptr<storage::DatabasePool> pool,
                                                     std::vector<QStringList> rows,
                                                     std::vector<LabelImportColumn> mapping,
                                                     LabelConflictPolicy policy)
{
    // The task owns its rows and mapping and shares the pool, so the caller may let go of them
    // while it runs.
    return QtConcurrent::run([pool = std::move(pool), rows = std::move(rows),
                              mapping = std::move(mapping), policy]() -> Result<LabelImportResult> {
        // A null pool becomes an ordinary error in the future, which the caller handles like a
        // failed import.
        if (!pool) {
            return fail(Error{QStringLiteral("database"), 0, strings::kLibraryNotOpen, false});
        }
        return importLabels(*pool, rows, mapping, policy);
    });
}

}  // namespace label_csv
}  // namespace quelto::labels
