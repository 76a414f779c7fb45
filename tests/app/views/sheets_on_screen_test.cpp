// Sheets that grow stay on the screen with their buttons within reach: the New Label sheet
// with its more fields, and the import summary with all its lists open, on a 1,600 × 1,000
// and on a 1,366 × 768 screen. The offscreen platform takes its screen from a configuration
// file read at start, so each screen runs in a child process of this binary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "import/import_session_store.h"
#include "import/views/import_progress_sheet.h"
#include "labels/labels_view_model.h"
#include "labels/views/new_label_sheet.h"
#include "platform/preferences.h"
#include "support/child_test.h"
#include "support/offscreen_screen.h"
#include "support/storage_fixture.h"
#include "ui/action_button.h"
#include "ui/ui_test_support.h"

namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;

// Set by the parent for its child: the screen the child runs on, as "<width>x<height>".
constexpr auto kScreenVariable = "QUELTO_TEST_SHEETS_SCREEN";

struct Screen {
    const char* name;
    int width;
    int height;
};

const Screen kScreens[] = {{"1600x1000", 1600, 1000}, {"1366x768", 1366, 768}};

QRect globalRect(const QWidget* widget) { return {widget->mapToGlobal(QPoint(0, 0)), widget->size()}; }

std::string describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Waits until `widget`'s window has kept the same geometry for a while (a growth ended).
void waitUntilSettled(QWidget* widget)
{
    QRect last;
    int still = 0;
    for (int i = 0; i < 200 && still < 10; ++i) {
        QTest::qWait(20);
        const QRect now = widget->window()->frameGeometry();
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

// `window` lies inside `available` with its frame; `buttons` inside the window and the area.
void expectReachable(const QWidget* window, const QList<const QWidget*>& buttons, const QRect& available)
{
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << "window " << describe(window->frameGeometry()) << " on " << describe(available);
    for (const QWidget* button : buttons) {
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        const QRect rect = globalRect(button);
        EXPECT_TRUE(available.contains(rect)) << "button " << describe(rect);
        EXPECT_TRUE(window->geometry().contains(rect)) << "button " << describe(rect) << " outside the window";
    }
}

// Scrolled to its end, `area` shows `target`, its last part, whole.
void expectScrollsToTheEnd(QScrollArea* area, QWidget* target)
{
    ASSERT_NE(area, nullptr);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QRect view = globalRect(area->viewport());
    EXPECT_TRUE(view.contains(globalRect(target)))
        << "view " << describe(view) << ", target " << describe(globalRect(target));
}

// The screen as the user sees it: the desktop, the main window and the sheet over it.
void saveScreenShot(QWidget& main, QWidget& sheet, const QRect& screen, const QString& name)
{
    const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (shots.isEmpty()) {
        return;
    }
    QImage image(screen.size(), QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x34, 0x3A));
    QPainter painter(&image);
    for (QWidget* window : {&main, &sheet}) {
        painter.fillRect(window->frameGeometry().translated(-screen.topLeft()), QColor(0x55, 0x5A, 0x62));
        painter.drawPixmap(window->geometry().topLeft() - screen.topLeft(), window->grab());
    }
    painter.end();
    QDir().mkpath(shots);
    EXPECT_TRUE(image.save(shots + u'/' + name));
}

class SheetsOnScreenChild : public ui::test::UiTest {
protected:
    void SetUp() override
    {
        const QString wanted = qEnvironmentVariable(kScreenVariable);
        if (wanted.isEmpty()) {
            GTEST_SKIP() << "runs only as the child of SheetsOnScreen";
        }
        ui::test::UiTest::SetUp();
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(u"%1x%2"_s.arg(screen->geometry().width()).arg(screen->geometry().height()), wanted);
        available = screen->availableGeometry();
        shotName = wanted;
        // The main window at its default size where it fits, centred.
        const QSize size = QSize(1280, 800).boundedTo(available.size() - QSize(20, 60));
        main.setGeometry(QRect(QPoint(0, 0), size).translated(available.center() - QRect(QPoint(0, 0), size).center()));
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }

    QWidget main;
    QRect available;
    QString shotName;
};

TEST_F(SheetsOnScreenChild, NewLabelSheetWithMoreFields)
{
    storage::TempLibrary library;
    labels::LabelsViewModel store(library.manager());
    labels::NewLabelSheet* sheet = labels::openNewLabelSheet(&main, {&store, {}});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    waitUntilSettled(sheet);
    QTest::mouseClick(sheet->moreToggle(), Qt::LeftButton);
    ASSERT_TRUE(sheet->moreFields()->isVisible());
    waitUntilSettled(sheet);

    const int room = available.height() - (sheet->frameGeometry().height() - sheet->height());
    EXPECT_EQ(sheet->height(), std::min(labels::NewLabelSheet::kHeightWithMore, room));
    expectReachable(sheet, {sheet->cancelButton(), sheet->createButton()}, available);
    // The last field is reached by scrolling the form.
    expectScrollsToTheEnd(sheet->findChild<QScrollArea*>(), sheet->notesEdit());
    saveScreenShot(main, *sheet, QGuiApplication::primaryScreen()->geometry(),
                   u"new-label-more-fields-%1.png"_s.arg(shotName));
    sheet->close();
}

TEST_F(SheetsOnScreenChild, ImportSummaryWithItsListsOpen)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(u"settings.json"_s));
    import::ImportSessionStore session;
    session.setShowingImportSheet(true);
    session.setImportProgress(import::ImportProgress::starting());
    import::ImportProgressSheet sheet(session, prefs, {}, &main);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    import::ImportProgress progress;
    progress.total = progress.processed = 1000;
    progress.isDone = true;
    progress.imported = 400;
    for (int i = 0; i < 200; ++i) {
        progress.skippedCloudHosted.append(u"/run/user/1000/gvfs/drive/remote-%1.wav"_s.arg(i));
        progress.skippedLikelySamples.append(u"/Samples/one-shot-%1.wav"_s.arg(i));
        progress.skippedNonAudio.append(u"/Set/cover-%1.jpg"_s.arg(i));
        progress.failed.append({u"/Set/broken-%1.flac"_s.arg(i), u"Could not read the file"_s});
    }
    session.setImportProgress(progress);
    using import::sheet::RowKind;
    for (RowKind kind : {RowKind::RemoteFiles, RowKind::LikelySamples, RowKind::NotAudio, RowKind::Failed}) {
        QToolButton* toggle = sheet.disclosure(kind);
        ASSERT_NE(toggle, nullptr);
        toggle->click();
    }
    waitUntilSettled(&sheet);

    expectReachable(&sheet, {sheet.doneButton()}, available);
    // The summary scrolls down to the last list when the screen is too short for it all.
    expectScrollsToTheEnd(sheet.summaryArea(), sheet.disclosure(RowKind::Failed));
}

class SheetsOnScreen : public testing::TestWithParam<Screen> {};

TEST_P(SheetsOnScreen, GrownSheetsKeepTheirButtonsOnTheScreen)
{
    const Screen& screen = GetParam();
    QTemporaryDir dir;
    const QString platform =
        testing_support::offscreenPlatform(dir.path(), QSize(screen.width, screen.height));
    ASSERT_FALSE(platform.isEmpty());
    testing_support::ChildTest child(
        u"SheetsOnScreenChild.*"_s,
        {{QString::fromLatin1(kScreenVariable), QString::fromLatin1(screen.name)},
         {u"QT_QPA_PLATFORM"_s, platform}});
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.waitForExit(std::chrono::minutes(4)));
    const QByteArray output = child.output();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, SheetsOnScreen, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<Screen>& param) {
                             return std::string("Screen") + param.param.name;
                         });

}  // namespace
}  // namespace quelto::app
