/*
 * Drives the app's main window with simulated clicks, posted notifications and changes to fake
 * models, then checks which tab is in front and which alerts, sheets and panels appear. The
 * fixture builds the window on the first call to view() and hands it stub screens through
 * factories, so a test that needs another factory sets it before that call. Tests that post on the
 * bus or change the models create the window first, because it has to exist to react. Effects are
 * read back from the window's accessors, the calls the fake models record and the list of
 * requests.
 */
#include "app/views/content_view.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "analysis/analysis_worker.h"
#include "analysis/views/analysis_panel.h"
#include "app/app_notifications.h"
#include "app/loopback_http_server.h"
#include "app/main_window_state.h"
#include "app/updater_controller.h"
#include "app/views/header_buttons.h"
#include "platform/preferences.h"
#include "support/fake_shell_models.h"
#include "ui/ui_test_support.h"

namespace quelto::app {
namespace {

using testing_support::FakeShellModels;

class ContentViewTest : public testing::Test {
protected:
    ContentViewTest()
    {
        // Keeps the actions the window hands over, so a test can invoke them directly in place of
        // the panel's own controls.
        screens.analysisPanel = [this](const AnalysisPanelActions& actions, QWidget* parent) {
            panelActions = actions;
            auto* panel = new QLabel(QStringLiteral("analysis"), parent);
            // A fixed size makes the stub's extent independent of fonts, which leaves only its
            // position to the window.
            panel->setFixedSize(300, 120);
            return panel;
        };
        screens.importSheet = [](QWidget* parent) { return new QDialog(parent); };
        screens.tabView = [](AppTab, MainWindowState&, QWidget* parent) { return new QWidget(parent); };
        screens.playerBar = [](MainWindowState&, QWidget* parent) { return new QWidget(parent); };
    }

    // Builds the window once and returns the same one afterwards. Changing the factories after the
    // first call does not rebuild it.
    ContentView& view()
    {
        if (!m_view) {
            m_view = std::make_unique<ContentView>(
                bus, models, updater,
                ContentView::Actions{[this] { requests.append(QStringLiteral("settings")); },
                                     [this] { requests.append(QStringLiteral("guide")); }},
                screens);
            m_view->resize(1280, 800);
            // The window must be shown, because isVisible() on a child is false while an ancestor
            // is hidden.
            m_view->show();
        }
        return *m_view;
    }

    // The tab the window shows: its view in front and only its button selected.
    void expectShowing(AppTab tab)
    {
        // QStackedWidget is the parent of its pages, so the stack can be reached from a tab's view
        // without an accessor of its own.
        auto* stack = qobject_cast<QStackedWidget*>(view().tabView(tab)->parentWidget());
        // A failed ASSERT returns from this helper only; the test that called it carries on.
        ASSERT_TRUE(stack);
        EXPECT_EQ(stack->currentWidget(), view().tabView(tab));
        // Looks at the other tabs too, so a button left selected after a switch fails as well as a
        // missing selection.
        for (const AppTab other : kAllAppTabs) {
            EXPECT_EQ(view().tabButton(other)->isSelected(), other == tab);
        }
    }

    // Finds a button by its exact text, or gives nullptr when none matches.
    static QAbstractButton* button(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }

