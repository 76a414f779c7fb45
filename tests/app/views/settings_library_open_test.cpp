// The Settings window of the running app while the library is not open (the recovery screen
// shows), after it opens and after a reset empties it. Over a library that failed to open, no
// pane acts on the library; a pane built then follows the library that a reset or a retry
// opens, and its later changes, without being shown again. What a pane says of the library
// (a repair run's result) goes with the library it spoke of.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/app_context.h"
#include "app/app_notifications.h"
#include "app/launch_sequence.h"
#include "app/library_shell_models.h"
#include "app/views/app_shell.h"
#include "app/views/auxiliary_window.h"
#include "labels/reference_curve_store.h"
#include "library/library_view_model.h"
#include "platform/preferences.h"
#include "settings/artist_profile.h"
#include "settings/maintenance_runs.h"
#include "settings/views/artist_pane.h"
#include "settings/views/audio_pane.h"
#include "settings/views/data_pane.h"
#include "settings/views/settings_test_support.h"
#include "settings/views/settings_view.h"
#include "settings/views/tags_pane.h"
#include "settings/views/watched_folders_section.h"
#include "storage/database_bootstrap.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "support/test_app_context.h"
#include "ui/action_button.h"
#include "ui/bulk_action_button.h"
#include "ui/theme_environment.h"

namespace quelto::app {
namespace {

using State = storage::DatabaseBootstrap::State;
using settings::views::ArtistPane;
using settings::views::AudioPane;
using settings::views::DataPane;
using settings::views::TagsPane;

constexpr int kOpenWaitMs = 20000;

// The app as main() builds it over a temporary folder, its Settings window open.
class SettingsApp {
public:
    explicit SettingsApp(const QTemporaryDir& dir)
        : m_context(testing_support::makeTestAppContext(dir, dir.filePath(QStringLiteral("settings.json")),
                                                        dir.filePath(QStringLiteral("quelto")))),
          m_shell(*m_context, {}, std::make_unique<settings::views::test::FixedSystemColors>()),
          m_root(dir.path())
    {
        m_context->start();
        m_shell.show();
    }
    ~SettingsApp() { ui::setApplicationScheme(ui::theme::nocturne()); }

    AppContext& context() { return *m_context; }
    // A new folder inside the test's folder.
    QString makeFolder(const QString& name) const
    {
        const QString path = QDir(m_root).filePath(name);
        QDir().mkpath(path);
        return path;
    }
    library::LibraryViewModel* model() { return m_context->library().library(); }

    // Waits until the library failed to open.
    bool waitForFailure()
    {
        return QTest::qWaitFor([this] { return m_context->bootstrap().state() == State::Failed; },
                               kOpenWaitMs);
    }

    // Opens the Settings window on the pane with that title.
    QWidget* showPane(const QString& title)
    {
        m_shell.openSettings();
        auto* view = m_shell.settingsWindow()->findChild<settings::views::SettingsView*>();
        if (!view) {
            return nullptr;
        }
        for (settings::views::SettingsSidebarRow* row : view->sidebarRows()) {
            if (row->text() == title) {
                row->click();
            }
        }
        m_view = view;
        return view->currentPane();
    }
    QWidget* currentPane() const { return m_view ? m_view->currentPane() : nullptr; }

    // Inserts the rows and has the model read its tracks again.
    void addTracks(const std::vector<storage::Track>& tracks)
    {
        std::shared_ptr<storage::DatabasePool> pool = m_context->database().pool();
        ASSERT_TRUE(pool);
        for (const storage::Track& track : tracks) {
            ASSERT_TRUE(pool->write([&track](SQLite::Database& db) { return track.insert(db); }));
        }
        QFuture<void> reloaded = m_context->library().reloadTracks();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.isFinished(); }, kOpenWaitMs));
    }

private:
    std::unique_ptr<AppContext> m_context;
    AppShell m_shell;
    QString m_root;
    settings::views::SettingsView* m_view = nullptr;
};

storage::Track trackRow(const QString& id, const QString& artist,
                        analysis::AnalysisStatus status = analysis::AnalysisStatus::Completed)
{
    storage::Track track;
    track.id = storage::TrackId{id};
    track.filePath = QStringLiteral("/music/") + id + QStringLiteral(".wav");
    track.fileBookmark = QByteArray("not a bookmark");
    track.title = id;
    track.artist = artist;
    track.analysisStatus = status;
    track.createdAt = track.updatedAt = QStringLiteral("2026-01-02T03:04:05Z");
    return track;
}

