// The running app end to end, offscreen, on a real temporary library: the composition root, the
// shell's windows and the launch, with the real import service, watched folders and mount
// watcher behind them.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "library/library_browser_engine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <optional>

#include "analysis/analysis_worker.h"
#include "app/app_context.h"
#include "app/appcast.h"
#include "app/launch_sequence.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "app/views/app_menus.h"
#include "app/views/app_shell.h"
#include "app/views/auxiliary_window.h"
#include "app/views/content_view.h"
#include "app/views/header_buttons.h"
#include "app/views/library_inspector_slot.h"
#include "inspector/views/analysis_section.h"
#include "inspector/views/metadata_form.h"
#include "inspector/views/notes_section.h"
#include "inspector/views/frequency_profile_section.h"
#include "inspector/views/curve_picker_button.h"
#include "inspector/views/inspector_parts.h"
#include "inspector/views/track_inspector_view.h"
#include "ui/views/paragraph_label.h"
#include "mytracks/views/my_tracks_view.h"
#include "ui/action_button.h"
#include "ui/star_rating.h"
#include "app/views/library_tab.h"
#include "app/views/main_window.h"
#include "app/views/root_view.h"
#include "app/views/update_presenter.h"
#include "app/updater_controller.h"
#include "import/bookmark_resolver.h"
#include "import/import_minimum_duration.h"
#include "import/import_session_store.h"
#include "import/partial_hash.h"
#include "platform/ffmpeg_locator.h"
#include "platform/mount_watcher.h"
#include "platform/preferences.h"
#include "playback/playback_service.h"
#include "playback/playback_values.h"
#include "playback/views/player_bar.h"
#include "playback/views/player_bar_controls.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "support/test_app_context.h"
#include "support/fake_executable.h"
#include "support/generated_audio.h"
#include "support/scoped_environment.h"
#include "ui/system_colors.h"
#include "ui/theme_environment.h"
#include "ui/theme_manager.h"
#include "ui/info_strip.h"
#include "ui/info_row.h"
#include "ui/inspector_width.h"
#include "ui/genre_token_field.h"
#include "ui/tag_chip.h"
#include "ui/ui_test_support.h"
#include "curves/views/comparison_sheet.h"
#include "curves/views/create_curve_sheet.h"
#include "library/row_action_texts.h"
#include "library/views/library_dialogs.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "inspector/views/file_details_section.h"
#include "storage/playlist_records.h"
#include "storage/tag_records.h"
#include "submissions/submissions_view_model.h"
#include "submissions/views/submission_inspector.h"
#include "ui/painted_text.h"
#include "ui/views/confirmation_alert.h"
#include "watch/watch_texts.h"
#include "watch/watch_test_support.h"
#include "watch/watched_folder_service.h"
#include "app/app_notifications.h"
#include "playback/views/playback_settings_pane.h"
#include "settings/keys.h"
#include "settings/views/data_pane.h"
#include "ui/bulk_action_button.h"
#include "settings/views/general_pane.h"
#include "settings/views/settings_test_support.h"
#include "settings/views/settings_view.h"
#include "settings/views/tags_pane.h"
#include "labels/label_record.h"
#include "labels/labels_view_model.h"
#include "labels/views/label_view_parts.h"
#include "labels/reference_curve_store.h"
#include "labels/views/label_inspector.h"
#include "labels/views/labels_tab.h"
#include "mytracks/views/my_tracks_view.h"
#include "stats/views/library_stats_view.h"
#include "stats/views/stats_cards.h"
#include "submissions/views/submissions_tab.h"
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

namespace quelto::app {
namespace {

using analysis::AnalysisStatus;
using namespace std::chrono_literals;

constexpr int kWaitMs = 30000;

class FixedColors final : public ui::SystemColorSource {
public:
    QColor accent() const override { return QColor(0x0A, 0x84, 0xFF); }
    QColor selection() const override { return accent(); }
    ui::theme::Appearance appearance() const override { return ui::theme::Appearance::Dark; }
};

class AppWiringTest : public testing::Test {
protected:
    AppWiringTest()
    {
        QDir().mkpath(music());
        // Short generated tracks count as tracks, not samples.
        Preferences settings(settingsFile());
        settings.setValue(import::kMinimumDurationKey.toString(), QStringLiteral("off"));
        settings.sync();
    }

    ~AppWiringTest() override
    {
        ui::setApplicationScheme(ui::theme::nocturne());
        QApplication::setPalette(QPalette());
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.json")); }
    QString libraryFolder() const { return dir.filePath(QStringLiteral("quelto")); }
    QString music() const { return dir.filePath(QStringLiteral("Music")); }

    // Two short sines in the music folder.
    void makeMusic()
    {
        const QString first = test::sharedSine(QStringLiteral("wiring-a.wav"), 2.0);
        const QString second = test::sharedSine(QStringLiteral("wiring-b.flac"), 2.5);
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        ASSERT_TRUE(QFile::copy(first, music() + QStringLiteral("/a.wav")));
        ASSERT_TRUE(QFile::copy(second, music() + QStringLiteral("/b.flac")));
    }

    // The library as an earlier run left it, written before the app opens it.
    template <class Fn>
    void prepareLibrary(Fn fn)
    {
        storage::DatabaseManager manager(libraryFolder());
        ASSERT_TRUE(manager.setup());
        fn(manager);
    }

    // Rows written before the app opens the library.
    void insertTracks(const std::vector<storage::Track>& tracks)
    {
        prepareLibrary([&](storage::DatabaseManager& manager) {
            ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) -> Result<void> {
                for (const storage::Track& track : tracks) {
                    if (Result<void> inserted = track.insert(db); !inserted) {
                        return inserted;
                    }
                }
                return {};
            }));
        });
    }

    // A row of a short sine copied to `path`, with the file's bookmark; nullopt when the file
    // could not be made.
    static std::optional<storage::Track> sineTrack(const QString& id, const QString& path)
    {
        const QString sine = test::sharedSine(QStringLiteral("wiring-a.wav"), 2.0);
        if (sine.isEmpty() || !QFile::copy(sine, path)) {
            return std::nullopt;
        }
        const auto bookmark = import::BookmarkResolver().makeBookmark(path);
        if (!bookmark) {
            return std::nullopt;
        }
        storage::Track track;
        track.id = storage::TrackId{id};
        track.filePath = path;
        track.fileBookmark = *bookmark;
        track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
        return track;
    }

    // The like, titled "Bounce", whose analysis failed with `reason`.
    static std::optional<storage::Track> failedTrack(const QString& id, const QString& path, const QString& reason)
    {
        std::optional<storage::Track> track = sineTrack(id, path);
        if (track) {
            track->title = QStringLiteral("Bounce");
            track->analysisStatus = AnalysisStatus::Failed;
            track->analysisFailureReason = reason;
            track->analysisFailedAt = QStringLiteral("2026-01-02T03:04:06Z");
        }
        return track;
    }

    // Starts the app as main() does and waits for its launch to end.
    void launch()
    {
        context = testing_support::makeTestAppContext(dir, settingsFile(), libraryFolder());
        shell = std::make_unique<AppShell>(*context, ShellScreens{},
                                           std::make_unique<FixedColors>());
        context->start();
        shell->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kWaitMs));
    }

    void TearDown() override
    {
        shell.reset();
        context.reset();
    }

    // Opens the Settings window on the pane titled `title`; null when it has none.
    QWidget* showSettingsPane(const QString& title)
    {
        shell->openSettings();
        auto* view = shell->settingsWindow()->findChild<settings::views::SettingsView*>();
        if (!view) {
            return nullptr;
        }
        for (settings::views::SettingsSidebarRow* row : view->sidebarRows()) {
            if (row->text() == title) {
                row->click();
            }
        }
        return view->currentPane();
    }

    ContentView* content() const { return shell->mainWindow().rootView()->content(); }
    LibraryTab* libraryTab() const
    {
        return qobject_cast<LibraryTab*>(content()->tabView(AppTab::Library));
    }

    // Selects `trackId` alone in the Library; its inspector once its heavy columns are loaded,
    // null when it does not show.
    inspector::TrackInspectorView* inspectTrack(const QString& trackId)
    {
        content()->state().setLibrarySelection({trackId});
        LibraryInspectorSlot* slot = libraryTab()->inspectorSlot();
        if (!QTest::qWaitFor([&] { return slot->isVisible(); }, kWaitMs)) {
            return nullptr;
        }
        inspector::TrackInspectorView* view = slot->inspector();
        return QTest::qWaitFor([&] { return view->model().heavyTrack().has_value(); }, kWaitMs) ? view : nullptr;
    }
    library::LibraryViewModel& model() const { return *context->library().library(); }

    static QAbstractButton* button(QWidget* strip, const QString& title)
    {
        return ui::test::buttonTitled(strip, title);
    }

    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AppShell> shell;
};

// The onboarding's folder button, with the folder chooser answered, in both settings of
// "Keep watching this folder": the folder's files end up imported with the import sheet on
// screen, listed once analysed, and the woken analysis queue takes them at once.
class OnboardingImport : public AppWiringTest, public testing::WithParamInterface<bool> {};

TEST_P(OnboardingImport, FolderIsImportedAnalysedAndListed)
{
    const bool watch = GetParam();
    {
        Preferences settings(settingsFile());
        settings.setValue(watch::texts::kWatchOnImportKey.toString(), watch);
        settings.sync();
    }
    makeMusic();
    launch();

    LibraryTab* tab = libraryTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(tab->isShowingOnboarding()) << "an empty library shows the first-run page";
    tab->setFolderChooser([this] { return music(); });

    bool sheetShown = false;
    QObject::connect(&context->models(), &ShellModels::importSheetVisibilityChanged, content(),
                     [&] { sheetShown = sheetShown || content()->importSheet(); });
    QSignalSpy analysed(&context->library().analysisWorker(),
                        &analysis::AnalysisWorker::trackFinished);

    QTest::mouseClick(tab->onboarding()->chooseFolderButton(), Qt::LeftButton);
    if (watch) {
        // Watched: the scan that follows the add offers the folder's files.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tab->newFilesStrip()->isVisible(); }, kWaitMs));
        EXPECT_TRUE(context->models().hasWatchedFolders());
        EXPECT_EQ(context->importSession().watchImportPrompt()->filePaths.size(), 2);
        QTest::mouseClick(button(tab->newFilesStrip(), QStringLiteral("Import")), Qt::LeftButton);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return analysed.count() >= 2; }, kWaitMs))
        << "the import woke the analysis queue";
    EXPECT_TRUE(sheetShown) << "the import sheet came up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 2; }, kWaitMs));
    EXPECT_EQ(context->models().hasWatchedFolders(), watch);
    EXPECT_FALSE(tab->isShowingOnboarding()) << "the library is no longer empty";
    for (const storage::Track& track : model().tracks().tracks()) {
        EXPECT_EQ(track.analysisStatus, AnalysisStatus::Completed)
            << track.filePath.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(WatchOnImport, OnboardingImport, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "Watched" : "ImportedOnce";
                         });

TEST_F(AppWiringTest, LaunchRescansTheWatchedFoldersAndOffersNewFiles)
{
    makeMusic();
    prepareLibrary([this](storage::DatabaseManager& manager) {
        Preferences settings(settingsFile());
        const watch::WatchedFolderService folders(manager.pool(), &settings);
        ASSERT_TRUE(folders.addFolder(music()));
    });
    launch();

    LibraryTab* tab = libraryTab();
    ASSERT_TRUE(tab);
    EXPECT_TRUE(context->models().hasWatchedFolders());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->newFilesStrip()->isVisible(); }, kWaitMs));
    EXPECT_EQ(content()->state().selectedTab(), AppTab::Library);
    EXPECT_EQ(context->importSession().watchImportPrompt()->filePaths.size(), 2);
    EXPECT_FALSE(context->models().isFindingNewFiles());
}

TEST_F(AppWiringTest, RemountedDriveBringsItsTracksBack)
{
    const QString drive = QStringLiteral("/media/tester/Crate");
    prepareLibrary([&drive](storage::DatabaseManager& manager) {
        storage::Track track;
        track.id = storage::TrackId{QStringLiteral("T1")};
        track.title = QStringLiteral("Night Drive");
        track.filePath = drive + QStringLiteral("/Night Drive.wav");
        track.fileBookmark = QByteArray("not a bookmark");
        track.analysisStatus = AnalysisStatus::Unreachable;
        track.analysisFailureReason = QStringLiteral("not located");
        track.waveformPeaks = QByteArray(100, '\x40');
        track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
        ASSERT_TRUE(
            manager.pool()->write([&track](SQLite::Database& db) { return track.insert(db); }));
    });
    launch();
    const QString id = QStringLiteral("T1");
    ASSERT_TRUE(model().tracks().find(id));
    ASSERT_EQ(model().tracks().find(id)->analysisStatus, AnalysisStatus::Unreachable);
    EXPECT_TRUE(context->mounts().isListening()) << "the launch started the watcher";

    context->mounts().handleMountTable(watch::test::mountTable());
    context->mounts().handleMountTable(watch::test::mountTable({drive}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return model().tracks().find(id)->analysisStatus == AnalysisStatus::Completed; },
        kWaitMs));
}

