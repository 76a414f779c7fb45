#include "app/views/app_shell.h"

#include <qcoro/qcorofuture.h>

#include <QPointer>
#include <QApplication>
#include <QSet>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "analysis/views/analysis_panel.h"
#include "app/app_context.h"
#include "app/app_links.h"
#include "app/app_notifications.h"
#include "app/main_window_state.h"
#include "analysis/waveform_peaks_cache.h"
#include "platform/mount_watcher.h"
#include "storage/database_manager.h"
#include "app/help_documents.h"
#include "app/library_shell_models.h"
#include "labels/labels_view_model.h"
#include "library/filter_vocabulary.h"
#include "library/library_browser_engine.h"
#include "playback/playback_service.h"
#include "app/shell_models.h"
#include "app/views/app_menus.h"
#include "app/views/auxiliary_window.h"
#include "app/views/labels_tab_factory.h"
#include "app/curve_sheet_links.h"
#include "curves/views/curve_sheets.h"
#include "app/views/library_tab.h"
#include "app/views/main_window.h"
#include "app/views/my_tracks_tab.h"
#include "app/views/row_menu_links.h"
#include "app/views/settings_screen.h"
#include "app/views/player_bar_factory.h"
#include "app/views/shell_texts.h"
#include "import/views/import_progress_sheet.h"
#include "submissions/submissions_view_model.h"
#include "submissions/views/submissions_tab.h"
#include "platform/file_manager.h"
#include "platform/instance_channel.h"
#include "platform/logger.h"
#include "labels/labels_view_model.h"
#include "stats/stats_model.h"
#include "stats/views/csv_export.h"
#include "stats/views/library_stats_view.h"
#include "ui/system_colors.h"
#include "ui/theme_manager.h"
#include "ui/views/confirmation_alert.h"
#include "values/link_address.h"

namespace quelto::app {

namespace {

using namespace Qt::StringLiterals;

// How long after the application becomes active the auxiliary windows are brought forward.
constexpr int kRefrontDelayMs = 50;

// How long after a closed window's keyboard went back to the frontmost window the window
// manager's own late answer (giving it to the main window) is still taken for one.
constexpr int kLateFallbackMs = 500;

// The window's cancel-impact query as the analysis panel awaits it.
QCoro::Task<CancelAnalysisImpact> cancelImpact(std::function<QFuture<CancelAnalysisImpact>()> fetch)
{
    QFuture<CancelAnalysisImpact> future = fetch();
    co_return co_await future;
}

// An auxiliary window's content; the constructor fills every factory, and each builds a view.
QWidget* windowContent(const std::function<QWidget*(QWidget*)>& factory)
{
    Q_ASSERT(factory);
    QWidget* content = factory(nullptr);
    Q_ASSERT_X(content, "AppShell", "a window's view factory built nothing");
    return content;
}

// Shows a file in the file manager without waiting for it; without one, opens its folder.
void revealFile(const QString& filePath) { showInFileManager(filePath); }

// What the Labels tab takes from the submission store and the CSV export.
LabelsTabHooks labelsTabHooks(AppContext& context, QWidget* parent)
{
    LabelsTabHooks hooks;
    submissions::SubmissionsViewModel& store = context.submissions();
    hooks.exportLabels = [&context, window = QPointer<QWidget>(parent)](const QStringList& ids,
                                                                        const QString& fileTag) {
        // "labels" comes with every live id: export them all.
        const bool filtered = fileTag.endsWith(QLatin1String("-filtered"));
        stats::csvExportLabels(context.database().pool(),
                               filtered ? std::optional<QStringList>(ids) : std::nullopt, fileTag,
                               window ? window->window() : nullptr);
    };
    hooks.comparisonSheet = [sheetLinks = curveSheetLinks(context)](const QStringList& labelNames,
                                                                    QWidget* owner) {
        return curves::openLabelComparison(sheetLinks, labelNames, owner);
    };
    addLabelInspector(context, hooks);
    hooks.submittedLabelIds = [&store] {
        QSet<QString> ids;
        for (const auto& pair : store.livePairs()) {
            ids.insert(pair.second);
        }
        return ids;
    };
    hooks.observeSubmissions = [&store](QWidget* tab, std::function<void()> changed) {
        QObject::connect(&store, &submissions::SubmissionsViewModel::submissionsChanged, tab,
                         [changed = std::move(changed)] { changed(); });
    };
    return hooks;
}

// The A&R Tracker tab on the submission store; it answers requests to open a submission.
QWidget* makeSubmissionsTab(AppContext& context, QWidget* parent)
{
    submissions::SubmissionsTab::Links links;
    links.store = &context.submissions();
    library::LibraryViewModel* library = context.library().library();
    links.tracks = library ? &library->tracks() : nullptr;
    links.labels = &context.labels();
    links.preferences = &context.preferences();
    links.openLink = [](const QUrl& link) { openLink(link); };
    // No ids means every submission; the filtered tag always carries the visible ones.
    links.exportSubmissions = [&context, window = QPointer<QWidget>(parent)](
                                  const QStringList& ids, const QString& fileTag) {
        const bool filtered = fileTag.endsWith(QLatin1String("-filtered"));
        stats::csvExportSubmissions(context.database().pool(),
                                    filtered ? std::optional<QStringList>(ids) : std::nullopt,
                                    fileTag, window ? window->window() : nullptr);
    };
    auto* view = new submissions::SubmissionsTab(std::move(links), parent);
    context.bus().observe(note::kOpenSubmissionInTracker, view, [view](const UserInfo& info) {
        if (const std::optional<QString> id = textEntry(info, info::kSubmissionId)) {
            view->openSubmission(*id);
        }
    });
    return view;
}

// The top-level widget of `window`; null for a window of no widget.
QWidget* windowOf(const QWindow* window)
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        if (widget->windowHandle() == window) {
            return widget;
        }
    }
    return nullptr;
}

