#include "app/views/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QFileInfo>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QtConcurrent>

#include "analysis/views/analysis_panel.h"
#include "app/app_context.h"
#include "app/app_notifications.h"
#include "app/launch_sequence.h"
#include "support/crash_options.h"
#include "support/idle_playback.h"
#include "app/shell_models.h"
#include "app/updater_controller.h"
#include "app/views/app_menus.h"
#include "app/views/app_shell.h"
#include "app/views/auxiliary_window.h"
#include "ui/views/screen_fit.h"
#include "app/views/content_view.h"
#include "app/views/loading_view.h"
#include "app/views/root_view.h"
#include "platform/instance_channel.h"
#include "platform/preferences.h"
#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "storage/views/recovery_screen.h"
#include "settings/keys.h"
#include "settings/maintenance_runs.h"
#include "settings/views/data_pane.h"
#include "settings/views/settings_view.h"
#include "settings/views/watched_folders_section.h"
#include "ui/action_button.h"
#include "ui/bulk_action_button.h"
#include "support/fake_shell_models.h"
#include "support/wheel_test_support.h"
#include "ui/wheel_guard.h"
#include "ui/system_colors.h"
#include "ui/theme_environment.h"
#include "ui/theme_manager.h"

namespace quelto::app {
namespace {

using State = storage::DatabaseBootstrap::State;
using testing_support::FakeShellModels;

QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

class MainWindowTest : public testing::Test {
protected:
    // The File items that need the open library (the fixture wires two of the exports).
    static QStringList libraryItems()
    {
        return {QStringLiteral("New Playlist…"), QStringLiteral("New Label…"),
                QStringLiteral("Export Tracks…"), QStringLiteral("Export Labels…")};
    }

    QString libraryFolder() const { return dir.filePath(QStringLiteral("quelto")); }

    void breakLibrary()
    {
        ASSERT_TRUE(QDir().mkpath(libraryFolder()));
        QFile file(QDir(libraryFolder()).filePath(QStringLiteral("library.sqlite")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }

    MainWindow& window()
    {
        if (!m_window) {
            MainWindow::Services services{*bootstrap, bus, models, player, updater, prefs, launch};
            MainWindow::Actions actions{
                [this] { requests.append(QStringLiteral("settings")); },
                [this] { requests.append(QStringLiteral("statistics")); },
                {},
                {},
                {},
                [this](QWidget*) { requests.append(QStringLiteral("exportTracks")); },
                [this](QWidget*) { requests.append(QStringLiteral("exportLabels")); },
                {},  // no submissions export: its item is disabled
                {},  // nor a playlists export
            };
            screens.recovery = [this](storage::DatabaseBootstrap& failed, QWidget* parent) {
                recoveryBuiltWith = &failed;
                return new QWidget(parent);
            };
            screens.tabView = [](AppTab, MainWindowState&, QWidget* parent) { return new QWidget(parent); };
            screens.playerBar = [](MainWindowState&, QWidget* parent) { return new QWidget(parent); };
            m_window = std::make_unique<MainWindow>(services, actions, screens);
            m_window->show();
        }
        return *m_window;
    }

    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    storage::DatabaseManager database{libraryFolder()};
    std::unique_ptr<storage::DatabaseBootstrap> bootstrap =
        std::make_unique<storage::DatabaseBootstrap>(database);
    NotificationBus bus;
    FakeShellModels models;
    testing_support::IdlePlayback player;
    UpdaterController updater{UpdaterController::Options{}};
    LaunchSequence launch{models};
    ShellScreens screens;
    QStringList requests;
    storage::DatabaseBootstrap* recoveryBuiltWith = nullptr;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, OpensTheLibraryThenShowsTheContentAndLaunchesOnce)
{
    MainWindow& w = window();
    // The default size, as far as the test's screen has room for it.
    EXPECT_EQ(w.size(), QSize(1280, 800).boundedTo(ui::roomOnScreen(&w)));
    RootView* root = w.rootView();
    EXPECT_EQ(root->currentWidget(), root->loadingView());
    EXPECT_GE(root->loadingView()->minimumWidth(), 500);
    EXPECT_GE(root->loadingView()->minimumHeight(), 360);

    QSignalSpy launched(&launch, &LaunchSequence::finished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->isShowingContent(); }, 10000));
    EXPECT_EQ(bootstrap->state(), State::Ready);
    ASSERT_TRUE(launched.count() > 0 || launched.wait(5000));
    EXPECT_EQ(models.calls.first(), QStringLiteral("recoverInterruptedAnalyses"));
    EXPECT_EQ(models.calls.last(), QStringLiteral("rescanWatchedFolders(false)"));