// Two tracks whose files were moved to another folder: the app marked them missing, and the
// user moved them to Recently Deleted with "Remove Missing Files". Importing the moved files
// brings both back at their new place, reachable: the analysed one with its analysis, the one
// never analysed queued and analysed now. The Data pane then counts no missing file.
TEST_F(AppWiringTest, TracksRemovedAsMissingComeBackReachableFromTheirNewPlace)
{
    const QString moved = dir.filePath(QStringLiteral("Moved"));
    QDir().mkpath(moved);
    const QString analysedFile = moved + QStringLiteral("/a.wav");
    const QString unanalysedFile = moved + QStringLiteral("/b.flac");
    ASSERT_TRUE(QFile::copy(test::sharedSine(QStringLiteral("wiring-a.wav"), 2.0), analysedFile));
    ASSERT_TRUE(QFile::copy(test::sharedSine(QStringLiteral("wiring-b.flac"), 2.5), unanalysedFile));
    const QByteArray peaks(1000, '\x40');
    const auto missingTrack = [this](const QString& id, const QString& file) {
        const Result<import::FileFingerprint> content = import::partialFileHash(file);
        EXPECT_TRUE(content);
        storage::Track track;
        track.id = storage::TrackId{id};
        track.title = id;
        track.filePath = music() + QStringLiteral("/") + QFileInfo(file).fileName();
        track.fileBookmark = QByteArray("an old bookmark");
        track.fileHash = content ? std::optional<QString>(content->hash) : std::nullopt;
        track.fileSize = content ? content->size : std::nullopt;
        track.analysisStatus = AnalysisStatus::Unreachable;
        track.analysisFailureReason = QStringLiteral("File could not be located.");
        track.analysisFailedAt = QStringLiteral("2026-01-03T00:00:00Z");
        track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
        return track;
    };
    storage::Track analysed = missingTrack(QStringLiteral("Analysed"), analysedFile);
    analysed.waveformPeaks = peaks;
    analysed.lufsIntegrated = -9.5;
    analysed.analysisAttempts = 1;
    insertTracks({analysed, missingTrack(QStringLiteral("Unanalysed"), unanalysedFile)});
    launch();

    auto* data = qobject_cast<settings::views::DataPane*>(showSettingsPane(QStringLiteral("Data")));
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->removeMissingButton()->title().toStdString(), "Remove Missing Files (2)…");
    data->removeMissingButton()->click();
    settings::views::test::pressBoxButton(data->pendingConfirmation(), QStringLiteral("Remove"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().trashedTracks().size() == 2; }, kWaitMs));
    EXPECT_EQ(data->removeMissingButton()->title().toStdString(), "Remove Missing Files");

    QSignalSpy analysedNow(&context->library().analysisWorker(),
                           &analysis::AnalysisWorker::trackFinished);
    context->models().importPaths({moved});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& progress = context->importSession().importProgress();
            return progress && progress->isDone;
        },
        kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().trashedTracks().size() == 0; }, kWaitMs));

    const auto stored = [this](const QString& id) {
        const Result<std::optional<storage::Track>> row = context->database().pool()->read(
            [&id](SQLite::Database& db) {
                return storage::Track::fetchComplete(db, storage::TrackId{id});
            });
        return row && *row ? **row : storage::Track();
    };
    const auto statusOf = [](const storage::Track& track) {
        return analysis::analysisStatusText(track.analysisStatus).toStdString();
    };
    const storage::Track back = stored(QStringLiteral("Analysed"));
    EXPECT_EQ(back.filePath, analysedFile);
    EXPECT_EQ(statusOf(back), "completed");
    EXPECT_EQ(back.waveformPeaks, peaks);
    EXPECT_EQ(back.lufsIntegrated, -9.5);
    EXPECT_EQ(back.analysisAttempts, 1);
    EXPECT_FALSE(back.analysisFailureReason.has_value());
    EXPECT_FALSE(back.analysisFailedAt.has_value());
    EXPECT_NE(statusOf(stored(QStringLiteral("Unanalysed"))), "unreachable");
    EXPECT_EQ(data->removeMissingButton()->title().toStdString(), "Remove Missing Files");

    // The one without an analysis was queued by the import and is analysed now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return analysedNow.count() >= 1; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const storage::Track* listed = model().tracks().find(QStringLiteral("Unanalysed"));
            return listed && listed->analysisStatus == AnalysisStatus::Completed;
        },
        kWaitMs));
    const storage::Track fresh = stored(QStringLiteral("Unanalysed"));
    EXPECT_EQ(fresh.filePath, unanalysedFile);
    EXPECT_TRUE(fresh.waveformPeaks.has_value());
    EXPECT_TRUE(fresh.lufsIntegrated.has_value());
    EXPECT_EQ(model().tracks().size(), 2);
    EXPECT_EQ(data->removeMissingButton()->title().toStdString(), "Remove Missing Files");
    EXPECT_FALSE(data->removeMissingButton()->isActionEnabled());
}

TEST_F(AppWiringTest, QuittingDuringAnImportKeepsWhatItWrote)
{
    const QString sine = test::sharedSine(QStringLiteral("wiring-a.wav"), 2.0);
    ASSERT_FALSE(sine.isEmpty());
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(QFile::copy(sine, music() + QStringLiteral("/%1.wav").arg(i)));
    }
    launch();
    context->models().importPaths({music()});
    ASSERT_TRUE(context->importSession().isShowingImportSheet());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& progress = context->importSession().importProgress();
            return progress && progress->processed > 0;
        },
        kWaitMs));
    TearDown();  // the window closes and the app ends while the import runs

    storage::DatabaseManager manager(libraryFolder());
    ASSERT_TRUE(manager.setup()) << "the library opens again";
    const Result<qint64> count = manager.pool()->read([](SQLite::Database& db) {
        return static_cast<qint64>(db.execAndGet("SELECT COUNT(*) FROM tracks").getInt64());
    });
    ASSERT_TRUE(count);
    EXPECT_GE(*count, 1);
    EXPECT_LE(*count, 12);
}

// The import sheet in the running app, over an import held running or a finished one.
class ImportSheetWiring : public AppWiringTest {
protected:
    // An import of a FLAC file whose tag run says it started, then takes a minute: the import
    // runs until the shutdown stops it.
    void startAHeldImport()
    {
        const QString held = dir.filePath(QStringLiteral("Held"));
        QDir().mkpath(held);
        ASSERT_FALSE(test::generateSine(held, QStringLiteral("held.flac"), 3.0).isEmpty());
        const QString started = dir.filePath(QStringLiteral("ffmpeg-started"));
        heldFfmpeg.emplace(FfmpegLocator::kOverrideVariable,
                           QFile::encodeName(test::writeScript(
                               dir.path(), QStringLiteral("ffmpeg"),
                               QStringLiteral("echo $$ > '%1'\nexec sleep 60").arg(started))));
        context->models().importPaths({held});
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(started).size() > 0; }, kWaitMs))
            << "the import never reached its tag run";
        ASSERT_TRUE(content()->importSheet() && content()->importSheet()->isVisible());
    }

    void finishAnImport()
    {
        makeMusic();
        context->models().importPaths({music()});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto& progress = context->importSession().importProgress();
                return progress && progress->isDone;
            },
            kWaitMs));
        ASSERT_TRUE(content()->importSheet() && content()->importSheet()->isVisible());
    }

    void quit() const
    {
        for (QAction* item : shell->mainWindow().menus()->fileMenu()->actions()) {
            if (item->text() == u"Quit") {
                item->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no Quit item";
    }

    // Quit's key pressed in the window in front, `prompt`, as the keyboard sends it: through the
    // window system's queue, where the shortcut map sees it. The offscreen platform binds no
    // key to Quit, so the item is given the one X11 gives it.
    void quitByKeys(QWidget* prompt) const
    {
        QAction* item = shell->mainWindow().menus()->quitItem();
        if (item->shortcut().isEmpty()) {
            item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        }
        prompt->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(prompt));
        QTest::keyClick(prompt->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        QTest::qWait(50);
    }

    void TearDown() override
    {
        AppWiringTest::TearDown();
        heldFfmpeg.reset();
    }

    std::optional<test::ScopedEnvironment> heldFfmpeg;
};

// Quit (File > Quit, Ctrl+Q) closes every window whatever stands over the main window, so the
// app's event loop ends and the shutdown stops the work under way: the sheet of a running
// import (whose files wait in a tag run that takes a minute), a finished import's sheet not yet
// dismissed with Done, the alert of a found update with its release notes button. The
// Statistics and Settings windows go with them.
enum class OverMainWindow { RunningImport, FinishedImport, UpdateAlert };

struct QuitCase {
    const char* name;
    OverMainWindow over;
    bool byKeys;  // Ctrl+Q pressed in the window in front, else the menu item chosen
};

class QuitWithAWindowUp : public ImportSheetWiring, public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWithAWindowUp, ClosesEveryWindow)
{
    launch();
    shell->openStatistics();
    shell->openSettings();
    ASSERT_TRUE(shell->statisticsWindow() && shell->settingsWindow());
    QWidget* prompt = nullptr;
    switch (GetParam().over) {
        case OverMainWindow::RunningImport:
            startAHeldImport();
            prompt = content()->importSheet();
            break;
        case OverMainWindow::FinishedImport:
            finishAnImport();
            prompt = content()->importSheet();
            break;
        case OverMainWindow::UpdateAlert: {
            UpdateCheckResult found;
            found.outcome = UpdateCheckResult::Outcome::UpdateFound;
            found.update.shortVersion = QStringLiteral("99.0");
            found.update.releaseNotes = QUrl(QStringLiteral("https://example.com/notes"));
            shell->mainWindow().updatePresenter()->present(found);
            ASSERT_TRUE(shell->mainWindow().updatePresenter()->activeAlert());
            ASSERT_TRUE(shell->mainWindow().updatePresenter()->activeAlert()->isVisible());
            prompt = shell->mainWindow().updatePresenter()->activeAlert();
            break;
        }
    }
    if (HasFatalFailure()) {
        return;
    }

    if (GetParam().byKeys) {
        quitByKeys(prompt);
        if (HasFatalFailure()) {
            return;
        }
    } else {
        quit();
    }

    EXPECT_FALSE(shell->mainWindow().isVisible()) << "Quit did not close the main window";
    QStringList open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            open.append(QString::fromLatin1(window->metaObject()->className()) + u' ' +
                        window->windowTitle());
        }
    }
    EXPECT_TRUE(open.isEmpty()) << "still open: " << open.join(u", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Windows, QuitWithAWindowUp,
    testing::Values(QuitCase{"RunningImportSheet", OverMainWindow::RunningImport, false},
                    QuitCase{"FinishedImportSheet", OverMainWindow::FinishedImport, false},
                    QuitCase{"UpdateAlert", OverMainWindow::UpdateAlert, false},
                    QuitCase{"RunningImportSheetByKeys", OverMainWindow::RunningImport, true},
                    QuitCase{"FinishedImportSheetByKeys", OverMainWindow::FinishedImport, true},
                    QuitCase{"UpdateAlertByKeys", OverMainWindow::UpdateAlert, true}),
    [](const testing::TestParamInfo<QuitCase>& param) { return std::string(param.param.name); });

// The window system's close on the import sheet (its title bar's button, Alt+F4): a running
// import's sheet stays up over the open main window; on a finished import it acts as Done, and
// the next import brings up a sheet of its own.
TEST_F(ImportSheetWiring, TheWindowSystemsCloseKeepsARunningImportAndDismissesAFinishedOne)
{
    launch();
    finishAnImport();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(ui::test::closeFromWindowSystem(content()->importSheet()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return content()->importSheet() == nullptr; }))
        << "the dismissed sheet is still the main window's";
    EXPECT_FALSE(context->importSession().isShowingImportSheet());

    startAHeldImport();
    ASSERT_FALSE(HasFatalFailure()) << "the next import brought up no sheet";
    QDialog* sheet = content()->importSheet();
    EXPECT_FALSE(ui::test::closeFromWindowSystem(sheet));
    QTest::qWait(50);
    EXPECT_EQ(content()->importSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(context->importSession().isShowingImportSheet());
    EXPECT_TRUE(shell->mainWindow().isVisible());
}

