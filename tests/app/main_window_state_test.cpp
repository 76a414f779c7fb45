/*
 * Posts notifications on a bus and checks how the window state reacts: which tab comes forward,
 * what is selected and which work is started. The shell models are a fake that records its calls
 * in order and can hold a step open. Most reactions are checked right after the post, so they have
 * to happen within it; the full reload is the one that is awaited.
 */
#include "app/main_window_state.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/app_notifications.h"
#include "support/fake_shell_models.h"

namespace quelto::app {
namespace {

using testing_support::FakeShellModels;

// The state is declared last because it is built from the bus and the models, and it is destroyed
// before them.
class MainWindowStateTest : public testing::Test {
protected:
    NotificationBus bus;
    FakeShellModels models;
    MainWindowState state{bus, models};
};

// `from` differs from `to` in each row, so a notification that does nothing cannot pass.
struct RouteCase {
    QStringView name;
    AppTab from;
    AppTab to;
};

TEST_F(MainWindowStateTest, TabRequestsBringTheirTabForwardWithoutReadingUserInfo)
{
    const RouteCase cases[] = {
        {note::kViewTracksForLabel, AppTab::Labels, AppTab::Library},
        {note::kViewArtistInLibrary, AppTab::Submissions, AppTab::Library},
        {note::kApplyActionFilter, AppTab::MyTracks, AppTab::Library},
        {note::kOpenSubmissionInTracker, AppTab::Library, AppTab::Submissions},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name.toString().toStdString());
        state.setSelectedTab(c.from);
        bus.post(c.name);  // no user info at all: the tab still changes
        EXPECT_EQ(state.selectedTab(), c.to);
    }
}

TEST_F(MainWindowStateTest, OtherNotificationsLeaveTheTabAlone)
{
    // Labels is no target of the tab requests above, so a wrong switch to Library or Submissions
    // would show.
    state.setSelectedTab(AppTab::Labels);
    for (const QStringView name : {note::kNewLabel, note::kNewPlaylist, note::kShowAddedTracks,
                                   note::kShowMissingTracks, note::kClearOnscreenFilters}) {
        bus.post(name);
    }
    EXPECT_EQ(state.selectedTab(), AppTab::Labels);
}

TEST_F(MainWindowStateTest, OpenStatisticsIsHandedToTheApplication)
{
    QSignalSpy open(&state, &MainWindowState::openStatisticsRequested);
    bus.post(note::kOpenStatistics);
    EXPECT_EQ(open.count(), 1);
}

TEST_F(MainWindowStateTest, RevealOfOwnWorkStaysInMyTracks)
{
    // The fake treats T1 as own work. Together with My Tracks being in front, this is the one case
    // in which a reveal does not go to the library.
    models.ownWorkTracks = {QStringLiteral("T1")};
    state.setSelectedTab(AppTab::MyTracks);
    QSignalSpy reveals(&state, &MainWindowState::playingRevealChanged);
    bus.post(note::kSelectTrackInLibrary, {{QStringLiteral("trackID"), QStringLiteral("T1")}});

    EXPECT_EQ(state.selectedTab(), AppTab::MyTracks);
    EXPECT_EQ(state.myTracksSelection(), QSet<QString>{QStringLiteral("T1")});
    EXPECT_TRUE(state.librarySelection().isEmpty());
    ASSERT_EQ(reveals.count(), 1);
    EXPECT_EQ(state.playingReveal()->tab, AppTab::MyTracks);
    EXPECT_EQ(state.playingReveal()->trackId, QStringLiteral("T1"));
}

// Each row breaks one condition for staying in My Tracks. The last one also shows that an id is
// selected without asking whether such a track exists.
TEST_F(MainWindowStateTest, RevealElsewhereSelectsInTheLibrary)
{
    models.ownWorkTracks = {QStringLiteral("T1")};
    struct Case {
        const char* why;
        AppTab from;
        QString id;
    };
    const Case cases[] = {
        {"own work while Labels shows", AppTab::Labels, QStringLiteral("T1")},
        {"not own work in My Tracks", AppTab::MyTracks, QStringLiteral("T2")},
        {"no live track with that id", AppTab::Library, QStringLiteral("gone")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        state.setSelectedTab(c.from);
        bus.post(note::kSelectTrackInLibrary, {{QStringLiteral("trackID"), c.id}});
        EXPECT_EQ(state.selectedTab(), AppTab::Library);
        // The state is carried from row to row, so the exact comparison also proves that a reveal
        // replaces the earlier selection and does not add to it.
        EXPECT_EQ(state.librarySelection(), QSet<QString>{c.id});
        ASSERT_TRUE(state.playingReveal());
        EXPECT_EQ(state.playingReveal()->tab, AppTab::Library);
    }
}

TEST_F(MainWindowStateTest, RepeatedRevealsAreEachANewRequest)
{
    const UserInfo info{{QStringLiteral("trackID"), QStringLiteral("T1")}};
    bus.post(note::kSelectTrackInLibrary, info);
    // A copy, because the second post replaces the reveal held by the state.
    const PlayingReveal first = *state.playingReveal();
    bus.post(note::kSelectTrackInLibrary, info);
    EXPECT_EQ(state.playingReveal()->trackId, first.trackId);
    // Both requests name the same track, so the nonce is what tells the second one apart. Without
    // it, asking for the same track again would look like no change.
    EXPECT_NE(state.playingReveal()->nonce, first.nonce);
}

// Three ways to be malformed: no entry at all, a number in place of text, and the key "trackId",
// which differs from "trackID" in the case of one letter.
TEST_F(MainWindowStateTest, MalformedRevealChangesNothing)
{
    state.setSelectedTab(AppTab::Labels);
    QSignalSpy reveals(&state, &MainWindowState::playingRevealChanged);
    bus.post(note::kSelectTrackInLibrary);
    bus.post(note::kSelectTrackInLibrary, {{QStringLiteral("trackID"), 42}});
    bus.post(note::kSelectTrackInLibrary, {{QStringLiteral("trackId"), QStringLiteral("T1")}});
    EXPECT_EQ(state.selectedTab(), AppTab::Labels);
    EXPECT_TRUE(state.librarySelection().isEmpty());
    EXPECT_EQ(reveals.count(), 0);
}

TEST_F(MainWindowStateTest, EnqueueAllPromptCountsEveryTrackNotCompleted)
{
    QSignalSpy prompts(&state, &MainWindowState::enqueueAllPromptRequested);
    models.notCompleted = 0;
    bus.post(note::kAnalyseAllUnanalysed);
    ASSERT_EQ(prompts.count(), 1) << "shown also when nothing is left to analyse";
    EXPECT_EQ(prompts.last().at(0).toInt(), 0);

    // The second request comes while the first prompt has not been answered; the count has to be
    // the new 7 and not the 0 from before.
    models.notCompleted = 7;
    bus.post(note::kAnalyseAllUnanalysed);
    EXPECT_EQ(state.pendingEnqueueCount(), 7);
    EXPECT_TRUE(state.isEnqueueAllPromptShown());
    // Dismissing must not start any work, which the recorded calls show.
    state.dismissEnqueueAll();
    EXPECT_FALSE(models.calls.contains(QStringLiteral("enqueueUnanalysedTracks")));

    // Asked again after the dismissal, so the single call counted below belongs to the
    // confirmation.
    bus.post(note::kAnalyseAllUnanalysed);
    state.confirmEnqueueAll();
    EXPECT_FALSE(state.isEnqueueAllPromptShown());
    EXPECT_EQ(models.calls.count(QStringLiteral("enqueueUnanalysedTracks")), 1);
}

TEST_F(MainWindowStateTest, LibraryWorkNotificationsStartTheirWork)
{
    bus.post(note::kImportFinished);
    bus.post(note::kComputeWaveforms);
    // The whole list is compared, so each notification has to start its one step and nothing
    // besides.
    EXPECT_EQ(models.calls, (QStringList{QStringLiteral("backfillLabelsFromTracks"),
                                         QStringLiteral("computeMissingWaveforms")}));
}

TEST_F(MainWindowStateTest, ResetLibraryReloadsInOrderWithoutTheLaunchOnlySteps)
{
    // Holding the second step stops the chain in the middle, where its order can be observed.
    models.hold(QStringLiteral("reloadTags"));
    QSignalSpy done(&state, &MainWindowState::reloadAllFinished);
    bus.post(note::kResetLibrary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return models.isHeld(QStringLiteral("reloadTags")); }));
    // The two calls are reloadTracks, which is done, and reloadTags, which is held. A third would
    // mean that the steps do not wait for each other.
    EXPECT_EQ(models.calls.size(), 2) << "each reload waits for the one before";
    models.release(QStringLiteral("reloadTags"));
    ASSERT_TRUE(done.wait(5000));
    // An exact list: a step that belongs only to the launch would appear here as an extra call.
    EXPECT_EQ(models.calls,
              (QStringList{QStringLiteral("reloadTracks"), QStringLiteral("reloadTags"),
                           QStringLiteral("reloadPlaylists"), QStringLiteral("loadWatchedFolders"),
                           QStringLiteral("loadLabels"), QStringLiteral("loadSubmissions")}));
}