    // The content going away and coming back (a hidden window) runs nothing again.
    const qsizetype calls = models.calls.size();
    w.hide();
    w.show();
    QTest::qWait(20);
    EXPECT_EQ(models.calls.size(), calls);
}

TEST_F(MainWindowTest, StatisticsOpensFromTheMenuOnlyWithTheContentShown)
{
    MainWindow& w = window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.rootView()->isShowingContent(); }, 10000));
    w.menus()->viewMenu()->actions().first()->trigger();
    EXPECT_EQ(requests, QStringList{QStringLiteral("statistics")});
}

TEST_F(MainWindowTest, AFailedOpeningShowsTheRecoveryScreenAndKeepsTheMenus)
{
    breakLibrary();
    MainWindow& w = window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bootstrap->state() == State::Failed; }, 10000));
    EXPECT_EQ(recoveryBuiltWith, bootstrap.get());
    EXPECT_EQ(w.rootView()->currentWidget(), w.rootView()->recoveryScreen());
    EXPECT_FALSE(w.rootView()->content());
    EXPECT_FALSE(launch.hasStarted());

    bus.post(note::kOpenStatistics);
    EXPECT_TRUE(requests.isEmpty()) << "nothing observes it without the content";
    // The library's items wait for the library; their shortcuts do nothing meanwhile.
    for (const QString& item : libraryItems()) {
        SCOPED_TRACE(item.toStdString());
        EXPECT_FALSE(menuItem(w.menus()->fileMenu(), item)->isEnabled());
    }
    w.menus()->refresh();
    EXPECT_FALSE(menuItem(w.menus()->fileMenu(), QStringLiteral("Import Folder…"))->isEnabled());
    menuItem(w.menus()->fileMenu(), QStringLiteral("Export Labels…"))->trigger();
    menuItem(w.menus()->editMenu(), QStringLiteral("Settings…"))->trigger();
    EXPECT_EQ(requests, QStringList{QStringLiteral("settings")});
}

TEST_F(MainWindowTest, RecoveryThatSucceedsBringsTheContentAndTheLaunch)
{
    breakLibrary();
    MainWindow& w = window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bootstrap->state() == State::Failed; }, 10000));
    QSignalSpy launched(&launch, &LaunchSequence::finished);
    bootstrap->resetLocalLibrary();
    EXPECT_EQ(bootstrap->state(), State::Ready);
    EXPECT_TRUE(w.rootView()->isShowingContent());
    ASSERT_TRUE(launched.wait(5000));
    // The library's items come back with it, without the menu being opened first.
    for (const QString& item : libraryItems()) {
        SCOPED_TRACE(item.toStdString());
        EXPECT_TRUE(menuItem(w.menus()->fileMenu(), item)->isEnabled());
    }
}

class FixedColors final : public ui::SystemColorSource {
public:
    QColor accent() const override { return QColor(0x0A, 0x84, 0xFF); }
    QColor selection() const override { return accent(); }
    ui::theme::Appearance appearance() const override { return ui::theme::Appearance::Dark; }
};

class AppShellTest : public testing::Test {
protected:
    AppContext::Options options()
    {
        const CrashReporterOptions crash =
            testing_support::testCrashOptions(dir.filePath(QStringLiteral("crashes")));
        return {dir.filePath(QStringLiteral("settings.json")),
                dir.filePath(QStringLiteral("quelto")), dir.filePath(QStringLiteral("tmp")), crash,
                UpdaterController::Options{}};
    }