// Whether `window` is a kind of window the user works in and that takes the keyboard when it
// comes to the front: a window, a dialog or a sheet (not a menu, a popup or a tooltip).
bool isWorkWindow(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return window->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) &&
           !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

// Whether `window` can take the keyboard now: such a window, shown and not minimised.
bool takesKeyboard(const QWidget* window)
{
    return isWorkWindow(window) && window->isVisible() && !window->isMinimized();
}

// Whether `window` is a sheet or an alert of `owner`: a modal window over it.
bool isPromptOf(const QWidget* window, const QWidget* owner)
{
    const QWidget* parent = window->parentWidget();
    return window->windowModality() != Qt::NonModal && parent != nullptr &&
           parent->window() == owner;
}

// The open prompt that blocks `window`, as Qt blocks input: an application-modal prompt every
// other window, a window-modal one the windows whose chain of parents meets its own (its parent
// window and the windows beside it there). Null when `window` takes input.
QWidget* promptBlocking(QWidget* window)
{
    QWidget* prompt = QApplication::activeModalWidget();
    if (prompt == nullptr || !prompt->isVisible()) {
        return nullptr;
    }
    for (const QWidget* w = window; w != nullptr; w = w->parentWidget()) {
        if (w == prompt) {
            return nullptr;  // the prompt itself, or a window of its own (a menu, a popup)
        }
    }
    if (prompt->windowModality() == Qt::ApplicationModal) {
        return prompt;
    }
    QSet<const QWidget*> promptChain;
    for (const QWidget* w = prompt->parentWidget(); w != nullptr; w = w->parentWidget()) {
        promptChain.insert(w->window());
    }
    for (const QWidget* w = window; w != nullptr; w = w->parentWidget()) {
        if (promptChain.contains(w->window())) {
            return prompt;
        }
    }
    return nullptr;
}

}  // namespace

void openHelpDocument(QWidget* window, const QString& name, const QStringList& folders,
                      const UrlOpener& opener)
{
    if (openBundledPDF(name, folders, opener) != HelpDocumentOutcome::NoViewer) {
        return;
    }
    const QString path = bundledDocumentPath(name, folders);
    // The path is what the user needs: whole, and selectable to copy it.
    ui::Notice notice{texts::kHelpCantOpenTitle.toString(),
                      texts::kHelpCantOpenMessage.toString().arg(path), texts::kOk.toString()};
    notice.wholeMessage = true;
    ui::openNotice(window, notice);
}

