#include "app/views/content_view.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "app/app_notifications.h"
#include "app/main_window_state.h"
#include "app/shell_models.h"
#include "app/updater_controller.h"
#include "app/views/header_buttons.h"
#include "app/views/shell_texts.h"
#include "ui/area_stack.h"
#include "ui/focus_handover.h"
#include "ui/overlay_room.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::app {

namespace {

using namespace Qt::StringLiterals;

constexpr int kPanelInset = 12;

// A widget filled with one colour token of the scheme in force.
class TokenFill : public QWidget {
public:
    TokenFill(QColor ui::theme::Scheme::*token, QWidget* parent) : QWidget(parent), m_token(token)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), ui::schemeFor(this).get()->*m_token);
    }

private:
    QColor ui::theme::Scheme::*m_token;
};

QWidget* divider(QWidget* parent)
{
    auto* line = new TokenFill(&ui::theme::Scheme::borderDefault, parent);
    line->setFixedHeight(1);
    return line;
}

QString tabTitle(AppTab tab)
{
    switch (tab) {
        case AppTab::Library:
            return texts::kTabLibrary.toString();
        case AppTab::MyTracks:
            return texts::kTabMyTracks.toString();
        case AppTab::Labels:
            return texts::kTabLabels.toString();
        case AppTab::Submissions:
            return texts::kTabSubmissions.toString();
    }
    return {};
}

QHBoxLayout* headerGroup()
{
    auto* group = new QHBoxLayout;
    group->setSpacing(8);
    group->setContentsMargins(12, 8, 12, 8);
    group->setAlignment(Qt::AlignVCenter);
    return group;
}

}  // namespace

ContentView::ContentView(NotificationBus& bus, ShellModels& models, UpdaterController& updater,
                         Actions actions, const ShellScreens& screens, QWidget* parent)
    : QWidget(parent),
      m_models(models),
      m_updater(updater),
      m_state(new MainWindowState(bus, models, this)),
      m_importSheetFactory(screens.importSheet),
      m_analysisPanelFactory(screens.analysisPanel),
      m_tabViewFactory(screens.tabView)
{
    Q_ASSERT_X(m_tabViewFactory, "ContentView", "no factory for the tab views");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(actions));
    column->addWidget(divider(this));

    m_tabArea = new QWidget(this);
    auto* areaLayout = new QVBoxLayout(m_tabArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new ui::AreaStack(m_tabArea);
    areaLayout->addWidget(m_tabs);
    m_tabArea->installEventFilter(this);
    m_room = new ui::OverlayRoom(*m_tabArea);
    connect(m_room, &ui::OverlayRoom::placementChanged, this, &ContentView::placeAnalysisPanel);
    column->addWidget(m_tabArea, 1);

    column->addWidget(divider(this));
    Q_ASSERT_X(screens.playerBar, "ContentView", "no factory for the player bar");
    QWidget* playerBar = screens.playerBar(*m_state, this);
    Q_ASSERT_X(playerBar, "ContentView", "the player bar factory built nothing");
    column->addWidget(playerBar);

    connect(m_state, &MainWindowState::selectedTabChanged, this, &ContentView::showTab);
    connect(m_state, &MainWindowState::enqueueAllPromptRequested, this,
            &ContentView::showEnqueueAllAlert);
    connect(&m_models, &ShellModels::analysisInFlightChanged, this,
            &ContentView::updateAnalysisPanel);
    connect(&m_models, &ShellModels::importSheetVisibilityChanged, this,
            &ContentView::updateImportSheet);
    connect(&m_models, &ShellModels::reachabilityAlertChanged, this,
            &ContentView::showReachabilityAlert);
    connect(&m_models, &ShellModels::watchAlertChanged, this, &ContentView::showWatchAlert);
    // A notification reaches only the observers there are when it is posted: the tabs still
    // waiting are built before it goes out, so that each sees it as if it had always been there.
    connect(&bus, &NotificationBus::aboutToPost, this, &ContentView::buildWaitingTabs);
    // Only the tab in front is built in this turn; the others follow once the content shows.
    showTab(m_state->selectedTab());
    updateAnalysisPanel();
}

ContentView::~ContentView() = default;

