/*
 * Drives the screen shown when the library database cannot be opened, and checks both what it
 * displays and what happens to the bootstrap and the files behind it. The first fixture writes a
 * file that is no database, runs setup() so that the bootstrap fails, and builds the screen from
 * that error. Clicks pass from the screen to the bootstrap, whose state() is read back once the
 * event loop has run. The second fixture has a child process hold the library open, so that a
 * reset is refused until that process is gone.
 */
#include "storage/views/recovery_screen.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <SQLiteCpp/Database.h>

#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "storage/recovery_texts.h"
#include "storage/database_pool.h"
#include "storage/storage_error.h"
#include "support/library_holder.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/ui_test_support.h"

namespace quelto::storage {
namespace {

using namespace Qt::StringLiterals;
using State = DatabaseBootstrap::State;

// Compares the whole visible text and returns the first match, or null when no button has that
// title.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// A library folder whose database file is not a database, a bootstrap that failed on it, and
// the recovery screen built from that failure.
class RecoveryScreenTest : public ui::test::UiTest {
protected:
    // The order matters: the junk file must exist before setup() runs, and the screen can be built
    // only from the error that the failed setup() leaves behind.
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(folder()));
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A SQLite file begins with a fixed header text, which a run of 'x' lacks, so opening it
        // fails. The size of 8192 bytes also serves later as the sign that the file was not
        // touched.
        file.write(QByteArray(8192, 'x'));
        file.close();

        // The hooks only record the path they are given, so no file manager opens during the test.
        // The prefix tells which of the two was called.
        DatabaseBootstrap::Hooks hooks;
        hooks.revealFile = [this](const QString& path) { revealed.append(u"file:"_s + path); };
        hooks.openFolder = [this](const QString& path) { revealed.append(u"folder:"_s + path); };
        manager = std::make_unique<DatabaseManager>(folder());
        bootstrap = std::make_unique<DatabaseBootstrap>(*manager, hooks);
        bootstrap->setup();
        // Stops here unless the setup failed, because the next statement dereferences error().
        ASSERT_EQ(bootstrap->state(), State::Failed);
        screen = std::make_unique<RecoveryScreen>(*bootstrap->error(), *bootstrap, nullptr,
                                                  [this] { ++quits; });
        screen->resize(700, 520);
    }

    QString folder() const { return m_dir.filePath(u"quelto"_s); }
    QString databasePath() const { return QDir(folder()).filePath(u"library.sqlite"_s); }

    // Members are destroyed in reverse order, so the screen goes before the bootstrap it was
    // given, the bootstrap before its manager, and the temporary folder last.
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<DatabaseBootstrap> bootstrap;
    std::unique_ptr<RecoveryScreen> screen;
    QStringList revealed;
    // Counts calls of the quit callback, which stands in for ending the process.
    int quits = 0;
};