void breakLibrary(const QTemporaryDir& dir)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("quelto"))));
    QFile broken(dir.filePath(QStringLiteral("quelto/library.sqlite")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(8192, 'x'));
}

QStringList pickerTexts(const QComboBox* picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i) {
        texts << picker->itemText(i);
    }
    return texts;
}

// One pane: what it shows over the broken library, the change made once a reset opened a new
// one, and what the pane built before then shows after it.
struct PaneCase {
    const char* pane;
    std::function<void(SettingsApp& app)> prepare;  // before the window opens; may be empty
    std::function<void(QWidget* pane, SettingsApp& app)> whileBroken;
    std::function<void(SettingsApp& app)> change;
    std::function<bool(QWidget* pane)> follows;  // waited for
    std::function<void(QWidget* pane, SettingsApp& app)> andThen = {};  // may be empty
};

const PaneCase kPaneCases[] = {
    {"General",
     nullptr,
     [](QWidget* pane, SettingsApp&) {
         auto* folders = pane->findChild<settings::views::WatchedFoldersSection*>();
         ASSERT_TRUE(folders);
         EXPECT_FALSE(folders->addButton()->isEnabled());
         EXPECT_FALSE(folders->findButton()->isEnabled());
     },
     [](SettingsApp& app) { app.context().library().addWatchedFolder(app.makeFolder(QStringLiteral("Loops"))); },
     [](QWidget* pane) {
         auto* folders = pane->findChild<settings::views::WatchedFoldersSection*>();
         const QList<QWidget*> names = folders->findChildren<QWidget*>(QStringLiteral("folderName"));
         const auto shown = std::count_if(names.begin(), names.end(), [](QWidget* w) { return !w->isHidden(); });
         return folders->addButton()->isEnabled() && folders->findButton()->isEnabled() && shown == 1;
     }},
    {"Artist",
     [](SettingsApp& app) {
         settings::ArtistProfile profile;
         profile.artistNames = QStringList{QStringLiteral("Alice")};
         app.context().artistProfile().setProfile(profile);
         app.context().artistProfile().save();
     },
     [](QWidget* pane, SettingsApp& app) {
         auto* artist = qobject_cast<ArtistPane*>(pane);
         ASSERT_TRUE(artist);
         EXPECT_FALSE(artist->scanButton()->isEnabled()) << "names, but no library to scan";
         int resets = 0;
         QObject receiver;
         app.context().bus().observe(note::kResetLibrary, &receiver, [&resets](const UserInfo&) { ++resets; });
         artist->scanButton()->click();
         EXPECT_FALSE(artist->pendingConfirmation());
         artist->startApply();  // the confirmation's Apply, had it been open
         QTest::qWait(50);
         EXPECT_FALSE(artist->isApplying());
         EXPECT_TRUE(artist->resultLine()->isHidden()) << artist->resultLine()->text().toStdString();
         EXPECT_EQ(resets, 0) << "no reset announced without a library";
     },
     [](SettingsApp& app) {
         app.addTracks({trackRow(QStringLiteral("T1"), QStringLiteral("Alice")),
                        trackRow(QStringLiteral("T2"), QStringLiteral("Bob"))});
     },
     [](QWidget* pane) { return qobject_cast<ArtistPane*>(pane)->scanButton()->isEnabled(); },
     [](QWidget* pane, SettingsApp& app) {
         auto* artist = qobject_cast<ArtistPane*>(pane);
         int resets = 0;
         QObject receiver;
         app.context().bus().observe(note::kResetLibrary, &receiver, [&resets](const UserInfo&) { ++resets; });
         artist->scanButton()->click();
         settings::views::test::pressBoxButton(artist->pendingConfirmation(), QStringLiteral("Apply"));
         ASSERT_TRUE(QTest::qWaitFor([&] { return !artist->isApplying(); }, kOpenWaitMs));
         EXPECT_EQ(artist->resultLine()->text(), QStringLiteral("1 track flagged as your own work."));
         EXPECT_EQ(resets, 1);
     }},
    {"Tags",
     nullptr,
     [](QWidget* pane, SettingsApp&) {
         auto* tags = qobject_cast<TagsPane*>(pane);
         ASSERT_TRUE(tags);
         EXPECT_TRUE(tags->list()->entries().empty());
         EXPECT_TRUE(tags->emptyText()->isVisibleTo(tags));
     },
     [](SettingsApp& app) {
         app.addTracks({trackRow(QStringLiteral("T1"), QStringLiteral("Alice"))});
         QCoro::waitFor(app.model()->addTag(QStringLiteral("Dub"), QStringLiteral("T1")));
     },
     [](QWidget* pane) {
         auto* tags = qobject_cast<TagsPane*>(pane);
         const auto& entries = tags->list()->entries();
         return entries.size() == 1 && entries.front().name == QStringLiteral("dub") &&
                entries.front().trackCount == 1 && !tags->emptyText()->isVisibleTo(tags);
     }},
    {"Data",
     nullptr,
     [](QWidget* pane, SettingsApp&) {
         auto* data = qobject_cast<DataPane*>(pane);
         ASSERT_TRUE(data);
         EXPECT_FALSE(data->removeMissingButton()->isActionEnabled());
         EXPECT_FALSE(data->emptyTrashButton()->isActionEnabled());
         EXPECT_FALSE(data->resetButton()->isActionEnabled());
     },
     [](SettingsApp& app) {
         // Two imported, one of them gone missing, and one moved to Recently Deleted.
         app.addTracks({trackRow(QStringLiteral("T1"), QStringLiteral("Alice")),
                        trackRow(QStringLiteral("T2"), QStringLiteral("Bob")),
                        trackRow(QStringLiteral("T3"), QStringLiteral("Carol"),
                                 analysis::AnalysisStatus::Unreachable)});
         QCoro::waitFor(app.model()->moveTracksToRecentlyDeleted({QStringLiteral("T2")}));
     },
     [](QWidget* pane) {
         auto* data = qobject_cast<DataPane*>(pane);
         return data->emptyTrashButton()->title() == QStringLiteral("Empty Trash (1)…") &&
                data->emptyTrashButton()->isActionEnabled() &&
                data->removeMissingButton()->title() == QStringLiteral("Remove Missing Files (1)…") &&
                data->removeMissingButton()->isActionEnabled() && data->resetButton()->isActionEnabled();
     }},
    {"Audio",
     nullptr,
     [](QWidget* pane, SettingsApp&) {
         auto* audio = qobject_cast<AudioPane*>(pane);
         ASSERT_TRUE(audio);
         QTest::qWait(50);  // the curves are read off the GUI thread
         EXPECT_TRUE(audio->customCurves().isEmpty());
         EXPECT_FALSE(audio->deleteButton()->isVisibleTo(audio));
     },
     [](SettingsApp& app) {
         labels::ReferenceCurveStore store(app.context().database(), app.context().preferences());
         ASSERT_TRUE(store.createCustomCurve(QStringLiteral("Warm Mix"), std::vector<double>(10, 0.1),
                                             std::vector<double>(10, 0.01), 3));
         app.context().bus().post(note::kCustomCurveChanged);
     },
     [](QWidget* pane) {
         return pickerTexts(qobject_cast<AudioPane*>(pane)->curvePicker()).contains(QStringLiteral("Warm Mix"));
     }},
};

