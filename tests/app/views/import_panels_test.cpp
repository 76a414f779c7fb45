#include "app/views/import_panels.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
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
    view->selectAll();
    dialog.accept();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QStringList chosen = dialog.chosenPaths();
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{dir.filePath(QStringLiteral("Album")),
                                   dir.filePath(QStringLiteral("single.wav"))}));
}

}  // namespace
}  // namespace quelto::app
