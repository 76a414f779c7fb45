/*
 * Drives the application's menu bar against fakes and checks titles, shortcuts, enabled states,
 * checkmarks and what each triggered item asks for. The fixture builds the menus over a playback
 * fake, fake library models, a real notification bus and real preferences in a temporary folder;
 * callbacks and observers write strings to ordered logs that the tests compare. A test usually
 * sets fields on a fake, refreshes the menus, looks an item up by its exact title, then triggers
 * it or reads its state. Since the fakes record commands without obeying them, a checkmark can
 * only come from the state a test has set.
 */
#include "app/views/app_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/app_notifications.h"
#include "playback/playback_controls.h"
#include "app/updater_controller.h"
#include "app/views/update_presenter.h"
#include "platform/preferences.h"
#include "support/fake_shell_models.h"

namespace quelto::app {
namespace {

using testing_support::FakeShellModels;
using playback::ChannelMode;
using playback::PlaybackBand;
using playback::PlaybackControls;
using playback::RepeatMode;

// Stands in for the player. Getters return the public fields, which a test sets directly, while
// commands only append to the call log and leave the fields alone. After a trigger the menu
// therefore still sees the old state, which is how the tests tell the player's state apart from an
// item's own check toggle.
class FakePlayback final : public PlaybackControls {
public:
    // Decides whether there is a current track: true gives the id "T1", false an empty id. It is
    // separate from the active flag, so a test can have a current track with nothing active.
    bool current = false;
    bool active = false;
    double length = 0;
    RepeatMode repeat = RepeatMode::Off;
    bool shuffle = false;
    QSet<int> soloed;
    ChannelMode channel = ChannelMode::Normal;
    // Starts from the default bands so that the expected menu titles match them; a test may
    // replace one entry to stand for a stored edit.
    QList<PlaybackBand> bands = playback::defaultSoloBands();
    // Commands in the order they arrived, with their arguments written into the text, so one list
    // comparison checks the kind, order and number of calls.
    QStringList calls;

    QString currentTrackId() const override { return current ? QStringLiteral("T1") : QString(); }
    bool isPlaying() const override { return false; }
    bool hasActiveTrack() const override { return active; }
    double duration() const override { return length; }
    RepeatMode repeatMode() const override { return repeat; }
    bool isShuffleOn() const override { return shuffle; }
    QSet<int> soloBandIndices() const override { return soloed; }
    ChannelMode channelMode() const override { return channel; }
    QList<PlaybackBand> soloBands() const override { return bands; }
    void togglePlayPause() override { calls.append(QStringLiteral("togglePlayPause")); }
    void playPrevious() override { calls.append(QStringLiteral("playPrevious")); }
    void playNext() override { calls.append(QStringLiteral("playNext")); }
    void setRepeatMode(RepeatMode mode) override
    {
        // The mode is logged as its enumerator's number, so the expected strings depend on the
        // order of the enum: looping one track appears as setRepeatMode(2). Reordering the
        // enumerators changes these strings.
        calls.append(QStringLiteral("setRepeatMode(%1)").arg(static_cast<int>(mode)));
    }
    void setShuffle(bool on) override
    {
        calls.append(on ? QStringLiteral("setShuffle(true)") : QStringLiteral("setShuffle(false)"));
    }
    void toggleSoloBand(int index) override
    {
        calls.append(QStringLiteral("toggleSoloBand(%1)").arg(index));
    }
    void setChannelMode(ChannelMode mode) override
    {
        // Logged by number like the repeat mode; Mono appears as setChannelMode(1).
        calls.append(QStringLiteral("setChannelMode(%1)").arg(static_cast<int>(mode)));
    }
    void applyLoudnessMatching() override { calls.append(QStringLiteral("applyLoudnessMatching")); }
    void stop() override { calls.append(QStringLiteral("stop")); }
    void announce() { Q_EMIT stateChanged(); }
};

// Finds an item by its whole text, including the "…" character. A miss records a test failure but
// still returns a usable action, so chained calls such as trigger() or isEnabled() don't
// dereference null and the rest of the test still runs.
QAction* findAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no item " << text.toStdString();
    // One shared action for all misses, with empty text, no shortcut and nothing connected to it.
    // Triggering it has no effect, and comparing its text with a real title fails as well.
    static QAction missing;
    return &missing;
}

// The menu's item titles, separators as "-".
QStringList titles(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions()) {
        // A separator is an action too, so it is mapped to "-" to keep the grouping of the items
        // in the comparison.
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return out;
}

// Owns everything the menus refer to and the logs that the callbacks fill. GoogleTest makes a new
// fixture for each test, so logs, preferences and fake state start fresh every time.
class AppMenusTest : public testing::Test {
protected:
    AppMenusTest()
    {
        // The three observers translate notifications into short words in the posted log, which is
        // kept apart from the requests log so that a test can tell a bus notification from a
        // direct callback.
        bus.observe(note::kNewPlaylist, &context,
                    [this](const UserInfo&) { posted.append(QStringLiteral("newPlaylist")); });
        bus.observe(note::kNewLabel, &context,
                    [this](const UserInfo&) { posted.append(QStringLiteral("newLabel")); });
        bus.observe(note::kOpenStatistics, &context,
                    [this](const UserInfo&) { posted.append(QStringLiteral("openStatistics")); });
        // The context is filled by position, so the order of these entries must match the struct's
        // fields. The callbacks capture the fixture and read its fields when called, which lets a
        // test change the focused flag or the chosen paths after construction. The three empty
        // entries at the end stand for exports with no exporter.
        menus = std::make_unique<AppMenus>(
            AppMenus::Context{
                bus,
                models,
                player,
                updater,
                prefs,
                [this] { return focused; },
                [this] { requests.append(QStringLiteral("about")); },
                [this] { requests.append(QStringLiteral("settings")); },
                [this] { requests.append(QStringLiteral("fullScreen")); },
                [this] { requests.append(QStringLiteral("quit")); },
                [this](const QString& doc) { requests.append(QStringLiteral("doc:") + doc); },
                [this](const QUrl& url) { requests.append(QStringLiteral("web:") + url.path()); },
                [this] {
                    // Logs that the folder panel was asked for, then answers with the prepared
                    // paths; an empty list plays the part of a cancelled panel.
                    requests.append(QStringLiteral("panel"));
                    return chosen;
                },
                [this] { requests.append(QStringLiteral("exportTracks")); },
                {},
                {},
                {},
            },
            &bar);
    }

