#pragma once

#include <vector>

#include <QHashFunctions>
#include <QString>

#include "storage/playlist_records.h"

namespace quelto::library {

// The scope of a track list: the live library, Recently Deleted, or one user playlist. Never
// stored; a new list starts at all tracks.
class PlaylistSelection {
public:
    enum class Kind { AllTracks, RecentlyDeleted, UserPlaylist };  // hash ordinals 0, 1, 2

    static PlaylistSelection allTracks() { return PlaylistSelection(Kind::AllTracks, {}); }
    static PlaylistSelection recentlyDeleted()
    {
        return PlaylistSelection(Kind::RecentlyDeleted, {});
    }
    // Any id, the empty text included, makes a playlist scope.
    static PlaylistSelection userPlaylist(const QString& id)
    {
        return PlaylistSelection(Kind::UserPlaylist, id);
    }

    PlaylistSelection() = default;
    Kind kind() const { return m_kind; }
    bool isAllTracks() const { return m_kind == Kind::AllTracks; }
    bool isRecentlyDeleted() const { return m_kind == Kind::RecentlyDeleted; }
    bool isUserPlaylist() const { return m_kind == Kind::UserPlaylist; }
    // The playlist id; empty for the other two scopes.
    const QString& playlistId() const { return m_id; }

    // "all", "trash" or "pl:" and the id: the scope's part of the filter-state signature.
    QString signature() const;

    friend bool operator==(const PlaylistSelection&, const PlaylistSelection&) = default;

private:
    PlaylistSelection(Kind kind, QString id) : m_kind(kind), m_id(std::move(id)) {}

    Kind m_kind = Kind::AllTracks;
    QString m_id;
};

size_t qHash(const PlaylistSelection& selection, size_t seed = 0) noexcept;

// "All Tracks", "Recently Deleted", or the name of the playlist with that id ("All Tracks" when
// none has it).
QString scopeTitle(const PlaylistSelection& selection,
                   const std::vector<storage::Playlist>& playlists);

}  // namespace quelto::library
