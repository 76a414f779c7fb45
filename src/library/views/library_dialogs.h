#pragma once

#include "library/playlist_selection.h"

#include <functional>

#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace quelto::library {

class LibraryBrowserEngine;
class LibraryViewModel;

// The texts of the Library's confirmations.
QString deletePlaylistTitle(const QString& playlistName, bool found);
QString removeTracksTitle(int count);
QString removeTracksMessage(int count);
QString reExtractAllMessage(int liveTrackCount);
// A new playlist's name: spaces and tabs trimmed at both ends, line breaks kept.
QString trimmedPlaylistName(const QString& input);

// The Library's dialogs. Each is window-modal over `parent`'s window, opened and left to the
// event loop; its buttons start the library model's work.
class LibraryDialogs {
public:
    // Where a track list keeps its scope: read it, and show another (a user playlist in its
    // own order, anything else in the list's sort).
    struct Scope {
        std::function<PlaylistSelection()> current;
        std::function<void(const PlaylistSelection&)> show;
    };

    LibraryDialogs(QWidget* parent, LibraryViewModel* library, LibraryBrowserEngine& engine);
    LibraryDialogs(QWidget* parent, LibraryViewModel* library, Scope scope);

    // "New Playlist": a blank name creates nothing; else the playlist is made, the tracks are
    // added to it, and it becomes the scope in its own order.
    void askNewPlaylist(const QStringList& pendingTrackIds = {});
    void askRenamePlaylist(const QString& playlistId, const QString& currentName);
    void askDeletePlaylist(const QString& playlistId);
    void askRemoveTracks(const QSet<QString>& trackIds);
    void askReExtractAll();

    // The dialogs' effects, for the buttons and for tests.
    void createPlaylist(const QString& nameInput, const QStringList& trackIds);
    void renamePlaylist(const QString& playlistId, const QString& name);
    void deletePlaylist(const QString& playlistId);
    void removeTracks(const QSet<QString>& trackIds);

    // Replaces the dialogs in tests: given the dialog, returns it unopened.
    void setPresenter(std::function<void(QWidget* dialog)> present) { m_present = std::move(present); }

private:
    void present(QWidget* dialog);

    QWidget* m_parent;
    LibraryViewModel* m_library;
    Scope m_scope;
    std::function<void(QWidget*)> m_present;
};

}  // namespace quelto::library