    void TearDown() override
    {
        ui::setApplicationScheme(ui::theme::nocturne());
        QApplication::setPalette(QPalette());
    }

    QTemporaryDir dir;
};

TEST_F(AppShellTest, StartsThemedOpensTheLibraryAndRunsTheLaunch)
{
    AppContext context(options());
    AppShell shell(context, {}, std::make_unique<FixedColors>());
    context.start();
    shell.show();
    EXPECT_EQ(shell.themeManager().current().id, QStringLiteral("nocturne"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.launch().isFinished(); }, 10000));
    EXPECT_TRUE(shell.mainWindow().rootView()->isShowingContent());
}

TEST_F(AppShellTest, AuxiliaryWindowsOpenOnceAndStayAheadOfTheMainWindow)
{
    AppContext context(options());
    AppShell shell(context, {}, std::make_unique<FixedColors>());
    shell.show();
    shell.openStatistics();
    shell.openSettings();
    AuxiliaryWindow* statistics = shell.statisticsWindow();
    ASSERT_TRUE(statistics);
    EXPECT_EQ(statistics->windowTitle(), QStringLiteral("Statistics"));
    EXPECT_EQ(statistics->minimumSize(), QSize(900, 600));
    // 1100 × 800 where the screen has room; never past its available area, nor below the
    // minimum. (The test screen is smaller than the minimum: the title bar stays on it.)
    const QRect available = statistics->screen()->availableGeometry();
    const QRect frame = statistics->frameGeometry();
    EXPECT_EQ(statistics->size().boundedTo(QSize(1100, 800)), statistics->size());
    EXPECT_EQ(statistics->size().expandedTo(QSize(900, 600)), statistics->size());
    EXPECT_GE(frame.left(), available.left());
    EXPECT_GE(frame.top(), available.top());
    if (frame.height() <= available.height()) {
        EXPECT_LE(frame.bottom(), available.bottom());
    }
    EXPECT_EQ(statistics->parentWidget(), &shell.mainWindow()) << "kept in front by the WM";
    EXPECT_TRUE(statistics->isVisible());
    shell.openStatistics();
    EXPECT_EQ(shell.statisticsWindow(), statistics) << "never more than one";
    ASSERT_TRUE(shell.settingsWindow());
    EXPECT_EQ(shell.settingsWindow()->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(shell.settingsWindow()->minimumSize(), QSize(680, 520));
    EXPECT_EQ(shell.settingsWindow()->maximumSize(), QSize(680, 520)) << "fixed, not resizable";

    shell.settingsWindow()->close();
    shell.refrontAuxiliaryWindows();  // only the visible one is raised; nothing fails
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_FALSE(shell.settingsWindow()->isVisible());
}

// The Settings window is a dialog of the main window, so the window manager keeps it in front of
// it (a plain top-level window went behind at a click in the main window or at its alerts). Both
// auxiliary windows answer the application's keys while they are the active window.
TEST_F(AppShellTest, SettingsStaysInFrontAndTheAuxiliaryWindowsAnswerTheApplicationKeys)
{
    AppContext context(options());
    AppShell shell(context, {}, std::make_unique<FixedColors>());
    shell.show();
    shell.openStatistics();
    AuxiliaryWindow* statistics = shell.statisticsWindow();
    ASSERT_TRUE(statistics);
    EXPECT_EQ(statistics->windowType(), Qt::Window) << "an ordinary, resizable window";

    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == statistics; }));
    QTest::keyClick(statistics, Qt::Key_Comma, Qt::ControlModifier);
    AuxiliaryWindow* settings = shell.settingsWindow();
    ASSERT_TRUE(settings) << "Ctrl+, in the Statistics window opens Settings";
    EXPECT_EQ(settings->windowType(), Qt::Dialog);
    EXPECT_EQ(settings->parentWidget(), &shell.mainWindow());
    ASSERT_TRUE(settings->windowHandle());
    EXPECT_EQ(settings->windowHandle()->transientParent(), shell.mainWindow().windowHandle());
    EXPECT_EQ(settings->windowModality(), Qt::NonModal) << "the main window stays usable";

    // Every Playback item, and Quit, Settings, Statistics and Help, belong to both windows.
    AppMenus& menus = *shell.mainWindow().menus();
    QList<QAction*> expected{menuItem(menus.fileMenu(), QStringLiteral("Quit")),
                             menuItem(menus.editMenu(), QStringLiteral("Settings…")),
                             menuItem(menus.viewMenu(), QStringLiteral("Statistics…")),
                             menuItem(menus.helpMenu(), QStringLiteral("QUELTO Help"))};
    for (QAction* action : menus.playbackMenu()->actions()) {
        if (!action->isSeparator()) {
            expected.append(action);
        }
    }
    for (AuxiliaryWindow* window : {statistics, settings}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        for (QAction* action : expected) {
            ASSERT_TRUE(action);
            EXPECT_TRUE(window->actions().contains(action)) << action->text().toStdString();
        }
    }

    // The keys reach the Settings window's items too. (Quit's key comes from the platform's
    // key bindings, which the offscreen platform leaves empty: Ctrl+, stands for them all.)
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == settings; }));
    QSignalSpy settingsItem(expected[1], &QAction::triggered);
    QTest::keyClick(settings, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsItem.count(), 1) << "Ctrl+, in the Settings window";
    EXPECT_EQ(shell.settingsWindow(), settings) << "still the one window";
}

