#pragma once

#include <QString>
#include <QStringList>
#include <limits>
#include <optional>
#include <vector>

#include "labels/label_type.h"
#include "platform/result.h"
#include "storage/record_ids.h"
#include "storage/record_io.h"

namespace SQLite {
class Database;
}

namespace quelto::labels {

using storage::LabelId;

// One record label: one row of `labels`, each field in the column of its snake-case name. A
// plain value, copied freely between threads. Texts are stored as given: creators trim names
// and turn blank input into absent values before they build a record.
struct Label {
    static constexpr const char* kTable = "labels";

    LabelId id;
    QString name;
    std::optional<QString> genres;  // comma list
    std::optional<QString> styles;
    std::optional<qint64> tempoLow;  // whole BPM
    std::optional<qint64> tempoHigh;
    std::optional<QString> location;
    std::optional<QString> websiteURL;
    std::optional<QString> labelOwner;
    std::optional<QString> arName;
    std::optional<QString> submissionEmail;
    std::optional<QString> submissionURL;
    std::optional<qint64> fitScore;
    std::optional<LabelType> labelType;
    std::optional<qint64> difficultySigning;
    std::optional<QString> priority;
    qint64 rating = 0;  // 0 (none) to 5
    QString submissionStatus;
    std::optional<QString> contactedAt;
    std::optional<QString> repliedAt;
    std::optional<QString> signedAt;
    std::optional<QString> notes;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> deletedAt;  // set while soft-deleted
    bool autoCreated = false;          // made by the app from a track's label text

    bool operator==(const Label&) const = default;

    // A label the app makes from a track's label text: a new id, `name` as given (trim it
    // first), rating 0, status "pending", auto-created, both timestamps `now`.
    static Label autoCreatedNamed(const QString& name, const QString& now);

    // --- row mapping ---

    // All 26 columns in field order (the order encode() writes).
    static const QStringList& columns();
    std::vector<storage::DbValue> encode() const;

    // A plain INSERT of all 26 columns, no conflict clause.
    [[nodiscard]] Result<void> insert(SQLite::Database& db) const;

    // The labels `sql` selects with `parameters` bound. Fails as a whole when a required column
    // is NULL or label_type holds anything but NULL or one of the seven raw values (as text or
    // UTF-8 bytes).
    [[nodiscard]] static Result<std::vector<Label>> query(
        SQLite::Database& db, const QString& sql,
        const std::vector<storage::DbValue>& parameters = {});
    // The row with this id, or nullopt.
    [[nodiscard]] static Result<std::optional<Label>> fetchOne(SQLite::Database& db,
                                                               const LabelId& id);
    // Every live label ordered by name, byte-wise (capitals before small letters).
    [[nodiscard]] static Result<std::vector<Label>> fetchLive(SQLite::Database& db);

    // --- sort keys of the Labels table ---

    const QString& nameSortKey() const { return name; }
    QString genresSortKey() const { return genres.value_or(QString()); }
    // The type's position; labels without a type sort after every typed one.
    qint64 typeSortKey() const
    {
        return labelType ? labelTypePosition(*labelType) : std::numeric_limits<qint64>::max();
    }
};

}  // namespace quelto::labels
