#include "app/views/import_panels.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QFileSystemModel>
#include <QItemSelectionModel>

#include "app/library_shell_models.h"
#include "app/views/shell_texts.h"

namespace quelto::app {

FilesAndFoldersDialog::FilesAndFoldersDialog(QWidget* parent) : QFileDialog(parent)
{
    setWindowTitle(texts::kChooseImportItems.toString());
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setLabelText(QFileDialog::Accept, texts::kImportButton.toString());
    // QFileDialog names its button "Open" while a folder is selected, because its own accept
    // would open the folder; ours imports it. Each change that renames the button is followed
    // (these connections come after the dialog's own) by putting "Import" back.
    auto* buttons = findChild<QDialogButtonBox*>();
    QPushButton* acceptButton = buttons != nullptr ? buttons->button(QDialogButtonBox::Open)
                                                   : nullptr;
    if (acceptButton == nullptr) {
        return;
    }
    const auto keepTitle = [acceptButton] {
        acceptButton->setText(texts::kImportButton.toString());
    };
    for (const QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        if (view->selectionModel() != nullptr &&
            (view->objectName() == u"listView" || view->objectName() == u"treeView")) {
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, acceptButton,
                    keepTitle);
        }
    }
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        connect(name, &QLineEdit::textChanged, acceptButton, keepTitle);
    }
    connect(this, &QFileDialog::currentChanged, acceptButton, keepTitle);
    connect(this, &QFileDialog::directoryEntered, acceptButton, keepTitle);
}

void FilesAndFoldersDialog::acceptTypedNames()
{
    QFileDialog::accept();
    m_chosen = result() == QDialog::Accepted ? selectedFiles() : QStringList();
}

void FilesAndFoldersDialog::accept()
{
    // Return in the name field reaches here from the field's returnPressed.
    if (sender() != nullptr && sender() == findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        acceptTypedNames();
        return;
    }
    // The visible file view (list or detail) holds what the user selected, folders included.
    QStringList paths;
    const QList<QAbstractItemView*> views = findChildren<QAbstractItemView*>();
    for (const QAbstractItemView* view : views) {
        const QString name = view->objectName();
        if ((name != u"listView" && name != u"treeView") || !view->isVisible() ||
            !view->selectionModel()) {
            continue;
        }
        for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
            const QString path = index.data(QFileSystemModel::FilePathRole).toString();
            if (!path.isEmpty() && !paths.contains(path)) {
                paths.append(path);
            }
        }
    }
    if (paths.isEmpty()) {
        // A typed name, or nothing selected: the dialog's own handling.
        acceptTypedNames();
        return;
    }
    m_chosen = paths;
    QDialog::accept();
}

QStringList chooseFilesAndFolders(QWidget* parent)
{
    FilesAndFoldersDialog dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenPaths() : QStringList();
}

QString chooseMusicFolder(QWidget* parent)
{
    QFileDialog dialog(parent, texts::kMusicFolderPanelTitle.toString());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, texts::kChooseButton.toString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

void chooseWatchedFolder(QWidget* parent, LibraryShellModels& models)
{
    const QString folder = chooseMusicFolder(parent);
    if (!folder.isEmpty()) {
        models.addWatchedFolder(folder);
    }
}

}  // namespace quelto::app
