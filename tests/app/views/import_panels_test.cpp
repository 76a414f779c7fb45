#include "app/views/import_panels.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace quelto::app {
namespace {

TEST(ImportPanelsTest, ImportTakesSelectedFoldersAndFilesTogether)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Album")));
    QFile file(dir.filePath(QStringLiteral("single.wav")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    FilesAndFoldersDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose folders or audio files to import"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("Import"));
    dialog.setDirectory(dir.path());
    dialog.show();

    QAbstractItemView* view = nullptr;
    for (QAbstractItemView* candidate : dialog.findChildren<QAbstractItemView*>()) {
        if ((candidate->objectName() == u"listView" || candidate->objectName() == u"treeView") &&
            candidate->isVisible()) {
            view = candidate;
        }
    }
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));

    // The button keeps its title whatever is selected: a folder, a file, both.
    QPushButton* importButton = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == u"Import") importButton = button;
    }
    ASSERT_TRUE(importButton);
    const QModelIndex root = view->rootIndex();
    for (int row : {0, 1, 0}) {
        view->selectionModel()->select(view->model()->index(row, 0, root),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
        SCOPED_TRACE(view->model()->index(row, 0, root).data().toString().toStdString());
        EXPECT_EQ(importButton->text(), QStringLiteral("Import"));
        EXPECT_TRUE(importButton->isEnabled());
    }
    view->selectAll();
    EXPECT_EQ(importButton->text(), QStringLiteral("Import"));
    dialog.accept();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QStringList chosen = dialog.chosenPaths();
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{dir.filePath(QStringLiteral("Album")),
                                   dir.filePath(QStringLiteral("single.wav"))}));
}

}  // namespace
}  // namespace quelto::app
