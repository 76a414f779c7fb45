#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace quelto::app {

// The open panel of an import: one non-native file dialog in which files and folders can be
// chosen together, several at a time ("Choose folders or audio files to import", "Import").
// Pressing Import with folders selected takes them rather than opening them; a double click
// still opens a folder. Return in the name field does what a file panel's Return does: a typed
// folder (a path, "~/Music/") opens, a typed file, or several names, are taken. (Typing a path
// selects its row, so taking the selection there would import the folder one meant to open.)
class FilesAndFoldersDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit FilesAndFoldersDialog(QWidget* parent = nullptr);

    // What the user chose, once the dialog was accepted.
    const QStringList& chosenPaths() const { return m_chosen; }

    void accept() override;

private:
    // The dialog's own handling of the typed names: a folder opens, files are taken.
    void acceptTypedNames();

    QStringList m_chosen;
};

// Runs the import panel; the chosen files and folders, or none when cancelled.
QStringList chooseFilesAndFolders(QWidget* parent);
// Runs the folder chooser of the first import ("Choose a music folder", "Choose"); the folder,
// or an empty text when cancelled.
QString chooseMusicFolder(QWidget* parent);

class LibraryShellModels;

// The watched-folder chooser: the same folder panel, then the folder is added to the watched
// folders; a refusal (overlap, unreadable folder) becomes the watch alert. Nothing when cancelled.
void chooseWatchedFolder(QWidget* parent, LibraryShellModels& models);

}  // namespace quelto::app
