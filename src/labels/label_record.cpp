/*
 * Maps a label record to and from its row in the `labels` table. For writing, insert() hands the
 * record to the storage layer, and columns() and encode() describe it as two parallel lists.
 * Reading goes through query(), which fetchOne() and fetchLive() call with their own SQL; it
 * decodes by column name, so a statement has to select each column under its own name. Failures
 * come back as an error in the Result. autoCreatedNamed() only builds a value and writes nothing.
 */
#include "labels/label_record.h"

#include "labels/labels_strings.h"
#include "platform/values.h"

namespace quelto::labels {

using storage::DbValue;
using storage::toDbValue;

Label Label::autoCreatedNamed(const QString& name, const QString& now)
{
    // The optional fields not set here stay absent, so the record carries only what is known from
    // the track's label text.
    Label label;
    label.id = LabelId{newUuid()};
    label.name = name;
    label.rating = 0;
    label.submissionStatus = strings::kSubmissionStatusPending;
    label.createdAt = now;
    label.updatedAt = now;
    label.autoCreated = true;
    return label;
}

// Position by position the counterpart of encode(): a column added or moved here needs the same
// change there, or values end up beside the wrong name. The list is built once, on first use, and
// shared by later calls.
const QStringList& Label::columns()
{
    static const QStringList names = {
        QStringLiteral("id"),
        QStringLiteral("name"),
        QStringLiteral("genres"),
        QStringLiteral("styles"),
        QStringLiteral("tempo_low"),
        QStringLiteral("tempo_high"),
        QStringLiteral("location"),
        QStringLiteral("website_url"),
        QStringLiteral("label_owner"),
        QStringLiteral("ar_name"),
        QStringLiteral("submission_email"),
        QStringLiteral("submission_url"),
        QStringLiteral("fit_score"),
        QStringLiteral("label_type"),
        QStringLiteral("difficulty_signing"),
        QStringLiteral("priority"),
        QStringLiteral("rating"),
        QStringLiteral("submission_status"),
        QStringLiteral("contacted_at"),
        QStringLiteral("replied_at"),
        QStringLiteral("signed_at"),
        QStringLiteral("notes"),
        QStringLiteral("created_at"),
        QStringLiteral("updated_at"),
        QStringLiteral("deleted_at"),
        QStringLiteral("auto_created"),
    };
    return names;
}

// The type is written as its raw value, or as an empty DbValue when absent, and the flag as 1 or
// 0, which query() reads back with labelTypeFromRawValue() and boolean().
std::vector<DbValue> Label::encode() const
{
    return {
        id.value,
        name,
        toDbValue(genres),
        toDbValue(styles),
        toDbValue(tempoLow),
        toDbValue(tempoHigh),
        toDbValue(location),
        toDbValue(websiteURL),
        toDbValue(labelOwner),
        toDbValue(arName),
        toDbValue(submissionEmail),
        toDbValue(submissionURL),
        toDbValue(fitScore),
        labelType ? DbValue(labelTypeRawValue(*labelType)) : DbValue(),
        toDbValue(difficultySigning),
        toDbValue(priority),
        rating,
        submissionStatus,
        toDbValue(contactedAt),
        toDbValue(repliedAt),
        toDbValue(signedAt),
        toDbValue(notes),
        createdAt,
        updatedAt,
        toDbValue(deletedAt),
        qint64(autoCreated ? 1 : 0),
    };
}

Result<void> Label::insert(SQLite::Database& db) const { return storage::insertRecord(db, *this); }

Result<std::vector<Label>> Label::query(SQLite::Database& db, const QString& sql,
                                        const std::vector<DbValue>& parameters)
{
    std::vector<Label> labels;
    // The row callback returns nothing, so a bad type is noted here and reported after the run.
    std::optional<QString> unknownType;
    Result<void> run =
        storage::runQuery(db, sql, parameters, kTable, [&](storage::RowDecoder& row) {
            Label l;
            l.id = LabelId{row.text("id")};
            l.name = row.text("name");
            l.genres = row.optionalText("genres");
            l.styles = row.optionalText("styles");
            l.tempoLow = row.optionalInteger("tempo_low");
            l.tempoHigh = row.optionalInteger("tempo_high");
            l.location = row.optionalText("location");
            l.websiteURL = row.optionalText("website_url");
            l.labelOwner = row.optionalText("label_owner");
            l.arName = row.optionalText("ar_name");
            l.submissionEmail = row.optionalText("submission_email");
            l.submissionURL = row.optionalText("submission_url");
            l.fitScore = row.optionalInteger("fit_score");
            if (const std::optional<QString> type = row.optionalText("label_type")) {
                l.labelType = labelTypeFromRawValue(*type);
                // Only the first unknown type is kept and named in the message. An absent type
                // never gets here, so it is no failure.
                if (!l.labelType && !unknownType) {
                    unknownType = *type;
                }
            }
            l.difficultySigning = row.optionalInteger("difficulty_signing");
            l.priority = row.optionalText("priority");
            l.rating = row.integer("rating");
            l.submissionStatus = row.text("submission_status");
            l.contactedAt = row.optionalText("contacted_at");
            l.repliedAt = row.optionalText("replied_at");
            l.signedAt = row.optionalText("signed_at");
            l.notes = row.optionalText("notes");
            l.createdAt = row.text("created_at");
            l.updatedAt = row.text("updated_at");
            l.deletedAt = row.optionalText("deleted_at");
            l.autoCreated = row.boolean("auto_created");
            labels.push_back(std::move(l));
        });
    // A failed run is reported before an unknown type, since the rows read up to then may be
    // incomplete.
    if (!run) {
        return fail(run.error());
    }
    if (unknownType) {
        return fail(storage::recordError(
            storage::RecordErrorCode::UnreadableValue,
            QStringLiteral("labels.label_type holds the unknown type \"%1\"").arg(*unknownType)));
    }
    return labels;
}

Result<std::optional<Label>> Label::fetchOne(SQLite::Database& db, const LabelId& id)
{
    // There is no test of deleted_at, so a soft-deleted label is found too, unlike in fetchLive().
    Result<std::vector<Label>> rows =
        query(db, QStringLiteral("SELECT * FROM labels WHERE id = ? LIMIT 1"), {id.value});
    if (!rows) {
        return fail(rows.error());
    }
    // No such row is a success with nothing in it; only a failed query is an error.
    if (rows->empty()) {
        return std::optional<Label>();
    }
    return std::optional<Label>(std::move(rows->front()));
}

Result<std::vector<Label>> Label::fetchLive(SQLite::Database& db)
{
    return query(db,
                 QStringLiteral("SELECT * FROM labels WHERE deleted_at IS NULL ORDER BY name ASC"));
}

}  // namespace quelto::labels
