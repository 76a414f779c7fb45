#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "storage/recovery_texts.h"
#include "storage/storage_error.h"
#include "storage/views/recovery_screen.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/ui_test_support.h"

namespace quelto::storage {
namespace {

using namespace Qt::StringLiterals;
using State = DatabaseBootstrap::State;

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
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(folder()));
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        file.close();

        DatabaseBootstrap::Hooks hooks;
        hooks.revealFile = [this](const QString& path) { revealed.append(u"file:"_s + path); };
        hooks.openFolder = [this](const QString& path) { revealed.append(u"folder:"_s + path); };
        manager = std::make_unique<DatabaseManager>(folder());
        bootstrap = std::make_unique<DatabaseBootstrap>(*manager, hooks);
        bootstrap->setup();
        ASSERT_EQ(bootstrap->state(), State::Failed);
        screen = std::make_unique<RecoveryScreen>(*bootstrap->error(), *bootstrap, nullptr,
                                                  [this] { ++quits; });
        screen->resize(700, 520);
    }

    QString folder() const { return m_dir.filePath(u"quelto"_s); }
    QString databasePath() const { return QDir(folder()).filePath(u"library.sqlite"_s); }

    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseManager> manager;
    std::unique_ptr<DatabaseBootstrap> bootstrap;
    std::unique_ptr<RecoveryScreen> screen;
    QStringList revealed;
    int quits = 0;
};

TEST_F(RecoveryScreenTest, ExplainsTheFailureWithDetailsCollapsed)
{
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    EXPECT_EQ(screen->titleLabel()->text(), texts::kCorruptedTitle);
    EXPECT_EQ(screen->detailLabel()->text(), texts::kCorruptedDetail);
    ASSERT_NE(screen->adviceLabel(), nullptr);
    EXPECT_EQ(screen->adviceLabel()->text(), texts::kCorruptedAdvice);

    EXPECT_FALSE(screen->detailsText()->isVisible());
    QTest::mouseClick(screen->detailsToggle(), Qt::LeftButton);
    EXPECT_TRUE(screen->detailsText()->isVisible());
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

    ASSERT_TRUE(QFile::remove(databasePath()));
    QTest::keyClick(screen.get(), Qt::Key_Return);  // Return is Retry
    QCoreApplication::processEvents();
    EXPECT_EQ(bootstrap->state(), State::Ready);
}

TEST_F(RecoveryScreenTest, ShowInFileManagerSelectsTheDatabaseFile)
{
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    QTest::mouseClick(screen->showInFileManagerButton(), Qt::LeftButton);
    EXPECT_EQ(revealed, QStringList{u"file:"_s + QFileInfo(databasePath()).absoluteFilePath()});
}

TEST_F(RecoveryScreenTest, ResetAsksFirstAndCancelKeepsTheLibrary)
{
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    QTest::mouseClick(screen->resetButton(), Qt::LeftButton);
    QPointer<QMessageBox> box = screen->resetConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), texts::kResetConfirmTitle);
    EXPECT_EQ(box->informativeText(), texts::kResetConfirmMessage);
    QAbstractButton* reset = buttonTitled(box, texts::kReset);
    QAbstractButton* cancel = buttonTitled(box, texts::kCancel);
    ASSERT_TRUE(reset && cancel);
    EXPECT_EQ(box->buttonRole(reset), QMessageBox::DestructiveRole);
    EXPECT_EQ(box->buttonRole(cancel), QMessageBox::RejectRole);
    EXPECT_EQ(box->escapeButton(), cancel);

    cancel->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(bootstrap->state(), State::Failed);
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
    EXPECT_NE(QFileInfo(databasePath()).size(), 8192);
}

TEST_F(RecoveryScreenTest, QuitEndsTheApplicationAndPlainButtonsShowTheHand)
{
    ASSERT_TRUE(ui::test::showActive(screen.get()));
    QTest::mouseClick(screen->quitButton(), Qt::LeftButton);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(bootstrap->state(), State::Failed);
    for (QWidget* button : {static_cast<QWidget*>(screen->showInFileManagerButton()),
                            static_cast<QWidget*>(screen->resetButton()),
                            static_cast<QWidget*>(screen->quitButton())}) {
        EXPECT_TRUE(ui::hasPointingHandCursor(button));
    }
}

}  // namespace
}  // namespace quelto::storage
