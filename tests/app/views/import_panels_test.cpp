#include "app/views/import_panels.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "support/scoped_environment.h"

namespace quelto::app {
namespace {

// The file view (list or detail) the panel shows.
QAbstractItemView* shownFileView(const QFileDialog& dialog)
{
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        if ((view->objectName() == u"listView" || view->objectName() == u"treeView") &&
            view->isVisible()) {
            return view;
        }
    }
    return nullptr;
}

QPushButton* buttonTitled(const QFileDialog& dialog, const QString& title)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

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

    QAbstractItemView* view = shownFileView(dialog);
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));

    // The button keeps its title whatever is selected: a folder, a file, both.
    QPushButton* importButton = buttonTitled(dialog, QStringLiteral("Import"));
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

// A panel over a folder that holds "Album" (with a track of its own) and two tracks, shown and
// listing them.
class ImportPanelTyping : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Music/Album")));
        for (const QString& name : {QStringLiteral("Music/Album/inside.wav"),
                                    QStringLiteral("Music/single.wav"),
                                    QStringLiteral("Music/other.wav")}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        dialog.setDirectory(music());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(nameField);
        view = shownFileView(dialog);
        ASSERT_TRUE(view);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 3; }));
    }

    QString music() const { return dir.filePath(QStringLiteral("Music")); }
    QString album() const { return dir.filePath(QStringLiteral("Music/Album")); }

    // Types `text` into the name field, as the keyboard does, and waits for the panel to follow.
    void type(const QString& text)
    {
        nameField->setFocus(Qt::MouseFocusReason);
        nameField->clear();
        QTest::keyClicks(nameField, text);
        QTest::qWait(50);
    }
    // Return in the name field, with the name's completions (if they show) put away first.
    void pressReturn()
    {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        QTest::keyClick(nameField, Qt::Key_Return);
        QTest::qWait(50);
    }

    QTemporaryDir dir;
    test::ScopedEnvironment home{"HOME", dir.path().toUtf8()};
    FilesAndFoldersDialog dialog;
    QLineEdit* nameField = nullptr;
    QAbstractItemView* view = nullptr;
};

// A folder typed into the name field, then Return: the panel opens it and imports nothing, as a
// file panel does, however the folder is written.
TEST_F(ImportPanelTyping, AFolderAndReturnOpenTheFolder)
{
    struct Case {
        const char* name;
        QString typed;
    };
    const Case cases[] = {
        {"its name", QStringLiteral("Album")},
        {"its path", album() + QStringLiteral("/")},
        {"its path from home", QStringLiteral("~/Music/Album/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.setDirectory(music());
        type(c.typed);
        pressReturn();
        EXPECT_TRUE(dialog.isVisible()) << "nothing is imported";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.chosenPaths().isEmpty());
        EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(album()).canonicalPath())
            << "the folder opens";
    }
}

// Names of files typed, then Return: the panel takes them.
TEST_F(ImportPanelTyping, FilesAndReturnAreTaken)
{
    type(QStringLiteral("\"single.wav\" \"other.wav\""));
    pressReturn();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QStringList chosen = dialog.chosenPaths();
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{QDir(music()).filePath(QStringLiteral("other.wav")),
                                   QDir(music()).filePath(QStringLiteral("single.wav"))}));
}

// The Import button takes what is selected, a folder too, also when typing selected it.
TEST_F(ImportPanelTyping, TheImportButtonTakesTheSelectedFolder)
{
    type(QStringLiteral("Album"));
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1) << "typing selects the row";
    const QString selected =
        view->selectionModel()->selectedRows().front().data(QFileSystemModel::FilePathRole).toString();
    ASSERT_EQ(selected, QDir(music()).filePath(QStringLiteral("Album")));
    QPushButton* importButton = buttonTitled(dialog, QStringLiteral("Import"));
    ASSERT_TRUE(importButton);
    QTest::mouseClick(importButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenPaths(), QStringList{selected});
}

}  // namespace
}  // namespace quelto::app
