/*
 * Asks before playlists or tracks are changed, then starts the change on the library model. An ask
 * method builds a message box and hands it to present(), which does not wait for an answer; the
 * confirming button later runs a callback that starts the work. The effect methods therefore check
 * the library pointer, the input and the scope when they run, not when the question is asked. They
 * start coroutines and return before these end. The callbacks hold `this`, so a LibraryDialogs
 * object has to outlive the dialogs it opened.
 */
#include "library/views/library_dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "library/library_browser_engine.h"
#include "library/library_view_model.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::library {

namespace {

const QString kCancel = QStringLiteral("Cancel");

// Adds the playlist's tracks, then shows it.
QCoro::Task<> createAndShow(LibraryViewModel* library,
                            std::function<void(const PlaylistSelection&)> show, QString name,
                            QStringList trackIds)
{
    // The name, the ids and the callback are parameters by value because the caller returns at the
    // first suspension; references to its locals would dangle after that. An empty result ends the
    // work with nothing added or shown.
    const std::optional<storage::Playlist> playlist = co_await library->createPlaylist(name);
    if (!playlist) {
        co_return;
    }
    if (!trackIds.isEmpty()) {
        // Awaited before the scope changes, so the playlist is shown with its tracks already
        // handed over. Without pending tracks this step is left out.
        co_await library->addTracksToPlaylist(trackIds, playlist->id.value);
    }
    if (show) {
        show(PlaylistSelection::userPlaylist(playlist->id.value));
    }
}

// An alert that asks for a playlist's name: the title, a field holding `name`, Cancel and the
// confirming button, which Return answers. `onConfirm` gets the text typed.
QMessageBox* nameDialog(QWidget* parent, const QString& title, const QString& confirm,
                        const QString& name, std::function<void(const QString&)> onConfirm)
{
    auto* field = new QLineEdit(name);
    field->setPlaceholderText(QStringLiteral("Name"));
    ui::Confirmation asking{title, QString(), confirm, kCancel, QMessageBox::Question};
    asking.confirmRole = QMessageBox::AcceptRole;
    // The callback reads the field when the button is pressed, so `onConfirm` gets the edited text
    // and not the name the field began with.
    QMessageBox* box = ui::makeConfirmation(
        parent, asking, [field, onConfirm = std::move(onConfirm)] { onConfirm(field->text()); });
    ui::addAlertField(box, field);
    // Set before the box is shown, since Qt does not apply a new modality to a window that is
    // already visible.
    box->setWindowModality(Qt::WindowModal);
    return box;
}

// A confirmation of something that cannot be undone, Cancel the default and the escape button.
// `name` is the playlist's name the title quotes, if any.
QMessageBox* confirmDialog(QWidget* parent, const QString& title, const QString& message,
                           const QString& confirm, std::function<void()> onConfirm,
                           const QString& name = {})
{
    ui::Confirmation asking{title, message, confirm, kCancel};
    asking.name = name;
    QMessageBox* box = ui::makeConfirmation(parent, asking, std::move(onConfirm));
    box->setWindowModality(Qt::WindowModal);
    return box;
}

}  // namespace

QString deletePlaylistTitle(const QString& playlistName, bool found)
{
    // `found` decides, not the name: a playlist that is missing from the library gets the general
    // question instead of a pair of empty quotes.
    return found ? QStringLiteral("Delete \"%1\"?").arg(playlistName)
                 : QStringLiteral("Delete Playlist?");
}

QString removeTracksTitle(int count)
{
    // Zero takes the plural form, so an empty selection reads "Remove 0 tracks?".
    return count == 1 ? QStringLiteral("Remove this track?")
                      : QStringLiteral("Remove %1 tracks?").arg(count);
}

QString removeTracksMessage(int count)
{
    return count == 1 ? QStringLiteral("The track stays in Recently Deleted so you can restore "
                                       "it. Files on disk are not deleted.")
                      : QStringLiteral("The tracks stay in Recently Deleted so you can restore "
                                       "them. Files on disk are not deleted.");
}

QString reExtractAllMessage(int liveTrackCount)
{
    // The first arg() fills the number and the second the plural ending: 1 gives "1 track will be
    // processed." and 3 gives "3 tracks will be processed."
    return QStringLiteral("This reads metadata from each file and overwrites the stored title, "
                          "artist, album, label, genre, year, BPM, key, and artwork. Manual "
                          "edits made through the inspector will be lost. Ratings, notes, play "
                          "counts, tags, and crates are preserved.\n\n%1 track%2 will be "
                          "processed.")
        .arg(liveTrackCount)
        .arg(liveTrackCount == 1 ? QString() : QStringLiteral("s"));
}

QString trimmedPlaylistName(const QString& input)
{
    // The two indexes close in on the text that is kept. For " \tA b " first stops at 2 and last
    // at 5, so mid(2, 3) gives "A b". With only blanks first reaches last, the second loop does
    // not run and the result is empty.
    qsizetype first = 0;
    qsizetype last = input.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(input.at(first))) {
        ++first;
    }
    while (last > first && blank(input.at(last - 1))) {
        --last;
    }
    return input.mid(first, last - first);
}