AppShell::AppShell(AppContext& context, ShellScreens screens,
                   std::unique_ptr<ui::SystemColorSource> systemColors)
    : m_context(context), m_screens(std::move(screens)), m_systemColors(std::move(systemColors)),
      m_readStacking(windowSystemStacking)
{
    if (!m_systemColors) {
        m_systemColors = std::make_unique<ui::PlatformColorSource>();
    }
    m_themeManager = std::make_unique<ui::ThemeManager>(context.preferences(), *m_systemColors);
    if (!m_screens.importSheet) {
        m_screens.importSheet = [&context](QWidget* parent) -> QDialog* {
            ShellModels& models = context.models();
            return new import::ImportProgressSheet(
                context.importSession(), context.preferences(),
                [&models] { models.cancelImport(); }, parent);
        };
    }
    if (!m_screens.analysisPanel) {
        m_screens.analysisPanel = [&context](const AnalysisPanelActions& actions,
                                             QWidget* parent) -> QWidget* {
            analysis::AnalysisPanel::Actions panelActions{
                actions.showFailures,
                [fetch = actions.fetchCancelImpact]() { return cancelImpact(fetch); },
                actions.cancel,
            };
            return new analysis::AnalysisPanel(context.library().analysisWorker(),
                                               std::move(panelActions), parent);
        };
    }
    if (!m_screens.tabView) {
        m_screens.tabView = [&context](AppTab tab, MainWindowState& state,
                                       QWidget* parent) -> QWidget* {
            if (tab == AppTab::Submissions) {
                return makeSubmissionsTab(context, parent);
            }
            if (tab == AppTab::Labels) {
                return makeLabelsTab(context, state, parent, labelsTabHooks(context, parent));
            }
            if (tab == AppTab::MyTracks) {
                return makeMyTracksTab(context, state, revealFile, parent);
            }
            if (tab != AppTab::Library) {
                return nullptr;
            }
            playback::PlaybackControls& playback = context.playback();
            OnboardingPage::Actions actions{
                {},
                [&playback] { playback.applyLoudnessMatching(); },
                [host = QPointer<QWidget>(parent)] {
                    openHelpDocument(host ? host->window() : nullptr,
                                     QString::fromLatin1(kUserGuide));
                },
            };
            NotificationBus& bus = context.bus();
            MountWatcher& mounts = context.mounts();
            LibraryTab::Links links;
            links.library = context.library().library();
            links.state = &state;
            links.bus = &bus;
            links.pool = context.database().pool();
            links.peaks = &context.peaksCache();
            links.artworkCache = &context.artworkCache();
            links.mounts = [&mounts] { return mounts.table(); };
            links.mountWatcher = &mounts;
            links.postUnreachable = [&bus](const QString& trackId, const QString& title) {
                bus.post(note::kTrackUnreachable, {{QStringLiteral("trackID"), trackId},
                                                   {QStringLiteral("title"), title},
                                                   {QStringLiteral("alert"), false}});
            };
            links.revealFile = revealFile;
            links.labels = &context.labels();
            const RowMenuLinks rowLinks = rowMenuLinks(context, parent);
            links.liveSubmissions = rowLinks.liveSubmissions;
            links.createSubmissions = rowLinks.createSubmissions;
            links.createAndOpenSubmission = rowLinks.createAndOpenSubmission;
            links.compareProfiles = rowLinks.compareProfiles;
            links.createCustomCurve = rowLinks.createCustomCurve;
            links.play = rowLinks.play;
            links.togglePlayPause = rowLinks.togglePlayPause;
            links.spectrumCache = &context.spectrumCache();
            links.openLink = [](const QUrl& url) { openLink(url); };
            links.normalizeLink = [](const std::optional<QString>& link) { return normalizedLinkURL(link); };
            links.exportTracks = [&context](const std::optional<QStringList>& ids,
                                            const QString& fileTag, QWidget* owner) {
                stats::csvExportTracks(context.database().pool(), ids, fileTag, owner);
            };
            auto* view = new LibraryTab(context.models(), context.preferences(), std::move(actions),
                                        &context.importSession(), std::move(links), parent);
            QObject::connect(&mounts, &MountWatcher::tableChanged, view, &LibraryTab::followMounts);
            // "Own Work – Not Submitted" leaves out the tracks of live submissions, as they
            // are now: every publication of the store is read again.
            submissions::SubmissionsViewModel& store = context.submissions();
            const auto followSubmissions = [view, &store] {
                view->engine().setSubmittedTrackIds(
                    library::liveSubmissionTrackIds(store.submissions()));
            };
            QObject::connect(&store, &submissions::SubmissionsViewModel::submissionsChanged, view,
                             followSubmissions);
            QObject::connect(&store, &submissions::SubmissionsViewModel::submissionReplaced, view,
                             followSubmissions);
            followSubmissions();
            // The table marks the player's track and shows whether it plays.
            const auto followPlayer = [view, &playback] {
                view->setCurrentTrack(playback.hasCurrentTrack()
                                          ? std::optional<QString>(playback.currentTrackId())
                                          : std::nullopt,
                                      playback.isPlaying());
            };
            QObject::connect(&playback, &playback::PlaybackControls::currentTrackIdChanged, view,
                             followPlayer);
            QObject::connect(&playback, &playback::PlaybackControls::playingChanged, view,
                             followPlayer);
            followPlayer();
            return view;
        };
    }

    if (!m_screens.settings) {
        m_screens.settings = [this, &context](QWidget* parent) {
            return makeSettingsScreen(context, *m_themeManager, parent);
        };
    }

    if (!m_screens.statistics) {
        m_screens.statistics = [&context](QWidget* parent) -> QWidget* {
            stats::StatsModel::Sources sources;
            if (library::LibraryViewModel* library = context.library().library()) {
                sources.tracks = &library->tracks();
            }
            sources.labels = &context.labels();
            submissions::SubmissionsViewModel& store = context.submissions();
            sources.submissions = [&store] { return store.submissions(); };
            NotificationBus& bus = context.bus();
            stats::LibraryStatsView::Actions actions{
                [&bus](const QString& rawFilter) {
                    bus.post(note::kApplyActionFilter, {{QStringLiteral("filter"), rawFilter}});
                },
                revealFile,
            };
            auto* model = new stats::StatsModel(std::move(sources));
            // A whole new list, and one submission saved in place (a new status in the
            // tracker): the status counts follow both.
            QObject::connect(&store, &submissions::SubmissionsViewModel::submissionsChanged, model,
                             &stats::StatsModel::submissionsChanged);
            QObject::connect(&store, &submissions::SubmissionsViewModel::submissionReplaced, model,
                             &stats::StatsModel::submissionsChanged);
            auto* view = new stats::LibraryStatsView(*model, std::move(actions), parent);
            model->setParent(view);
            return view;
        };
    }

    if (!m_screens.playerBar) {
        m_screens.playerBar = [&context](MainWindowState& state, QWidget* parent) {
            return makePlayerBar(context, state, parent);
        };
    }

    MainWindow::Services services{
        context.bootstrap(), context.bus(),         context.models(), context.playback(),
        context.updater(),   context.preferences(), context.launch(),
    };
    MainWindow::Actions actions;
    actions.openSettings = [this] { openSettings(); };
    actions.openStatistics = [this] { openStatistics(); };
    actions.openHelpDocument = [this](const QString& document) {
        openHelpDocument(m_mainWindow.get(), document);
    };
    actions.openWebLink = [](const QUrl& link) { openLink(link); };
    actions.quit = [] { QApplication::closeAllWindows(); };
    storage::DatabaseManager& database = context.database();
    actions.exportTracks = [&database](QWidget* parent) {
        stats::csvExportTracks(database.pool(), std::nullopt, u"tracks"_s, parent);
    };
    actions.exportLabels = [&database](QWidget* parent) {
        stats::csvExportLabels(database.pool(), std::nullopt, u"labels"_s, parent);
    };
    actions.exportSubmissions = [&database](QWidget* parent) {
        stats::csvExportSubmissions(database.pool(), std::nullopt, u"submissions"_s, parent);
    };
    actions.exportPlaylists = [&database](QWidget* parent) {
        stats::csvExportPlaylists(database.pool(), parent);
    };
    m_mainWindow = std::make_unique<MainWindow>(services, std::move(actions), m_screens);
    // A track that could not start (no audio output, a file that does not decode) is named in
    // an alert; the library keeps the track as it is.
    connect(&context.playback(), &playback::PlaybackService::failureMessageChanged,
            m_mainWindow.get(),
            [window = m_mainWindow.get(), &player = context.playback()](const QString& message) {
                if (message.isEmpty()) {
                    return;
                }
                ui::Notice notice{texts::kPlaybackAlertTitle.toString(), message,
                                  texts::kOk.toString()};
                notice.name = player.failureName();
                ui::openNotice(window, notice);
            });

    connect(&context.instanceChannel(), &InstanceChannel::raiseRequested, this, [this] {
        Logger::app().info(QStringLiteral("A second launch brought the window to the front"));
        bringMainWindowToFront();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AppShell::followActiveWindow);
    // Prompts come from many views; the shell sees each one shown and hidden.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    QTimer::singleShot(kRefrontDelayMs, this, &AppShell::refrontAuxiliaryWindows);
                }
            });
}