TEST_F(MainWindowStateTest, ShowAnalysisFailuresAsksTheLibraryTabForFailedAnalyses)
{
    state.setSelectedTab(AppTab::Labels);
    QList<UserInfo> posted;
    QObject context;
    bus.observe(note::kApplyActionFilter, &context,
                [&posted](const UserInfo& info) { posted.append(info); });
    // Goes out over the bus as the same notification that the routing test posts by hand, so the
    // filter reaches any observer and the tab changes as well.
    state.showAnalysisFailures();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(textEntry(posted.first(), info::kFilter), QStringLiteral("analysisFailed"));
    EXPECT_EQ(state.selectedTab(), AppTab::Library);
}

// The tab is put back to Labels before the repeated prompt, so that an unwanted second switch
// would be visible.
TEST_F(MainWindowStateTest, OnlyANewScanPromptBringsTheLibraryForward)
{
    state.setSelectedTab(AppTab::Labels);
    models.setWatchPrompts(QStringLiteral("3 new files"), std::nullopt);
    EXPECT_EQ(state.selectedTab(), AppTab::Library);

    state.setSelectedTab(AppTab::Labels);
    models.setWatchPrompts(QStringLiteral("3 new files"), std::nullopt);
    EXPECT_EQ(state.selectedTab(), AppTab::Labels) << "the same detail again is no change";

    models.setWatchPrompts(std::nullopt, std::nullopt);
    EXPECT_EQ(state.selectedTab(), AppTab::Labels) << "a prompt going away is no request";

    // The prompt for missing files counts as new in its own right and brings the library forward
    // just like the one for new files.
    models.setWatchPrompts(std::nullopt, QStringLiteral("2 files are missing"));
    EXPECT_EQ(state.selectedTab(), AppTab::Library);
}