    // Refreshes before each lookup, so a change to the player or the preferences shows in the
    // returned item without a signal having to be sent.
    QAction* playback(const QString& text)
    {
        menus->refresh();
        return findAction(menus->playbackMenu(), text);
    }

    // Declared before the preferences because their initializer takes a path from it, and members
    // are built in declaration order.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    NotificationBus bus;
    FakeShellModels models;
    FakePlayback player;
    // Built with default options, which is the setup the update test at the end relies on for
    // having no feed.
    UpdaterController updater{UpdaterController::Options{}};
    QMenuBar bar;
    QObject context;
    // Read through the first callback; setting it to false makes the library items behave as if no
    // library were open.
    bool focused = true;
    QStringList chosen{QStringLiteral("/music/a"), QStringLiteral("/music/b.flac")};
    QStringList posted;
    QStringList requests;
    // Declared last so that it is destroyed first, while the menu bar, player, models and bus it
    // was given still exist.
    std::unique_ptr<AppMenus> menus;
};

// Compares complete lists, so an added, removed, renamed or moved item or separator fails here and
// the expected list must be changed with it.
TEST_F(AppMenusTest, MenuBarHasTheFiveMenusWithTheirItems)
{
    QStringList menuTitles;
    for (QAction* action : bar.actions()) {
        menuTitles.append(action->text());
    }
    EXPECT_EQ(menuTitles, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"),
                                       QStringLiteral("&View"), QStringLiteral("&Playback"),
                                       QStringLiteral("&Help")}));
    EXPECT_EQ(titles(menus->fileMenu()),
              (QStringList{QStringLiteral("New Playlist…"), QStringLiteral("New Label…"),
                           QStringLiteral("Import Folder…"), QStringLiteral("Find New Files"),
                           QStringLiteral("-"), QStringLiteral("Export Tracks…"),
                           QStringLiteral("Export Labels…"), QStringLiteral("Export Submissions…"),
                           QStringLiteral("Export Playlists…"), QStringLiteral("-"),
                           QStringLiteral("Quit")}));
    EXPECT_EQ(
        titles(menus->helpMenu()),
        (QStringList{
            QStringLiteral("QUELTO Help"), QStringLiteral("QUELTO FAQ"), QStringLiteral("-"),
            QStringLiteral("Release Notes"), QStringLiteral("Check for Updates…"),
            QStringLiteral("-"), QStringLiteral("Privacy Policy"), QStringLiteral("Terms of Use"),
            QStringLiteral("Visit Website"), QStringLiteral("-"), QStringLiteral("Give Feedback"),
            QStringLiteral("Contact Us"), QStringLiteral("-"), QStringLiteral("About QUELTO")}));
    EXPECT_EQ(titles(menus->viewMenu()),
              (QStringList{QStringLiteral("Statistics…"), QStringLiteral("-"),
                           QStringLiteral("Full Screen")}));
    // Only the end of the Edit menu is fixed here; the items before Settings… are left open.
    EXPECT_TRUE(titles(menus->editMenu()).endsWith(QStringLiteral("Settings…")));
    // The loudness titles use the minus sign U+2212 and the band titles an en dash U+2013, not the
    // ASCII hyphen. Band edges from 1000 Hz up are shortened with a k, as in 1.3k and 20k.
    EXPECT_EQ(titles(menus->playbackMenu()),
              (QStringList{QStringLiteral("Play/Pause"),
                           QStringLiteral("Previous Track"),
                           QStringLiteral("Next Track"),
                           QStringLiteral("Loop Section"),
                           QStringLiteral("Loop Track"),
                           QStringLiteral("Loop All"),
                           QStringLiteral("Loop Off"),
                           QStringLiteral("Shuffle"),
                           QStringLiteral("-"),
                           QStringLiteral("Off"),
                           QStringLiteral("\u221212 LUFS"),
                           QStringLiteral("\u221214 LUFS"),
                           QStringLiteral("\u221216 LUFS"),
                           QStringLiteral("\u221218 LUFS"),
                           QStringLiteral("-"),
                           QStringLiteral("Solo 0\u201380 Hz"),
                           QStringLiteral("Solo 80\u2013160 Hz"),
                           QStringLiteral("Solo 160\u2013320 Hz"),
                           QStringLiteral("Solo 320\u20131.3k Hz"),
                           QStringLiteral("Solo 1.3k\u20135k Hz"),
                           QStringLiteral("Solo 5k\u201320k Hz"),
                           QStringLiteral("-"),
                           QStringLiteral("Mono"),
                           QStringLiteral("Side"),
                           QStringLiteral("Phone (Small Speaker)")}));
}