    NotificationBus bus;
    FakeShellModels models;
    // The fixture never starts this updater. The update test makes its own controller with a feed.
    UpdaterController updater{UpdaterController::Options{}};
    ShellScreens screens;
    AnalysisPanelActions panelActions;
    QStringList requests;
    // Declared last and therefore destroyed first, while the bus, models and updater it was built
    // with still exist.
    std::unique_ptr<ContentView> m_view;
};

TEST_F(ContentViewTest, StartsOnLibraryWithFourLiveTabs)
{
    expectShowing(AppTab::Library);
    const QStringList expected{QStringLiteral("Library"), QStringLiteral("My Tracks"),
                               QStringLiteral("Labels"), QStringLiteral("A&R Tracker")};
    // Pairs titles with kAllAppTabs by index, so reordering that array without this list fails
    // here.
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(view().tabButton(kAllAppTabs[i])->text(), expected[i]);
        EXPECT_EQ(view().tabButton(kAllAppTabs[i])->toolTip(), expected[i]);
    }
    EXPECT_FALSE(view().updateButton()->isVisible());
}

TEST_F(ContentViewTest, TabButtonsSwitchWithoutRebuildingTheViews)
{
    QWidget* library = view().tabView(AppTab::Library);
    QTest::mouseClick(view().tabButton(AppTab::Labels), Qt::LeftButton);
    expectShowing(AppTab::Labels);
    QTest::mouseClick(view().tabButton(AppTab::Library), Qt::LeftButton);
    expectShowing(AppTab::Library);
    // The pointer was taken before leaving the tab; the same address after the round trip shows
    // that the view was kept.
    EXPECT_EQ(view().tabView(AppTab::Library), library);
}

TEST_F(ContentViewTest, NotificationsBringTheirTabToTheFront)
{
    // Submissions stands between the Library cases, so each post has to change the tab. With two
    // Library cases in a row, the second would pass even if its notification did nothing.
    const std::pair<QStringView, AppTab> cases[] = {
        {note::kOpenSubmissionInTracker, AppTab::Submissions},
        {note::kViewTracksForLabel, AppTab::Library},
        {note::kOpenSubmissionInTracker, AppTab::Submissions},
        {note::kApplyActionFilter, AppTab::Library},
        {note::kOpenSubmissionInTracker, AppTab::Submissions},
        {note::kViewArtistInLibrary, AppTab::Library},
    };
    view();
    for (const auto& [name, tab] : cases) {
        SCOPED_TRACE(name.toString().toStdString());
        bus.post(name, {{QStringLiteral("labelName"), QStringLiteral("Hyperdub")}});
        expectShowing(tab);
    }
}

TEST_F(ContentViewTest, RevealForwardsTheTrackToTheSelectionAndTab)
{
    // Whether a track is listed here decides the tab: "OWN" is revealed in My Tracks, while
    // "OTHER", which is not listed, goes to the Library.
    models.ownWorkTracks = {QStringLiteral("OWN")};
    view();
    // Starting on My Tracks means the first reveal has to stay there and the second has to switch
    // away.
    QTest::mouseClick(view().tabButton(AppTab::MyTracks), Qt::LeftButton);
    bus.post(note::kSelectTrackInLibrary, {{QStringLiteral("trackID"), QStringLiteral("OWN")}});
    expectShowing(AppTab::MyTracks);
    EXPECT_EQ(view().state().myTracksSelection(), QSet<QString>{QStringLiteral("OWN")});

    bus.post(note::kSelectTrackInLibrary, {{QStringLiteral("trackID"), QStringLiteral("OTHER")}});
    expectShowing(AppTab::Library);
    EXPECT_EQ(view().state().librarySelection(), QSet<QString>{QStringLiteral("OTHER")});
    EXPECT_EQ(view().state().playingReveal()->trackId, QStringLiteral("OTHER"));
}

TEST_F(ContentViewTest, UtilityButtonsOpenTheGuideAndSettings)
{
    const QList<SymbolButton*> buttons = view().findChildren<SymbolButton*>();
    for (SymbolButton* b : buttons) {
        // The update button is a SymbolButton too, but it is hidden here, so this check leaves it
        // out of the clicks.
        if (b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    // The order matters: the clicks follow the order in which findChildren returns the buttons,
    // the guide before the settings.
    EXPECT_EQ(requests, (QStringList{QStringLiteral("guide"), QStringLiteral("settings")}));
}

// The header's buttons answer the pointer with the pointing hand alone: a tab, the selected
// tab and the User Guide and Settings buttons look the same under a hovering pointer and while
// pressed as untouched; a press that leaves the button clicks nothing.
TEST_F(ContentViewTest, HeaderButtonsShowThePointingHandAndNoFill)
{
    ASSERT_TRUE(ui::test::showActive(&view()));
    // A widget has a window handle only once its native window has been created, so this comes
    // after showing it.
    QWindow* window = view().windowHandle();
    ASSERT_NE(window, nullptr);
    QList<QAbstractButton*> buttons{view().tabButton(AppTab::MyTracks), view().tabButton(AppTab::Library)};
    for (SymbolButton* b : view().findChildren<SymbolButton*>()) {
        if (b->isVisible()) {
            buttons << b;
        }
    }
    ASSERT_EQ(buttons.size(), 4) << "two tabs, the User Guide and Settings";
    ASSERT_TRUE(view().tabButton(AppTab::Library)->isSelected());
    // A spot near the bottom edge, clear of the header: for a window of 1280 by 800 it is (640,
    // 790).
    const QPoint away(view().width() / 2, view().height() - 10);
    QTest::mouseMove(window, away);
    // Grabs the button's rectangle out of the whole window, so a fill painted behind the button by
    // its parent would show up as well.
    const auto look = [&](QAbstractButton* b) {
        return view().grab(QRect(b->mapTo(&view(), QPoint()), b->size())).toImage();
    };
    for (QAbstractButton* b : buttons) {
        SCOPED_TRACE(b->accessibleName().toStdString());
        // Taken while the pointer is away: it was parked there before the loop, and each round
        // ends by moving it back.
        const QImage untouched = look(b);
        const QPoint centre = b->mapTo(&view(), b->rect().center());
        QTest::mouseMove(window, centre);
        // The enter event may arrive a little later than the move, so the hover is awaited before
        // the pictures are compared.
        ASSERT_TRUE(QTest::qWaitFor([&] { return b->underMouse(); }, 2000));
        QCoreApplication::processEvents();
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        // cursor() falls back to the parent's cursor when a widget has none of its own; this
        // attribute shows that the button set it itself.
        EXPECT_TRUE(b->testAttribute(Qt::WA_SetCursor));
        EXPECT_EQ(look(b), untouched) << "hovered";
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        ASSERT_TRUE(b->isDown());
        EXPECT_EQ(look(b), untouched) << "pressed";
        // The pointer leaves while the button is still held, and the release comes outside.
        // Releasing first would count as a click.
        QTest::mouseMove(window, away);
        QTest::mouseRelease(window, Qt::LeftButton, {}, away);
        EXPECT_EQ(look(b), untouched) << "left";
    }
    EXPECT_TRUE(requests.isEmpty());
    // Library was selected before the loop, so this shows that the abandoned press on My Tracks
    // did not switch tabs.
    expectShowing(AppTab::Library);

    // Selecting a tab moves none of them.
    const auto places = [&] {
        // Compares positions and sizes, so a selected look that took more room, such as a wider
        // font, would show here.
        QList<QRect> rects;
        for (const AppTab tab : kAllAppTabs) {
            rects << view().tabButton(tab)->geometry();
        }
        return rects;
    };
    const QList<QRect> before = places();
    QTest::mouseClick(view().tabButton(AppTab::Submissions), Qt::LeftButton);
    expectShowing(AppTab::Submissions);
    // Lets pending layout requests run; without this the old geometry could be read and a shift
    // missed.
    QCoreApplication::processEvents();
    EXPECT_EQ(places(), before);
}

TEST_F(ContentViewTest, EnqueueAllAlertTitlesTheCountAndQueuesOnAnalyze)
{
    view();
    // The count is set before the post because the alert's title is made from it: 1 gives "1
    // track", 0 gives "0 tracks".
    models.notCompleted = 1;
    bus.post(note::kAnalyseAllUnanalysed);
    QMessageBox* alert = view().activeAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Analyze 1 track?"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("All tracks without completed analysis will be queued."));
    ASSERT_TRUE(button(alert, QStringLiteral("Cancel")));
    QTest::mouseClick(button(alert, QStringLiteral("Analyze")), Qt::LeftButton);
    // The whole list is compared, so the tracks are queued exactly once and nothing else is
    // recorded.
    EXPECT_EQ(models.calls, QStringList{QStringLiteral("enqueueUnanalysedTracks")});

    models.notCompleted = 0;
    bus.post(note::kAnalyseAllUnanalysed);
    EXPECT_EQ(view().activeAlert()->text(), QStringLiteral("Analyze 0 tracks?"));
    QTest::mouseClick(button(view().activeAlert(), QStringLiteral("Cancel")), Qt::LeftButton);
    // The one call left over from the first alert is still the only one, so Cancel queued nothing.
    EXPECT_EQ(models.calls.count(QStringLiteral("enqueueUnanalysedTracks")), 1);
}

TEST_F(ContentViewTest, AlertsShowTitlesAndPathsAsWritten)
{
    view();
    // The markup would count as rich text under QLabel's automatic format detection, which is why
    // the format is checked as well as the text.
    const QString title = QStringLiteral("<b>Night</b> <a href=\"https://example.com\">Drive</a>");
    models.raiseReachabilityAlert(title);
    QMessageBox* alert = view().activeAlert();
    ASSERT_TRUE(alert);
    // This is the object name QMessageBox gives its informative text label.
    auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a tag's markup is not formatting or a link";
    EXPECT_TRUE(label->text().contains(title));
    // Closes the first alert before the next is raised, so activeAlert() then stands for the
    // second.
    alert->reject();

    models.raiseWatchAlert(QStringLiteral("Can't scan <i>/music</i>."));
    ASSERT_TRUE(view().activeAlert());
    label = view().activeAlert()->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    view().activeAlert()->reject();
}

TEST_F(ContentViewTest, ReachabilityAndWatchAlertsClearTheirStateWhenClosed)
{
    view();
    models.raiseReachabilityAlert(QStringLiteral("Night Drive"));
    QMessageBox* alert = view().activeAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Can't reach this track"));
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("\"Night Drive\" isn't available. The file may have been moved or "
                             "deleted."));
    // This alert is closed with its button and the next one by rejecting it, so two different ways
    // out are covered.
    QTest::mouseClick(button(alert, QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_FALSE(models.reachability);

    models.raiseWatchAlert(QStringLiteral("Can't scan these folders."));
    ASSERT_TRUE(view().activeAlert());
    EXPECT_EQ(view().activeAlert()->text(), QStringLiteral("Watched Folders"));
    view().activeAlert()->reject();
    EXPECT_FALSE(models.watchMessage) << "closed in any way clears it";
}

// A folder name without blanks cannot wrap: the alert cuts it in its middle, so the list and
// the sentence above it stay inside the alert.
TEST_F(ContentViewTest, TheWatchAlertCutsALongFolderNameInItsMiddle)
{
    view();
    // 29 repeats of 7 letters make 203, cut to 200. The name therefore ends in "lesSamp" rather
    // than "Samples", so the check of the last 7 letters differs from that of the first 7.
    const QString name = QStringLiteral("Samples").repeated(29).left(200);
    models.raiseWatchAlert(
        QStringLiteral("Can't scan these folders. Check that the drive or folder exists:\n") + name);
    QMessageBox* alert = view().activeAlert();
    ASSERT_TRUE(alert);
    // The widths compared below are meaningful only once the alert has been laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(label);
    const QStringList lines = label->text().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Can't scan these folders. Check that the drive or folder exists:"));
    EXPECT_TRUE(lines[1].startsWith(name.left(7)) && lines[1].endsWith(name.right(7)));
    EXPECT_TRUE(lines[1].contains(u'…'));
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(lines[1]), label->width())
        << "the folder's line fits the message's width";
    // Maps the label's right edge into the alert's coordinates, since a line that fits its label
    // could still run out of the alert.
    EXPECT_LE(label->mapTo(alert, QPoint(label->width(), 0)).x(), alert->width());
    alert->reject();
}

TEST_F(ContentViewTest, AnalysisPanelShowsWhileAnalysisIsInFlight)
{
    view();
    EXPECT_FALSE(view().analysisPanel()) << "made only when needed";
    models.setAnalysisInFlight(true);
    QWidget* panel = view().analysisPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    const QWidget* area = panel->parentWidget();
    // The panel keeps 12 pixels from the edge, and QRect::right() is left + width - 1, hence the
    // extra 1. In an area 1280 wide, a panel of 300 starts at 968 and its right() is 1267.
    EXPECT_EQ(panel->geometry().right(), area->width() - 12 - 1);
    EXPECT_EQ(panel->geometry().bottom(), area->height() - 12 - 1);

    // Leaves the Library first, so that showing the failures has to bring it back.
    QTest::mouseClick(view().tabButton(AppTab::Labels), Qt::LeftButton);
    panelActions.showFailures();
    expectShowing(AppTab::Library);
    panelActions.cancel();
    EXPECT_EQ(panelActions.fetchCancelImpact().result().toDelete, 3);
    EXPECT_TRUE(models.calls.contains(QStringLiteral("cancelAnalysis")));

    models.setAnalysisInFlight(false);
    // The panel is hidden rather than deleted, as the pointer from its first showing is still used
    // here.
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ContentViewTest, ImportSheetFollowsTheImportSession)
{
    view();
    models.setImportSheet(true);
    ASSERT_TRUE(view().importSheet());
    EXPECT_TRUE(view().importSheet()->isVisible());
    view().importSheet()->reject();
    // Closing the sheet from the user's side has to be reported back to the models, or they would
    // still count it as showing.
    EXPECT_TRUE(models.calls.contains(QStringLiteral("setShowingImportSheet(false)")));
    EXPECT_FALSE(models.importSheet);

    models.setImportSheet(true);
    // QPointer becomes null when the dialog is deleted, which lets the wait below detect the
    // deletion even if it is deferred.
    QPointer<QDialog> second = view().importSheet();
    ASSERT_TRUE(second) << "a new sheet for each presentation";
    models.setImportSheet(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second; })) << "gone when the session hides it";
}

TEST_F(ContentViewTest, UpdateButtonAppearsForAFoundUpdateAndGoesWhenPressed)
{
    testing_support::LoopbackHttpServer server;
    server.setBody(
        R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><sparkle:shortVersionString>9.0.0</sparkle:shortVersionString></item></channel></rss>)");
    // The feed offers 9.0.0 against 1.0.0 here, so the check finds a newer version.
    UpdaterController withFeed({server.url(QStringLiteral("/appcast.xml")).toString(),
                                QStringLiteral("1.0.0"), QStringLiteral("1")});
    // Built by hand because view() is tied to the fixture's updater. As the last of these locals
    // it is destroyed before the controller and the server.
    ContentView content(bus, models, withFeed, {}, screens);
    content.show();
    SymbolButton* update = content.updateButton();
    EXPECT_FALSE(update->isVisible());
    withFeed.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return update->isVisible(); }, 10000));
    EXPECT_TRUE(update->isPulsing());
    EXPECT_EQ(update->toolTip(), QStringLiteral("Update Available – Click to Install"));

    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_FALSE(update->isVisible()) << "gone at once, before the check answers";
    ASSERT_TRUE(QTest::qWaitFor([&] { return update->isVisible(); }, 10000))
        << "back once the check finds the update again";
}

TEST_F(ContentViewTest, TheAnalysisCardKeepsItsDistanceFromTheCorner)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("settings.json")));
    analysis::AnalysisWorker worker(prefs, {});
    // Replaces the stub before the window is built, so the real panel, with its own size, is
    // placed by the window.
    screens.analysisPanel = [&worker](const AnalysisPanelActions& actions, QWidget* parent) {
        return new analysis::AnalysisPanel(worker, {actions.showFailures, {}, actions.cancel},
                                           parent);
    };
    view();
    models.setAnalysisInFlight(true);
    auto* panel = qobject_cast<analysis::AnalysisPanel*>(view().analysisPanel());
    ASSERT_TRUE(panel);
    const QRect card = panel->geometry();
    const QWidget* area = panel->parentWidget();
    // The same 12 pixel margin as for the stub, now with a panel whose size the test does not set.
    EXPECT_EQ(card.right(), area->width() - 12 - 1);
    EXPECT_EQ(card.bottom(), area->height() - 12 - 1);
}

}  // namespace
}  // namespace quelto::app
