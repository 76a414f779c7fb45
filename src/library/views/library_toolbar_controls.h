#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QToolButton>
#include <QWidget>

#include "library/playlist_selection.h"

class QLineEdit;
class QMenu;

namespace quelto::library {

// The Library toolbar's search box: the magnifier, the field over its "Search tracks…"
// placeholder and, while there is text, a clear button, on a rounded box (radius 6) filled with
// bgSurface2 inside a 1-pixel borderDefault outline. At most 360 pixels wide.
class LibrarySearchBox final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 360;

    explicit LibrarySearchBox(const QString& placeholder, QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return m_edit; }
    QAbstractButton* clearButton() const { return m_clear; }
    // Sets the text without the field's signals; the clear button follows all the same.
    void setTextQuietly(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QLineEdit* m_edit;
    QAbstractButton* m_clear;
};

// The face of the playlist scope menu: the "music.note.list" symbol, "Playlist: " and the scope's
// title, and a chevron, on a rounded box (radius 8) filled with bgSurface. All Tracks draws in
// quiet colours inside a borderDefault outline; any other scope in accent and textPrimary inside
// a borderStrong outline. At most kMaxWidth pixels wide: a longer title is cut with an ellipsis
// and shown whole in the tooltip, so no playlist name widens the toolbar or the window.
class LibraryScopeButton final : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 240;

    explicit LibraryScopeButton(QWidget* parent = nullptr);

    void setFace(const QString& title, bool scoped);
    QString faceText() const { return m_text; }
    // The face's text as painted: faceText(), cut to the button's width.
    QString shownText() const;
    bool isScoped() const { return m_scoped; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width of everything but the text: padding, symbol, chevron and their gaps.
    static int chromeWidth();
    QRectF textRect() const;

    QString m_text;
    bool m_scoped = false;
};

// What a playlist scope menu offers. Entries without an action are left out.
struct ScopeMenuContent {
    PlaylistSelection current;
    std::vector<std::pair<QString, QString>> playlists;  // id and name, in menu order
    // The number of deleted tracks; none: the menu has no "Recently Deleted" entry.
    std::optional<int> deletedCount;
    std::function<void(const PlaylistSelection&)> choose;
    std::function<void()> createPlaylist;
    // Given the chosen playlist's id and its name (empty when it is no longer listed).
    std::function<void(const QString& playlistId, const QString& name)> renamePlaylist;
    std::function<void(const QString& playlistId)> deletePlaylist;
};

// Fills `menu` afresh: "All Tracks", "Recently Deleted" (when asked for, with its count while
// the trash holds tracks), the playlists after a divider when there are any, each scope marked
// while it is the current one; then a divider, "Create New Playlist…", and while a playlist is
// the scope "Rename Playlist…" and "Delete Playlist…" (a destructive entry).
void fillScopeMenu(QMenu* menu, const ScopeMenuContent& content);

}  // namespace quelto::library