// Every item of the menu bar with a key answers it in the Statistics and Settings windows too
// (New Playlist and New Label among them), read from the menus themselves; only the items that
// act on the main window itself (its library's import and scan, its full screen) stay there.
TEST_F(AppShellTest, TheAuxiliaryWindowsAnswerEveryApplicationKey)
{
    AppContext context(options());
    AppShell shell(context, {}, std::make_unique<FixedColors>());
    context.start();
    shell.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.launch().isFinished(); }, 10000));
    shell.openStatistics();
    shell.openSettings();

    struct Item {
        QAction* action;
        bool mainWindowOnly;
    };
    const QStringList mainWindowOnly{QStringLiteral("Import Folder…"),
                                     QStringLiteral("Find New Files"), QStringLiteral("Full Screen")};
    std::vector<Item> items;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu()) {
                collect(action->menu());
            } else if (!action->isSeparator() && !action->shortcuts().isEmpty()) {
                items.push_back({action, mainWindowOnly.contains(action->text())});
                // Only the key's way to the item is under test, not its work (quitting, a PDF
                // viewer, full screen).
                QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            }
        }
    };
    for (QAction* menu : shell.mainWindow().menuBar()->actions()) {
        ASSERT_TRUE(menu->menu());
        collect(menu->menu());
    }
    QStringList titles;
    for (const Item& item : items) {
        titles << item.action->text();
    }
    for (const char* title : {"New Playlist…", "New Label…", "Settings…", "Statistics…",
                              "QUELTO Help", "Import Folder…"}) {
        EXPECT_TRUE(titles.contains(QString::fromUtf8(title))) << title;
    }

    for (QWidget* window : {static_cast<QWidget*>(shell.statisticsWindow()),
                            static_cast<QWidget*>(shell.settingsWindow())}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        window->activateWindow();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }));
        for (const Item& item : items) {
            for (const QKeySequence& key : item.action->shortcuts()) {
                SCOPED_TRACE((item.action->text() + u' ' + key.toString()).toStdString());
                if (!item.action->isEnabled()) {
                    // Find New Files without a watched folder: nothing could answer.
                    ASSERT_TRUE(item.mainWindowOnly);
                    continue;
                }
                QSignalSpy triggered(item.action, &QAction::triggered);
                QTest::keySequence(window, key);
                EXPECT_EQ(triggered.count(), item.mainWindowOnly ? 0 : 1);
            }
        }
    }
}