// Not a check: with QUELTO_SHOTS_DIR set, saves pictures of the main window along the first
// import of a watched folder, for a person to look at.
TEST_F(AppWiringTest, SavesPicturesOfTheFirstImportWhenAsked)
{
    const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (shots.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR is not set";
    }
    const auto save = [&](QWidget* widget, const char* name) {
        QTest::qWait(300);  // let the animations draw a frame
        EXPECT_TRUE(widget->grab().save(shots + u'/' + QString::fromLatin1(name)));
    };
    makeMusic();
    launch();
    shell->mainWindow().resize(1280, 800);
    LibraryTab* tab = libraryTab();
    ASSERT_TRUE(tab);
    save(&shell->mainWindow(), "1-onboarding.png");
    tab->setFolderChooser([this] { return music(); });
    QTest::mouseClick(tab->onboarding()->chooseFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->newFilesStrip()->isVisible(); }, kWaitMs));
    save(&shell->mainWindow(), "2-new-files-strip.png");
    QTest::mouseClick(button(tab->newFilesStrip(), QStringLiteral("Import")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return content()->importSheet() != nullptr; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& progress = context->importSession().importProgress();
            return progress && progress->isDone;
        },
        kWaitMs));
    save(content()->importSheet(), "3-import-sheet.png");
    content()->importSheet()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 2; }, kWaitMs));
    save(&shell->mainWindow(), "4-after-import.png");
}


// Not a check: with QUELTO_SHOTS_DIR set, saves a picture of the Library table over 2,000
// generated tracks with status marks, a selection, the playing row and the strips.
TEST_F(AppWiringTest, SavesAPictureOfTheLibraryTableWhenAsked)
{
    const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (shots.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR is not set";
    }
    prepareLibrary([](storage::DatabaseManager& manager) {
        const QStringList artists{QStringLiteral("Arlo Vance"), QStringLiteral("Bea Marlow"), QStringLiteral("Cyan Tides"), QStringLiteral("Dune Relay"),
                                  QStringLiteral("Echo Fold"), QStringLiteral("Form Unit")};
        const QStringList labels{QStringLiteral("Low Hall"), QStringLiteral("Night Shift Records"), QStringLiteral("Grey Tape"), QStringLiteral("Outline")};
        const QStringList keys{QStringLiteral("Am"), QStringLiteral("C"), QStringLiteral("F#m"), QStringLiteral("Bb"), QStringLiteral("Ebm"), QStringLiteral("G")};
        QByteArray peaks(120, '\0');
        for (int i = 0; i < peaks.size(); ++i) {
            peaks[i] = static_cast<char>(60 + (i * 37) % 180);
        }
        ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) -> Result<void> {
            for (int i = 0; i < 2000; ++i) {
                storage::Track track;
                track.id = storage::TrackId{QStringLiteral("T%1").arg(i, 5, 10, QChar(u'0'))};
                track.filePath = QStringLiteral("/home/tester/Music/track-%1.flac").arg(i);
                track.title = QStringLiteral("Night Shift %1").arg(i);
                if (i % 7 != 3) {
                    track.artist = artists[i % artists.size()];
                }
                track.label = labels[i % labels.size()];
                track.genre = QStringLiteral("Techno");
                track.year = 2015 + i % 10;
                track.bpm = i % 5 == 0 ? 127.5 : 128.0 + i % 6;
                track.musicalKey = keys[i % keys.size()];
                track.lufsIntegrated = -8.04 - (i % 30) / 10.0;
                track.lufsRange = 4.0 + (i % 9) / 3.0;
                track.crestFactor = 9.0 + (i % 7) / 2.0;
                track.starRating = i % 6;
                track.playCount = i % 3 == 0 ? 1 : 0;
                track.isOwnWork = i % 11 == 0;
                track.waveformPeaks = peaks;
                track.analysisStatus = AnalysisStatus::Completed;
                if (i == 2 || i == 9 || i == 15) {
                    track.analysisStatus = AnalysisStatus::Failed;
                    track.analysisFailureReason = QStringLiteral("tcc_denied");
                } else if (i == 4) {
                    track.analysisStatus = AnalysisStatus::Failed;
                    track.analysisFailureReason = QStringLiteral("Audio measurements could not be read from this file.");
                } else if (i == 6 || i == 12) {
                    track.analysisStatus = AnalysisStatus::Unreachable;
                    track.filePath = QStringLiteral("/mnt/Crate/track-%1.flac").arg(i);
                }
                track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
                if (Result<void> inserted = track.insert(db); !inserted) {
                    return inserted;
                }
            }
            return {};
        }));
    });
    launch();
    shell->mainWindow().resize(1280, 800);
    LibraryTab* tab = libraryTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 2000; }, kWaitMs));
    QTest::qWait(1000);
    // The generated files do not exist, so the launch finds them unreachable: the picture shows
    // the marks as the rows were written.
    std::vector<storage::Track> rows = model().tracks().tracks();
    for (storage::Track& row : rows) {
        const int i = row.id.value.mid(1).toInt();
        row.analysisStatus = AnalysisStatus::Completed;
        row.analysisFailureReason.reset();
        if (i == 2 || i == 9 || i == 15) {
            row.analysisStatus = AnalysisStatus::Failed;
            row.analysisFailureReason = QStringLiteral("tcc_denied");
        } else if (i == 4) {
            row.analysisStatus = AnalysisStatus::Failed;
        } else if (row.filePath.startsWith(QStringLiteral("/mnt/"))) {
            row.analysisStatus = AnalysisStatus::Unreachable;
        }
    }
    model().tracks().replaceAll(std::move(rows));
    context->importSession().setWatchMissingPrompt(import::WatchMissingPrompt{
        QStringLiteral("1 missing"), {storage::TrackId{QStringLiteral("T00012")}}});
    tab->setCurrentTrack(QStringLiteral("T00001"), true);
    content()->state().setLibrarySelection(
        {QStringLiteral("T00003"), QStringLiteral("T00005"), QStringLiteral("T00007")});
    QTest::qWait(600);  // strips follow on the next turn, waveforms when scrolling rests
    EXPECT_TRUE(shell->mainWindow().grab().save(shots + QStringLiteral("/library-table.png")));

    // The playing row selected (a double click selects and plays it) among selected rows with
    // the other marks (played and own work, permission, failed, unreachable, no artist, no
    // rating), in a dark and a light scheme, then with another window in front.
    content()->state().setLibrarySelection(
        {QStringLiteral("T00000"), QStringLiteral("T00001"), QStringLiteral("T00002"),
         QStringLiteral("T00003"), QStringLiteral("T00004"), QStringLiteral("T00006")});
    for (const QString& scheme : {QStringLiteral("nocturne"), QStringLiteral("openair")}) {
        shell->themeManager().setTheme(scheme);
        QTest::qWait(600);
        EXPECT_TRUE(shell->mainWindow().grab().save(
            shots + QStringLiteral("/selected-playing-%1.png").arg(scheme)));
    }
    {
        QWidget front;
        front.resize(300, 200);
        ASSERT_TRUE(ui::test::showActive(&front));
        QTest::qWait(300);
        EXPECT_TRUE(shell->mainWindow().grab().save(
            shots + QStringLiteral("/selected-playing-openair-inactive.png")));
    }
    shell->themeManager().setTheme(QStringLiteral("nocturne"));
    QTest::qWait(300);

    // The same library narrowed by the filter bar and the search field.
    library::LibraryFilterState filtered = tab->engine().filterState();
    filtered.labelFilters = {QStringLiteral("Night Shift Records")};
    filtered.selectedYears = {2016, 2018};
    filtered.selectedMinRating = 3;
    filtered.searchQuery = filtered.debouncedSearchQuery = QStringLiteral("Night");
    tab->engine().setFilterState(filtered);
    content()->state().setLibrarySelection({});
    QTest::qWait(600);
    EXPECT_TRUE(shell->mainWindow().grab().save(shots + QStringLiteral("/library-tab.png")));
    shell->mainWindow().resize(900, 800);
    QTest::qWait(600);
    EXPECT_TRUE(shell->mainWindow().grab().save(shots + QStringLiteral("/library-tab-900.png")));

    // Recently Deleted with nothing in it.
    library::LibraryFilterState trash = tab->engine().filterState();
    library::clearAllFilters(trash);
    library::applyScopeChange(trash, library::PlaylistSelection::recentlyDeleted());
    tab->engine().setFilterState(trash);
    shell->mainWindow().resize(1280, 800);
    QTest::qWait(600);
    EXPECT_TRUE(shell->mainWindow().grab().save(shots + QStringLiteral("/library-trash-empty.png")));

    // My Tracks: the own-work tracks among them, one selected.
    content()->state().setSelectedTab(AppTab::MyTracks);
    content()->state().setMyTracksSelection({QStringLiteral("T00022")});
    QTest::qWait(600);
    EXPECT_TRUE(shell->mainWindow().grab().save(shots + QStringLiteral("/my-tracks.png")));
}


// One selected track opens the inspector beside the table; its close button empties the
// selection. With QUELTO_SHOTS_DIR set, saves pictures of it for a track with analysis and
// artwork and for one whose analysis failed.
TEST_F(AppWiringTest, OneSelectedTrackOpensTheInspector)
{
    const QString artworkFolder = libraryFolder() + QStringLiteral("/artwork");
    prepareLibrary([&](storage::DatabaseManager& manager) {
        QDir().mkpath(artworkFolder);
        QImage cover(300, 300, QImage::Format_RGB32);
        for (int y = 0; y < cover.height(); ++y) {
            for (int x = 0; x < cover.width(); ++x) {
                cover.setPixel(x, y, qRgb(40 + x / 3, 30 + y / 4, 120 + (x + y) / 6));
            }
        }
        ASSERT_TRUE(cover.save(artworkFolder + QStringLiteral("/T1.jpg"), "JPEG"));
        ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) -> Result<void> {
            storage::Track done;
            done.id = storage::TrackId{QStringLiteral("T1")};
            done.filePath = QStringLiteral("/home/tester/Music/night-shift.flac");
            done.title = QStringLiteral("Night Shift (Extended Mix)");
            done.artist = QStringLiteral("Arlo Vance");
            done.remixers = QStringLiteral("Bea Marlow");
            done.album = QStringLiteral("Outline EP");
            done.label = QStringLiteral("Low Hall");
            done.genre = QStringLiteral("Techno");
            done.year = 2024;
            done.bpm = 128;
            done.musicalKey = QStringLiteral("Am");
            done.mixType = QStringLiteral("Extended Mix");
            done.artworkPath = QStringLiteral("artwork/T1.jpg");
            done.lufsIntegrated = -9.0;
            done.lufsRange = 6.0;
            done.truePeak = -1.0;
            done.bandSpectrum = QStringLiteral("[0.1,0.12,0.14,0.1,0.1,0.1,0.1,0.08,0.08,0.08]");
            done.beatportURL = QStringLiteral("beatport.com/track/night-shift/1");
            done.analysisStatus = AnalysisStatus::Completed;
            done.createdAt = done.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
            storage::Track failed;
            failed.id = storage::TrackId{QStringLiteral("T2")};
            failed.filePath = QStringLiteral("/home/tester/Music/untitled.wav");
            failed.analysisStatus = AnalysisStatus::Failed;
            failed.analysisFailureReason = QStringLiteral("tcc_denied");
            failed.createdAt = failed.updatedAt = QStringLiteral("2026-01-02T03:04:06Z");
            for (const storage::Track* track : {&done, &failed}) {
                if (Result<void> inserted = track->insert(db); !inserted) {
                    return inserted;
                }
            }
            return {};
        }));
    });
    launch();
    shell->mainWindow().resize(1280, 800);
    LibraryTab* tab = libraryTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 2; }, kWaitMs));
    LibraryInspectorSlot* slot = tab->inspectorSlot();
    ASSERT_TRUE(slot);
    EXPECT_FALSE(slot->isVisible());
    const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    // The generated files do not exist, so the launch finds them unreachable: for the pictures
    // the tracks get back the states they were written with (or T1 the one asked for).
    const auto republishStates = [&](AnalysisStatus first) {
        std::vector<storage::Track> rows = model().tracks().tracks();
        for (storage::Track& row : rows) {
            const bool isFirst = row.id.value == QStringLiteral("T1");
            row.analysisStatus = isFirst ? first : AnalysisStatus::Failed;
            row.analysisFailureReason.reset();
            if (!isFirst) {
                row.analysisFailureReason = QStringLiteral("tcc_denied");
            }
        }
        model().tracks().replaceAll(std::move(rows));
    };
    if (!shots.isEmpty()) {
        QTest::qWait(1000);
        republishStates(AnalysisStatus::Completed);
    }

    content()->state().setLibrarySelection({QStringLiteral("T1")});
    ASSERT_TRUE(slot->isVisible());
    inspector::TrackInspectorView* view = slot->inspector();
    EXPECT_EQ(view->titleLabel()->plainText(), QStringLiteral("Night Shift (Extended Mix)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model().artworkImage().isNull(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().heavyTrack().has_value(); }, kWaitMs));
    if (!shots.isEmpty()) {
        QTest::qWait(300);
        EXPECT_TRUE(shell->mainWindow().grab().save(shots + QStringLiteral("/inspector-with-analysis.png")));
        view->scrollArea()->verticalScrollBar()->setValue(view->analysisSection()->parentWidget()->mapTo(
            view->scrollArea()->widget(), view->analysisSection()->pos()).y());
        QTest::qWait(100);
        EXPECT_TRUE(view->grab().save(shots + QStringLiteral("/inspector-with-analysis-middle.png")));
        view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum());
        QTest::qWait(100);
        EXPECT_TRUE(view->grab().save(shots + QStringLiteral("/inspector-with-analysis-bottom.png")));
    }

    content()->state().setLibrarySelection({QStringLiteral("T2")});
    // The launch's backfill took the title from the file name.
    EXPECT_EQ(view->titleLabel()->plainText(), QStringLiteral("untitled"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().heavyTrack().has_value(); }, kWaitMs));
    EXPECT_TRUE(view->model().artworkImage().isNull());
    if (!shots.isEmpty()) {
        view->scrollArea()->verticalScrollBar()->setValue(0);
        QTest::qWait(300);
        EXPECT_TRUE(shell->mainWindow().grab().save(shots + QStringLiteral("/inspector-without-analysis.png")));
        view->scrollArea()->verticalScrollBar()->setValue(view->analysisSection()->parentWidget()->mapTo(
            view->scrollArea()->widget(), view->analysisSection()->pos()).y());
        QTest::qWait(100);
        EXPECT_TRUE(view->grab().save(shots + QStringLiteral("/inspector-without-analysis-middle.png")));

        // The analysed track on a drive that is gone.
        republishStates(AnalysisStatus::Unreachable);
        content()->state().setLibrarySelection({QStringLiteral("T1")});
        QTest::qWait(300);
        view->scrollArea()->verticalScrollBar()->setValue(view->analysisSection()->parentWidget()->mapTo(
            view->scrollArea()->widget(), view->analysisSection()->pos()).y());
        QTest::qWait(100);
        EXPECT_TRUE(view->grab().save(shots + QStringLiteral("/inspector-unreachable-middle.png")));
        content()->state().setLibrarySelection({QStringLiteral("T2")});
    }

    content()->state().setLibrarySelection({QStringLiteral("T1"), QStringLiteral("T2")});
    EXPECT_FALSE(slot->isVisible());
    content()->state().setLibrarySelection({QStringLiteral("T1")});
    view->closeButton()->click();
    EXPECT_TRUE(content()->state().librarySelection().isEmpty());
    EXPECT_FALSE(slot->isVisible());
}