QWidget* ContentView::buildHeader(const Actions& actions)
{
    auto* header = new TokenFill(&ui::theme::Scheme::bgCanvas, this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QHBoxLayout* tabsGroup = headerGroup();
    for (const AppTab tab : kAllAppTabs) {
        auto* button = new TabButton(tabTitle(tab), header);
        connect(button, &TabButton::clicked, this, [this, tab] { m_state->setSelectedTab(tab); });
        m_tabButtons[tab] = button;
        tabsGroup->addWidget(button);
    }
    row->addLayout(tabsGroup);
    row->addStretch(1);

    QHBoxLayout* tools = headerGroup();
    auto* guide = new SymbolButton(u"questionmark.circle"_s, texts::kUserGuide.toString(), header);
    connect(guide, &SymbolButton::clicked, this, [open = actions.openUserGuide] {
        if (open) {
            open();
        }
    });
    auto* settings = new SymbolButton(u"gear"_s, texts::kSettingsItem.toString(), header);
    connect(settings, &SymbolButton::clicked, this, [open = actions.openSettings] {
        if (open) {
            open();
        }
    });
    m_updateButton =
        new SymbolButton(u"arrow.down.circle.fill"_s, texts::kUpdateAvailable.toString(), header);
    m_updateButton->setSymbolColor(ui::theme::colorGreen());
    connect(m_updateButton, &SymbolButton::clicked, &m_updater,
            &UpdaterController::checkForUpdates);
    const auto followUpdater = [this](bool available) {
        m_updateButton->setVisible(available);
        // The pulse starts when the button appears and never stops while it shows.
        m_updateButton->setPulsing(available);
    };
    connect(&m_updater, &UpdaterController::updateAvailableChanged, this, followUpdater);
    followUpdater(m_updater.updateAvailable());
    tools->addWidget(guide);
    tools->addWidget(settings);
    tools->addWidget(m_updateButton);
    row->addLayout(tools);
    return header;
}

QWidget* ContentView::buildTab(AppTab tab)
{
    if (const auto built = m_tabViews.find(tab); built != m_tabViews.end()) {
        return built->second;
    }
    const std::optional<AppTab> outer = std::exchange(m_building, tab);
    QWidget* view = m_tabViewFactory(tab, *m_state, m_tabs);
    m_building = outer;
    Q_ASSERT_X(view, "ContentView", "a tab's view factory built nothing");
    m_tabViews[tab] = view;
    m_tabs->addWidget(view);
    return view;
}

void ContentView::buildWaitingTabs()
{
    for (const AppTab tab : kAllAppTabs) {
        if (tab != m_building) {  // a tab that posts while it is built is not built twice
            buildTab(tab);
        }
    }
}

void ContentView::buildNextWaitingTab()
{
    for (const AppTab tab : kAllAppTabs) {
        if (!m_tabViews.contains(tab)) {
            buildTab(tab);
            QTimer::singleShot(0, this, &ContentView::buildNextWaitingTab);
            return;
        }
    }
    // Every tab is there before the launch reads the library: the lists that prepare their
    // data off the GUI thread with a reload (TrackList::addPreparer) take part in the first.
    Q_EMIT appeared();
}

QWidget* ContentView::tabView(AppTab tab) { return buildTab(tab); }

TabButton* ContentView::tabButton(AppTab tab) const { return m_tabButtons.at(tab); }

void ContentView::showTab(AppTab tab)
{
    m_tabs->setCurrentWidget(buildTab(tab));
    for (const auto& [which, button] : m_tabButtons) {
        button->setSelected(which == tab);
    }
    placeAnalysisPanel();  // the tab's own count line and scroll areas lie under the card now
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        // The hidden tabs follow one per turn, then the content counts as appeared.
        QTimer::singleShot(0, this, &ContentView::buildNextWaitingTab);
    }
}

bool ContentView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_tabArea || watched == m_analysisPanel) && event->type() == QEvent::Resize) {
        placeAnalysisPanel();
    }
    return QWidget::eventFilter(watched, event);
}