// In every pane of the real Settings window, the wheel passing over a picker or a number field
// changes no setting and scrolls the pane; only a field the user chose takes it.
TEST_F(AppShellTest, TheWheelOverASettingsFieldScrollsThePaneAndChangesNothing)
{
    AppContext context(options());
    Preferences& prefs = context.preferences();
    // The loudness target shows only while matching is on.
    prefs.setValue(settings::kMatchLoudness.toString(), true);
    AppShell shell(context, {}, std::make_unique<FixedColors>());
    shell.show();
    shell.openSettings();
    auto* view = shell.settingsWindow()->findChild<settings::views::SettingsView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.settingsWindow()));
    int fields = 0;
    for (settings::views::SettingsSidebarRow* row : view->sidebarRows()) {
        row->click();
        QWidget* pane = view->currentPane();
        ASSERT_NE(pane, nullptr);
        QTest::qWait(20);  // curves and folders arrive
        SCOPED_TRACE(pane->metaObject()->className());
        for (QWidget* field : pane->findChildren<QWidget*>()) {
            if (!ui::takesWheelOnlyWithFocus(field) || !field->isVisibleTo(pane)) {
                continue;
            }
            ++fields;
            SCOPED_TRACE(field->metaObject()->className());
            EXPECT_EQ(field->focusPolicy(), Qt::StrongFocus);
            const auto value = [field] {
                if (auto* picker = qobject_cast<QComboBox*>(field)) {
                    return QString::number(picker->currentIndex());
                }
                if (auto* number = qobject_cast<QAbstractSpinBox*>(field)) {
                    return number->text();
                }
                return QString();
            };
            const QString before = value();
            QScrollBar* bar = quelto::test::enclosingScrollBar(field);
            ASSERT_NE(bar, nullptr);
            bar->setValue(0);
            QSignalSpy changed(&prefs, &Preferences::changed);
            quelto::test::dropFocus();
            quelto::test::turnWheel(field, 2);
            EXPECT_EQ(value(), before);
            EXPECT_EQ(changed.count(), 0);
            if (bar->maximum() > 0) {
                EXPECT_GT(bar->value(), 0) << "the pane scrolled";
            }
        }
    }
    EXPECT_GE(fields, 4) << "General, Audio and Playback hold pickers";
}