// A failure reason with a run of text that has no place to break (ffmpeg naming a file whose
// UUID has a digit after each hyphen) stays inside the inspector at 1,280 x 800: it breaks where
// it must, Save, "Extract from file", the status badge and the curve picker stay within the
// panel, and an edited title is saved from it.
TEST_F(AppWiringTest, AFailureReasonWithoutBreaksStaysWithinTheInspector)
{
    const QString unbroken =
        QStringLiteral("quelto_staging_") + QStringLiteral("8F2A1B3C-1234-5678-9012-345678901234").repeated(3) +
        QStringLiteral(".wav");
    const QString reason = QStringLiteral("ffmpeg exit 1: ") + unbroken +
                           QStringLiteral(": Invalid data found when processing input");
    std::optional<storage::Track> failed =
        failedTrack(QStringLiteral("F1"), music() + QStringLiteral("/bounce.wav"), reason);
    ASSERT_TRUE(failed);
    failed->analysisAttempts = 3;
    insertTracks({*failed});
    launch();
    shell->mainWindow().resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 1; }, kWaitMs));
    inspector::TrackInspectorView* view = inspectTrack(QStringLiteral("F1"));
    ASSERT_TRUE(view) << "the inspector shows F1";
    inspector::AnalysisSection* analysis = view->analysisSection();
    ASSERT_TRUE(analysis->problemPanel()->isVisible());
    EXPECT_EQ(analysis->problemReason()->plainText(), reason) << "the reason as stored";
    QTest::qWait(50);  // the layout settles

    QScrollArea* scroll = view->scrollArea();
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width())
        << "the panel's content is wider than the panel";
    const std::pair<const char*, QWidget*> parts[] = {
        {"the failure reason", analysis->problemReason()},
        {"Save", view->metadataForm()->saveButton()},
        {"Extract from file", view->metadataForm()->extractButton()},
        {"the status badge", analysis->badge()},
        {"the curve picker", view->profileSection()->picker()},
    };
    for (const auto& [name, part] : parts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(part->isVisible());
        const QRect place(part->mapTo(view, QPoint(0, 0)), part->size());
        EXPECT_GE(place.left(), 0);
        EXPECT_LE(place.right(), scroll->viewport()->mapTo(view, QPoint(scroll->viewport()->width() - 1, 0)).x())
            << "reaches past the panel's right edge";
    }
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        scroll->verticalScrollBar()->setValue(
            analysis->mapTo(scroll->widget(), QPoint(0, 0)).y());
        QTest::qWait(100);
        EXPECT_TRUE(shell->mainWindow().grab().save(shots + QStringLiteral("/inspector-unbroken-reason.png")));
        scroll->verticalScrollBar()->setValue(0);
    }

    QLineEdit* title = view->metadataForm()->field(QStringLiteral("Title"));
    ASSERT_TRUE(title);
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Bounce (Final)"));
    QTest::mouseClick(view->metadataForm()->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const storage::Track* stored = model().tracks().find(QStringLiteral("F1"));
            return stored && stored->title == QStringLiteral("Bounce (Final)");
        },
        kWaitMs))
        << "Save wrote the title";
}

// A label whose texts run to 200 characters, with spaces or without a place to break, and whose
// active reference curve is a custom one with such a name, stays within its inspector at
// 1,280 x 800 and 1,366 x 768: the curve picker cuts the name to its room and shows it whole in
// its tooltip; the fields, the artists, the picker and Save stay within the panel, and Save
// stores an edit.
class LabelInspectorLongTexts : public AppWiringTest, public testing::WithParamInterface<bool> {};

TEST_P(LabelInspectorLongTexts, StayWithinThePanel)
{
    const bool spaces = GetParam();
    const auto longText = [spaces](const QString& word) {
        QString text;
        while (text.size() < 200) {
            text += spaces ? word + u' ' : word;
        }
        text.truncate(200);
        return text;
    };
    const QString curveName = longText(QStringLiteral("WarmAnalogueDeepHouseReference"));
    const QString labelName = longText(QStringLiteral("NightShiftRecordings"));
    const QString artist = longText(QStringLiteral("MaraQuellAndTheLongNames"));
    prepareLibrary([&](storage::DatabaseManager& manager) {
        ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) -> Result<void> {
            labels::curve_rows::insertCustomCurve(
                db, {QStringLiteral("C1"), curveName,
                     QStringLiteral("[0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1,0.1]"), std::nullopt, 3,
                     QStringLiteral("2026-01-01T00:00:00Z")});
            labels::Label label;
            label.id = labels::LabelId{QStringLiteral("L1")};
            label.name = labelName;
            label.genres = longText(QStringLiteral("ProgressiveMelodicTechno"));
            label.location = longText(QStringLiteral("SomewhereFarAway"));
            label.websiteURL = longText(QStringLiteral("wwwnightshiftrecordingscom"));
            label.labelOwner = longText(QStringLiteral("MaraQuell"));
            label.arName = longText(QStringLiteral("JonasWeber"));
            label.submissionEmail = longText(QStringLiteral("demosnightshift"));
            label.submissionURL = longText(QStringLiteral("formsnightshiftdemos"));
            label.notes = longText(QStringLiteral("CallBackAfterTheSummerBreak"));
            label.submissionStatus = QStringLiteral("pending");
            label.createdAt = label.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
            if (Result<void> inserted = label.insert(db); !inserted) {
                return inserted;
            }
            storage::Track track;
            track.id = storage::TrackId{QStringLiteral("T1")};
            track.filePath = QStringLiteral("/home/tester/Music/T1.flac");
            track.title = QStringLiteral("Track One");
            track.artist = artist;
            track.label = labelName;
            track.analysisStatus = AnalysisStatus::Completed;
            track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
            return track.insert(db);
        }));
    });
    {
        Preferences settings(settingsFile());
        settings.setValue(QString::fromLatin1(labels::kFrequencyReferenceCurveKey),
                          QStringLiteral("custom:C1"));
        settings.sync();
    }
    launch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 1; }, kWaitMs));
    content()->state().setSelectedTab(AppTab::Labels);
    content()->state().setLabelsSelection({QStringLiteral("L1")});
    labels::LabelInspectorView* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view = content()->tabView(AppTab::Labels)->findChild<labels::LabelInspectorView*>();
            return view && view->isVisible() && view->labelId().value == u"L1" &&
                   view->activeCurve().asCustom() && view->artistFlow()->isVisible();
        },
        kWaitMs))
        << "the Labels tab shows L1's inspector with its custom curve";
    QToolButton* picker = view->curvePicker();
    EXPECT_TRUE(picker->text().startsWith(QStringLiteral("vs "))) << picker->text().toStdString();
    EXPECT_TRUE(picker->text().contains(u'…')) << "the name is cut: " << picker->text().toStdString();
    EXPECT_EQ(ui::test::toolTipOneLine(picker->toolTip()), curveName) << "the whole name on hover";

    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The wide panel and the narrow one again: the cut follows the room both ways.
    const std::pair<QSize, ui::InspectorWidth> steps[] = {
        {QSize(1280, 800), ui::InspectorWidth::Narrow},
        {QSize(1366, 768), ui::InspectorWidth::Narrow},
        {QSize(1366, 768), ui::InspectorWidth::Wide},
        {QSize(1366, 768), ui::InspectorWidth::Narrow},
    };
    for (const auto& [size, panel] : steps) {
        SCOPED_TRACE(ui::rawValue(panel).toStdString() + " at " + std::to_string(size.width()));
        shell->mainWindow().resize(size);
        ui::storeInspectorWidth(context->preferences(), panel);
        QTest::qWait(50);  // the layout settles
        EXPECT_EQ(view->width(), ui::panelWidth(panel));
        EXPECT_TRUE(picker->text().contains(u'…'));
        EXPECT_LE(view->mapTo(&shell->mainWindow(), QPoint(view->width(), 0)).x(),
                  shell->mainWindow().width())
            << "the inspector reaches past the window";
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width())
            << "the panel's content asks for more than the panel";
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width())
            << "the panel's content is wider than the panel";
        const int panelRight =
            scroll->viewport()->mapTo(view, QPoint(scroll->viewport()->width() - 1, 0)).x();
        std::vector<std::pair<QString, QWidget*>> parts = {
            {QStringLiteral("the name"), view->nameLabel()},
            {QStringLiteral("the genres"), view->genreField()},
            {QStringLiteral("the notes"), view->notesEdit()},
            {QStringLiteral("the artists"), view->artistFlow()},
            {QStringLiteral("the curve picker"), picker},
            {QStringLiteral("Save"), view->saveButton()},
            {QStringLiteral("Discard"), view->discardButton()},
        };
        for (ui::InfoRow* row : view->findChildren<ui::InfoRow*>()) {
            parts.emplace_back(QStringLiteral("a contact row"), row);
        }
        for (ui::TagChip* chip : view->genreField()->chips()) {
            parts.emplace_back(QStringLiteral("a genre"), chip);
        }
        for (const auto& [name, part] : parts) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(part->isVisible());
            const QRect place(part->mapTo(view, QPoint(0, 0)), part->size());
            EXPECT_GE(place.left(), 0);
            EXPECT_LE(place.right(), scroll->isAncestorOf(part) ? panelRight : view->width() - 1)
                << "reaches past the panel's right edge";
        }
        if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
            scroll->ensureWidgetVisible(picker);
            QTest::qWait(100);
            EXPECT_TRUE(shell->mainWindow().grab().save(
                shots + QStringLiteral("/label-inspector-long-%1-%2-%3.png")
                            .arg(spaces ? QStringLiteral("words") : QStringLiteral("unbroken"),
                                 ui::rawValue(panel))
                            .arg(size.width())));
            scroll->verticalScrollBar()->setValue(0);
        }
    }

    view->tempoLowEdit()->setFocus();
    QTest::keyClicks(view->tempoLowEdit(), QStringLiteral("122"));
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& stored = context->labels().labels();
            return !stored.empty() && stored.front().tempoLow == 122;
        },
        kWaitMs))
        << "Save stored the tempo";
}

INSTANTIATE_TEST_SUITE_P(Texts, LabelInspectorLongTexts, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "Words" : "Unbroken";
                         });