TEST_F(AppMenusTest, ShortcutsFollowThePlatform)
{
    // An empty key sequence states that the item must have no shortcut, so those rows are checks
    // in their own right.
    const std::tuple<QMenu*, const char*, QKeySequence> cases[] = {
        {menus->fileMenu(), "New Playlist…", QKeySequence(QStringLiteral("Ctrl+Shift+N"))},
        {menus->fileMenu(), "New Label…", QKeySequence(QStringLiteral("Ctrl+Shift+L"))},
        {menus->fileMenu(), "Import Folder…", QKeySequence(QStringLiteral("Ctrl+Shift+O"))},
        {menus->fileMenu(), "Find New Files", QKeySequence(QStringLiteral("Ctrl+Shift+R"))},
        {menus->fileMenu(), "Export Tracks…", QKeySequence()},
        {menus->editMenu(), "Settings…", QKeySequence(QStringLiteral("Ctrl+,"))},
        {menus->viewMenu(), "Statistics…", QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {menus->helpMenu(), "QUELTO Help", QKeySequence(QStringLiteral("Ctrl+?"))},
        {menus->helpMenu(), "Check for Updates…", QKeySequence()},
        {menus->playbackMenu(), "Play/Pause", QKeySequence()},
    };
    for (const auto& [menu, title, shortcut] : cases) {
        SCOPED_TRACE(title);
        // The titles are narrow strings holding "…", so they are decoded as UTF-8 before the
        // lookup.
        EXPECT_EQ(findAction(menu, QString::fromUtf8(title))->shortcut(), shortcut);
    }
}

TEST_F(AppMenusTest, MenuItemsPostTheirNotifications)
{
    // The posted log is read right after the triggers without running an event loop, so the
    // notifications have to arrive synchronously.
    findAction(menus->fileMenu(), QStringLiteral("New Playlist…"))->trigger();
    findAction(menus->fileMenu(), QStringLiteral("New Label…"))->trigger();
    findAction(menus->viewMenu(), QStringLiteral("Statistics…"))->trigger();
    EXPECT_EQ(posted, (QStringList{QStringLiteral("newPlaylist"), QStringLiteral("newLabel"),
                                   QStringLiteral("openStatistics")}));
    EXPECT_TRUE(models.calls.isEmpty()) << "menus never change the library themselves";
}

TEST_F(AppMenusTest, HelpItemsOpenDocumentsLinksAndTheAboutPanel)
{
    // The order of this list is the order of the expected requests below. Web links are logged by
    // path alone, so the expectations don't depend on the site's host.
    for (const char* title : {"QUELTO Help", "QUELTO FAQ", "Release Notes", "Privacy Policy",
                              "Terms of Use", "Give Feedback", "About QUELTO"}) {
        findAction(menus->helpMenu(), QString::fromUtf8(title))->trigger();
    }
    findAction(menus->editMenu(), QStringLiteral("Settings…"))->trigger();
    EXPECT_EQ(
        requests,
        (QStringList{QStringLiteral("doc:quelto-user-guide"), QStringLiteral("doc:quelto-faq"),
                     QStringLiteral("web:/release-notes"), QStringLiteral("web:/privacy"),
                     QStringLiteral("web:/terms"), QStringLiteral("web:/feedback"),
                     QStringLiteral("about"), QStringLiteral("settings")}));
}

TEST_F(AppMenusTest, LibraryItemsNeedTheOpenLibrary)
{
    // These pointers are kept across several refreshes, so a refresh has to update the existing
    // items in place; rebuilding the menu would leave them dangling.
    QAction* import = findAction(menus->fileMenu(), QStringLiteral("Import Folder…"));
    QAction* find = findAction(menus->fileMenu(), QStringLiteral("Find New Files"));
    menus->refresh();
    EXPECT_TRUE(import->isEnabled());
    EXPECT_FALSE(find->isEnabled()) << "no watched folder";

    // A watched folder is the one condition still lacking for the rescan item, since the library
    // is already open.
    models.watchedFolders = true;
    menus->refresh();
    EXPECT_TRUE(find->isEnabled());
    find->trigger();
    import->trigger();
    EXPECT_EQ(models.calls, (QStringList{QStringLiteral("rescanWatchedFolders(true)"),
                                         QStringLiteral("importPaths(/music/a,/music/b.flac)")}));
    chosen.clear();  // the panel was cancelled
    import->trigger();
    // Still the two calls from before: with no paths chosen, nothing is passed on to the import.
    EXPECT_EQ(models.calls.size(), 2);

    // A running scan both renames the item and disables it, so from here the item is followed by
    // its pointer, not by its title.
    models.findingNewFiles = true;
    menus->refresh();
    EXPECT_EQ(find->text(), QStringLiteral("Finding New Files…"));
    EXPECT_FALSE(find->isEnabled());

    // The scan flag is reset together with the focus, so the old title must return while the item
    // stays disabled, now because the library is missing.
    focused = false;
    models.findingNewFiles = false;
    models.calls.clear();
    menus->refresh();
    EXPECT_EQ(find->text(), QStringLiteral("Find New Files"));
    EXPECT_FALSE(find->isEnabled());
    EXPECT_FALSE(import->isEnabled());
    import->trigger();
    EXPECT_TRUE(models.calls.isEmpty());
    // Without the library (the recovery screen) nothing can be made or exported either.
    const QStringList requestedBefore = requests;
    for (const char* title : {"New Playlist…", "New Label…", "Export Tracks…"}) {
        SCOPED_TRACE(title);
        QAction* item = findAction(menus->fileMenu(), QString::fromUtf8(title));
        EXPECT_FALSE(item->isEnabled());
        // QAction ignores trigger() on an item that was explicitly disabled, so this shows that a
        // shortcut or stray call can't get through either.
        item->trigger();
    }
    EXPECT_TRUE(posted.isEmpty());
    // Compared with a snapshot and not with an empty list, because the import triggers above have
    // already logged "panel".
    EXPECT_EQ(requests, requestedBefore);

    // With the library open again, the missing import entry alone must keep the item disabled.
    focused = true;
    models.importWired = false;
    menus->refresh();
    EXPECT_FALSE(import->isEnabled()) << "no import entry wired in yet";
    import->trigger();
    EXPECT_TRUE(models.calls.isEmpty());
}

TEST_F(AppMenusTest, LibraryItemsFollowTheLibraryWhileTheMenuIsClosed)
{
    // The shortcuts only work on enabled items, so the state may not wait for the menu to open.
    QAction* import = findAction(menus->fileMenu(), QStringLiteral("Import Folder…"));
    QAction* find = findAction(menus->fileMenu(), QStringLiteral("Find New Files"));
    models.importWired = false;
    menus->refresh();
    // Confirms the disabled starting state; without it the check after the signal could pass on an
    // item that had been enabled all along.
    ASSERT_FALSE(import->isEnabled());

    models.importWired = true;
    // From here no refresh is called: the signal alone must update the items, and before the emit
    // returns, because the check follows at once.
    Q_EMIT models.tracksChanged();  // the library opened and loaded
    EXPECT_TRUE(import->isEnabled());

    models.watchedFolders = true;
    Q_EMIT models.watchStateChanged();
    EXPECT_TRUE(find->isEnabled());
    models.findingNewFiles = true;
    Q_EMIT models.watchStateChanged();
    EXPECT_FALSE(find->isEnabled()) << "a running scan cannot be started twice";
    EXPECT_EQ(find->text(), QStringLiteral("Finding New Files…"));
}

TEST_F(AppMenusTest, ExportsWithoutAnExporterAreNotOffered)
{
    // The fixture supplies a callback for tracks and an empty one for labels. No refresh comes
    // first, so the constructor must already have set these states.
    EXPECT_TRUE(findAction(menus->fileMenu(), QStringLiteral("Export Tracks…"))->isEnabled());
    EXPECT_FALSE(findAction(menus->fileMenu(), QStringLiteral("Export Labels…"))->isEnabled());
    findAction(menus->fileMenu(), QStringLiteral("Export Tracks…"))->trigger();
    EXPECT_EQ(requests, QStringList{QStringLiteral("exportTracks")});
}

TEST_F(AppMenusTest, WithNothingLoadedOnlyPlayLoopOffAndLoudnessAreEnabled)
{
    // Every item outside this list must be disabled, so a new Playback item that works without a
    // track has to be added here.
    const QStringList enabled{QStringLiteral("Play/Pause"),    QStringLiteral("Loop Off"),
                              QStringLiteral("Off"),           QStringLiteral("\u221212 LUFS"),
                              QStringLiteral("\u221214 LUFS"), QStringLiteral("\u221216 LUFS"),
                              QStringLiteral("\u221218 LUFS")};
    menus->refresh();
    for (QAction* action : menus->playbackMenu()->actions()) {
        if (!action->isSeparator()) {
            EXPECT_EQ(action->isEnabled(), enabled.contains(action->text()))
                << action->text().toStdString();
        }
    }
}

TEST_F(AppMenusTest, LoopAndShuffleFollowTheTrackAndRepeatMode)
{
    player.current = true;
    player.active = true;
    // Looping a section needs a known length, while the other items checked here need only the
    // track, so a length of 0 disables just the first of the four.
    player.length = 0;
    EXPECT_FALSE(playback(QStringLiteral("Loop Section"))->isEnabled()) << "no duration";
    EXPECT_TRUE(playback(QStringLiteral("Loop Track"))->isEnabled());
    EXPECT_TRUE(playback(QStringLiteral("Loop All"))->isEnabled());
    EXPECT_TRUE(playback(QStringLiteral("Next Track"))->isEnabled());

    player.length = 200;
    player.shuffle = true;
    // Looping a section or a single track makes Shuffle unavailable, yet its checkmark must keep
    // showing the player's flag, which stays on throughout.
    for (const RepeatMode mode : {RepeatMode::Section, RepeatMode::Track}) {
        player.repeat = mode;
        EXPECT_FALSE(playback(QStringLiteral("Shuffle"))->isEnabled());
        EXPECT_TRUE(playback(QStringLiteral("Shuffle"))->isChecked()) << "shows the player's flag";
    }
    player.repeat = RepeatMode::All;
    EXPECT_TRUE(playback(QStringLiteral("Shuffle"))->isEnabled());
    EXPECT_TRUE(playback(QStringLiteral("Loop All"))->isChecked());
    EXPECT_FALSE(playback(QStringLiteral("Loop Off"))->isChecked());
}

TEST_F(AppMenusTest, TogglesAlwaysActAndShuffleTakesTheNewValue)
{
    // The active flag stays false, so a current track has to be enough to enable the items
    // triggered below.
    player.current = true;
    player.length = 100;
    player.repeat = RepeatMode::Track;
    player.channel = ChannelMode::Mono;
    // Index 2 is the third default band, after 0–80 and 80–160, which is the item titled 160–320
    // Hz below.
    player.soloed = {2};
    playback(QStringLiteral("Loop Track"))->trigger();  // checked: the player turns repeat off
    playback(QStringLiteral("Mono"))->trigger();
    playback(QStringLiteral("Solo 160\u2013320 Hz"))->trigger();
    // Shuffle is disabled while a single track loops, so the repeat mode must be off first or the
    // trigger would be ignored.
    player.repeat = RepeatMode::Off;
    playback(QStringLiteral("Shuffle"))->trigger();
    EXPECT_EQ(
        player.calls,
        (QStringList{QStringLiteral("setRepeatMode(2)"), QStringLiteral("setChannelMode(1)"),
                     QStringLiteral("toggleSoloBand(2)"), QStringLiteral("setShuffle(true)")}));
    // Lets the event loop run briefly, so that any work queued by the trigger is done before the
    // checkmark is read.
    QTest::qWait(1);
    EXPECT_FALSE(playback(QStringLiteral("Shuffle"))->isChecked())
        << "the menu shows the player's state, not its own toggle";
}

TEST_F(AppMenusTest, LoudnessCheckmarksFollowTheSettings)
{
    // Collects every checked loudness title instead of testing one, so two checkmarks at once, or
    // none, also show up in the comparison.
    const auto checked = [this] {
        QStringList out;
        for (const char16_t* title :
             {u"Off", u"\u221212 LUFS", u"\u221214 LUFS", u"\u221216 LUFS", u"\u221218 LUFS"}) {
            if (playback(QString::fromUtf16(title))->isChecked()) {
                out.append(QString::fromUtf16(title));
            }
        }
        return out;
    };
    EXPECT_EQ(checked(), QStringList{QStringLiteral("Off")}) << "never stored";
    // Matching is on with no target stored, so the menu must fall back to −14 LUFS.
    prefs.setValue(QStringLiteral("quelto.playback.matchLoudness"), true);
    EXPECT_EQ(checked(), QStringList{QStringLiteral("\u221214 LUFS")}) << "no stored target";
    // A target that matches no menu item leaves all five unchecked, including Off, since matching
    // is still on.
    prefs.setValue(QStringLiteral("quelto.playback.loudnessTarget"), QStringLiteral("custom"));
    EXPECT_TRUE(checked().isEmpty());

    // Choosing a level does two things: it turns matching on and stores the target as "-18" with
    // an ASCII hyphen, unlike the minus sign in the title.
    playback(QStringLiteral("\u221218 LUFS"))->trigger();
    EXPECT_EQ(prefs.boolValue(QStringLiteral("quelto.playback.matchLoudness")), true);
    EXPECT_EQ(prefs.stringValue(QStringLiteral("quelto.playback.loudnessTarget")),
              QStringLiteral("-18"));
    EXPECT_EQ(checked(), QStringList{QStringLiteral("\u221218 LUFS")});
    playback(QStringLiteral("Off"))->trigger();
    EXPECT_EQ(prefs.boolValue(QStringLiteral("quelto.playback.matchLoudness")), false);
    EXPECT_EQ(prefs.stringValue(QStringLiteral("quelto.playback.loudnessTarget")),
              QStringLiteral("-18"))
        << "Off leaves the target";
    // One call for −18 LUFS and one for Off. The direct preference writes above add none, so it is
    // the menu items that ask the player to apply the change.
    EXPECT_EQ(player.calls.count(QStringLiteral("applyLoudnessMatching")), 2);
}

TEST_F(AppMenusTest, SoloTitlesShowTheStoredBands)
{
    // Replaces the default 320–1.3k band. The new title shows that 2000 becomes "2k" without a
    // decimal, and the lookup by that title is itself the main check.
    player.bands[3] = PlaybackBand{250, 2000};
    EXPECT_EQ(playback(QStringLiteral("Solo 250\u20132k Hz"))->text(),
              QStringLiteral("Solo 250\u20132k Hz"));
}

TEST_F(AppMenusTest, CheckForUpdatesWithoutAFeedPointsToThePackageManager)
{
    QWidget window;
    // The presenter must exist before the item is triggered, because it is what turns the
    // updater's answer into an alert.
    UpdatePresenter presenter(updater, &window, {});
    findAction(menus->helpMenu(), QStringLiteral("Check for Updates…"))->trigger();
    // An assertion, because the lines below dereference the alert.
    ASSERT_TRUE(presenter.activeAlert());
    EXPECT_EQ(presenter.activeAlert()->text(),
              QStringLiteral("Updates for QUELTO come from your package manager."));
    // Closes the alert before the presenter and its window, both locals, are destroyed.
    presenter.activeAlert()->close();
}

}  // namespace
}  // namespace quelto::app