// The Statistics window opens inside the screen's available area, over the main window: on a
// 1,600 × 1,000 screen it ran 15 px past the bottom edge. Cases with a title bar of 30 px.
TEST(AuxiliaryWindowPlacementTest, OpensInsideTheAvailableAreaOverTheMainWindow)
{
    struct Case {
        const char* name;
        QRect available;
        QRect mainFrame;  // empty: no main window on show
        QSize expectedSize;
        bool centred;  // on the main window (or the area): it fits there
    };
    const QMargins frame(1, 30, 1, 1);
    const QSize wanted(1100, 800);
    const QSize minimum(900, 600);
    const Case cases[] = {
        {"room, main window centred", {0, 0, 1600, 1000}, {159, 69, 1282, 831}, {1100, 800}, true},
        {"main window at the top", {0, 0, 1600, 1000}, {0, 0, 1282, 831}, {1100, 800}, true},
        {"main window low and right", {0, 0, 1600, 1000}, {400, 300, 1282, 831}, {1100, 800}, false},
        {"panel at the top", {0, 32, 1600, 968}, {0, 32, 1282, 831}, {1100, 800}, false},
        {"laptop screen", {0, 27, 1366, 741}, {0, 27, 1282, 741}, {1100, 710}, false},
        {"no main window", {0, 0, 1600, 1000}, {}, {1100, 800}, true},
        {"second screen", {1600, 0, 1920, 1080}, {1700, 100, 1282, 831}, {1100, 800}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = ui::geometryOver(wanted, minimum, c.available, c.mainFrame, frame);
        EXPECT_EQ(placed.size(), c.expectedSize);
        const QRect framed = placed.marginsAdded(frame);
        EXPECT_TRUE(c.available.contains(framed))
            << "frame at " << framed.x() << "," << framed.y() << ", " << framed.width() << "x"
            << framed.height();
        if (c.centred) {
            const QRect over = c.mainFrame.isEmpty() ? c.available : c.mainFrame;
            EXPECT_LE((framed.center() - over.center()).manhattanLength(), 2);
        }
    }
    // A screen smaller than the minimum: the window keeps its minimum and its title bar.
    const QRect tiny(0, 0, 800, 560);
    const QRect placed = ui::geometryOver(wanted, minimum, tiny, {0, 0, 800, 560}, frame);
    EXPECT_EQ(placed.size(), minimum);
    EXPECT_EQ(placed.marginsAdded(frame).topLeft(), tiny.topLeft());
}

// The main window's size is a wish: kept where it fits the available area with the window
// manager's frame, shrunk where it does not (on a 1,366 × 768 screen it opened 800 high from
// y = 20, the player bar cut off), and a size or place restored from elsewhere is brought
// inside too. A title bar of 20 px, borders of 1 and a bottom edge of 5.
TEST(MainWindowFitTest, KeepsItsSizeWhereItFitsAndShrinksToTheAvailableAreaWhereNot)
{
    const QMargins frame(1, 20, 1, 5);
    const QSize minimum(500, 379);
    struct Case {
        const char* name;
        QRect geometry;
        QRect available;
        QRect fitted;
    };
    const Case cases[] = {
        {"room for the default", {1, 20, 1280, 800}, {0, 0, 1600, 1000}, {1, 20, 1280, 800}},
        {"laptop screen", {1, 20, 1280, 800}, {0, 0, 1366, 768}, {1, 20, 1280, 743}},
        {"panel at the top", {1, 20, 1280, 800}, {0, 27, 1366, 741}, {1, 47, 1280, 716}},
        {"restored past the right edge", {900, 100, 1000, 600}, {0, 0, 1366, 768},
         {365, 100, 1000, 600}},
        {"restored larger than the screen", {-40, -10, 2000, 1400}, {0, 0, 1366, 768},
         {1, 20, 1364, 743}},
        {"screen below the minimum", {1, 20, 1280, 800}, {0, 0, 480, 360}, {1, 20, 500, 379}},
        {"second screen", {1700, 100, 1280, 800}, {1600, 0, 1920, 1080}, {1700, 100, 1280, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::fittedGeometry(c.geometry, minimum, c.available, frame), c.fitted);
    }
}

// The window manager's frame as the window keeper reads it. Between mapping the main window and
// framing it, Openbox under load left a frame of 1×1 at the corner for a moment; taken for the
// frame, the window was never fitted again once the real one came, and it stayed at y = 0 with
// its title bar above a 1,366 × 768 screen (4 launches of 10). A frame that does not hold the
// window is no frame yet.
TEST(MainWindowFitTest, TakesOnlyAFrameThatHoldsTheWindow)
{
    struct Case {
        const char* name;
        QRect frame;
        QRect window;
        QMargins margins;
    };
    const Case cases[] = {
        {"framed", {0, 0, 1282, 768}, {1, 20, 1280, 743}, {1, 20, 1, 5}},
        {"framed above the screen", {-1, -20, 1282, 793}, {0, 0, 1280, 768}, {1, 20, 1, 5}},
        {"not framed yet", {0, 0, 1280, 768}, {0, 0, 1280, 768}, {}},
        {"a corner of 1 x 1", {0, 0, 1, 1}, {0, 0, 1280, 768}, {}},
        {"shorter than the window", {0, 0, 1282, 700}, {1, 20, 1280, 743}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::frameAround(c.frame, c.window), c.margins);
    }
}

// Help that nothing on the desktop opens is not a silent line on stderr: an alert over the window
// says so and where the document lies. A document that opened, or one that is missing, shows
// nothing.
TEST(HelpDocumentAlertTest, SaysSoWhenNoApplicationOpensTheDocument)
{
    QTemporaryDir folder;
    QFile pdf(folder.filePath(QStringLiteral("quelto-faq.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    struct Case {
        const char* name;
        const char* document;
        bool opens;
        bool alert;
    };
    for (const Case& c : {Case{"no viewer", "quelto-faq", false, true},
                          Case{"opened", "quelto-faq", true, false},
                          Case{"missing", "quelto-user-guide", true, false}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.show();
        openHelpDocument(&window, QString::fromLatin1(c.document), {folder.path()},
                         [&c](const QUrl&) { return c.opens; });
        auto* alert = window.findChild<QMessageBox*>();
        ASSERT_EQ(alert != nullptr, c.alert);
        if (alert) {
            EXPECT_EQ(alert->text(), QStringLiteral("Can't Open Help"));
            EXPECT_TRUE(alert->informativeText().startsWith(
                QStringLiteral("No application on this computer opens PDF files.")));
            EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("quelto-faq.pdf")));
            EXPECT_TRUE(alert->isVisible());
            alert->reject();
        }
    }
}

// The alert's path is what the user must open by hand: shown whole, wrapped inside the alert's
// width rather than cut ("…/bui…o/help/quelto-user-guide.pdf"), and selectable to copy.
TEST(HelpDocumentAlertTest, ShowsThePathWholeWrappedAndSelectable)
{
    QTemporaryDir root;
    const QString folder =
        root.filePath(QStringLiteral("build-release-with-debug-info/share/quelto/help/documents"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile pdf(QDir(folder).filePath(QStringLiteral("quelto-user-guide.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    const QString path = QFileInfo(pdf).absoluteFilePath();
    ASSERT_GT(path.size(), 80);

    QWidget window;
    window.show();
    openHelpDocument(&window, QStringLiteral("quelto-user-guide"), {folder},
                     [](const QUrl&) { return false; });
    auto* alert = window.findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().contains(path)) << alert->informativeText().toStdString();
    auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(path));
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    // Wrapped, not one line running past the alert.
    EXPECT_LE(label->width(), 420);
    EXPECT_GT(label->height(), 3 * label->fontMetrics().height());
    EXPECT_LE(alert->width(), 640);
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        EXPECT_TRUE(alert->grab().save(shots + QStringLiteral("/help_alert_path.png")));
    }
    alert->reject();
}

TEST_F(AppShellTest, ASecondLaunchBringsTheMainWindowBack)
{
    AppContext context(options());
    AppShell shell(context, {}, std::make_unique<FixedColors>());
    shell.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return context.bootstrap().state() == storage::DatabaseBootstrap::State::Ready; },
        10000));
    EXPECT_TRUE(context.instanceChannel().isListening());
    MainWindow& window = shell.mainWindow();
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());

    // A second launch on the same library, from another thread so that this one can answer.
    const AppContext::Options second = options();
    QFuture<bool> handedOver =
        QtConcurrent::run([second] { return AppContext::handOverToRunningInstance(second); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return handedOver.isFinished(); }, 10000));
    EXPECT_TRUE(handedOver.result());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible() && !window.isMinimized(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000));
}

