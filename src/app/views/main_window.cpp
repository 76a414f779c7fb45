/*
 * Joins the root view, the menu bar and the update presenter into one window, and routes what they
 * ask for to the services and actions given at construction. The root view is made first, since
 * the menu context asks it whether content is showing and its contentShownChanged refreshes the
 * menus. It takes makeContent as a factory, and the content made there starts the launch sequence
 * through its appeared signal. The services are held by reference, so they have to outlive the
 * window.
 */
#include "app/views/main_window.h"

#include <QMenuBar>

#include "app/help_documents.h"
#include "app/launch_sequence.h"
#include "app/main_window_state.h"
#include "app/shell_models.h"
#include "app/views/about_dialog.h"
#include "app/views/app_menus.h"
#include "app/views/import_panels.h"
#include "app/views/root_view.h"
#include "app/views/shell_texts.h"
#include "app/views/update_presenter.h"
#include "storage/database_bootstrap.h"
#include "storage/views/recovery_screen.h"
#include "ui/views/screen_fit.h"

namespace quelto::app {

namespace {

QWidget* recoveryScreen(storage::DatabaseBootstrap& bootstrap, QWidget* parent)
{
    return new storage::RecoveryScreen(bootstrap.error().value_or(Error{}), bootstrap, parent);
}

}  // namespace

MainWindow::MainWindow(Services services, Actions actions, ShellScreens screens, QWidget* parent)
    : QMainWindow(parent),
      m_services(services),
      m_actions(std::move(actions)),
      m_screens(std::move(screens))
{
    setWindowTitle(texts::kAppName.toString());
    // The default size where the screen has room for it; shrunk to the screen's available area
    // where it has not, as any size the window is given before it shows.
    resize(1280, 800);
    ui::fitOnScreen(this);

    // A recovery factory among the screens takes precedence. The default is wrapped by hand
    // because both branches of the conditional need one type.
    RootView::RecoveryFactory recovery =
        m_screens.recovery ? m_screens.recovery : RootView::RecoveryFactory(recoveryScreen);
    m_root = new RootView(
        m_services.bootstrap, [this](QWidget* host) { return makeContent(host); },
        std::move(recovery), this);
    setCentralWidget(m_root);

    // The values go in by position, so they keep the order of the context's fields. The
    // full-screen entry flips one bit of the window state and leaves the others, so a maximized
    // window is still marked maximized underneath.
    AppMenus::Context context{
        m_services.bus,
        m_services.models,
        m_services.playback,
        m_services.updater,
        m_services.preferences,
        [this] { return m_root->isShowingContent(); },
        [this] { showAbout(); },
        m_actions.openSettings,
        [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); },
        m_actions.quit,
        m_actions.openHelpDocument,
        m_actions.openWebLink,
        [this] { return chooseFilesAndFolders(this); },
        onThisWindow(m_actions.exportTracks),
        onThisWindow(m_actions.exportLabels),
        onThisWindow(m_actions.exportSubmissions),
        onThisWindow(m_actions.exportPlaylists),
    };
    m_menus = new AppMenus(std::move(context), menuBar(), this);
    // The library's File items follow the library as it opens or fails (their shortcuts work
    // while the menu is closed).
    connect(m_root, &RootView::contentShownChanged, m_menus, &AppMenus::refresh);
    m_updates = new UpdatePresenter(m_services.updater, this, m_actions.openWebLink, this);
}

MainWindow::~MainWindow() = default;

std::function<void()> MainWindow::onThisWindow(const std::function<void(QWidget* parent)>& action)
{
    // Wrapping an empty action would give a callable that is not empty, and the menus could no
    // longer tell that the item has nothing to run.
    if (!action) {
        return {};
    }
    return [this, action] { action(this); };
}

ContentView* MainWindow::makeContent(QWidget* parent)
{
    ContentView::Actions actions{
        m_actions.openSettings,
        [open = m_actions.openHelpDocument] {
            if (open) {
                open(QString::fromLatin1(kUserGuide));
            }
        },
    };
    auto* content = new ContentView(m_services.bus, m_services.models, m_services.updater,
                                    std::move(actions), m_screens, parent);
    connect(&content->state(), &MainWindowState::openStatisticsRequested, this, [this] {
        if (m_actions.openStatistics) {
            m_actions.openStatistics();
        }
    });
    // The launch runs when the content first appears, once per process.
    connect(content, &ContentView::appeared, &m_services.launch, &LaunchSequence::start);
    return content;
}

void MainWindow::showAbout()
{
    // open() returns at once, so the dialog is on the heap and deletes itself when closed; each
    // call makes a new one.
    auto* about = new AboutDialog(m_actions.openWebLink, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

}  // namespace quelto::app
