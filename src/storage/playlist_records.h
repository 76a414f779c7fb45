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

// A named playlist: one row of `playlists`.
struct Playlist {
    static constexpr const char* kTable = "playlists";
    // The kind of the playlists the library creates and lists.
    static constexpr const char* kManualKind = "manual";

    PlaylistId id;
    QString name;
    QString kind;
    std::optional<PlaylistId> parentId;  // absent for a top-level playlist
    qint64 sortOrder = 0;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> deletedAt;    // set while soft-deleted

    static const QStringList& columns();
    std::vector<DbValue> encode() const;
    static Playlist decode(RowDecoder& row);

    [[nodiscard]] Result<void> insert(SQLite::Database& db) const;
    // Rewrites every column of the row with this id; NotFound when there is none.
    [[nodiscard]] Result<void> update(SQLite::Database& db) const;
    [[nodiscard]] static Result<std::vector<Playlist>> fetchAll(SQLite::Database& db);
    [[nodiscard]] static Result<std::optional<Playlist>> fetchOne(SQLite::Database& db, const PlaylistId& id);
};

// One track's place in one playlist: one row of `playlist_tracks`; the pair is the key and a
// playlist is ordered by ascending position.
struct PlaylistTrack {
    static constexpr const char* kTable = "playlist_tracks";

    PlaylistId playlistId;
    TrackId trackId;
    qint64 position = 0;
    QString addedAt;

    static const QStringList& columns();
    std::vector<DbValue> encode() const;
    static PlaylistTrack decode(RowDecoder& row);

    [[nodiscard]] Result<void> insert(SQLite::Database& db) const;
    [[nodiscard]] static Result<std::vector<PlaylistTrack>> fetchAll(SQLite::Database& db);
};

}  // namespace quelto::storage