// The alert of the main window that is open now; null when none is.
QMessageBox* openAlertOf(QWidget* window)
{
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// A name written like markup, as a file's tags, a label CSV's cell or the user's typing may hold
// it: read as rich text, "A&R" would be bold and the rest italic, without the tags.
const QString kMarkupName = QStringLiteral("<b>A&R</b> <i>x");
// The like for a file's name, which holds no "/".
const QString kMarkupFileName = QStringLiteral("<i>A&R <b>x.wav");

// What a place shows of the name: the text `widget` paints (with its children), or with
// `inToolTip` its tooltip's text.
struct ShownName {
    QWidget* widget = nullptr;
    QString text;
    bool inToolTip = false;
};

class MarkupNames;

struct MarkupPlace {
    const char* name;
    // Opens the place in the running app; what it shows of the name, empty when it failed to open.
    std::vector<ShownName> (*open)(MarkupNames&);
};

void PrintTo(const MarkupPlace& place, std::ostream* out) { *out << place.name; }

// The running app over a library whose names are all kMarkupName: T1's title, the artist, label
// and genre of T1, T3 and T4, the label L1, the tag TAG1 and the playlist P1; T1's file is
// kMarkupFileName, and T2's analysis failed with a reason that quotes that file.
class MarkupNames : public AppWiringTest, public testing::WithParamInterface<MarkupPlace> {
public:
    static QString failureReason()
    {
        return QStringLiteral("ffmpeg exit 1: %1: Invalid data found when processing input").arg(kMarkupFileName);
    }
    QString namedFile() const { return music() + u'/' + kMarkupFileName; }

    void launchWithMarkupNames()
    {
        std::vector<storage::Track> tracks;
        // The curve takes three tracks or more, the comparison two.
        for (const auto& [id, path] : {std::pair(QStringLiteral("T1"), namedFile()),
                                       std::pair(QStringLiteral("T3"), music() + QStringLiteral("/third.wav")),
                                       std::pair(QStringLiteral("T4"), music() + QStringLiteral("/fourth.wav"))}) {
            std::optional<storage::Track> track = sineTrack(id, path);
            ASSERT_TRUE(track);
            track->title = id;
            track->artist = track->label = track->genre = kMarkupName;
            track->bandSpectrum = QStringLiteral("[0.1,0.12,0.14,0.1,0.1,0.1,0.1,0.08,0.08,0.08]");
            track->lufsIntegrated = -9.0;
            track->analysisStatus = AnalysisStatus::Completed;
            tracks.push_back(*track);
        }
        tracks.front().title = kMarkupName;
        std::optional<storage::Track> failed =
            failedTrack(QStringLiteral("T2"), music() + QStringLiteral("/failed.wav"), failureReason());
        ASSERT_TRUE(failed);
        tracks.push_back(*failed);
        prepareLibrary([&](storage::DatabaseManager& manager) {
            ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) -> Result<void> {
                const QString now = QStringLiteral("2026-01-02T03:04:05Z");
                for (const storage::Track& track : tracks) {
                    if (Result<void> inserted = track.insert(db); !inserted) {
                        return inserted;
                    }
                }
                labels::Label label = labels::Label::autoCreatedNamed(kMarkupName, now);
                label.id = labels::LabelId{QStringLiteral("L1")};
                label.autoCreated = false;
                if (Result<void> inserted = label.insert(db); !inserted) {
                    return inserted;
                }
                if (Result<void> inserted = storage::Tag{storage::TagId{QStringLiteral("TAG1")}, kMarkupName, now}.insert(db);
                    !inserted) {
                    return inserted;
                }
                if (Result<void> inserted =
                        storage::TrackTag{tracks.front().id, storage::TagId{QStringLiteral("TAG1")}}.insert(db);
                    !inserted) {
                    return inserted;
                }
                storage::Playlist playlist;
                playlist.id = storage::PlaylistId{QStringLiteral("P1")};
                playlist.name = kMarkupName;
                playlist.kind = QString::fromLatin1(storage::Playlist::kManualKind);
                playlist.createdAt = playlist.updatedAt = now;
                return playlist.insert(db);
            }));
        });
        launch();
        shell->mainWindow().resize(1280, 800);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 4; }, kWaitMs));
    }

    // The open parts of the running app, for the places.
    AppShell& appShell() const { return *shell; }
    AppContext& app() const { return *context; }
    ContentView* contentView() const { return content(); }
    LibraryTab* library() const { return libraryTab(); }
    QWidget* settingsPane(const QString& title) { return showSettingsPane(title); }

    using AppWiringTest::inspectTrack;

    // Chooses `title` in the Library row menu of T1, T3 and T4.
    void chooseInRowMenu(const QString& title)
    {
        const QStringList ids = {QStringLiteral("T1"), QStringLiteral("T3"), QStringLiteral("T4")};
        content()->state().setLibrarySelection(QSet<QString>(ids.begin(), ids.end()));
        std::unique_ptr<QMenu> menu(libraryTab()->makeRowMenu(ids));
        for (QAction* action : menu->actions()) {
            if (action->text() == title) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no " << title.toStdString() << " in the row menu";
    }
};

std::vector<ShownName> libraryTable(MarkupNames& app)
{
    return {{app.library()->pane()->table(), kMarkupName}};
}

std::vector<ShownName> trackInspector(MarkupNames& app)
{
    inspector::TrackInspectorView* view = app.inspectTrack(QStringLiteral("T1"));
    if (!view) {
        return {};
    }
    return {{view->titleLabel(), kMarkupName},
            {view->fileDetails(), kMarkupFileName},
            {view->fileDetails()->fileName(), app.namedFile(), true}};
}

std::vector<ShownName> failureReason(MarkupNames& app)
{
    inspector::TrackInspectorView* view = app.inspectTrack(QStringLiteral("T2"));
    if (!view || !QTest::qWaitFor([&] { return view->analysisSection()->problemReason()->isVisible(); }, kWaitMs)) {
        return {};
    }
    return {{view->analysisSection()->problemReason(), MarkupNames::failureReason()}};
}

std::vector<ShownName> createCurveSheet(MarkupNames& app)
{
    app.chooseInRowMenu(library::row_texts::kCreateCurve);
    QPointer<curves::CreateCustomCurveSheet> sheet =
        app.appShell().mainWindow().findChild<curves::CreateCustomCurveSheet*>();
    // The proposed name comes first, then the one typed.
    if (!sheet || !QTest::qWaitFor([&] { return !sheet->nameField()->text().isEmpty(); }, kWaitMs)) {
        return {};
    }
    sheet->nameField()->setText(kMarkupName);
    sheet->createCurve();
    if (!QTest::qWaitFor([&] { return sheet && sheet->succeeded(); }, kWaitMs)) {
        return {};
    }
    return {{sheet, QStringLiteral("Saved '%1'").arg(kMarkupName)}};
}

std::vector<ShownName> trackComparison(MarkupNames& app)
{
    app.chooseInRowMenu(library::row_texts::kCompareProfiles);
    auto* sheet = app.appShell().mainWindow().findChild<curves::ComparisonSheet*>();
    if (!sheet || !QTest::qWaitFor([&] { return !sheet->rows().isEmpty(); }, kWaitMs)) {
        return {};
    }
    for (QWidget* row : sheet->rows()) {
        auto* title = row->findChild<QLabel*>(QStringLiteral("title"));
        if (title && title->text() == kMarkupName) {
            return {{title, kMarkupName}, {row->findChild<QLabel*>(QStringLiteral("subtitle")), kMarkupName}};
        }
    }
    ADD_FAILURE() << "no row for T1";
    return {};
}

std::vector<ShownName> playlistAlert(MarkupNames& app)
{
    app.library()->dialogs().askDeletePlaylist(QStringLiteral("P1"));
    QMessageBox* alert = openAlertOf(&app.appShell().mainWindow());
    if (!alert) {
        return {};
    }
    return {{alert, QStringLiteral("Delete \"%1\"?").arg(kMarkupName)}};
}

std::vector<ShownName> tagsPane(MarkupNames& app)
{
    auto* pane = qobject_cast<settings::views::TagsPane*>(app.settingsPane(QStringLiteral("Tags")));
    if (!pane || !QTest::qWaitFor([&] { return !pane->list()->entries().empty(); }, kWaitMs)) {
        return {};
    }
    pane->confirmDelete(0);
    if (!pane->pendingConfirmation()) {
        return {};
    }
    return {{pane->list(), kMarkupName},
            {pane->pendingConfirmation(), QStringLiteral("Delete %1?").arg(kMarkupName)}};
}

std::vector<ShownName> labelsTable(MarkupNames& app)
{
    app.contentView()->state().setSelectedTab(AppTab::Labels);
    auto* tab = qobject_cast<labels::LabelsTab*>(app.contentView()->tabView(AppTab::Labels));
    if (!tab || !QTest::qWaitFor([&] { return tab->rows().displayedCount() == 1; }, kWaitMs)) {
        return {};
    }
    return {{tab->table(), kMarkupName}};
}

std::vector<ShownName> labelInspector(MarkupNames& app)
{
    app.contentView()->state().setSelectedTab(AppTab::Labels);
    app.contentView()->state().setLabelsSelection({QStringLiteral("L1")});
    labels::LabelInspectorView* view = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            view = app.contentView()->tabView(AppTab::Labels)->findChild<labels::LabelInspectorView*>();
            return view && view->isVisible() && view->artistFlow()->isVisible();
        },
        kWaitMs);
    if (!shown) {
        return {};
    }
    return {{view->nameLabel(), kMarkupName}, {view->artistFlow(), kMarkupName}};
}

std::vector<ShownName> submissionInspector(MarkupNames& app)
{
    QCoro::waitFor(app.app().submissions().createAndOpen(QStringLiteral("T1"), QStringLiteral("L1")));
    auto* tab = qobject_cast<submissions::SubmissionsTab*>(app.contentView()->tabView(AppTab::Submissions));
    if (!tab || !QTest::qWaitFor([&] { return tab->inspector() && tab->inspector()->isVisible(); }, kWaitMs)) {
        return {};
    }
    submissions::SubmissionInspector* view = tab->inspector();
    return {{view->titleLabel(), kMarkupName}, {view->labelLine(), kMarkupName}, {view->detailsSection(), kMarkupName}};
}