AppShell::~AppShell()
{
    // Windows closing with the shell are not followed.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    // The auxiliary windows are children of the main window and go with it.
    m_mainWindow.reset();
}

void AppShell::show() { m_mainWindow->show(); }

void AppShell::openStatistics()
{
    if (!m_statistics) {
        m_statistics =
            new AuxiliaryWindow(texts::kStatisticsWindow.toString(),
                                windowContent(m_screens.statistics),
                                QSize(900, 600), QSize(1100, 800), m_mainWindow.get());
    }
    takeApplicationShortcuts(*m_statistics);
    m_statistics->present();
}

void AppShell::openSettings()
{
    if (!m_settings) {
        // A dialog of the main window: the window manager keeps it in front of that window
        // when the main window is clicked or shows an alert or a sheet.
        m_settings = new AuxiliaryWindow(
            texts::kSettingsWindow.toString(),
            windowContent(m_screens.settings),
            QSize(680, 520), QSize(680, 520), m_mainWindow.get(), Qt::Dialog);
        // The panes are laid out for this one size: the window does not resize.
        m_settings->setFixedSize(680, 520);
    }
    takeApplicationShortcuts(*m_settings);
    m_settings->present();
}

void AppShell::takeApplicationShortcuts(AuxiliaryWindow& window)
{
    // The menu bar's shortcuts reach only the main window; the same actions on this window
    // answer the same keys while it is the active one. Taken again at each opening, from the
    // menus as they are then.
    if (AppMenus* menus = m_mainWindow->menus()) {
        window.addActions(menus->applicationWideActions());
    }
}