// The player bar can take one track at most, so none, two or a track that is no longer live all
// give no result.
TEST_F(MainWindowStateTest, PlayerBarGetsOnlyOneLiveLibrarySelection)
{
    models.liveTracks = {QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_FALSE(state.selectedLibraryTrack());
    state.setLibrarySelection({QStringLiteral("A")});
    EXPECT_EQ(state.selectedLibraryTrack(), QStringLiteral("A"));
    state.setLibrarySelection({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_FALSE(state.selectedLibraryTrack());
    // This id is not among the fake's live tracks, as with a selection that outlasts its track.
    state.setLibrarySelection({QStringLiteral("deleted")});
    EXPECT_FALSE(state.selectedLibraryTrack());
    // The library selection is emptied first, so only My Tracks could supply the live track A.
    state.setLibrarySelection({});
    state.setMyTracksSelection({QStringLiteral("A")});
    EXPECT_FALSE(state.selectedLibraryTrack()) << "My Tracks never feeds the player bar";
}

TEST(AppTabTest, RawValuesRoundTripAndNothingElseParses)
{
    const std::pair<AppTab, const char16_t*> cases[] = {{AppTab::Library, u"library"},
                                                        {AppTab::MyTracks, u"myTracks"},
                                                        {AppTab::Labels, u"labels"},
                                                        {AppTab::Submissions, u"submissions"}};
    // Checks both directions for each tab, so a value that is written can be read back.
    for (const auto& [tab, raw] : cases) {
        EXPECT_EQ(appTabRawValue(tab), QStringView(raw));
        EXPECT_EQ(appTabFromRawValue(raw), tab);
    }
    // Parsing is case-sensitive: "library" is a tab and "Library" is not. Empty text gives no
    // value and no default tab.
    EXPECT_FALSE(appTabFromRawValue(u"Library"));
    EXPECT_FALSE(appTabFromRawValue(u""));
}

}  // namespace
}  // namespace quelto::app
