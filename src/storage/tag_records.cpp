/*
 * Maps tags and track-to-tag links to and from their rows, using the shared record helpers for the
 * database work. In both types, columns() and encode() must list the same fields in the same
 * order, while decode() reads by name.
 */
#include "storage/tag_records.h"

namespace quelto::storage {

const QStringList& Tag::columns()
{
    static const QStringList names = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("created_at")};
    return names;
}

std::vector<DbValue> Tag::encode() const
{
    return {id.value, name, createdAt};
}

Tag Tag::decode(RowDecoder& row)
{
    Tag tag;
    tag.id = TagId{row.text("id")};
    tag.name = row.text("name");
    tag.createdAt = row.text("created_at");
    return tag;
}

Result<void> Tag::insert(SQLite::Database& db) const
{
    return insertRecord(db, *this);
}

// Start from a fully loaded tag: one built with just an id and a name would overwrite created_at
// with empty text.
Result<void> Tag::update(SQLite::Database& db) const
{
    return updateRecord(db, *this);
}

Result<std::vector<Tag>> Tag::fetchAll(SQLite::Database& db)
{
    return fetchAllRecords<Tag>(db);
}

Result<std::optional<Tag>> Tag::fetchOne(SQLite::Database& db, const TagId& id)
{
    return fetchRecordByKey<Tag>(db, "id", id.value);
}

const QStringList& TrackTag::columns()
{
    // There is no id column, so a link has no single-key fetch like Tag::fetchOne; both ids
    // together identify the row.
    static const QStringList names = {QStringLiteral("track_id"), QStringLiteral("tag_id")};
    return names;
}

std::vector<DbValue> TrackTag::encode() const
{
    return {trackId.value, tagId.value};
}

TrackTag TrackTag::decode(RowDecoder& row)
{
    TrackTag link;
    link.trackId = TrackId{row.text("track_id")};
    link.tagId = TagId{row.text("tag_id")};
    return link;
}

Result<void> TrackTag::insert(SQLite::Database& db) const
{
    return insertRecord(db, *this);
}

Result<std::vector<TrackTag>> TrackTag::fetchAll(SQLite::Database& db)
{
    return fetchAllRecords<TrackTag>(db);
}

}  // namespace quelto::storage