// Wherever the app shows a name from outside (a file's tags or name, a label, a playlist, a tag,
// a curve typed in a sheet, a failure that quotes a file), it shows it as written: its labels
// and tooltips never read it as markup.
TEST_P(MarkupNames, AreShownAsWritten)
{
    ASSERT_NO_FATAL_FAILURE(launchWithMarkupNames());
    const std::vector<ShownName> shown = GetParam().open(*this);
    ASSERT_FALSE(shown.empty()) << "the place did not open";
    for (const ShownName& place : shown) {
        ASSERT_TRUE(place.widget);
        SCOPED_TRACE(place.widget->metaObject()->className());
        if (place.inToolTip) {
            const QString tip = ui::test::toolTipOneLine(place.widget->toolTip());
            EXPECT_TRUE(tip.contains(place.text)) << "the tooltip shows \"" << tip.toStdString() << "\"";
        } else {
            // Read as markup or not, "A&R" is painted once the place is laid out.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return ui::test::paintedText(place.widget).contains(QStringLiteral("A&R")); }, kWaitMs))
                << "the name is not painted";
            EXPECT_TRUE(ui::test::paintsAsWritten(place.widget, place.text))
                << "shows \"" << ui::test::paintedText(place.widget).toStdString() << "\"";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, MarkupNames,
    testing::Values(MarkupPlace{"LibraryTable", libraryTable}, MarkupPlace{"TrackInspector", trackInspector},
                    MarkupPlace{"FailureReason", failureReason}, MarkupPlace{"CreateCurveSheet", createCurveSheet},
                    MarkupPlace{"TrackComparison", trackComparison}, MarkupPlace{"PlaylistAlert", playlistAlert},
                    MarkupPlace{"TagsPane", tagsPane}, MarkupPlace{"LabelsTable", labelsTable},
                    MarkupPlace{"LabelInspector", labelInspector},
                    MarkupPlace{"SubmissionInspector", submissionInspector}),
    [](const testing::TestParamInfo<MarkupPlace>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quelto::app

namespace quelto::app {
namespace {

// The composition root gives every tab, the player bar and both windows their own view: a
// factory that builds nothing, or the wrong view, shows here.
TEST_F(AppWiringTest, EveryTabAndWindowShowsItsOwnView)
{
    launch();
    const std::pair<AppTab, bool (*)(QWidget*)> tabs[] = {
        {AppTab::Library, [](QWidget* w) { return qobject_cast<LibraryTab*>(w) != nullptr; }},
        {AppTab::MyTracks, [](QWidget* w) { return qobject_cast<mytracks::MyTracksView*>(w) != nullptr; }},
        {AppTab::Labels, [](QWidget* w) { return qobject_cast<labels::LabelsTab*>(w) != nullptr; }},
        {AppTab::Submissions,
         [](QWidget* w) { return qobject_cast<submissions::SubmissionsTab*>(w) != nullptr; }},
    };
    for (const auto& [tab, isOwnView] : tabs) {
        SCOPED_TRACE(static_cast<int>(tab));
        QWidget* view = content()->tabView(tab);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(isOwnView(view)) << view->metaObject()->className();
    }
    // The foot of the window is the real player bar, not a placeholder.
    EXPECT_NE(content()->findChild<playback::PlayerBar*>(), nullptr);

    shell->openStatistics();
    ASSERT_NE(shell->statisticsWindow(), nullptr);
    auto* statistics = shell->statisticsWindow()->findChild<stats::LibraryStatsView*>();
    ASSERT_NE(statistics, nullptr);
    // Its figures, worked out after the first paint, are those of the library's tracks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return statistics->scrollArea()->widget()->isVisible(); }, 10'000));
    EXPECT_EQ(statistics->overviewCard(0)->value(), QString::number(model().tracks().size()));
    shell->openSettings();
    ASSERT_NE(shell->settingsWindow(), nullptr);
    EXPECT_NE(shell->settingsWindow()->findChild<settings::views::SettingsView*>(), nullptr);
}

// The library reset from the Data pane leaves no remembered filter behind. With "Remember
// active filters" on and a playlist chosen in the Library, the clear-filters notice of the reset
// takes the Library back to All Tracks, which stores its cleared filters: the reset must not
// leave them stored.
TEST_F(AppWiringTest, LibraryResetLeavesNoRememberedFilters)
{
    {
        Preferences settings(settingsFile());
        settings.setValue(QStringLiteral("persistFilterState"), true);
        settings.setValue(QStringLiteral("libraryFilter.genre"), QStringList{QStringLiteral("Dub")});
        settings.setValue(QStringLiteral("quelto.mytracks.filter.genre"), QStringLiteral("Dub"));
        settings.sync();
    }
    storage::Track track;
    track.id = storage::TrackId{QStringLiteral("T1")};
    track.filePath = dir.filePath(QStringLiteral("gone.wav"));
    track.genre = QStringLiteral("Dub");
    track.analysisStatus = analysis::AnalysisStatus::Completed;
    track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
    insertTracks({track});
    prepareLibrary([](storage::DatabaseManager& manager) {
        ASSERT_TRUE(manager.pool()->write([](SQLite::Database& db) {
            db.exec("INSERT INTO playlists (id, name, kind, sort_order, created_at, updated_at) "
                    "VALUES ('P1', 'Crate', 'manual', 0, 'x', 'x')");
            db.exec("INSERT INTO playlist_tracks (playlist_id, track_id, position, added_at) "
                    "VALUES ('P1', 'T1', 0, 'x')");
        }));
    });
    launch();
    library::LibraryBrowserEngine& engine = libraryTab()->engine();
    ASSERT_TRUE(engine.filterState().selectedGenres.contains(QStringLiteral("Dub")));
    library::LibraryFilterState state = engine.filterState();
    state.selectedPlaylist = library::PlaylistSelection::userPlaylist(QStringLiteral("P1"));
    engine.setFilterState(state);

    bool resetPosted = false;
    context->bus().observe(note::kResetLibrary, shell.get(),
                           [&resetPosted](const UserInfo&) { resetPosted = true; });
    auto* data = qobject_cast<settings::views::DataPane*>(showSettingsPane(QStringLiteral("Data")));
    ASSERT_NE(data, nullptr);
    data->resetButton()->click();
    ASSERT_NE(data->pendingConfirmation(), nullptr);
    settings::views::test::pressBoxButton(data->pendingConfirmation(), QStringLiteral("Continue"));
    QApplication::processEvents();
    ASSERT_NE(data->resetPrompt(), nullptr);
    data->resetPrompt()->findChild<QLineEdit*>(QStringLiteral("resetTypeInput"))->setText(QStringLiteral("RESET"));
    QAbstractButton* reset = ui::test::buttonTitled(data->resetPrompt(), QStringLiteral("Reset"));
    ASSERT_NE(reset, nullptr);
    reset->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resetPosted && model().tracks().size() == 0; }, kWaitMs));
    QApplication::processEvents();

    EXPECT_TRUE(engine.filterState().selectedPlaylist.isAllTracks());
    const auto remembered = [](const QStringList& keys) {
        QStringList left;
        for (const QString& key : keys) {
            if (key.startsWith(QStringLiteral("libraryFilter.")) ||
                key.startsWith(QStringLiteral("quelto.mytracks.filter."))) {
                left << key;
            }
        }
        return left;
    };
    EXPECT_EQ(remembered(context->preferences().keys()), QStringList());
    Preferences onDisk(settingsFile());
    EXPECT_EQ(remembered(onDisk.keys()), QStringList());
}

// Edit › Settings… opens the Settings window; its Playback row shows the Playback pane, whose
// saved ranges reach the player's settings and are announced.
TEST_F(AppWiringTest, SettingsWindowOpensOnItsPanes)
{
    launch();
    shell->openSettings();
    settings::views::SettingsView* view = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = widget->findChild<settings::views::SettingsView*>()) {
            view = found;
        }
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->window()->size(), QSize(680, 520));
    EXPECT_NE(qobject_cast<settings::views::GeneralPane*>(view->currentPane()), nullptr);

    int announced = 0;
    context->bus().observe(note::kPlaybackBandsChanged, view,
                           [&announced](const UserInfo&) { ++announced; });
    for (settings::views::SettingsSidebarRow* row : view->sidebarRows()) {
        if (row->text() == QStringLiteral("Playback")) {
            row->click();
        }
    }
    auto* playback = qobject_cast<playback::views::PlaybackSettingsPane*>(view->currentPane());
    ASSERT_NE(playback, nullptr);
    playback->lowField(0)->setText(QStringLiteral("40"));
    Q_EMIT playback->lowField(0)->returnPressed();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(playback::loadSoloBands(context->preferences()).front().low, 40.0);
    EXPECT_EQ(context->preferences().intValue(settings::kSelectedTab.toString()), 7);

    for (settings::views::SettingsSidebarRow* row : view->sidebarRows()) {
        if (row->text() == QStringLiteral("Tags")) {
            row->click();
        }
    }
    EXPECT_NE(qobject_cast<settings::views::TagsPane*>(view->currentPane()), nullptr);
}

// A pane starts empty at each showing: the line a finished run left in the Data pane does not
// come back when the pane shows again, after another pane or in the Settings window opened anew.
TEST_F(AppWiringTest, TheDataPaneForgetsAFinishedRunsLineWhenItGoes)
{
    launch();
    const auto durationsOf = [](QWidget* pane) -> settings::views::BulkActionSection* {
        auto* data = qobject_cast<settings::views::DataPane*>(pane);
        return data != nullptr ? data->runSection(settings::MaintenanceRun::Durations) : nullptr;
    };
    const std::pair<const char*, std::function<void()>> leaves[] = {
        {"Diagnostics, then Data", [&] { showSettingsPane(QStringLiteral("Diagnostics")); }},
        {"Settings closed and opened again", [&] { shell->settingsWindow()->close(); }},
    };
    for (const auto& [name, leave] : leaves) {
        SCOPED_TRACE(name);
        settings::views::BulkActionSection* durations = durationsOf(showSettingsPane(QStringLiteral("Data")));
        ASSERT_NE(durations, nullptr);
        durations->button()->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return durations->statusLabel()->text() == QStringLiteral("No tracks need recomputing."); },
            kWaitMs));
        leave();
        QApplication::processEvents();
        durations = durationsOf(showSettingsPane(QStringLiteral("Data")));
        ASSERT_NE(durations, nullptr);
        EXPECT_TRUE(durations->statusLabel()->isHidden());
        EXPECT_TRUE(durations->button()->isActionEnabled());
    }
}

// The auxiliary windows of the composition root, opened as the menus open them.
struct AuxiliaryCase {
    const char* name;
    void (AppShell::*open)();
    AuxiliaryWindow* (AppShell::*window)() const;
};
const AuxiliaryCase kAuxiliaryWindows[] = {
    {"Statistics", &AppShell::openStatistics, &AppShell::statisticsWindow},
    {"Settings", &AppShell::openSettings, &AppShell::settingsWindow},
};

// Whether `window` becomes the one that takes the keys (QWindow's own activity also counts a
// window whose transient child is active).
bool becomesActive(QWidget* window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
}

// Opens the window over the active main window and waits until it is the active one; null
// when it is not.
AuxiliaryWindow* openActive(AppShell& shell, const AuxiliaryCase& c)
{
    shell.mainWindow().activateWindow();  // as a click on it would
    if (!becomesActive(&shell.mainWindow())) {
        return nullptr;
    }
    (shell.*c.open)();
    AuxiliaryWindow* window = (shell.*c.window)();
    return window != nullptr && becomesActive(window) ? window : nullptr;
}

// Where a key typed into `window` goes first.
QWidget* keyTarget(QWidget* window)
{
    return window->focusWidget() != nullptr ? window->focusWidget() : window;
}

// Escape and Ctrl+W close the Statistics and the Settings window, whichever is active.
TEST_F(AppWiringTest, EscapeAndControlWCloseTheAuxiliaryWindows)
{
    launch();
    const QKeyCombination keys[] = {QKeyCombination(Qt::Key_Escape),
                                    QKeyCombination(Qt::ControlModifier, Qt::Key_W)};
    for (const AuxiliaryCase& c : kAuxiliaryWindows) {
        for (const QKeyCombination key : keys) {
            SCOPED_TRACE(std::string(c.name) + " " + QKeySequence(key).toString().toStdString());
            AuxiliaryWindow* window = openActive(*shell, c);
            ASSERT_NE(window, nullptr);
            QTest::keyClick(keyTarget(window), key.key(), key.keyboardModifiers());
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
            EXPECT_TRUE(shell->mainWindow().isVisible());
        }
    }
}

// The keys that open a prompt of the main window from any window, as the File menu lends them.
const std::pair<const char*, QKeyCombination> kPromptKeys[] = {
    {"New Playlist", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_N)},
    {"New Label", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_L)},
};

// A prompt that a key typed in Statistics or Settings opens on the main window (New Playlist,
// New Label) takes the front; once it closes, the window that was in front is active again
// rather than left behind the main window.
TEST_F(AppWiringTest, APromptOfTheMainWindowGivesTheFrontBackWhenItCloses)
{
    launch();
    for (const AuxiliaryCase& c : kAuxiliaryWindows) {
        for (const auto& [prompt, key] : kPromptKeys) {
            SCOPED_TRACE(std::string(c.name) + ", " + prompt);
            AuxiliaryWindow* window = openActive(*shell, c);
            ASSERT_NE(window, nullptr);
            QTest::keyClick(keyTarget(window), key.key(), key.keyboardModifiers());
            QWidget* opened = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    opened = QApplication::activeWindow();
                    return opened != nullptr && opened != window && opened->isModal();
                },
                5000));
            EXPECT_EQ(opened->parentWidget()->window(), &shell->mainWindow()) << "a prompt of the main window";
            auto* dialog = qobject_cast<QDialog*>(opened);
            ASSERT_NE(dialog, nullptr);
            dialog->reject();
            EXPECT_TRUE(becomesActive(window))
                << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
            window->close();
        }
    }
}

// Presses `key` in `window` and waits for the prompt of the main window it opens; null when
// none opens.
QWidget* openPromptByKey(AppShell& shell, QWidget* window, QKeyCombination key)
{
    QTest::keyClick(keyTarget(window), key.key(), key.keyboardModifiers());
    QWidget* prompt = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            prompt = QApplication::activeModalWidget();
            return prompt != nullptr && prompt->isVisible();
        },
        5000);
    return shown && prompt != nullptr && prompt->parentWidget() != nullptr &&
                   prompt->parentWidget()->window() == &shell.mainWindow()
               ? prompt
               : nullptr;
}

// The first field of `prompt` in its tab order.
QLineEdit* firstField(QWidget* prompt)
{
    for (QWidget* w = prompt->nextInFocusChain(); w != prompt; w = w->nextInFocusChain()) {
        auto* field = qobject_cast<QLineEdit*>(w);
        if (field != nullptr && field->isVisible() && field->isEnabled()) {
            return field;
        }
    }
    return nullptr;
}

// Activates `window` as the window manager does and waits until Qt has seen it (whatever the
// app does about it then). Nothing changes for the window that is active already.
void activateAsTheWindowManager(QWidget* window)
{
    if (QApplication::activeWindow() == window) {
        return;
    }
    QSignalSpy focus(qApp, &QGuiApplication::focusWindowChanged);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& change : std::as_const(focus)) {
                if (change.value(0).value<QWindow*>() == window->windowHandle()) {
                    return true;
                }
            }
            return false;
        },
        5000))
        << window->windowTitle().toStdString() << " was never activated";
}

// What a window manager may do after a key of the Statistics or Settings window opened a
// prompt of the main window: activate the main window the prompt blocks (once, or again later),
// or the window the key came from. Whatever it does, and in whatever order, the prompt ends as
// the active window with the focus in its first field, and typed text lands there.
enum class Activated { MainWindow, Origin };
struct WindowManagerOrder {
    const char* name;
    std::vector<Activated> activations;
};
const WindowManagerOrder kWindowManagerOrders[] = {
    {"the main window", {Activated::MainWindow}},
    {"the main window twice", {Activated::MainWindow, Activated::MainWindow}},
    {"the window the key came from", {Activated::Origin}},
    {"the main window, then the origin", {Activated::MainWindow, Activated::Origin}},
};

