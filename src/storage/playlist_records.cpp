/*
 * Maps playlists and their entries between structs and table rows. Each type supplies its column
 * names, its values and a decoder, and the generic record functions do the SQL with them.
 * columns() and encode() must list the same fields in the same order, because values are paired
 * with columns by position. decode() reads by name, so it does not depend on that order.
 */
#include "storage/playlist_records.h"

namespace quelto::storage {

const QStringList& Playlist::columns()
{
    // id stands first: updateRowByFirstColumn() in the record layer takes the first column as the
    // key.
    static const QStringList names = {
        QStringLiteral("id"),         QStringLiteral("name"),       QStringLiteral("kind"),
        QStringLiteral("parent_id"),  QStringLiteral("sort_order"), QStringLiteral("created_at"),
        QStringLiteral("updated_at"), QStringLiteral("deleted_at"),
    };
    return names;
}

std::vector<DbValue> Playlist::encode() const
{
    return {
        id.value,
        name,
        kind,
        parentId ? DbValue(parentId->value) : DbValue(),
        sortOrder,
        createdAt,
        updatedAt,
        toDbValue(deletedAt),
    };
}

// A bad column does not stop decoding: the decoder keeps the error and hands back a default, so
// the result counts only if row.error() is empty.
Playlist Playlist::decode(RowDecoder& row)
{
    Playlist p;
    p.id = PlaylistId{row.text("id")};
    p.name = row.text("name");
    p.kind = row.text("kind");
    if (std::optional<QString> parent = row.optionalText("parent_id")) {
        p.parentId = PlaylistId{std::move(*parent)};
    }
    p.sortOrder = row.integer("sort_order");
    p.createdAt = row.text("created_at");
    p.updatedAt = row.text("updated_at");
    p.deletedAt = row.optionalText("deleted_at");
    return p;
}

Result<void> Playlist::insert(SQLite::Database& db) const
{
    return insertRecord(db, *this);
}

Result<void> Playlist::update(SQLite::Database& db) const
{
    return updateRecord(db, *this);
}

Result<std::vector<Playlist>> Playlist::fetchAll(SQLite::Database& db)
{
    return fetchAllRecords<Playlist>(db);
}

Result<std::optional<Playlist>> Playlist::fetchOne(SQLite::Database& db, const PlaylistId& id)
{
    return fetchRecordByKey<Playlist>(db, "id", id.value);
}

const QStringList& PlaylistTrack::columns()
{
    static const QStringList names = {
        QStringLiteral("playlist_id"), QStringLiteral("track_id"), QStringLiteral("position"),
        QStringLiteral("added_at"),
    };
    return names;
}

std::vector<DbValue> PlaylistTrack::encode() const
{
    // playlist_id comes first but is not a key by itself; an update keyed on the first column
    // would hit every entry of the playlist.
    return {playlistId.value, trackId.value, position, addedAt};
}

PlaylistTrack PlaylistTrack::decode(RowDecoder& row)
{
    PlaylistTrack entry;
    entry.playlistId = PlaylistId{row.text("playlist_id")};
    entry.trackId = TrackId{row.text("track_id")};
    entry.position = row.integer("position");
    entry.addedAt = row.text("added_at");
    return entry;
}

Result<void> PlaylistTrack::insert(SQLite::Database& db) const
{
    return insertRecord(db, *this);
}

Result<std::vector<PlaylistTrack>> PlaylistTrack::fetchAll(SQLite::Database& db)
{
    return fetchAllRecords<PlaylistTrack>(db);
}

}  // namespace quelto::storage
