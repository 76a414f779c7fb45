/*
 * Runs the whole app shell against a small library written to a temporary folder, and checks when
 * its tabs come into being and what they show. The fixture's launch() seeds the database, builds
 * the context and then the shell on it, and returns once the launch sequence has finished. A test
 * can pass it a callback that runs as the window's content appears, which is how the tests look
 * at, or act on, tabs that are not built yet. Because asking the content for a tab builds it, such
 * checks search the widget tree instead, and must come before a call to tabView().
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <algorithm>
#include <functional>
#include <string_view>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "app/app_context.h"
#include "app/app_notifications.h"
#include "app/app_tab.h"
#include "app/launch_sequence.h"
#include "app/main_window_state.h"
#include "app/views/app_shell.h"
#include "app/views/content_view.h"
#include "app/views/main_window.h"
#include "app/views/app_menus.h"
#include "app/views/header_buttons.h"
#include "app/views/library_tab.h"
#include "app/views/root_view.h"
#include "labels/label_rows.h"
#include "labels/labels_view_model.h"
#include "labels/views/labels_tab.h"
#include "mytracks/views/my_tracks_view.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "submissions/submissions_table_model.h"
#include "submissions/submissions_view_model.h"
#include "submissions/views/submission_inspector.h"
#include "submissions/views/submissions_tab.h"
#include "ui/system_colors.h"
#include "ui/theme_environment.h"
#include "support/test_app_context.h"

// The A&R Tracker in the running app: the launch loads the store, and a submission made to be
// opened brings the tab forward with that submission in the inspector. And the hidden tabs,
// built after the window's first frame or when something reaches them first.
namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;

// An upper limit, not a delay: qWaitFor returns as soon as its condition holds, so only a failing
// run spends it.
constexpr int kWaitMs = 30000;

// Constant answers in place of the desktop's own colours, so the shell starts from the same
// appearance on each machine.
class DarkColors final : public ui::SystemColorSource {
public:
    QColor accent() const override { return QColor(0x0A, 0x84, 0xFF); }
    QColor selection() const override { return accent(); }
    ui::theme::Appearance appearance() const override { return ui::theme::Appearance::Dark; }
};

// The members are public because the lambdas in the parameter list at the end, which are not
// members, drive the app through a reference to the fixture.
class TrackerWiringTest : public testing::Test {
public:
    ~TrackerWiringTest() override
    {
        // The shell goes first, as it was built on a reference to the context. Both are reset by
        // hand so that they are gone before the scheme and palette change below; left to the
        // members' own destruction, they would still be alive then.
        shell.reset();
        context.reset();
        // Scheme and palette belong to the application, not to the shell, and would carry over
        // into the next test of the same process.
        ui::setApplicationScheme(ui::theme::nocturne());
        QApplication::setPalette(QPalette());
    }

    // `inContentTurn` runs in the turn that builds the window's content, before any later turn.
    void launch(std::function<void()> inContentTurn = {})
    {
        const QString library = dir.filePath(u"quelto"_s);
        {
            // Scoped so that this manager is destroyed before the app's context opens the same
            // library folder.
            storage::DatabaseManager manager(library);
            ASSERT_TRUE(manager.setup());
            ASSERT_TRUE(manager.pool()->write([](SQLite::Database& db) {
                // The tests count on exactly these rows: one label, one submission that is already
                // rejected, and one track, whose title the inspector must show.
                db.exec(
                    "INSERT INTO tracks (id, file_path, title, is_own_work, analysis_status, "
                    "created_at, updated_at) VALUES ('T1', '/nowhere/a.wav', 'Night Drive', 1, "
                    "'completed', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');"
                    "INSERT INTO labels (id, name, rating, submission_status, created_at, "
                    "updated_at) VALUES ('L1', 'Apex Audio', 0, 'pending', "
                    "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');"
                    "INSERT INTO submissions (id, track_id, label_id, status, created_at, "
                    "updated_at) VALUES ('S1', 'T1', 'L1', 'rejected', '2026-01-02T00:00:00Z', "
                    "'2026-01-02T00:00:00Z');");
            }));
        }
        context = testing_support::makeTestAppContext(dir, dir.filePath(u"settings.json"_s), library);
        shell = std::make_unique<AppShell>(*context, ShellScreens{}, std::make_unique<DarkColors>());
        if (inContentTurn) {
            // Connected before start() and show(), so the first appearance cannot be missed.
            // Sender and receiver share a thread, so the callback runs inside the signal's
            // emission and not in a later turn of the event loop.
            QObject::connect(shell->mainWindow().rootView(), &RootView::contentShownChanged,
                             shell.get(), [inContentTurn = std::move(inContentTurn)](bool shown) {
                                 if (shown) {
                                     inContentTurn();
                                 }
                             });
        }
        context->start();
        shell->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kWaitMs));
    }

    ContentView* content() const { return shell->mainWindow().rootView()->content(); }
    // The tab views built so far, found without asking the content (which builds them).
    int builtHiddenTabs() const
    {
        // From 0 to 3; the Library tab is left out, since it is the one in front at launch.
        return (content()->findChild<mytracks::MyTracksView*>() ? 1 : 0) +
               (content()->findChild<labels::LabelsTab*>() ? 1 : 0) +
               (content()->findChild<submissions::SubmissionsTab*>() ? 1 : 0);
    }
    submissions::SubmissionsTab* tracker() const
    {
        // Unlike the count above, this builds the tab if it does not exist yet.
        return qobject_cast<submissions::SubmissionsTab*>(content()->tabView(AppTab::Submissions));
    }

    // Declared first and so destroyed last: the folder outlives the context and shell that use
    // files in it.
    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AppShell> shell;
};

TEST_F(TrackerWiringTest, CreateAndOpenBringsTheTrackerForward)
{
    launch();
    submissions::SubmissionsTab* tab = tracker();
    ASSERT_TRUE(tab);
    ASSERT_EQ(context->submissions().submissions().size(), 1u);  // loaded at launch
    EXPECT_EQ(tab->model().visibleCount(), 1);
    // The filter has to hold something before createAndOpen, or finding it empty afterwards would
    // prove nothing. Rejected is toggled twice and Accepted once.
    tab->model().toggleStatus(storage::SubmissionStatus::Rejected);
    tab->model().toggleStatus(storage::SubmissionStatus::Rejected);
    tab->model().toggleStatus(storage::SubmissionStatus::Accepted);
    // Building the tracker through tracker() must not have selected it.
    EXPECT_EQ(content()->state().selectedTab(), AppTab::Library);

    // Runs the event loop until the task completes, so the checks below can read the results
    // without waiting.
    QCoro::waitFor(context->submissions().createAndOpen(u"T1"_s, u"L1"_s));
    EXPECT_EQ(content()->state().selectedTab(), AppTab::Submissions);
    ASSERT_EQ(context->submissions().submissions().size(), 2u);
    // The new id is made at run time, so it is read from the list, where the new submission is
    // expected ahead of S1.
    const QString made = context->submissions().submissions().front().id.value;
    EXPECT_TRUE(tab->model().statusFilter().isEmpty());
    EXPECT_EQ(tab->selectedIds(), QStringList{made});
    ASSERT_TRUE(tab->inspector());
    EXPECT_EQ(tab->inspector()->submission().id.value, made);
    EXPECT_EQ(tab->inspector()->titleLabel()->text(), u"Night Drive"_s);
}

// The content's turn builds the tab in front alone; the hidden tabs follow, each in a turn of
// its own, and are there with the library's rows once the launch is done.
TEST_F(TrackerWiringTest, HiddenTabsAreBuiltInTurnsOfTheirOwn)
{
    // Starts at -1 so that a callback that never ran fails the check for 0 instead of passing as
    // "none built".
    int builtWithTheContent = -1;
    bool libraryBuilt = false;
    launch([&] {
        builtWithTheContent = builtHiddenTabs();
        libraryBuilt = content()->findChild<LibraryTab*>() != nullptr;
    });
    EXPECT_TRUE(libraryBuilt);
    EXPECT_EQ(builtWithTheContent, 0) << "hidden tabs built in the content's turn";
    // Has to precede the tabView() calls below, which would build a missing tab and hide the
    // failure.
    EXPECT_EQ(builtHiddenTabs(), 3);
    EXPECT_EQ(content()->state().selectedTab(), AppTab::Library);
    EXPECT_TRUE(content()->tabView(AppTab::Library)->isVisible());
    EXPECT_FALSE(content()->tabView(AppTab::Labels)->isVisible());
    auto* labelsTab = qobject_cast<labels::LabelsTab*>(content()->tabView(AppTab::Labels));
    ASSERT_TRUE(labelsTab);
    // Selected before waiting, because the Labels tab makes no rows while it is behind another.
    content()->state().setSelectedTab(AppTab::Labels);
    EXPECT_TRUE(QTest::qWaitFor([&] { return labelsTab->rows().displayedCount() == 1; }, kWaitMs));
    auto* myTracks = qobject_cast<mytracks::MyTracksView*>(content()->tabView(AppTab::MyTracks));
    ASSERT_TRUE(myTracks);
    content()->state().setSelectedTab(AppTab::MyTracks);
    EXPECT_TRUE(QTest::qWaitFor([&] { return myTracks->displayedIds() == QStringList{u"T1"_s}; }, kWaitMs));
    ASSERT_TRUE(tracker());
    EXPECT_EQ(tracker()->model().visibleCount(), 1);
}

// A hidden tab reached before its turn, by its tab button, the selected tab (as the keys and
// menus set it), or a notification it observes (File › New Label…), is built at once, acts on
// the request and shows the library once loaded.
struct EarlyReach {
    // Serves as the test's name suffix, so it must be unique, and is compared in the test body to
    // pick out the sheet case; renaming that entry means changing both places.
    const char* name;
    AppTab tab;
    std::function<void(TrackerWiringTest&)> reach;
};

// Takes only the parameter interface, because the fixture already derives from testing::Test and
// TestWithParam would add a second one.
class HiddenTabReachedEarly : public TrackerWiringTest,
                              public testing::WithParamInterface<EarlyReach> {};

TEST_P(HiddenTabReachedEarly, IsBuiltAtOnceAndShowsTheLibrary)
{
    const EarlyReach& reach = GetParam();
    bool builtAtOnce = false;
    bool inFront = false;
    launch([&] {
        reach.reach(*this);
        // Counted before tabView() below, which could build the tab itself and make this true
        // regardless of the reach.
        builtAtOnce = builtHiddenTabs() >= 1;
        // The selected tab is only state; the stacked widget's current page shows that the window
        // really followed it.
        inFront = content()->state().selectedTab() == reach.tab &&
                  content()->findChild<QStackedWidget*>()->currentWidget() ==
                      content()->tabView(reach.tab);
    });
    EXPECT_TRUE(builtAtOnce);
    if (reach.tab == AppTab::Labels && std::string_view(reach.name) == "new label item") {
        // The sheet came up on the request that built the tab.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* sheet = QApplication::activeModalWidget();
                // The sheet's parent must lie in this shell's main window, so some other modal
                // widget does not satisfy the wait.
                return sheet && sheet->isVisible() && sheet->parentWidget() &&
                       sheet->parentWidget()->window() == &shell->mainWindow();
            },
            kWaitMs));
        return;
    }
    EXPECT_TRUE(inFront);
    // The launch brings back the tab the window had; the tab built early shows the library.
    content()->state().setSelectedTab(reach.tab);
    EXPECT_TRUE(content()->tabView(reach.tab)->isVisible());
    // The casts pick the check: a tab of another type gives null and its branch is skipped.
    if (auto* labelsTab = qobject_cast<labels::LabelsTab*>(content()->tabView(reach.tab))) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return labelsTab->rows().displayedCount() == 1; }, kWaitMs));
    }
    if (auto* myTracks = qobject_cast<mytracks::MyTracksView*>(content()->tabView(reach.tab))) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return myTracks->displayedIds() == QStringList{u"T1"_s}; }, kWaitMs));
    }
    if (reach.tab == AppTab::Submissions) {
        // No wait here: the submissions are loaded by the time the launch is finished.
        EXPECT_EQ(tracker()->model().visibleCount(), 1);
    }
}

// Looks through the menu's own actions, not its submenus, for an exact match, including any "&"
// and the "…" character; null if there is none.
QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HiddenTabReachedEarly,
    testing::Values(
        EarlyReach{"labels button", AppTab::Labels,
                   [](TrackerWiringTest& test) {
                       test.content()->tabButton(AppTab::Labels)->click();
                   }},
        EarlyReach{"selected my tracks", AppTab::MyTracks,
                   [](TrackerWiringTest& test) {
                       test.content()->state().setSelectedTab(AppTab::MyTracks);
                   }},
        EarlyReach{"tracker request", AppTab::Submissions,
                   [](TrackerWiringTest& test) {
                       // S1 is the submission seeded by launch().
                       test.context->bus().post(note::kOpenSubmissionInTracker,
                                             {{info::kSubmissionId.toString(), u"S1"_s}});
                   }},
        EarlyReach{"new label item", AppTab::Labels,
                   [](TrackerWiringTest& test) {
                       QAction* item =
                           menuItem(test.shell->mainWindow().menus()->fileMenu(), u"New Label…"_s);
                       ASSERT_TRUE(item);
                       item->trigger();
                   }}),
    [](const testing::TestParamInfo<EarlyReach>& reached) {
        // Test names cannot contain spaces: "labels button" becomes "labels_button".
        std::string name = reached.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
}  // namespace quelto::app