TEST_F(AppWiringTest, APromptOpenedByKeysHasTheKeyboardWhateverTheWindowManagerActivates)
{
    launch();
    for (const AuxiliaryCase& c : kAuxiliaryWindows) {
        for (const auto& [promptName, key] : kPromptKeys) {
            for (const WindowManagerOrder& order : kWindowManagerOrders) {
                SCOPED_TRACE(std::string(c.name) + ", " + promptName + ", then " + order.name);
                AuxiliaryWindow* window = openActive(*shell, c);
                ASSERT_NE(window, nullptr);
                QWidget* prompt = openPromptByKey(*shell, window, key);
                ASSERT_NE(prompt, nullptr);
                for (const Activated activated : order.activations) {
                    activateAsTheWindowManager(activated == Activated::MainWindow
                                                   ? static_cast<QWidget*>(&shell->mainWindow())
                                                   : window);
                }
                EXPECT_TRUE(becomesActive(prompt))
                    << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
                QLineEdit* field = firstField(prompt);
                ASSERT_NE(field, nullptr);
                EXPECT_EQ(QApplication::focusWidget(), field);
                for (const char letter : std::string("Demo")) {
                    QTest::keyClick(QGuiApplication::focusWindow(), letter);
                }
                EXPECT_EQ(field->text(), QStringLiteral("Demo")) << "typed text lands in the prompt";
                qobject_cast<QDialog*>(prompt)->reject();
                EXPECT_TRUE(becomesActive(window));
                window->close();
            }
        }
    }
}

// The stacking of a window manager like openbox, kept from what the app asks of it: a window
// comes on top when it is shown, activated or raised; a dialog or sheet of the main window
// (Settings, a prompt) is transient for it, and a modal one brings the main window up and every
// dialog of it over that; a plain window (Statistics) moves alone.
class WindowStack : public QObject {
public:
    explicit WindowStack(QWidget* mainWindow) : m_main(mainWindow)
    {
        m_stack.append(mainWindow);
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (focus != nullptr && widget->windowHandle() == focus) {
                    if (widget == m_focusedOnly) {
                        m_focusedOnly = nullptr;
                    } else {
                        bringUp(widget);
                    }
                }
            }
        });
    }

    // `windows` bottom to top as they stand here: what the shell reads of the window system.
    QList<QWidget*> orderOf(const QList<QWidget*>& windows) const
    {
        QList<QWidget*> order;
        for (const QPointer<QWidget>& window : m_stack) {
            if (window && windows.contains(window.data())) {
                order.append(window);
            }
        }
        return order;
    }

    // Gives `window` the keyboard without raising it, as a window manager may hand the focus
    // back to the main window when a sheet or a dialog of it closes, and waits until Qt has seen
    // it (the shell may give the keyboard on at once).
    void focusWithoutRaising(QWidget* window)
    {
        m_focusedOnly = window;
        activateAsTheWindowManager(window);
        m_focusedOnly = nullptr;
    }

    // The visible windows' titles, bottom to top.
    std::string order() const
    {
        QStringList titles;
        for (const QPointer<QWidget>& window : m_stack) {
            if (window && window->isVisible()) {
                titles.append(window->windowTitle());
            }
        }
        return titles.join(QStringLiteral(" < ")).toStdString();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !widget->isWindow() ||
            (widget->windowType() != Qt::Window && !transient(widget))) {
            return QObject::eventFilter(watched, event);
        }
        if (event->type() == QEvent::Show) {
            // The window manager stacks a window once it is mapped, after Qt has told the
            // application that it shows.
            QTimer::singleShot(0, this, [this, shown = QPointer<QWidget>(widget)] {
                if (shown && shown->isVisible()) {
                    bringUp(shown);
                }
            });
        } else if (event->type() == QEvent::ZOrderChange) {
            bringUp(widget);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The kinds of window that X11 makes transient for their parent.
    static bool transient(const QWidget* window)
    {
        return window->windowType() == Qt::Dialog || window->windowType() == Qt::Sheet;
    }
    bool dialogOfMain(const QWidget* window) const
    {
        return window != m_main && transient(window) && window->parentWidget() != nullptr &&
               window->parentWidget()->window() == m_main;
    }
    void toTop(QWidget* window)
    {
        m_stack.removeAll(QPointer<QWidget>(window));
        m_stack.append(window);
    }
    void bringUp(QWidget* window)
    {
        if (window == m_main || (dialogOfMain(window) && window->isModal())) {
            toTop(m_main);
            const QList<QPointer<QWidget>> stack = m_stack;
            for (const QPointer<QWidget>& other : stack) {
                if (other && dialogOfMain(other)) {
                    toTop(other);
                }
            }
        }
        toTop(window);
    }

    QWidget* m_main;
    QList<QPointer<QWidget>> m_stack;
    QPointer<QWidget> m_focusedOnly;
};

// Statistics and Settings both over the main window, one prompt, then two and ten in a row,
// opened by a key of the one in front: after each closes, the two stand over the main window as
// before, in the same order, and the one in front has the keyboard. (A modal prompt brings the
// main window and its dialogs up: Statistics, a plain window, ended under the main window.) In
// a row, the window manager, as openbox does, also hands the keyboard to the main window late,
// without raising it, and then back to the window in front.
TEST_F(AppWiringTest, AuxiliaryWindowsKeepTheirStackingThroughPrompts)
{
    const struct {
        int prompts;
        bool lateFocusOnMain;
    } runs[] = {{1, false}, {2, true}, {10, true}};
    launch();
    for (const AuxiliaryCase& front : kAuxiliaryWindows) {
        const AuxiliaryCase& behind = &front == &kAuxiliaryWindows[0] ? kAuxiliaryWindows[1]
                                                                      : kAuxiliaryWindows[0];
        for (const auto& run : runs) {
            for (const auto& [promptName, key] : kPromptKeys) {
                SCOPED_TRACE(std::string(front.name) + " in front, " + std::to_string(run.prompts) +
                             " × " + promptName);
                WindowStack stack(&shell->mainWindow());
                shell->setStackingReader(
                    [&stack](const QList<QWidget*>& windows) { return stack.orderOf(windows); });
                AuxiliaryWindow* under = openActive(*shell, behind);
                ASSERT_NE(under, nullptr);
                (shell.get()->*front.open)();
                AuxiliaryWindow* window = (shell.get()->*front.window)();
                ASSERT_TRUE(window != nullptr && becomesActive(window));
                const std::string before =
                    QStringList{shell->mainWindow().windowTitle(), under->windowTitle(),
                                window->windowTitle()}
                        .join(QStringLiteral(" < "))
                        .toStdString();
                ASSERT_EQ(stack.order(), before);

                for (int i = 1; i <= run.prompts; ++i) {
                    SCOPED_TRACE("prompt " + std::to_string(i));
                    QWidget* prompt = openPromptByKey(*shell, window, key);
                    ASSERT_NE(prompt, nullptr);
                    ASSERT_TRUE(becomesActive(prompt));
                    qobject_cast<QDialog*>(prompt)->reject();
                    EXPECT_TRUE(becomesActive(window));
                    QTest::qWait(20);  // whatever the window system still delivers
                    if (run.lateFocusOnMain) {
                        stack.focusWithoutRaising(&shell->mainWindow());
                        activateAsTheWindowManager(window);
                    }
                    EXPECT_EQ(stack.order(), before);
                    EXPECT_EQ(QApplication::activeWindow(), window);
                }
                shell->setStackingReader(windowSystemStacking);
                window->close();
                under->close();
            }
        }
    }
}

// Statistics and Settings over the main window, under a window manager that stacks them as
// openbox does: when the one in front closes (Escape), the window manager hands the keyboard to
// the main window (the parent Settings is a dialog of), late, or to nothing; the other auxiliary
// window, frontmost of ours, takes it, so Ctrl+W closes that one next, and then the main window
// has the keyboard. Settings opened from Statistics by its key, and Statistics clicked in front
// of Settings, alike.
struct ClosingInFront {
    const char* name;
    const AuxiliaryCase& first;   // opened first
    const AuxiliaryCase& second;  // opened second, from the first by its key when Settings
    bool firstInFront;            // the first clicked in front of the second, then closed
    bool windowManagerPicksMain;  // else it hands the keyboard to no window of ours
};

TEST_F(AppWiringTest, AWindowOfOursThatClosesLeavesTheKeyboardToTheFrontmostOfTheRest)
{
    const AuxiliaryCase& statistics = kAuxiliaryWindows[0];
    const AuxiliaryCase& settings = kAuxiliaryWindows[1];
    const ClosingInFront cases[] = {
        {"Settings from Statistics, the main window picked", statistics, settings, false, true},
        {"Settings from Statistics, none picked", statistics, settings, false, false},
        {"Statistics in front of Settings, the main window picked", settings, statistics, true, true},
        {"Statistics in front of Settings, none picked", settings, statistics, true, false},
    };
    launch();
    QWidget& mainWindow = shell->mainWindow();
    for (const ClosingInFront& c : cases) {
        SCOPED_TRACE(c.name);
        WindowStack stack(&mainWindow);
        shell->setStackingReader(
            [&stack](const QList<QWidget*>& windows) { return stack.orderOf(windows); });
        AuxiliaryWindow* first = openActive(*shell, c.first);
        ASSERT_NE(first, nullptr);
        AuxiliaryWindow* second = nullptr;
        if (&c.second == &settings) {
            QTest::keyClick(keyTarget(first), Qt::Key_Comma, Qt::ControlModifier);  // Settings…
            second = shell->settingsWindow();
        } else {
            (shell.get()->*c.second.open)();
            second = (shell.get()->*c.second.window)();
        }
        ASSERT_TRUE(second != nullptr && becomesActive(second));
        AuxiliaryWindow* closing = second;
        AuxiliaryWindow* staying = first;
        if (c.firstInFront) {
            activateAsTheWindowManager(first);  // a click on it
            ASSERT_TRUE(becomesActive(first));
            std::swap(closing, staying);
        }
        ASSERT_EQ(stack.order(), QStringList({mainWindow.windowTitle(), staying->windowTitle(),
                                              closing->windowTitle()})
                                     .join(QStringLiteral(" < "))
                                     .toStdString());

        QTest::keyClick(keyTarget(closing), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !closing->isVisible(); }, 5000));
        if (c.windowManagerPicksMain) {
            QTest::qWait(20);  // after whatever the shell asked for
            stack.focusWithoutRaising(&mainWindow);
        }
        EXPECT_TRUE(becomesActive(staying))
            << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none");
        EXPECT_EQ(stack.order(), QStringList({mainWindow.windowTitle(), staying->windowTitle()})
                                     .join(QStringLiteral(" < "))
                                     .toStdString());

        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !staying->isVisible(); }, 5000))
            << "Ctrl+W closes the window in front";
        EXPECT_TRUE(mainWindow.isVisible());
        EXPECT_TRUE(becomesActive(&mainWindow)) << "the main window is left";
        shell->setStackingReader(windowSystemStacking);
        staying->close();
        closing->close();
    }
}

// The prompts and alerts of the running app share one look: the title stands in the text as
// well as in the window title (window managers often hide it), a short message stays on one
// line, a name field has a message's room, and the alert lies inside the screen.
TEST_F(AppWiringTest, PromptsAndAlertsHaveTheAlertLook)
{
    launch();
    const QString emptyCsv = dir.filePath(QStringLiteral("empty.csv"));
    ASSERT_TRUE(QFile(emptyCsv).open(QIODevice::WriteOnly));
    const QString noOutput = QStringLiteral("No audio output device is available.");
    struct Case {
        const char* name;
        std::function<void()> open;
        QString title;
        QString message;
        bool field;
    };
    const Case cases[] = {
        {"new playlist", [this] { context->bus().post(note::kNewPlaylist); },
         QStringLiteral("New Playlist"), QString(), true},
        {"CSV error",
         [this, &emptyCsv] {
             qobject_cast<labels::LabelsTab*>(content()->tabView(AppTab::Labels))->importFile(emptyCsv);
         },
         QStringLiteral("Couldn't read that file"), QStringLiteral("The CSV file is empty."), false},
        {"playback failure",
         [this, &noOutput] { Q_EMIT context->playback().failureMessageChanged(noOutput); },
         QStringLiteral("Playback"), noOutput, false},
    };
    QWidget& window = shell->mainWindow();
    ASSERT_TRUE(ui::test::showActive(&window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        QMessageBox* alert = nullptr;
        if (!QTest::qWaitFor([&] { return (alert = openAlertOf(&window)) != nullptr; }, 5000)) {
            ADD_FAILURE() << "no alert opened";
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            continue;
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->text().toStdString(), c.title.toStdString()) << "the title in the text";
        EXPECT_EQ(alert->windowTitle().toStdString(), c.title.toStdString());
        EXPECT_EQ(alert->informativeText().toStdString(), c.message.toStdString());
        if (!c.message.isEmpty()) {
            auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(ui::test::linesAtWidth(label), 1) << "a short sentence is not wrapped";
        }
        auto* field = alert->findChild<QLineEdit*>();
        ASSERT_EQ(field != nullptr, c.field);
        if (field != nullptr) {
            EXPECT_GE(field->width(), ui::kAlertMessageWidth);
        }
        EXPECT_GE(alert->width(), 320) << "as wide as the other alerts";
        EXPECT_LE(alert->width(), 640);
        if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
            alert->grab().save(shots + QStringLiteral("/app_alert_") +
                               QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".png"));
        }
        QTest::keyClick(alert, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return openAlertOf(&window) == nullptr; }, 5000));
    }
}

