/*
 * Maps a submission to and from its table row, and its status to stored text and to a display
 * title. columns() and encode() describe the row by position, whereas decode() looks each value up
 * by column name. The insert and fetch methods pass the record type to the shared record helpers,
 * which do the database work.
 */
#include "storage/submission_record.h"

#include "storage/record_texts.h"

namespace quelto::storage {

// These strings are the stored form and also the status sort key, so changing one would orphan
// existing rows: they would read back as Draft.
QString submissionStatusRawValue(SubmissionStatus status)
{
    switch (status) {
    case SubmissionStatus::Draft:
        return QStringLiteral("draft");
    case SubmissionStatus::Submitted:
        return QStringLiteral("submitted");
    case SubmissionStatus::Responded:
        return QStringLiteral("responded");
    case SubmissionStatus::Rejected:
        return QStringLiteral("rejected");
    case SubmissionStatus::Accepted:
        return QStringLiteral("accepted");
    case SubmissionStatus::Released:
        return QStringLiteral("released");
    }
    // Reached only by a value outside the enum. Leaving out a default label lets the compiler warn
    // when a new status has no case.
    return QStringLiteral("draft");
}

std::optional<SubmissionStatus> submissionStatusFromRawValue(QStringView text)
{
    // Searching through submissionStatusRawValue keeps one table of texts for both directions. A
    // status left out of kAllSubmissionStatuses could be written but not read back.
    for (SubmissionStatus status : kAllSubmissionStatuses) {
        if (text == submissionStatusRawValue(status)) {
            return status;
        }
    }
    return std::nullopt;
}

// Titles are for display and are not what encode() writes, so their wording can change without
// touching stored rows.
QString submissionStatusTitle(SubmissionStatus status)
{
    switch (status) {
    case SubmissionStatus::Draft:
        return texts::kSubmissionDraft;
    case SubmissionStatus::Submitted:
        return texts::kSubmissionSubmitted;
    case SubmissionStatus::Responded:
        return texts::kSubmissionResponded;
    case SubmissionStatus::Rejected:
        return texts::kSubmissionRejected;
    case SubmissionStatus::Accepted:
        return texts::kSubmissionAccepted;
    case SubmissionStatus::Released:
        return texts::kSubmissionReleased;
    }
    return texts::kSubmissionDraft;
}

const QStringList& Submission::columns()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. A new
    // column needs its name here, its value at the same position in encode(), and a line in
    // decode().
    static const QStringList names = {
        QStringLiteral("id"),           QStringLiteral("track_id"),      QStringLiteral("label_id"),
        QStringLiteral("status"),       QStringLiteral("submitted_at"),  QStringLiteral("response_at"),
        QStringLiteral("response_text"), QStringLiteral("notes"),        QStringLiteral("accepted_at"),
        QStringLiteral("release_date"), QStringLiteral("submission_link"), QStringLiteral("created_at"),
        QStringLiteral("updated_at"),   QStringLiteral("deleted_at"),
    };
    return names;
}

std::vector<DbValue> Submission::encode() const
{
    // Values pair with columns() by position alone. Most are text or NULL, so swapping two, say
    // notes and response_text, would store them in the wrong columns without a type error.
    return {
        id.value,
        trackId.value,
        labelId.value,
        toDbValue(status),
        toDbValue(submittedAt),
        toDbValue(responseAt),
        toDbValue(responseText),
        toDbValue(notes),
        toDbValue(acceptedAt),
        toDbValue(releaseDate),
        toDbValue(submissionLink),
        createdAt,
        updatedAt,
        toDbValue(deletedAt),
    };
}

Submission Submission::decode(RowDecoder& row)
{
    Submission s;
    s.id = SubmissionId{row.text("id")};
    s.trackId = TrackId{row.text("track_id")};
    s.labelId = LabelId{row.text("label_id")};
    // Both an absent and an unknown text end as Draft, so one odd status does not fail the row.
    // Since encode() writes the decoded status, saving such a record replaces the stored text with
    // "draft".
    const std::optional<QString> status = row.lenientText("status");
    s.status = status ? submissionStatusFromRawValue(*status).value_or(SubmissionStatus::Draft)
                      : SubmissionStatus::Draft;
    s.submittedAt = row.optionalText("submitted_at");
    s.responseAt = row.optionalText("response_at");
    s.responseText = row.optionalText("response_text");
    s.notes = row.optionalText("notes");
    s.acceptedAt = row.optionalText("accepted_at");
    s.releaseDate = row.optionalText("release_date");
    s.submissionLink = row.optionalText("submission_link");
    s.createdAt = row.text("created_at");
    s.updatedAt = row.text("updated_at");
    s.deletedAt = row.optionalText("deleted_at");
    return s;
}

Result<void> Submission::insert(SQLite::Database& db) const
{
    return insertRecord(db, *this);
}

Result<std::vector<Submission>> Submission::fetchAll(SQLite::Database& db)
{
    return fetchAllRecords<Submission>(db);
}

// The id is the only condition given, so nothing here leaves out a row whose deleted_at is set.
Result<std::optional<Submission>> Submission::fetchOne(SQLite::Database& db, const SubmissionId& id)
{
    return fetchRecordByKey<Submission>(db, "id", id.value);
}

}  // namespace quelto::storage