void AppShell::followActiveWindow(QWindow* focus)
{
    if (focus == nullptr) {
        return;  // another application took the focus: the last window of ours stays known
    }
    QWidget* active = windowOf(focus);
    if (active == nullptr) {
        return;
    }
    if (QWidget* prompt = promptBlocking(active)) {
        // The window manager gave the keyboard to a window that the prompt blocks (the main
        // window, before or after the prompt itself, or the window whose key opened it): keys
        // typed there go nowhere, so the prompt takes them.
        prompt->raise();
        prompt->activateWindow();
        return;
    }
    if (m_returning) {
        if (active == m_returning->to) {
            if (!m_returning->reached) {
                m_returning->reached = QDeadlineTimer(kLateFallbackMs);
            }
        } else if (active == m_mainWindow.get() &&
                   (!m_returning->reached || !m_returning->reached->hasExpired()) &&
                   stackingNow().constLast() != active) {
            // The window manager's own answer to the closed window, early or late: the main
            // window, left under the others, has the keyboard. The return is made again. (A
            // click on the main window raises it: that one is the user's.)
            returnKeyboard();
            return;
        } else {
            m_returning.reset();
        }
    }
    m_lastActive = active;
    m_activeOrder.removeAll(QPointer<QWidget>(active));
    m_activeOrder.removeAll(QPointer<QWidget>());
    m_activeOrder.append(active);
}

void AppShell::followPromptShown(QWidget* prompt)
{
    // The main window's keys are blocked while its sheet or alert is up: Quit still answers (an
    // import's progress sheet can stay up for many minutes).
    AppMenus* menus = m_mainWindow->menus();
    if (menus != nullptr && menus->quitItem() != nullptr &&
        !prompt->actions().contains(menus->quitItem())) {
        prompt->addAction(menus->quitItem());
    }
    if (QApplication::activeWindow() == nullptr) {
        return;  // shown while another application is in front: it does not take the keyboard
    }
    auto* from = qobject_cast<AuxiliaryWindow*>(m_lastActive.data());
    if (from != nullptr && !m_returnTo.contains(prompt)) {
        // A modal prompt brings the main window up, with its dialogs (Settings) but not its
        // plain windows (Statistics): what stands over the main window now, as the window
        // system stacks it before the prompt shows, is raised again in the same order.
        Return back{from, {}, std::nullopt};
        bool overMain = false;
        for (QWidget* window : stackingNow()) {
            if (window == m_mainWindow.get()) {
                overMain = true;
            } else if (overMain && window != from && window != prompt) {
                back.raise.append(window);
            }
        }
        back.raise.append(from);
        m_returnTo.insert(prompt, back);
        connect(prompt, &QObject::destroyed, this,
                [this](QObject* closed) { m_returnTo.remove(closed); });
    }
    // Asked for at once: some window managers activate the blocked main window instead, or
    // nothing, and followActiveWindow answers the first.
    prompt->activateWindow();
}

