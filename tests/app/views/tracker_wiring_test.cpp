#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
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
#include "app/views/root_view.h"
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
// opened brings the tab forward with that submission in the inspector.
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

    void launch()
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
        context->start();
        shell->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kWaitMs));
    }

    ContentView* content() const { return shell->mainWindow().rootView()->content(); }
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

}  // namespace
}  // namespace quelto::app
