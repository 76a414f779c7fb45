#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "app/app_context.h"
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

constexpr int kWaitMs = 30000;

class DarkColors final : public ui::SystemColorSource {
public:
    QColor accent() const override { return QColor(0x0A, 0x84, 0xFF); }
    QColor selection() const override { return accent(); }
    ui::theme::Appearance appearance() const override { return ui::theme::Appearance::Dark; }
};

class TrackerWiringTest : public testing::Test {
protected:
    ~TrackerWiringTest() override
    {
        shell.reset();
        context.reset();
        ui::setApplicationScheme(ui::theme::nocturne());
        QApplication::setPalette(QPalette());
    }

    // With `painting` false the window shows but draws nothing, so the tabs behind the front
    // one wait to be built.
    void launch(bool painting = true)
    {
        const QString library = dir.filePath(u"quelto"_s);
        {
            storage::DatabaseManager manager(library);
            ASSERT_TRUE(manager.setup());
            ASSERT_TRUE(manager.pool()->write([](SQLite::Database& db) {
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
        shell->mainWindow().setUpdatesEnabled(painting);
        context->start();
        shell->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kWaitMs));
    }

    ContentView* content() const { return shell->mainWindow().rootView()->content(); }
    // The tab views built so far, found without asking the content (which builds them).
    int builtHiddenTabs() const
    {
        return (content()->findChild<mytracks::MyTracksView*>() ? 1 : 0) +
               (content()->findChild<labels::LabelsTab*>() ? 1 : 0) +
               (content()->findChild<submissions::SubmissionsTab*>() ? 1 : 0);
    }
    submissions::SubmissionsTab* tracker() const
    {
        return qobject_cast<submissions::SubmissionsTab*>(content()->tabView(AppTab::Submissions));
    }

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
    tab->model().toggleStatus(storage::SubmissionStatus::Rejected);
    tab->model().toggleStatus(storage::SubmissionStatus::Rejected);
    tab->model().toggleStatus(storage::SubmissionStatus::Accepted);
    EXPECT_EQ(content()->state().selectedTab(), AppTab::Library);

    QCoro::waitFor(context->submissions().createAndOpen(u"T1"_s, u"L1"_s));
    EXPECT_EQ(content()->state().selectedTab(), AppTab::Submissions);
    ASSERT_EQ(context->submissions().submissions().size(), 2u);
    const QString made = context->submissions().submissions().front().id.value;
    EXPECT_TRUE(tab->model().statusFilter().isEmpty());
    EXPECT_EQ(tab->selectedIds(), QStringList{made});
    ASSERT_TRUE(tab->inspector());
    EXPECT_EQ(tab->inspector()->submission().id.value, made);
    EXPECT_EQ(tab->inspector()->titleLabel()->text(), u"Night Drive"_s);
}

// The launch builds the tab in front alone; the hidden tabs follow the window's first frame,
// each in a turn of its own.
TEST_F(TrackerWiringTest, HiddenTabsAreBuiltAfterTheFirstPaint)
{
    launch(false);
    ASSERT_TRUE(content());
    EXPECT_TRUE(content()->findChild<LibraryTab*>());
    EXPECT_EQ(builtHiddenTabs(), 0) << "built before the window painted";
    shell->mainWindow().setUpdatesEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return builtHiddenTabs() == 3; }, kWaitMs));
    EXPECT_EQ(content()->state().selectedTab(), AppTab::Library);
    EXPECT_TRUE(content()->tabView(AppTab::Library)->isVisible());
    EXPECT_FALSE(content()->tabView(AppTab::Labels)->isVisible());
}

// Reached before its build, by its tab button, a menu item or a notification, a hidden tab is
// built at once and shows what happened while it waited.
TEST_F(TrackerWiringTest, AHiddenTabReachedBeforeItsBuildShowsWhatHappenedMeanwhile)
{
    launch(false);
    ASSERT_EQ(builtHiddenTabs(), 0);
    // A label made while the Labels tab waits.
    labels::Label label = labels::Label::autoCreatedNamed(u"Bluebird Tapes"_s, u"2026-01-03T00:00:00Z"_s);
    label.autoCreated = false;
    const QFuture<bool> created = context->labels().create(label);
    ASSERT_TRUE(QTest::qWaitFor([&] { return created.isFinished(); }, kWaitMs));
    ASSERT_TRUE(created.result());
    ASSERT_EQ(context->labels().labels().size(), 2u);

    QTest::mouseClick(content()->tabButton(AppTab::Labels), Qt::LeftButton);
    auto* labelsTab = content()->findChild<labels::LabelsTab*>();
    ASSERT_TRUE(labelsTab) << "the tab button builds its tab";
    EXPECT_TRUE(labelsTab->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return labelsTab->rows().displayedCount() == 2; }, kWaitMs))
        << labelsTab->rows().displayedCount();

    // My Tracks lists the own work loaded before it was built.
    ASSERT_FALSE(content()->findChild<mytracks::MyTracksView*>());
    content()->state().setSelectedTab(AppTab::MyTracks);
    auto* myTracks = content()->findChild<mytracks::MyTracksView*>();
    ASSERT_TRUE(myTracks);
    EXPECT_TRUE(QTest::qWaitFor([&] { return myTracks->displayedIds() == QStringList{u"T1"_s}; }, kWaitMs));

    // A submission made to be opened: its notification builds the tracker before it goes out.
    ASSERT_FALSE(content()->findChild<submissions::SubmissionsTab*>());
    QCoro::waitFor(context->submissions().createAndOpen(u"T1"_s, u"L1"_s));
    auto* tab = content()->findChild<submissions::SubmissionsTab*>();
    ASSERT_TRUE(tab);
    EXPECT_EQ(content()->state().selectedTab(), AppTab::Submissions);
    const QString made = context->submissions().submissions().front().id.value;
    EXPECT_EQ(tab->model().visibleCount(), 2);
    ASSERT_TRUE(tab->inspector()) << "the tracker saw the request that built it";
    EXPECT_EQ(tab->inspector()->submission().id.value, made);
}

// File › New Label… before the Labels tab is built opens its sheet.
TEST_F(TrackerWiringTest, NewLabelBeforeTheLabelsTabIsBuiltOpensItsSheet)
{
    launch(false);
    ASSERT_FALSE(content()->findChild<labels::LabelsTab*>());
    QAction* item = nullptr;
    for (QAction* action : shell->mainWindow().menus()->fileMenu()->actions()) {
        if (action->text() == u"New Label…"_s) {
            item = action;
        }
    }
    ASSERT_TRUE(item);
    item->trigger();
    auto* tab = content()->findChild<labels::LabelsTab*>();
    ASSERT_TRUE(tab);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* sheet = QApplication::activeModalWidget();
            return sheet && sheet->isVisible() && sheet->parentWidget() &&
                   sheet->parentWidget()->window() == &shell->mainWindow();
        },
        kWaitMs));
}

}  // namespace
}  // namespace quelto::app