TEST_F(AppShellTest, ALibraryHeldWithoutAnswerShowsLockedWithoutAReset)
{
    // Something else holds the library and listens to no one.
    storage::DatabaseManager holder(dir.filePath(QStringLiteral("quelto")));
    ASSERT_FALSE(holder.claimLibrary());
    EXPECT_FALSE(AppContext::handOverToRunningInstance(options()));

    AppContext context(options());
    AppShell shell(context, {}, std::make_unique<FixedColors>());
    shell.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return context.bootstrap().state() == storage::DatabaseBootstrap::State::Failed; },
        10000));
    EXPECT_FALSE(context.instanceChannel().isListening()) << "the library is not this process's";
    auto* screen = qobject_cast<storage::RecoveryScreen*>(shell.mainWindow().rootView()->recoveryScreen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->explanation().title, QStringLiteral("Library Is Locked"));
    EXPECT_EQ(screen->resetButton(), nullptr);
    EXPECT_TRUE(screen->retryButton() && screen->showInFileManagerButton() && screen->quitButton());
}

// While the recovery screen shows there is no library: the Settings window's library actions
// are disabled, as the File menu's are. Once a reset opens a new library they work again, and
// the Data pane forgets what a run said of the library that failed.
TEST_F(AppShellTest, SettingsLeaveTheLibraryAloneWhileItIsNotOpen)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("quelto"))));
    {
        QFile broken(dir.filePath(QStringLiteral("quelto/library.sqlite")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(8192, 'x'));
    }
    AppContext context(options());
    AppShell shell(context, {}, std::make_unique<FixedColors>());
    context.start();
    shell.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return context.bootstrap().state() == storage::DatabaseBootstrap::State::Failed; },
        10000));

    shell.openSettings();
    ASSERT_TRUE(shell.settingsWindow());
    auto* view = shell.settingsWindow()->findChild<settings::views::SettingsView*>();
    ASSERT_TRUE(view);
    const auto showPane = [view](const QString& title) {
        for (settings::views::SettingsSidebarRow* row : view->sidebarRows()) {
            if (row->text() == title) {
                row->click();
            }
        }
    };
    showPane(QStringLiteral("General"));
    auto* folders = view->currentPane()->findChild<settings::views::WatchedFoldersSection*>();
    ASSERT_TRUE(folders);
    EXPECT_FALSE(folders->addButton()->isEnabled());
    EXPECT_FALSE(folders->findButton()->isEnabled());

    showPane(QStringLiteral("Data"));
    auto* data = qobject_cast<settings::views::DataPane*>(view->currentPane());
    ASSERT_TRUE(data);
    using settings::MaintenanceRun;
    for (int i = 0; i < settings::kMaintenanceRunCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(data->runSection(static_cast<MaintenanceRun>(i))->button()->isActionEnabled());
    }
    for (auto kind : {settings::views::DataExport::Tracks, settings::views::DataExport::Playlists}) {
        EXPECT_FALSE(data->exportButton(kind)->isActionEnabled());
    }
    EXPECT_FALSE(data->resetButton()->isActionEnabled());
    EXPECT_TRUE(data->columnsSection()->button()->isActionEnabled()) << "settings only";

    // A run that reached the library anyway (before this was so) says it could not read it.
    settings::views::BulkActionSection* waveforms = data->runSection(MaintenanceRun::Waveforms);
    ASSERT_TRUE(context.maintenance().start(MaintenanceRun::Waveforms));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !context.maintenance().state(MaintenanceRun::Waveforms).running; }, 10000));
    EXPECT_TRUE(waveforms->statusLabel()->text().startsWith(QStringLiteral("Error")));

    context.bootstrap().resetLocalLibrary();
    ASSERT_EQ(context.bootstrap().state(), storage::DatabaseBootstrap::State::Ready);
    EXPECT_TRUE(QTest::qWaitFor([&] { return waveforms->button()->isActionEnabled(); }, 10000));
    EXPECT_TRUE(waveforms->statusLabel()->text().isEmpty());
    EXPECT_TRUE(data->exportButton(settings::views::DataExport::Tracks)->isActionEnabled());
    EXPECT_TRUE(data->resetButton()->isActionEnabled());
    showPane(QStringLiteral("General"));
    folders = view->currentPane()->findChild<settings::views::WatchedFoldersSection*>();
    ASSERT_TRUE(folders);
    EXPECT_TRUE(folders->addButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return context.launch().isFinished(); }, 20000));
}

TEST_F(AppShellTest, AnalysisInFlightAtLaunchShowsTheAnalysisPanel)
{
    {
        storage::DatabaseManager manager(dir.filePath(QStringLiteral("quelto")));
        ASSERT_TRUE(manager.setup());
        storage::Track track;
        track.id = storage::TrackId{QStringLiteral("T1")};
        track.filePath = dir.filePath(QStringLiteral("gone.wav"));
        track.fileBookmark = QByteArray("not a bookmark");
        track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
        ASSERT_TRUE(
            manager.pool()->write([&track](SQLite::Database& db) { return track.insert(db); }));
    }
    AppContext context(options());
    AppShell shell(context, {}, std::make_unique<FixedColors>());
    context.start();
    shell.show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const ContentView* content = shell.mainWindow().rootView()->content();
            return content && content->analysisPanel();
        },
        20000));
    const ContentView* content = shell.mainWindow().rootView()->content();
    EXPECT_TRUE(qobject_cast<analysis::AnalysisPanel*>(content->analysisPanel()));
    // The unreachable file ends the analysis; the panel goes with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !content->analysisPanel()->isVisible(); }, 20000));
}

}  // namespace
}  // namespace quelto::app
