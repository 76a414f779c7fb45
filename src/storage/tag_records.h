#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/result.h"
#include "storage/record_ids.h"
#include "storage/record_io.h"

namespace SQLite {
class Database;
}

namespace quelto::storage {

// A named tag: one row of `tags`. Names are unique without regard to ASCII case.
struct Tag {
    static constexpr const char* kTable = "tags";

    TagId id;
    QString name;
    QString createdAt;

    static const QStringList& columns();
    std::vector<DbValue> encode() const;
    static Tag decode(RowDecoder& row);

    [[nodiscard]] Result<void> insert(SQLite::Database& db) const;
    // Rewrites every column of the row with this id; NotFound when there is none.
    [[nodiscard]] Result<void> update(SQLite::Database& db) const;
    [[nodiscard]] static Result<std::vector<Tag>> fetchAll(SQLite::Database& db);
    [[nodiscard]] static Result<std::optional<Tag>> fetchOne(SQLite::Database& db, const TagId& id);
};

// The link of one track to one tag: one row of `track_tags`; the pair is the key.
struct TrackTag {
    static constexpr const char* kTable = "track_tags";

    TrackId trackId;
    TagId tagId;

    static const QStringList& columns();
    std::vector<DbValue> encode() const;
    static TrackTag decode(RowDecoder& row);

    [[nodiscard]] Result<void> insert(SQLite::Database& db) const;
    [[nodiscard]] static Result<std::vector<TrackTag>> fetchAll(SQLite::Database& db);
};

}  // namespace quelto::storage