// The header's tabs and buttons are worked with the mouse and never hold the focus: once
// Settings or Statistics closes, or after a click on another tab, no header button draws a
// focus ring beside the selected tab.
TEST_F(AppWiringTest, HeaderButtonsNeverHoldTheFocus)
{
    launch();
    QWidget& window = shell->mainWindow();
    ASSERT_TRUE(ui::test::showActive(&window));
    QList<QAbstractButton*> header;
    for (TabButton* tab : content()->findChildren<TabButton*>()) header.append(tab);
    for (SymbolButton* button : content()->findChildren<SymbolButton*>()) header.append(button);
    ASSERT_GE(header.size(), 6);
    const auto holder = [&]() -> std::string {
        for (QAbstractButton* button : header) {
            if (button->hasFocus()) return button->accessibleName().toStdString();
        }
        return {};
    };
    const ui::SchemePtr scheme = ui::schemeFor(content());
    TabButton* library = content()->tabButton(AppTab::Library);
    const auto ringed = [&] {
        const QImage image = library->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (ui::test::near(image.pixelColor(x, y), scheme->accent300, 24)) return true;
            }
        }
        return false;
    };

    QTest::mouseClick(content()->tabButton(AppTab::MyTracks), Qt::LeftButton);
    ASSERT_EQ(content()->state().selectedTab(), AppTab::MyTracks);
    EXPECT_EQ(holder(), "") << "a click on a tab";
    for (const AuxiliaryCase& c : kAuxiliaryWindows) {
        SCOPED_TRACE(c.name);
        AuxiliaryWindow* opened = openActive(*shell, c);
        ASSERT_NE(opened, nullptr);
        opened->close();
        ASSERT_TRUE(ui::test::showActive(&window)) << "as the window manager activates it";
        EXPECT_EQ(holder(), "") << "the main window active again";
        EXPECT_FALSE(ringed()) << "the Library tab draws no ring";
    }
    for (QAbstractButton* button : header) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->accessibleName().toStdString();
    }
}

// The player bar in the main window: it shows the one selected Library track, a click on its
// track reveals that track in the Library tab, and its band toggles relabel as soon as new band
// edges are stored.
TEST_F(AppWiringTest, PlayerBarFollowsTheSelectionAndTheStoredBands)
{
    prepareLibrary([](storage::DatabaseManager& manager) {
        ASSERT_TRUE(manager.pool()->write([&](SQLite::Database& db) -> Result<void> {
            for (int i = 0; i < 3; ++i) {
                storage::Track track;
                track.id = storage::TrackId{QStringLiteral("P%1").arg(i)};
                track.filePath = QStringLiteral("/home/tester/Music/p-%1.flac").arg(i);
                track.title = QStringLiteral("Player %1").arg(i);
                track.bpm = 127.5;
                track.analysisStatus = AnalysisStatus::Completed;
                track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
                if (Result<void> inserted = track.insert(db); !inserted) {
                    return inserted;
                }
            }
            return {};
        }));
    });
    launch();
    auto* bar = content()->findChild<playback::PlayerBar*>();
    ASSERT_NE(bar, nullptr) << "the bar replaces the stand-in";
    EXPECT_TRUE(bar->displayTrackId().isEmpty());

    content()->state().setLibrarySelection({QStringLiteral("P1")});
    EXPECT_EQ(bar->displayTrackId(), QStringLiteral("P1"));
    EXPECT_EQ(bar->titleText(), QStringLiteral("Player 1"));
    EXPECT_EQ(bar->chip(0)->value(), QStringLiteral("128"));

    content()->state().setSelectedTab(AppTab::Labels);
    QTest::mouseClick(bar->nowPlaying(), Qt::LeftButton);
    ASSERT_TRUE(content()->state().playingReveal());
    EXPECT_EQ(content()->state().playingReveal()->trackId, QStringLiteral("P1"));
    EXPECT_EQ(content()->state().selectedTab(), AppTab::Library);

    QList<playback::PlaybackBand> bands = playback::defaultSoloBands();
    bands[3] = {250, 2500};
    playback::saveSoloBands(bands, context->preferences());
    EXPECT_EQ(bar->bandToggle(3)->label(), QStringLiteral("250–2.5k"));

    content()->state().setLibrarySelection({QStringLiteral("P1"), QStringLiteral("P2")});
    EXPECT_TRUE(bar->displayTrackId().isEmpty()) << "two selected tracks empty the bar";
}

}  // namespace
}  // namespace quelto::app

namespace quelto::app {
namespace {

// The Library's and My Tracks' inspectors over the one library model, as the app builds them:
// notes typed in one are never erased or put back by the other's hide, track switch or Save,
// whichever tab is in front, and the stars follow a rating set in the other.
TEST_F(AppWiringTest, TwoInspectorsNeverUndoEachOthersEdits)
{
    std::vector<storage::Track> own;
    for (const QString& id : {QStringLiteral("A"), QStringLiteral("B")}) {
        storage::Track& track = own.emplace_back();
        track.id = storage::TrackId{id};
        track.filePath = QStringLiteral("/home/tester/Music/%1.flac").arg(id);
        track.title = QStringLiteral("Track %1").arg(id);
        track.album = QStringLiteral("Outline EP");
        track.isOwnWork = true;
        track.analysisStatus = AnalysisStatus::Completed;
        track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
    }
    insertTracks(own);
    launch();
    shell->mainWindow().resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 2; }, kWaitMs));
    MainWindowState& state = content()->state();
    auto* myTracks = qobject_cast<mytracks::MyTracksView*>(content()->tabView(AppTab::MyTracks));
    ASSERT_TRUE(myTracks);
    inspector::TrackInspectorView* inLibrary = libraryTab()->inspectorSlot()->inspector();
    inspector::TrackInspectorView* inMyTracks = myTracks->inspector();
    ASSERT_TRUE(inLibrary);
    ASSERT_TRUE(inMyTracks);
    const QString a = QStringLiteral("A");
    const auto stored = [&] { return *model().tracks().find(a); };
    // Every write started so far has ended.
    const auto settle = [&] {
        return QTest::qWaitFor([&] { return model().operationsInFlight() == 0; }, kWaitMs);
    };
    const auto showInLibrary = [&](const QString& id) {
        state.setSelectedTab(AppTab::Library);
        state.setLibrarySelection({id});
        return QTest::qWaitFor([&] { return inLibrary->isVisible(); }, kWaitMs);
    };
    const auto showInMyTracks = [&](const QString& id) {
        state.setSelectedTab(AppTab::MyTracks);
        state.setMyTracksSelection({id});
        return QTest::qWaitFor(
            [&] { return inMyTracks->isVisible() && inMyTracks->model().track().id.value == id; },
            kWaitMs);
    };

    // A open in the Library, then notes typed for it in My Tracks.
    ASSERT_TRUE(showInLibrary(a));
    ASSERT_TRUE(showInMyTracks(a));
    const QString typed = QStringLiteral("call the mastering engineer");
    QTest::keyClicks(inMyTracks->notesSection()->notes(), typed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().notes == typed; }, kWaitMs));

    // Back in the Library the inspector shows them; closing it writes nothing old.
    state.setSelectedTab(AppTab::Library);
    EXPECT_EQ(inLibrary->model().draft().notes, typed);
    EXPECT_EQ(inLibrary->notesSection()->notes()->toPlainText(), typed);
    state.setLibrarySelection({});
    ASSERT_TRUE(settle());
    EXPECT_EQ(stored().notes, typed) << "the Library's hide";

    // A Save of the album alone in the Library.
    ASSERT_TRUE(showInLibrary(a));
    QLineEdit* album = inLibrary->metadataForm()->field(QStringLiteral("Album"));
    ASSERT_TRUE(album);
    album->setFocus();
    album->selectAll();
    QTest::keyClick(album, Qt::Key_Backspace);
    QTest::keyClicks(album, QStringLiteral("Outline EP (Remastered)"));
    QTest::mouseClick(inLibrary->metadataForm()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stored().album == QStringLiteral("Outline EP (Remastered)"); }, kWaitMs));
    EXPECT_EQ(stored().notes, typed) << "the Library's Save";

    // Track switches in both tabs, and the tab switches between them.
    state.setLibrarySelection({QStringLiteral("B")});
    ASSERT_TRUE(showInMyTracks(QStringLiteral("B")));
    ASSERT_TRUE(settle());
    EXPECT_EQ(stored().notes, typed) << "the switches to B";
    EXPECT_EQ(stored().album, QStringLiteral("Outline EP (Remastered)")) << "the switches to B";

    // Notes typed in the Library survive My Tracks' inspector showing A and moving on.
    ASSERT_TRUE(showInMyTracks(a));
    ASSERT_TRUE(showInLibrary(a));
    const QString more = QStringLiteral(" before Friday");
    QTextCursor end = inLibrary->notesSection()->notes()->textCursor();
    end.movePosition(QTextCursor::End);
    inLibrary->notesSection()->notes()->setTextCursor(end);
    QTest::keyClicks(inLibrary->notesSection()->notes(), more);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().notes == typed + more; }, kWaitMs));
    ASSERT_TRUE(showInMyTracks(QStringLiteral("B")));
    ASSERT_TRUE(settle());
    EXPECT_EQ(stored().notes, typed + more) << "My Tracks' switch to B";

    // A rating set in My Tracks shows in the Library's stars, and a click there counts from it:
    // the fourth star of a 4 takes the rating down to 3.
    ASSERT_TRUE(showInLibrary(a));
    ASSERT_TRUE(showInMyTracks(a));
    ui::StarRatingView* myStars = inMyTracks->notesSection()->stars();
    QTest::mouseClick(myStars, Qt::LeftButton, {}, myStars->starRect(4).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().starRating == 4; }, kWaitMs));
    state.setSelectedTab(AppTab::Library);
    ui::StarRatingView* libraryStars = inLibrary->notesSection()->stars();
    EXPECT_EQ(inLibrary->model().draft().starRating, 4);
    EXPECT_EQ(libraryStars->rating(), 4);
    QTest::mouseClick(libraryStars, Qt::LeftButton, {}, libraryStars->starRect(4).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().starRating == 3; }, kWaitMs));
    ASSERT_TRUE(settle());
    EXPECT_EQ(stored().notes, typed + more);
}

}  // namespace
}  // namespace quelto::app

namespace quelto::app {
namespace {

// The tabs' inspectors are not made in the turn that builds the window (over a big library that
// turn alone kept the window from answering); made later, they follow the settings as the
// window's own, and a label picked before then shows its inspector at once.
TEST_F(AppWiringTest, InspectorsMadeAfterTheWindowFollowTheSettings)
{
    std::vector<storage::Track> own(1);
    own[0].id = storage::TrackId{QStringLiteral("A")};
    own[0].filePath = QStringLiteral("/home/tester/Music/A.flac");
    own[0].title = QStringLiteral("Track A");
    own[0].isOwnWork = true;
    own[0].analysisStatus = AnalysisStatus::Completed;
    own[0].createdAt = own[0].updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
    insertTracks(own);

    // Counted in the turn the content first shows, before any later turn.
    int inspectorsWithTheTabs = -1;
    context = testing_support::makeTestAppContext(dir, settingsFile(), libraryFolder());
    shell = std::make_unique<AppShell>(*context, ShellScreens{}, std::make_unique<FixedColors>());
    RootView* root = shell->mainWindow().rootView();
    QObject::connect(root, &RootView::contentShownChanged, root, [&](bool shown) {
        if (shown && inspectorsWithTheTabs < 0) {
            inspectorsWithTheTabs =
                int(root->findChildren<inspector::TrackInspectorView*>().size() +
                    root->findChildren<labels::LabelInspectorView*>().size());
        }
    });
    context->start();
    shell->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kWaitMs));
    EXPECT_EQ(inspectorsWithTheTabs, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 1; }, kWaitMs));

    auto* myTracks = qobject_cast<mytracks::MyTracksView*>(content()->tabView(AppTab::MyTracks));
    ASSERT_TRUE(myTracks);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return root->findChildren<inspector::TrackInspectorView*>().size() == 2; }, kWaitMs))
        << "both track inspectors are made in later turns without a selection";
    std::vector<std::unique_ptr<QSignalSpy>> curves;
    for (inspector::TrackInspectorView* view :
         {libraryTab()->inspectorSlot()->inspector(), myTracks->inspector()}) {
        ASSERT_TRUE(view);
        curves.push_back(std::make_unique<QSignalSpy>(&view->model(),
                                                      &inspector::TrackInspectorModel::curveChanged));
    }
    context->preferences().setValue(QString::fromLatin1(labels::kFrequencyReferenceCurveKey),
                                    QStringLiteral("techno"));
    for (const auto& spy : curves) {
        EXPECT_GE(spy->count(), 1) << "an inspector made later follows the reference curve setting";
    }
}

}  // namespace
}  // namespace quelto::app