// Every pane that reaches the library, built while the recovery screen shows: nothing it offers
// acts on the library; once a reset opens a new library the same pane, never shown again, acts
// on it and follows its changes (the Data pane's counts, the tags, the curves, the scan).
TEST(SettingsLibraryOpenTest, PanesBuiltBeforeTheLibraryOpensFollowIt)
{
    for (const PaneCase& c : kPaneCases) {
        SCOPED_TRACE(c.pane);
        QTemporaryDir dir;
        breakLibrary(dir);
        SettingsApp app(dir);
        ASSERT_TRUE(app.waitForFailure());
        if (c.prepare) {
            c.prepare(app);
        }
        QWidget* pane = app.showPane(QString::fromLatin1(c.pane));
        ASSERT_TRUE(pane);
        c.whileBroken(pane, app);

        app.context().bootstrap().resetLocalLibrary();
        ASSERT_EQ(app.context().bootstrap().state(), State::Ready);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.context().launch().isFinished(); }, kOpenWaitMs));
        c.change(app);
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.follows(pane); }, kOpenWaitMs));
        EXPECT_EQ(app.currentPane(), pane) << "the same pane, not one built anew";
        if (c.andThen) {
            c.andThen(pane, app);
        }
    }
}

// A library that another program held while the Audio pane was built brings its custom curves
// when a retry opens it.
TEST(SettingsLibraryOpenTest, AudioPaneListsTheCurvesOfALibraryThatOpensLater)
{
    QTemporaryDir dir;
    auto holder = std::make_unique<storage::DatabaseManager>(dir.filePath(QStringLiteral("quelto")));
    ASSERT_TRUE(holder->setup());
    ASSERT_FALSE(holder->claimLibrary()) << "this test's manager holds the library";
    {
        Preferences prefs(dir.filePath(QStringLiteral("holder.json")));
        labels::ReferenceCurveStore store(*holder, prefs);
        ASSERT_TRUE(store.createCustomCurve(QStringLiteral("Warm Mix"), std::vector<double>(10, 0.1),
                                            std::vector<double>(10, 0.01), 3));
    }
    SettingsApp app(dir);
    ASSERT_TRUE(app.waitForFailure());
    auto* audio = qobject_cast<AudioPane*>(app.showPane(QStringLiteral("Audio")));
    ASSERT_TRUE(audio);
    QTest::qWait(50);
    EXPECT_FALSE(pickerTexts(audio->curvePicker()).contains(QStringLiteral("Warm Mix")));

    holder.reset();
    app.context().bootstrap().setup();
    ASSERT_EQ(app.context().bootstrap().state(), State::Ready);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return pickerTexts(audio->curvePicker()).contains(QStringLiteral("Warm Mix")); }, kOpenWaitMs));
    EXPECT_EQ(app.currentPane(), audio);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.context().launch().isFinished(); }, kOpenWaitMs));
}

