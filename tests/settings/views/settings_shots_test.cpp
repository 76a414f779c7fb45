// Pictures of the Settings window for review: written only when QUELTO_SHOTS_DIR is set.
#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QtConcurrent>

#include <atomic>
#include <semaphore>

#include "playback/views/playback_settings_pane.h"
#include "settings/artist_profile.h"
#include "settings/keys.h"
#include "settings/views/appearance_pane.h"
#include "settings/views/artist_pane.h"
#include "settings/views/audio_pane.h"
#include "settings/views/data_pane.h"
#include "settings/views/diagnostics_pane.h"
#include "settings/views/general_pane.h"
#include "settings/views/settings_view.h"
#include "settings/views/tags_pane.h"
#include "settings_test_support.h"
#include "ui/system_colors.h"
#include "ui/theme_manager.h"

namespace quelto::settings::views {
namespace {

using namespace Qt::StringLiterals;


// A Data pane with every part shown: three missing files, twelve tracks in Recently Deleted.
DataPaneLinks shownDataLinks(MaintenanceRunner& runner)
{
    // The links are returned by value, but `runs` is a plain pointer to the caller's runner. Both
    // tests therefore declare the runner before any view, so that it is destroyed after the panes
    // using it.
    DataPaneLinks links;
    links.missingFileCount = [] { return qint64(3); };
    links.trashCount = [] { return qint64(12); };
    links.exportCsv = [](DataExport, QWidget*) {};
    links.trashUnreachable = [] {};
    // The stub drops the completion callback without calling it, so an emptying started through
    // these links would never report back. It suits pictures in which that button is not pressed.
    links.emptyTrash = [](std::function<void(bool)>) {};
    links.resetColumnLayouts = [] {};
    links.resetLibrary = [] {};
    links.runs = &runner;
    return links;
}

// Adds fixed desktop colours and a palette reset to the shared fixture. The tests here choose a
// pane through the stored tab, build a window around it, and save what the window draws.
class SettingsShots : public test::SettingsPaneTest {
protected:
    // A member, not a local, so that it outlives the theme managers which the test bodies build on
    // it.
    test::FixedSystemColors colors;
    // The base step puts the Nocturne scheme back and has to run as well. The palette reset comes
    // last because the palette belongs to the whole application and would otherwise carry over
    // into later tests of the same process.
    void TearDown() override
    {
        test::SettingsPaneTest::TearDown();
        QApplication::setPalette(QPalette());
    }
};

TEST_F(SettingsShots, EveryPane)
{
    const QString dirPath = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    // An unset variable reads as an empty string, so unset and empty both skip the test.
    if (dirPath.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR not set";
    }
    // Creates missing parent folders too and accepts a folder that already exists. The result is
    // not looked at here; without a folder, the saves below fail.
    QDir().mkpath(dirPath);
    ArtistProfileStore store(prefs);
    ArtistProfile profile;
    profile.artistNames = {QStringLiteral("Nova Drift"), QStringLiteral("N. Drift")};
    profile.primaryGenre = QStringLiteral("Melodic Techno");
    profile.typicalBpmMin = 122;
    profile.typicalBpmMax = 126;
    profile.masterLufsTarget = -8;
    // Stored before any pane is built, so that the Artist pane finds a filled profile when it
    // opens.
    store.setProfile(profile);
    prefs.setValue(kMatchLoudness.toString(), true);
    // The part after the colon is the id of the second curve handed out by fetchCurves below, Warm
    // Vinyl.
    prefs.setValue(kFrequencyReferenceCurve.toString(), QStringLiteral("custom:c2"));

    ui::ThemeManager themes(prefs, colors);
    // Makes a new pane on each call. Ids without a case, such as 5 and 6, give null, and the view
    // then shows a placeholder page; the next test pictures those two with real panes.
    const auto panes = [&](int id) -> QWidget* {
        switch (id) {
        case 0: {
            WatchedFoldersLinks links;
            links.folders = [] {
                // The two rows differ in the last flag, so one picture holds both of its values.
                return std::vector<WatchedFolderRow>{
                    {u"1"_s, u"/home/nova/Music/Releases"_s, u"Today 09:05"_s, true},
                    {u"2"_s, u"/media/nova/Samples/Loops/"_s, u"3 Mar 2025 18:40"_s, false}};
            };
            return new GeneralPane(prefs, links);
        }
        case 1: {
            AudioPaneLinks links;
            links.fetchCurves = [] {
                // The future is already finished when the pane receives it, so no worker thread is
                // involved and a short run of the event loop is enough before the grab.
                return QtFuture::makeReadyFuture(QList<labels::CustomReferenceCurve>{
                    {u"c1"_s, u"Club Masters"_s, u"[]"_s, std::nullopt, 5, u"2025-01-01T00:00:00Z"_s},
                    {u"c2"_s, u"Warm Vinyl"_s, u"[]"_s, std::nullopt, 4, u"2025-02-01T00:00:00Z"_s}});
            };
            return new AudioPane(prefs, links);
        }
        case 2: {
            ArtistPaneLinks links;
            links.store = &store;
            return new ArtistPane(links);
        }
        case 3:
            return new AppearancePane(prefs, themes);
        case 7:
            return new playback::views::PlaybackSettingsPane(prefs, {});
        case 8: {
            TagsPaneLinks links;
            links.tags = [] {
                // The figures 12, 1 and 0 put a plural, a singular and a zero count side by side.
                return std::vector<TagListEntry>{{u"a"_s, u"acid"_s, 12}, {u"b"_s, u"peak time"_s, 1}, {u"c"_s, u"warm-up"_s, 0}};
            };
            return new TagsPane(links);
        }
        default:
            return nullptr;
        }
    };
    for (const char* schemeId : {"nocturne", "openair"}) {
        // Set before the view is built, so that each window is constructed under the scheme it is
        // pictured in.
        themes.setTheme(QString::fromLatin1(schemeId));
        for (const SettingsPaneEntry& entry : kSettingsPanes) {
            // The view picks its pane from this stored id while it is constructed, so the value
            // must be written first.
            prefs.setValue(kSelectedTab.toString(), entry.id);
            SettingsView view(prefs, panes);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            // Gives pending layout and paint events time to run; being exposed alone does not mean
            // that the contents have settled.
            QTest::qWait(30);
            // A pane titled General under nocturne is saved as nocturne-general.png.
            const QString name = QStringLiteral("%1/%2-%3.png")
                                     .arg(dirPath, QString::fromLatin1(schemeId),
                                          QString::fromUtf16(entry.title).toLower());
            // An expectation, not an assertion, so that one failed save does not cost the
            // remaining pictures.
            EXPECT_TRUE(view.grab().save(name)) << name.toStdString();
        }
    }
}

// The Data pane idle and with two repair runs under way, and the Diagnostics pane, in the dark
// scheme, inside the Settings window as the app shows them.
TEST_F(SettingsShots, DataAndDiagnosticsWithRunsUnderWay)
{
    const QString dirPath = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (dirPath.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR not set";
    }
    QDir().mkpath(dirPath);
    // Declared before the runner, as is the gate: the runner's callback refers to both, so they
    // must be destroyed after it.
    std::atomic<bool> hold{false};
    // Starts without permits, so each acquire blocks until the release further down.
    std::counting_semaphore<8> gate{0};
    // While `hold` is set, a run that asks for its database waits here and so stays under way for
    // the picture. The callback has to be called off the test's thread, because that same thread
    // releases the gate later. Once through, the run gets a null pool.
    MaintenanceRunner runner(MaintenanceRunner::Links{[&]() -> std::shared_ptr<storage::DatabasePool> {
                                                          if (hold) {
                                                              gate.acquire();
                                                          }
                                                          return nullptr;
                                                      },
                                                      {}, {}, {}});
    ui::ThemeManager themes(prefs, colors);
    themes.setTheme(QStringLiteral("nocturne"));
    // The link below captures this by reference and reads it on each call, so the assignment
    // further down reaches panes made by the same factory.
    QString logPath;
    const auto panes = [&](int id) -> QWidget* {
        if (id == 5) {
            return new DataPane(shownDataLinks(runner));
        }
        if (id == 6) {
            DiagnosticsPaneLinks links;
            links.sessionLogPath = [&logPath] { return logPath; };
            links.setCrashReportingPreference = [](bool) {};
            return new DiagnosticsPane(prefs, links);
        }
        return nullptr;
    };
    // Builds a window for one pane, saves its picture and destroys it on return. The assertion
    // inside leaves only this lambda, so after a window that never appears the test carries on
    // with its next step.
    const auto shoot = [&](int paneId, const QString& name) {
        prefs.setValue(kSelectedTab.toString(), paneId);
        SettingsView view(prefs, panes);
        view.resize(900, 900);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(30);
        EXPECT_TRUE(view.grab().save(dirPath + u'/' + name)) << name.toStdString();
    };
    shoot(5, QStringLiteral("data-idle.png"));
    shoot(6, QStringLiteral("diagnostics-idle.png"));
    // Raised only after the idle pictures and before the runs start; the other way round, the runs
    // could finish before the window is drawn.
    hold = true;
    runner.start(MaintenanceRun::Waveforms);
    runner.start(MaintenanceRun::MixTypes);
    shoot(5, QStringLiteral("data-running.png"));
    // Cleared before the release, so that a run reaching the callback from now on passes straight
    // through. The two permits match the two runs started above.
    hold = false;
    gate.release(2);
    // Keeps processing events while it polls, so a result delivered through this thread's event
    // loop can arrive.
    QTRY_VERIFY(!runner.state(MaintenanceRun::MixTypes).running);

    // A log export under way: the session log read, the save dialog waiting for a name.
    QTemporaryDir logs;
    logPath = logs.filePath(QStringLiteral("session.log"));
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // Writes one line of the form 2026-01-01T00:00:00.000Z info [app] Launched, with the present
    // time in UTC.
    log.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() +
              " info [app] Launched\n");
    // Closing flushes the buffered line to disk, so the pane can read it through its own handle.
    log.close();
    prefs.setValue(kSelectedTab.toString(), 6);
    // Built here instead of through `shoot`, because this window has to stay alive while its save
    // dialog is open.
    SettingsView view(prefs, panes);
    view.resize(900, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QAbstractButton* exportButton = nullptr;
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
        // The button is found by its exact caption, so a changed caption ends the test at the
        // assertion below.
        if (button->text() == u"Export Log…"_s) {
            exportButton = button;
        }
    }
    ASSERT_NE(exportButton, nullptr);
    exportButton->click();
    QFileDialog* dialog = nullptr;
    // The search is repeated on each poll, since the dialog may appear only some time after the
    // click. The assignment inside the condition leaves `dialog` set once the check passes; on a
    // timeout the test returns here.
    QTRY_VERIFY((dialog = view.window()->findChild<QFileDialog*>()) && dialog->isVisible());
    QTest::qWait(30);
    // Grabbing a widget does not include other top-level windows, so the dialog is grabbed
    // separately and painted on top by hand.
    QPixmap shot = view.grab();
    const QPixmap sheet = dialog->grab();
    {
        // The braces end the painter before the pixmap is saved; a pixmap should not be read while
        // a painter is still active on it.
        QPainter painter(&shot);
        painter.fillRect(shot.rect(), QColor(0, 0, 0, 90));
        // Centred across, 40 pixels from the top: a 900 pixel shot and a 600 pixel sheet give x =
        // 150.
        painter.drawPixmap((shot.width() - sheet.width()) / 2, 40, sheet);
    }
    EXPECT_TRUE(shot.save(dirPath + u"/diagnostics-exporting.png"_s));
    // Cancels the dialog, so no export is written and none is left open when the view is
    // destroyed.
    dialog->reject();
}

// The window at its fixed size with a 200-character folder name (General) and curve name
// (Audio), and the Data pane scrolled to its end, in the dark scheme.
TEST_F(SettingsShots, LongNamesAndTheEndOfTheDataPane)
{
    const QString dirPath = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (dirPath.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR not set";
    }
    QDir().mkpath(dirPath);
    QString longName;
    // The phrase has 25 characters, so eight rounds give exactly 200. The cut below would matter
    // only for a phrase whose length does not divide 200.
    while (longName.size() < 200) {
        longName += u"Extended Studio Sessions "_s;
    }
    longName = longName.left(200);
    ui::ThemeManager themes(prefs, colors);
    themes.setTheme(QStringLiteral("nocturne"));
    // Selects the curve with the long name, so that the name appears as the current choice too.
    prefs.setValue(kFrequencyReferenceCurve.toString(), QStringLiteral("custom:c1"));
    // No link is filled in, as this test starts no run; the Data pane only needs a runner to point
    // at.
    MaintenanceRunner runner(MaintenanceRunner::Links{});
    const auto panes = [&](int id) -> QWidget* {
        switch (id) {
        case 0: {
            WatchedFoldersLinks links;
            links.folders = [longName] {
                return std::vector<WatchedFolderRow>{
                    {u"1"_s, u"/media/nova/Archive/"_s + longName, u"Today 09:05"_s, false},
                    {u"2"_s, u"/home/nova/Music/Releases"_s, u"3 Mar 2025 18:40"_s, true}};
            };
            return new GeneralPane(prefs, links);
        }
        case 1: {
            AudioPaneLinks links;
            links.fetchCurves = [longName] {
                return QtFuture::makeReadyFuture(QList<labels::CustomReferenceCurve>{
                    {u"c1"_s, longName, u"[]"_s, std::nullopt, 5, u"2025-01-01T00:00:00Z"_s}});
            };
            return new AudioPane(prefs, links);
        }
        case 5:
            return new DataPane(shownDataLinks(runner));
        default:
            return nullptr;
        }
    };
    const auto shoot = [&](int paneId, const QString& name, bool toTheEnd) {
        prefs.setValue(kSelectedTab.toString(), paneId);
        SettingsView view(prefs, panes);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(50);
        // Scrolling waits until the window has been laid out, because the bar's maximum is not
        // settled before that. A pane that is no scroll area gives null here and is pictured
        // unscrolled.
        if (auto* page = qobject_cast<QScrollArea*>(view.currentPane()); page && toTheEnd) {
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
            QTest::qWait(30);
        }
        EXPECT_TRUE(view.grab().save(dirPath + u'/' + name)) << name.toStdString();
    };
    shoot(0, u"general-200-character-folder-name.png"_s, false);
    shoot(1, u"audio-200-character-curve-name.png"_s, false);
    shoot(5, u"data-scrolled-to-end.png"_s, true);
}

}  // namespace
}  // namespace quelto::settings::views
