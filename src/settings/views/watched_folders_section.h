#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QString>

#include "settings/views/settings_widgets.h"

#include <QMessageBox>

namespace quelto::settings::views {

// One watched folder as the section lists it.
struct WatchedFolderRow {
    QString id;
    QString displayPath;
    QString lastScanText;  // "Not scanned yet", "Today 09:05", "3 Mar 2025 18:40"
    bool available = true;
};

// What the section needs of the library model. An empty function leaves its feature idle: no
// library bound gives an empty list and buttons that do nothing.
struct WatchedFoldersLinks {
    std::function<std::vector<WatchedFolderRow>()> folders;
    std::function<bool()> isFindingNewFiles;
    // Reloads the list (availability and last scans); called each time the section shows.
    std::function<void()> load;
    // Opens the folder panel and, for a chosen folder, adds it, reloads and scans.
    std::function<void(QWidget* parent)> choose;
    // A user-initiated rescan of every watched folder.
    std::function<void()> rescan;
    std::function<void(const QString& id)> remove;
    // Whether the library is open; while it is not (the recovery screen shows), the buttons
    // are disabled. Empty: open.
    std::function<bool()> isLibraryOpen;
    // Calls `onChange` while `context` lives whenever the list, the scanning flag or whether
    // the library is open changes.
    std::function<void(QObject* context, std::function<void()> onChange)> observe;
};

// The name shown for a folder: the last component of its cleaned path ("/a/Loops/" gives
// "Loops").
QString watchedFolderName(const QString& displayPath);

// The "Watched Folders" section of the General pane.
class WatchedFoldersSection : public SettingsSection {
    Q_OBJECT
public:
    explicit WatchedFoldersSection(WatchedFoldersLinks links, QWidget* parent = nullptr);

    // Rebuilds the rows and the buttons' state from the links.
    void refresh();

    PlainButton* addButton() const { return m_add; }
    PlainButton* findButton() const { return m_find; }
    QWidget* listWidget() const { return m_list; }
    // The removal confirmation while it is open.
    QMessageBox* pendingConfirmation() const { return m_confirm; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirmRemoval(const WatchedFolderRow& folder);

    WatchedFoldersLinks m_links;
    QWidget* m_list;
    PlainButton* m_add;
    PlainButton* m_find;
    QPointer<QMessageBox> m_confirm;
};

}  // namespace quelto::settings::views