TEST_F(RecoveryScreenTest, ExplainsTheFailureWithDetailsCollapsed)
{
    // A child of a hidden window is never visible, so without showing the window first the
    // collapsed check below would pass for the wrong reason.
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    EXPECT_EQ(screen->titleLabel()->text(), texts::kCorruptedTitle);
    EXPECT_EQ(screen->detailLabel()->text(), texts::kCorruptedDetail);
    ASSERT_NE(screen->adviceLabel(), nullptr);
    EXPECT_EQ(screen->adviceLabel()->text(), texts::kCorruptedAdvice);

    EXPECT_FALSE(screen->detailsText()->isVisible());
    QTest::mouseClick(screen->detailsToggle(), Qt::LeftButton);
    EXPECT_TRUE(screen->detailsText()->isVisible());
    // The details carry the bootstrap's own error message, while the labels above show the
    // prepared texts.
    EXPECT_EQ(screen->detailsText()->text(), bootstrap->error()->message);
    EXPECT_TRUE(screen->detailsText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::mouseClick(screen->detailsToggle(), Qt::LeftButton);
    EXPECT_FALSE(screen->detailsText()->isVisible());

    // The theme's colours: a warning icon over the canvas, the reset title in the error colour.
    const ui::theme::Scheme& s = ui::theme::nocturne();
    EXPECT_EQ(screen->resetButton()->palette().color(QPalette::ButtonText), s.error);
    EXPECT_TRUE(ui::test::near(ui::test::render(screen.get()).pixelColor(5, 5), s.bgCanvas));
}

TEST_F(RecoveryScreenTest, AFallBackFailureShowsNoAdvice)
{
    // This error is neither a damaged file nor a lock, so the general title applies. The advice
    // label is then absent altogether (null), not just empty.
    RecoveryScreen other(sqliteError(kSqliteError, u"no such table: tracks"_s), *bootstrap);
    EXPECT_EQ(other.titleLabel()->text(), texts::kUnableTitle);
    EXPECT_EQ(other.adviceLabel(), nullptr);
}

TEST_F(RecoveryScreenTest, RetryRunsTheSetupAgainAfterTheClick)
{
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    QTest::mouseClick(screen->retryButton(), Qt::LeftButton);
    EXPECT_EQ(bootstrap->state(), State::Failed);  // not inside the click
    QCoreApplication::processEvents();
    EXPECT_EQ(bootstrap->state(), State::Failed);  // the file is still no database

    // With the junk file gone, setup() can create a new database, so reaching Ready shows that the
    // retry really ran it again.
    ASSERT_TRUE(QFile::remove(databasePath()));
    QTest::keyClick(screen.get(), Qt::Key_Return);  // Return is Retry
    QCoreApplication::processEvents();
    EXPECT_EQ(bootstrap->state(), State::Ready);
}

TEST_F(RecoveryScreenTest, ShowInFileManagerSelectsTheDatabaseFile)
{
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    QTest::mouseClick(screen->showInFileManagerButton(), Qt::LeftButton);
    // Comparing the whole list also proves that just one hook ran, and that it was the file hook
    // and not the folder one.
    EXPECT_EQ(revealed, QStringList{u"file:"_s + QFileInfo(databasePath()).absoluteFilePath()});
}

TEST_F(RecoveryScreenTest, ResetAsksFirstAndCancelKeepsTheLibrary)
{
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    QTest::mouseClick(screen->resetButton(), Qt::LeftButton);
    // A QPointer becomes null when its object is deleted, so it cannot dangle if closing the box
    // destroys it.
    QPointer<QMessageBox> box = screen->resetConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), texts::kResetConfirmTitle);
    EXPECT_EQ(box->informativeText(), texts::kResetConfirmMessage);
    QAbstractButton* reset = buttonTitled(box, texts::kReset);
    QAbstractButton* cancel = buttonTitled(box, texts::kCancel);
    ASSERT_TRUE(reset && cancel);
    EXPECT_EQ(box->buttonRole(reset), QMessageBox::DestructiveRole);
    EXPECT_EQ(box->buttonRole(cancel), QMessageBox::RejectRole);
    // Escape must act as Cancel, so that dismissing the question can never delete the library.
    EXPECT_EQ(box->escapeButton(), cancel);

    cancel->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(bootstrap->state(), State::Failed);
    // Still the size the fixture wrote, so cancelling left the junk file in place.
    EXPECT_EQ(QFileInfo(databasePath()).size(), 8192);
    EXPECT_EQ(screen->resetConfirmation(), nullptr);
}

TEST_F(RecoveryScreenTest, ConfirmedResetStartsAnEmptyLibrary)
{
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    QTest::mouseClick(screen->resetButton(), Qt::LeftButton);
    QMessageBox* box = screen->resetConfirmation();
    ASSERT_NE(box, nullptr);
    buttonTitled(box, texts::kReset)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(bootstrap->state(), State::Ready);
    // A size other than 8192 means the junk file is gone. A missing file would report 0 and pass
    // too, so the Ready check above is needed as well.
    EXPECT_NE(QFileInfo(databasePath()).size(), 8192);
}

TEST_F(RecoveryScreenTest, QuitEndsTheApplicationAndPlainButtonsShowTheHand)
{
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    QTest::mouseClick(screen->quitButton(), Qt::LeftButton);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(bootstrap->state(), State::Failed);
    // The casts give the list a single element type, which a braced list in a range-for needs.
    for (QWidget* button : {static_cast<QWidget*>(screen->showInFileManagerButton()),
                            static_cast<QWidget*>(screen->resetButton()),
                            static_cast<QWidget*>(screen->quitButton())}) {
        EXPECT_TRUE(ui::hasPointingHandCursor(button));
    }
}

