#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "platform/result.h"
#include "storage/record_ids.h"
#include "storage/record_io.h"

namespace SQLite {
class Database;
}

namespace quelto::storage {

// Where a demo stands. Stored as its raw text, which never changes since libraries hold it.
enum class SubmissionStatus { Draft, Submitted, Responded, Rejected, Accepted, Released };

// In the order the status filter lists them.
inline constexpr std::array<SubmissionStatus, 6> kAllSubmissionStatuses = {
    SubmissionStatus::Draft,    SubmissionStatus::Submitted, SubmissionStatus::Responded,
    SubmissionStatus::Rejected, SubmissionStatus::Accepted,  SubmissionStatus::Released,
};

// "draft", "submitted", "responded", "rejected", "accepted", "released".
QString submissionStatusRawValue(SubmissionStatus status);
// The status whose raw text equals `text` exactly (case-sensitive, untrimmed), or nullopt.
std::optional<SubmissionStatus> submissionStatusFromRawValue(QStringView text);
// "Draft", "Submitted", ...
QString submissionStatusTitle(SubmissionStatus status);

inline size_t qHash(SubmissionStatus status, size_t seed = 0) noexcept
{
    return static_cast<size_t>(status) ^ seed;
}

// Binds a status as its raw text.
inline DbValue toDbValue(SubmissionStatus status)
{
    return submissionStatusRawValue(status);
}

// One demo of one track sent to one label: one row of `submissions`. A stored status that is
// not one of the raw texts (or NULL, a number, bytes that are not UTF-8) reads as Draft.
struct Submission {
    static constexpr const char* kTable = "submissions";

    SubmissionId id;
    TrackId trackId;
    LabelId labelId;
    SubmissionStatus status = SubmissionStatus::Draft;
    std::optional<QString> submittedAt;
    std::optional<QString> responseAt;
    std::optional<QString> responseText;
    std::optional<QString> notes;
    std::optional<QString> acceptedAt;
    std::optional<QString> releaseDate;
    std::optional<QString> submissionLink;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> deletedAt;

    // All 14 columns in field order (the order encode() writes).
    static const QStringList& columns();
    std::vector<DbValue> encode() const;
    static Submission decode(RowDecoder& row);

    [[nodiscard]] Result<void> insert(SQLite::Database& db) const;
    [[nodiscard]] static Result<std::vector<Submission>> fetchAll(SQLite::Database& db);
    [[nodiscard]] static Result<std::optional<Submission>> fetchOne(SQLite::Database& db, const SubmissionId& id);

    // The tracker's sort values; absent dates sort first as the empty text. Statuses sort by
    // raw text, i.e. alphabetically, not in case order.
    QString statusSortKey() const { return submissionStatusRawValue(status); }
    QString submittedAtSortKey() const { return submittedAt.value_or(QString()); }
    QString responseAtSortKey() const { return responseAt.value_or(QString()); }
    QString acceptedAtSortKey() const { return acceptedAt.value_or(QString()); }
    QString releaseDateSortKey() const { return releaseDate.value_or(QString()); }
    QString createdAtSortKey() const { return createdAt; }
};

}  // namespace quelto::storage