// A repair run's line speaks of the library it ran on. After the Data pane's own reset has
// emptied the library, the Waveforms block no longer reports on the old one: not in the pane
// that showed the line, nor in one built after switching panes.
TEST(SettingsLibraryOpenTest, AResetThroughTheDataPaneForgetsTheRepairLines)
{
    QTemporaryDir dir;
    SettingsApp app(dir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.context().bootstrap().state() == State::Ready; },
                                kOpenWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.context().launch().isFinished(); }, kOpenWaitMs));
    auto* data = qobject_cast<DataPane*>(app.showPane(QStringLiteral("Data")));
    ASSERT_TRUE(data);
    settings::views::BulkActionSection* waveforms = data->runSection(settings::MaintenanceRun::Waveforms);
    ASSERT_TRUE(waveforms);
    waveforms->button()->click();
    const QString done = QStringLiteral("All tracks already have waveforms – nothing to compute.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return waveforms->statusLabel()->text() == done; }, kOpenWaitMs));
    ASSERT_TRUE(waveforms->statusLabel()->isVisibleTo(data));

    int resets = 0;
    QObject receiver;
    app.context().bus().observe(note::kResetLibrary, &receiver, [&resets](const UserInfo&) { ++resets; });
    data->resetButton()->click();
    settings::views::test::pressBoxButton(data->pendingConfirmation(), QStringLiteral("Continue"));
    QApplication::processEvents();
    auto* prompt = qobject_cast<QMessageBox*>(data->resetPrompt());
    ASSERT_TRUE(prompt);
    prompt->findChild<QLineEdit*>(QStringLiteral("resetTypeInput"))->setText(QStringLiteral("RESET"));
    settings::views::test::pressBoxButton(prompt, QStringLiteral("Reset"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resets == 1; }, kOpenWaitMs)) << "the library was reset";

    EXPECT_TRUE(waveforms->statusLabel()->text().isEmpty()) << waveforms->statusLabel()->text().toStdString();
    EXPECT_FALSE(waveforms->statusLabel()->isVisibleTo(data));
    EXPECT_TRUE(waveforms->button()->isActionEnabled());

    app.showPane(QStringLiteral("General"));
    auto* again = qobject_cast<DataPane*>(app.showPane(QStringLiteral("Data")));
    ASSERT_TRUE(again);
    settings::views::BulkActionSection* block = again->runSection(settings::MaintenanceRun::Waveforms);
    EXPECT_TRUE(block->statusLabel()->text().isEmpty()) << block->statusLabel()->text().toStdString();
    EXPECT_FALSE(block->statusLabel()->isVisibleTo(again));
}

}  // namespace
}  // namespace quelto::app