void ContentView::updateAnalysisPanel()
{
    const bool inFlight = m_models.isAnalysisInFlight();
    if (inFlight && !m_analysisPanel && m_analysisPanelFactory) {
        AnalysisPanelActions panelActions{
            [this] { m_state->showAnalysisFailures(); },
            [this] { return m_models.fetchCancelImpact(); },
            [this] { (void)m_models.cancelAnalysis(); },
        };
        m_analysisPanel = m_analysisPanelFactory(panelActions, m_tabArea);
        if (m_analysisPanel) {
            m_analysisPanel->installEventFilter(this);  // it sizes itself to its content
        }
    }
    if (m_analysisPanel) {
        if (!inFlight) {
            // The card goes with the analysis: a focus on its buttons goes back to where the
            // user was in the tab, not along the focus chain to the player bar's volume.
            ui::passFocusFrom({m_analysisPanel}, ui::lastFocusIn(m_tabs->currentWidget()));
        }
        m_analysisPanel->setVisible(inFlight);
        placeAnalysisPanel();
    }
}

void ContentView::placeAnalysisPanel()
{
    if (!m_analysisPanel) {
        return;
    }
    // The card keeps its distance from the corner and from the strips at the tab's foot (the
    // count line, an inspector's buttons), which it rests above. Its shadow, around it, takes
    // no clicks.
    const QSize size = m_analysisPanel->sizeHint().expandedTo(m_analysisPanel->minimumSize());
    const int right = m_tabArea->width() - kPanelInset;  // exclusive
    const int left = right - size.width();
    const int bottom = m_room->floorFor(left, right - 1) - kPanelInset;
    const QRect card(QPoint(left, bottom - size.height()), size);
    m_analysisPanel->setGeometry(card);
    m_analysisPanel->raise();
    // It floats over the tab, which keeps its size: what lies under the card scrolls clear of it.
    m_room->setCover(m_models.isAnalysisInFlight() ? card.intersected(m_tabArea->rect()) : QRect());
}

void ContentView::updateImportSheet()
{
    const bool showing = m_models.isShowingImportSheet();
    if (!showing) {
        if (m_importSheet) {
            m_importSheet->close();
        }
        return;
    }
    if (m_importSheet || !m_importSheetFactory) {
        return;
    }
    // A new sheet for each presentation.
    QDialog* sheet = m_importSheetFactory(window());
    if (!sheet) {
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Closing the sheet in any way tells the import session it is gone.
    connect(sheet, &QDialog::finished, this, [this] {
        if (m_models.isShowingImportSheet()) {
            m_models.setShowingImportSheet(false);
        }
    });
    m_importSheet = sheet;
    sheet->open();
}

void ContentView::showReachabilityAlert()
{
    const std::optional<QString> title = m_models.reachabilityAlert();
    if (!title) {
        return;
    }
    ui::Notice notice{texts::kCantReachTrack.toString(),
                      u"\""_s + *title + u"\""_s + texts::kCantReachTrackMessage.toString(),
                      texts::kOk.toString()};
    notice.name = *title;
    QMessageBox* alert = ui::makeNotice(this, notice);
    connect(alert, &QMessageBox::finished, this, [this] { m_models.clearReachabilityAlert(); });
    m_alert = alert;
    alert->open();
}

void ContentView::showWatchAlert()
{
    const std::optional<QString> message = m_models.watchAlert();
    if (!message) {
        return;
    }
    QMessageBox* alert =
        ui::makeNotice(this, {texts::kWatchedFolders.toString(), *message, texts::kOk.toString()});
    connect(alert, &QMessageBox::finished, this, [this] { m_models.clearWatchAlert(); });
    m_alert = alert;
    alert->open();
}

void ContentView::showEnqueueAllAlert(int count)
{
    ui::Confirmation asking{texts::enqueueAllTitle(count), texts::kEnqueueAllMessage.toString(),
                            texts::kAnalyze.toString(), texts::kCancel.toString(),
                            QMessageBox::NoIcon};
    asking.confirmRole = QMessageBox::AcceptRole;
    QMessageBox* alert = ui::makeConfirmation(this, asking, [this] { m_state->confirmEnqueueAll(); });
    alert->setWindowModality(Qt::WindowModal);
    // Closed in any other way than by Analyze, it is dismissed.
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        if (alert->buttonRole(alert->clickedButton()) != QMessageBox::AcceptRole) {
            m_state->dismissEnqueueAll();
        }
    });
    m_alert = alert;
    alert->open();
}

}  // namespace quelto::app
