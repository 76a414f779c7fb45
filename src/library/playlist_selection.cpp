/*
 * Gives a track list's scope its signature text, hash and title. The hash covers the same fields
 * that equality compares, so equal scopes hash alike.
 */
#include "library/playlist_selection.h"

#include "library/filter_texts.h"

namespace quelto::library {

QString PlaylistSelection::signature() const
{
    switch (m_kind) {
    case Kind::AllTracks:
        return QStringLiteral("all");
    case Kind::RecentlyDeleted:
        return QStringLiteral("trash");
    case Kind::UserPlaylist:
        // The prefix keeps a playlist apart from the fixed scopes: one with the id "all" gives
        // "pl:all".
        return QStringLiteral("pl:") + m_id;
    }
    return {};
}

size_t qHash(const PlaylistSelection& selection, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, static_cast<int>(selection.kind()));
    if (selection.isUserPlaylist()) {
        seed = combine(seed, selection.playlistId());
    }
    return seed;
}

QString scopeTitle(const PlaylistSelection& selection,
                   const std::vector<storage::Playlist>& playlists)
{
    if (selection.isRecentlyDeleted()) {
        return texts::kScopeRecentlyDeleted;
    }
    if (selection.isUserPlaylist()) {
        for (const storage::Playlist& playlist : playlists) {
            if (playlist.id.value == selection.playlistId()) {
                return playlist.name;
            }
        }
    }
    // Also reached when no listed playlist has the selected id, for example after it was deleted.
    return texts::kScopeAllTracks;
}

}  // namespace quelto::library