LibraryDialogs::LibraryDialogs(QWidget* parent, LibraryViewModel* library,
                               LibraryBrowserEngine& engine)
    : LibraryDialogs(parent, library, Scope{})
{
    // The engine may be gone when a creation ends.
    QPointer<LibraryBrowserEngine> shown(&engine);
    m_scope.current = [shown] {
        // Without an engine the answer is all tracks, which renamePlaylist() and deletePlaylist()
        // take as a reason to do nothing.
        return shown ? shown->filterState().selectedPlaylist : PlaylistSelection::allTracks();
    };
    m_scope.show = [shown](const PlaylistSelection& scope) {
        if (shown) {
            // Changes a copy of the whole state, so the filters that are set stay as they are.
            // Only the scope and the sort by position differ.
            LibraryFilterState state = shown->filterState();
            state.selectedPlaylist = scope;
            state.sortByPosition = scope.isUserPlaylist();
            shown->setFilterState(state);
        }
    };
}

LibraryDialogs::LibraryDialogs(QWidget* parent, LibraryViewModel* library, Scope scope)
    : m_parent(parent), m_library(library), m_scope(std::move(scope))
{
}

void LibraryDialogs::present(QWidget* dialog)
{
    // A presenter takes the dialog over completely: it is not opened here as well.
    if (m_present) {
        m_present(dialog);
        return;
    }
    if (auto* modal = qobject_cast<QDialog*>(dialog)) {
        // open() returns at once, so the answer arrives through the button's callback and not as a
        // return value.
        modal->open();
    }
}

void LibraryDialogs::askNewPlaylist(const QStringList& pendingTrackIds)
{
    present(nameDialog(m_parent, QStringLiteral("New Playlist"), QStringLiteral("Create"), QString(),
                       [this, pendingTrackIds](const QString& name) {
                           createPlaylist(name, pendingTrackIds);
                       }));
}

void LibraryDialogs::askRenamePlaylist(const QString& playlistId, const QString& currentName)
{
    present(nameDialog(m_parent, QStringLiteral("Rename Playlist"), QStringLiteral("Rename"),
                       currentName,
                       [this, playlistId](const QString& name) { renamePlaylist(playlistId, name); }));
}

void LibraryDialogs::askDeletePlaylist(const QString& playlistId)
{
    QString name;
    bool found = false;
    // Looks the name up at the time of asking. If there is no library or no such id, the title
    // quotes no name, but the dialog still appears.
    if (m_library) {
        for (const storage::Playlist& playlist : m_library->allPlaylists()) {
            if (playlist.id.value == playlistId) {
                name = playlist.name;
                found = true;
                break;
            }
        }
    }
    present(confirmDialog(m_parent, deletePlaylistTitle(name, found),
                          QStringLiteral("Tracks in your library are not affected."),
                          QStringLiteral("Delete"), [this, playlistId] { deletePlaylist(playlistId); },
                          name));
}

void LibraryDialogs::askRemoveTracks(const QSet<QString>& trackIds)
{
    // An empty set (a right click below the rows) is asked about too; confirming removes nothing.
    const int count = static_cast<int>(trackIds.size());
    present(confirmDialog(m_parent, removeTracksTitle(count), removeTracksMessage(count),
                          QStringLiteral("Remove"), [this, trackIds] { removeTracks(trackIds); }));
}

void LibraryDialogs::askReExtractAll()
{
    const int count = m_library ? m_library->tracks().size() : 0;
    present(confirmDialog(m_parent, QStringLiteral("Re-extract metadata for all tracks?"),
                          reExtractAllMessage(count), QStringLiteral("Re-extract"), [this] {
                              if (m_library) {
                                  auto running = m_library->reExtractAllMetadata();
                                  Q_UNUSED(running);
                              }
                          }));
}

void LibraryDialogs::createPlaylist(const QString& nameInput, const QStringList& trackIds)
{
    const QString name = trimmedPlaylistName(nameInput);
    if (name.isEmpty() || !m_library) {
        return;
    }
    // The coroutine runs until its first suspension inside this call and goes on after the task
    // object is dropped. Nothing here learns whether it succeeded.
    auto running = createAndShow(m_library, m_scope.show, name, trackIds);
    Q_UNUSED(running);
}

void LibraryDialogs::renamePlaylist(const QString& playlistId, const QString& name)
{
    // Renaming works only on the playlist that is the scope at the moment of confirming. If
    // another scope was chosen while the dialog was open, the call does nothing.
    const PlaylistSelection scope =
        m_scope.current ? m_scope.current() : PlaylistSelection::allTracks();
    if (name.isEmpty() || !scope.isUserPlaylist() || scope.playlistId() != playlistId ||
        !m_library) {
        return;
    }
    auto running = m_library->renamePlaylist(playlistId, name);
    Q_UNUSED(running);
}

void LibraryDialogs::deletePlaylist(const QString& playlistId)
{
    const PlaylistSelection scope =
        m_scope.current ? m_scope.current() : PlaylistSelection::allTracks();
    // The same rule as for renaming: a playlist that is no longer the scope is left alone.
    if (!scope.isUserPlaylist() || scope.playlistId() != playlistId) {
        return;
    }
    // The scope leaves the playlist before it goes.
    if (m_scope.show) {
        m_scope.show(PlaylistSelection::allTracks());
    }
    if (m_library) {
        auto running = m_library->deletePlaylist(playlistId);
        Q_UNUSED(running);
    }
}

void LibraryDialogs::removeTracks(const QSet<QString>& trackIds)
{
    if (trackIds.isEmpty() || !m_library) {
        return;
    }
    auto running = m_library->moveTracksToRecentlyDeleted(trackIds);
    Q_UNUSED(running);
}

}  // namespace quelto::library