bool AppShell::hadTheKeyboard(const QWidget* window) const
{
    // Qt forgets the active window as it hides, before the hide is told: the shell's own record
    // says which one it was, while the application is still the active one.
    const QWidget* active = QApplication::activeWindow();
    return isWorkWindow(window) &&
           (active == window || (active == nullptr && m_lastActive == window)) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void AppShell::followWindowClosed()
{
    const QList<QWidget*> stacked = stackingNow();
    if (stacked.isEmpty()) {
        return;
    }
    m_returning = Return{stacked.back(), {}, std::nullopt};
    returnKeyboard();
}

void AppShell::returnKeyboard()
{
    if (!m_returning || !m_returning->to || !m_returning->to->isVisible()) {
        m_returning.reset();
        return;
    }
    for (const QPointer<QWidget>& window : std::as_const(m_returning->raise)) {
        if (window && window->isVisible()) {
            window->raise();
        }
    }
    m_returning->to->activateWindow();
}

QList<QWidget*> AppShell::stackingNow() const
{
    QList<QWidget*> shown;
    if (m_mainWindow->isVisible()) {
        shown.append(m_mainWindow.get());
    }
    for (AuxiliaryWindow* window : {m_statistics.data(), m_settings.data()}) {
        if (window != nullptr && takesKeyboard(window)) {
            shown.append(window);
        }
    }
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!shown.contains(window) && takesKeyboard(window)) {
            shown.append(window);  // a sheet or a prompt
        }
    }
    QList<QWidget*> stacked = m_readStacking ? m_readStacking(shown) : QList<QWidget*>();
    if (stacked.size() != shown.size()) {
        // The window system does not tell: the windows are taken to stand in the order they
        // last took the keyboard, those that never did lowest, in the order above (the
        // auxiliary windows over the main window, in the order the menus open them).
        stacked.clear();
        for (QWidget* window : std::as_const(shown)) {
            if (!m_activeOrder.contains(QPointer<QWidget>(window))) {
                stacked.append(window);
            }
        }
        for (const QPointer<QWidget>& window : m_activeOrder) {
            if (window && shown.contains(window.data())) {
                stacked.append(window);
            }
        }
    }
    return stacked;
}

bool AppShell::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide) {
        return QObject::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow()) {
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::Show && isPromptOf(widget, m_mainWindow.get())) {
        followPromptShown(widget);
    } else if (type == QEvent::Hide && m_returnTo.contains(watched)) {
        m_returning = m_returnTo.take(watched);
        returnKeyboard();
    } else if (type == QEvent::Hide && !event->spontaneous() && widget != m_mainWindow.get() &&
               hadTheKeyboard(widget)) {
        // Only a window of ours closed or hidden by the app (Escape, Ctrl+W, its close button,
        // a button of a prompt), not one the window manager minimised, and only the window that
        // had the keyboard: one that closes while another has it, or while another application
        // is in front, takes nothing from anyone. The main window closing ends the app.
        followWindowClosed();
    }
    return QObject::eventFilter(watched, event);
}

void AppShell::bringMainWindowToFront()
{
    MainWindow& window = *m_mainWindow;
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
    // Where the window manager refuses the focus to a window the user did not click, the
    // window at least asks for attention in the taskbar.
    QApplication::alert(&window);
}

void AppShell::refrontAuxiliaryWindows()
{
    // Raised, not activated: the window the user just clicked keeps the keyboard.
    for (AuxiliaryWindow* window : {m_statistics.data(), m_settings.data()}) {
        if (window && window->isVisible()) {
            window->raise();
        }
    }
}

}  // namespace quelto::app