TEST_F(RecoveryScreenTest, ALockedLibraryOffersNoReset)
{
    // Another process has the library open: a reset would delete the files under it.
    for (const Error& error : {sqliteError(kSqliteBusy, u"The library is in use by another QUELTO process"_s),
                               sqliteError(6, u"database table is locked"_s)}) {
        SCOPED_TRACE(error.code);
        RecoveryScreen locked(error, *bootstrap, nullptr, [this] { ++quits; });
        ASSERT_TRUE(ui::test::showActive(&locked));
        EXPECT_EQ(locked.titleLabel()->text(), texts::kLockedTitle);
        EXPECT_EQ(locked.resetButton(), nullptr);
        QStringList titles;
        // The search takes in nested children but only QPushButton ones. Retry is visible yet not
        // among them, so it gets its own check below.
        for (const QPushButton* button : locked.findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                titles.append(button->text());
            }
        }
        // Children come in no promised visual order, so the titles are sorted before comparing.
        titles.sort();
        EXPECT_EQ(titles, (QStringList{texts::kQuit, texts::kShowInFileManager}));
        ASSERT_TRUE(locked.retryButton() && locked.retryButton()->isVisible());
        QTest::mouseClick(locked.quitButton(), Qt::LeftButton);
    }
    // One quit click for each of the two errors.
    EXPECT_EQ(quits, 2);
}

// The library is open in another QUELTO process, a child of this test, while this one shows
// the recovery screen for a failure that does offer the reset.
class RecoveryScreenHeldElsewhere : public ui::test::UiTest {
protected:
    // The child must hold the library before the manager is created. setup() is not called here,
    // so the state the tests read comes from the reset alone.
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(holder.start()) << holder.output().toStdString();
        manager = std::make_unique<DatabaseManager>(folder);
        bootstrap = std::make_unique<DatabaseBootstrap>(*manager);
    }

    // Confirms the reset on a screen built for a corrupted library file.
    void resetFromTheScreen()
    {
        // The error is made up, since a real lock error would give a screen without the reset
        // button. An ASSERT that fails here leaves only this helper, so the tests check the state
        // again afterwards.
        RecoveryScreen screen(sqliteError(26, u"file is not a database"_s), *bootstrap, nullptr, [] {});
        ASSERT_TRUE(ui::test::showActive(&screen));
        ASSERT_TRUE(screen.resetButton());
        QTest::mouseClick(screen.resetButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.resetConfirmation());
        buttonTitled(screen.resetConfirmation(), texts::kReset)->click();
        QCoreApplication::processEvents();
    }

    // Each of these three initialises the next: the folder path comes from dir, and the holder
    // takes that path.
    QTemporaryDir dir;
    QString folder = dir.filePath(u"quelto"_s);
    testing_support::LibraryHolder holder{folder};
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<DatabaseBootstrap> bootstrap;
};

TEST_F(RecoveryScreenHeldElsewhere, AConfirmedResetDeletesNothingAndSaysWhy)
{
    // Hashes taken before and after show that the refused reset changed no file content.
    const auto before = testing_support::contentHashes(folder);
    resetFromTheScreen();

    ASSERT_EQ(bootstrap->state(), State::Failed);
    EXPECT_EQ(primarySqliteCode(*bootstrap->error()), kSqliteBusy);
    EXPECT_EQ(testing_support::contentHashes(folder), before);

    // The screen the window shows next: locked, the reason under the details, no reset.
    RecoveryScreen next(*bootstrap->error(), *bootstrap);
    EXPECT_EQ(next.titleLabel()->text(), texts::kLockedTitle);
    EXPECT_EQ(next.resetButton(), nullptr);
    EXPECT_TRUE(next.detailsText()->text().contains(u"Quit the other QUELTO window first."_s));
}

TEST_F(RecoveryScreenHeldElsewhere, OnceTheOtherProcessIsGoneTheResetRuns)
{
    holder.kill();  // its lock stays behind, naming a process that no longer runs
    resetFromTheScreen();

    ASSERT_EQ(bootstrap->state(), State::Ready);
    // A failed read yields -1, which keeps it apart from a count of 0. The query also proves that
    // the new database has its tables.
    const auto tags = manager->pool()->read(
        [](SQLite::Database& db) { return db.execAndGet("SELECT COUNT(*) FROM tags").getInt(); });
    EXPECT_EQ(tags.value_or(-1), 0);
    EXPECT_TRUE(QDir(manager->artworkFolder()).isEmpty());
}

}  // namespace
}  // namespace quelto::storage
