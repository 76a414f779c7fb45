// A play asked for by a click counts its wait from the click, in the running app: the 2 s in
// which a silent output must show it plays run from the moment the user double-clicked the row,
// not from the moment the app got round to the click.
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdint>

#include "app/app_context.h"
#include "app/app_tab.h"
#include "app/launch_sequence.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "app/views/app_shell.h"
#include "app/views/content_view.h"
#include "app/views/library_tab.h"
#include "app/views/main_window.h"
#include "app/views/root_view.h"
#include "import/bookmark_resolver.h"
#include "import/import_minimum_duration.h"
#include "library/library_table_columns.h"
#include "library/library_table_model.h"
#include "library/library_view_model.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "platform/input_event_clock.h"
#include "platform/preferences.h"
#include "playback/ffmpeg_audio_backend.h"
#include "playback/playback_service.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "support/generated_audio.h"
#include "support/pulse_daemon.h"
#include "support/test_app_context.h"

namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;

constexpr int kPlayWaitMs = 60000;

// The window system's stamp of a moment: the monotonic clock's milliseconds, in 32 bits, as X11
// and Wayland stamp input.
quint64 windowSystemStamp(InputEventClock::Clock::time_point at)
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

// Keeps the test server's sink suspended, as a sleeping output is, while it lives.
class SuspendedSink {
public:
    explicit SuspendedSink(const testing_support::PulseDaemon& daemon) : m_daemon(daemon)
    {
        m_suspended = m_daemon.suspendSink(true);
    }
    ~SuspendedSink()
    {
        if (m_suspended) {
            m_daemon.suspendSink(false);
        }
    }
    bool suspended() const { return m_suspended; }

private:
    const testing_support::PulseDaemon& m_daemon;
    bool m_suspended = false;
};

class PlayRequestTime : public testing::Test {
protected:
    PlayRequestTime()
    {
        Preferences settings(dir.filePath(u"settings.json"_s));
        settings.setValue(import::kMinimumDurationKey.toString(), u"off"_s);
        settings.sync();
    }
    ~PlayRequestTime() override
    {
        shell.reset();
        context.reset();
    }

    // One analysed track of a real file, and the app started over it.
    void launchWithTrack()
    {
        const QString audio = quelto::test::generateSine(dir.path(), u"A.flac"_s, 20);
        ASSERT_FALSE(audio.isEmpty());
        auto bookmark = import::BookmarkResolver().makeBookmark(audio);
        ASSERT_TRUE(bookmark);
        const QString folder = dir.filePath(u"quelto"_s);
        {
            storage::DatabaseManager manager(folder);
            ASSERT_TRUE(manager.setup());
            ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) -> Result<void> {
                storage::Track track;
                track.id = storage::TrackId{u"A"_s};
                track.filePath = audio;
                track.fileBookmark = *bookmark;
                track.title = u"Track A"_s;
                track.durationSeconds = 20;
                track.analysisStatus = analysis::AnalysisStatus::Completed;
                track.createdAt = track.updatedAt = u"2026-01-02T03:04:05Z"_s;
                return track.insert(db);
            }));
        }
        context = testing_support::makeTestAppContext(dir, dir.filePath(u"settings.json"_s), folder);
        shell = std::make_unique<AppShell>(*context, ShellScreens{},
                                           std::make_unique<testing_support::DarkDesktopColors>());
        context->start();
        shell->mainWindow().resize(1280, 800);
        shell->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kPlayWaitMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return context->library().library()->tracks().size() == 1; }, kPlayWaitMs));
    }

    LibraryTab* libraryTab() const
    {
        return qobject_cast<LibraryTab*>(
            shell->mainWindow().rootView()->content()->tabView(AppTab::Library));
    }

    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AppShell> shell;
};

// A double-click on a row that the app handles 900 ms after it happened (the window system's
// stamp says when), on an output that plays nothing: the failure comes 2 s after the click, so
// 1.1 s after the app handled it, not 2 s after.
TEST_F(PlayRequestTime, ASilentOutputIsReportedTwoSecondsAfterTheClick)
{
    QString error;
    testing_support::PulseDaemon* daemon = testing_support::PulseDaemon::shared(&error);
    ASSERT_NE(daemon, nullptr) << error.toStdString();
    launchWithTrack();
    const SuspendedSink sink(*daemon);
    ASSERT_TRUE(sink.suspended());
    library::LibraryTrackTable* table = libraryTab()->pane()->table();
    const int row = table->tableModel().rowOf(u"A"_s);
    ASSERT_GE(row, 0);
    const QPoint at = table->visualRect(table->model()->index(row, 1)).center();
    playback::PlaybackService& player = context->playback();

    constexpr auto kLate = std::chrono::milliseconds(900);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, table->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QElapsedTimer sinceHandled;
    sinceHandled.start();
    click.setTimestamp(windowSystemStamp(InputEventClock::Clock::now() - kLate));
    QApplication::sendEvent(table->viewport(), &click);
    ASSERT_TRUE(click.isAccepted()) << "the double-click played the row";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.failureMessage().isEmpty(); },
                                playback::FfmpegAudioBackend::kStartDeadlineMs + 5000))
        << "the silent output was never reported";
    const qint64 waited = sinceHandled.elapsed();
    const qint64 deadline = playback::FfmpegAudioBackend::kStartDeadlineMs - kLate.count();
    EXPECT_GE(waited, deadline - 50) << "reported before 2 s from the click";
    // Late on a busy machine by what the report takes to arrive, but well before the 2 s the
    // wait took when it counted from the moment the app handled the click.
    EXPECT_LT(waited, playback::FfmpegAudioBackend::kStartDeadlineMs - 300)
        << "the wait counted from the moment the app handled the click";
    EXPECT_FALSE(player.isPlaying());
}

}  // namespace
}  // namespace quelto::app
