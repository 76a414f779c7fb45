/*
 * Takes LibraryShellModels through its life on a real library pool: idle before attach, then the
 * launch, edits, alerts, imports and watched folders. Tests put rows into the database and hand
 * over links before attaching, so that the launch and the loads find them. Work ends
 * asynchronously, so results are awaited through futures, signals or repeated queries before they
 * are checked. The second fixture builds on the first and adds linked services, which makes its
 * teardown order stricter.
 */
#include "app/library_shell_models.h"
#include "settings/keys.h"
#include "settings/artist_profile.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "analysis/analysis_worker.h"
#include "app/app_notifications.h"
#include "app/launch_sequence.h"
#include "import/ffmpeg_tag_reader.h"
#include "import/import_service.h"
#include "import/import_session_store.h"
#include "import/metadata_reader.h"
#include "labels/labels_view_model.h"
#include "platform/mount_watcher.h"
#include "storage/artwork_cache.h"
#include "support/library_fixture.h"
#include "support/tag_fixtures.h"
#include "support/service_thread.h"
#include "support/write_lock_holder.h"
#include "watch/watch_test_support.h"

namespace quelto::app {
namespace {

using analysis::AnalysisStatus;
using library::test::LibraryModelTest;

// The shell starts out unattached, so each test decides which rows and links exist before bound()
// opens the library.
class LibraryShellModelsTest : public LibraryModelTest {
protected:
    // Ends the shell before the base fixture takes down the library, preferences and services that
    // it was built with.
    ~LibraryShellModelsTest() override { shell.reset(); }

    // Attaches the pool on each call, so a test calls it once and goes through `shell` afterwards.
    LibraryShellModels& bound()
    {
        shell->attach(library.sharedPool());
        return *shell;
    }

    // Works unattached too, since a launch with no library still has to finish. QSignalSpy::wait()
    // reports only a signal that arrives after it was called, so this relies on start() returning
    // before the launch ends. False means that 20 seconds passed.
    bool runLaunch()
    {
        LaunchSequence launch(*shell);
        QSignalSpy finished(&launch, &LaunchSequence::finished);
        launch.start();
        return finished.wait(20000);
    }

    // Asks both the stored statuses and the model's operation count, because a row can already be
    // completed while the model still has work open. Failed rows count as idle. The shell must be
    // attached first: library() is dereferenced here.
    bool queueIdle()
    {
        return waitUntil([&] {
            return queryInt(
                       "SELECT COUNT(*) FROM tracks WHERE analysis_status IN "
                       "('pending','running')") == 0 &&
                   shell->library()->operationsInFlight() == 0;
        });
    }

    NotificationBus bus;
    import::ImportSessionStore importSession;
    // Declared after the bus and the session because its constructor takes both, and members are
    // built in the order of their declaration.
    std::unique_ptr<LibraryShellModels> shell = std::make_unique<LibraryShellModels>(
        bus, importSession, *preferences, reports.hooks(), fake->services(fake));
};

// Nothing calls bound() here: the launch must still run to its end, with each step answering as if
// there were no work.
TEST_F(LibraryShellModelsTest, UntilTheLibraryOpensEveryStepIsIdle)
{
    EXPECT_FALSE(shell->isBound());
    ASSERT_TRUE(runLaunch());
    EXPECT_FALSE(shell->analysisWorker().isRunning());
    EXPECT_EQ(shell->notCompletedTrackCount(), 0);
    // result() blocks this thread until a value is there, so the unattached call must not depend
    // on the test's event loop to deliver its 0.
    EXPECT_EQ(shell->enqueueUnanalysedTracks().result(), 0);
}

// The rows stand for three outcomes: a completed track stays as it is, a failed one is not retried
// by the launch, and a running one is recovered and analysed.
TEST_F(LibraryShellModelsTest, TheLaunchRecoversLoadsAndStartsTheAnalysis)
{
    insertTrack(QStringLiteral("own"), AnalysisStatus::Completed,
                [](storage::Track& t) { t.isOwnWork = true; });
    insertTrack(QStringLiteral("failed"), AnalysisStatus::Failed);
    // Left running by a process that ended: back to pending, then analysed.
    insertTrack(QStringLiteral("crashed"), AnalysisStatus::Running,
                [](storage::Track& t) { t.fileBookmark = QByteArray("b"); });
    // No track names this label and it is marked auto_created, which makes it an orphan for the
    // launch to prune.
    exec(
        "INSERT INTO labels (id, name, auto_created, created_at, updated_at) "
        "VALUES ('L1', 'Nobody Records', 1, '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");

    ASSERT_TRUE(bound().isBound());
    ASSERT_TRUE(runLaunch());
    // The launch ends once the analysis has been started, not when it is done, so the queue needs
    // a wait of its own.
    ASSERT_TRUE(queueIdle());
    EXPECT_EQ(statusOf(QStringLiteral("crashed")), "completed");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels"), 0) << "the orphan label was pruned";

    // The model's list is polled because a completed row in the database does not prove that the
    // list has caught up.
    ASSERT_TRUE(waitUntil([&] { return shell->hasLiveTrack(QStringLiteral("crashed")); }));
    EXPECT_TRUE(shell->hasLiveTrack(QStringLiteral("own")));
    EXPECT_TRUE(shell->isOwnWorkTrack(QStringLiteral("own")));
    EXPECT_FALSE(shell->isOwnWorkTrack(QStringLiteral("failed")));
    EXPECT_FALSE(shell->hasLiveTrack(QStringLiteral("nope")));
    // Three tracks went in; "own" was completed from the start and "crashed" is by now, which
    // leaves 3 - 2 = 1.
    EXPECT_EQ(shell->notCompletedTrackCount(), 1) << "the failed track";
}

// Another process (a backup, a database browser) holds the library's write lock across the
// launch, longer than a write waits: the crash recovery is written once the lock has gone, the
// track it puts back is analysed, and the queue ends with nothing in flight, so the analysis
// panel closes.
TEST_F(LibraryShellModelsTest, ALockHeldAcrossTheLaunchOnlyDelaysTheCrashRecovery)
{
    insertTrack(QStringLiteral("crashed"), AnalysisStatus::Running,
                [](storage::Track& t) { t.fileBookmark = QByteArray("b"); });
    // This track needs no recovery, so it shows that analysis work that was already queued also
    // gets through the delay.
    insertTrack(QStringLiteral("queued"), AnalysisStatus::Pending,
                [](storage::Track& t) { t.fileBookmark = QByteArray("b"); });
    // Capturing begins before the launch, or the failed first attempt would be missing from the
    // counts below.
    storage::LogCapture log;
    // The lock outlasts one full busy wait by 3000 ms. A recovery write that starts within that
    // margin therefore runs into its timeout while the lock is still held, instead of merely
    // waiting a little longer and succeeding.
    testing_support::WriteLockHolder holder(
        library.pool().path(),
        std::chrono::milliseconds(storage::DatabasePool::kWriterBusyTimeoutMs + 3000));
    // The lock has to be held before the library is attached and launched, otherwise the recovery
    // could slip in ahead of it.
    ASSERT_TRUE(holder.start()) << holder.output().toStdString();

    ASSERT_TRUE(bound().isBound());
    // Built here and not through runLaunch(), whose 20 seconds are too tight next to a held lock.
    // Polling isFinished() also notices a launch that ended before the wait began.
    LaunchSequence launch(*shell);
    launch.start();
    ASSERT_TRUE(waitUntil([&] { return launch.isFinished(); }, std::chrono::seconds(90)));
    EXPECT_TRUE(holder.waitUntilReleased()) << holder.output().toStdString();
    // The launch's attempt met the lock.
    EXPECT_EQ(log.messages(QStringLiteral("analysis"), QStringLiteral("Crash recovery failed")).size(), 1);

    // Completed rows alone are not enough. An analysis still counted as in flight would keep the
    // panel open although the database looks finished, so the statuses and both counters must
    // settle together.
    const bool settled = waitUntil(
        [&] {
            return statusOf(QStringLiteral("crashed")) == "completed" &&
                   statusOf(QStringLiteral("queued")) == "completed" &&
                   !shell->isAnalysisInFlight() && shell->library()->operationsInFlight() == 0;
        },
        std::chrono::seconds(90));
    // Names each part of the condition, so that a timeout tells which track or counter was stuck.
    EXPECT_TRUE(settled) << "crashed: " << statusOf(QStringLiteral("crashed"))
                         << ", queued: " << statusOf(QStringLiteral("queued"))
                         << ", in flight: " << shell->isAnalysisInFlight();
    // One reset message means that the retried recovery went through once and was not repeated
    // after it succeeded.
    EXPECT_EQ(log.messages(QStringLiteral("analysis"), QStringLiteral("Crash recovery: reset")).size(), 1);
    // The list held by the model is checked besides the table, since a recovery written late must
    // also reach what the views show.
    const storage::Track* listed = shell->library()->tracks().find(QStringLiteral("crashed"));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->analysisStatus, AnalysisStatus::Completed);
}

// The same lock, held until every launch load that writes has met it: the metadata backfill,
// the tags (which begin with a sweep of unused tags), the pruning of orphan labels and the
// labels named by tracks. None is lost: each goes through once the lock has gone, and the views
// fill without a restart.
TEST_F(LibraryShellModelsTest, ALockHeldAcrossTheLaunchOnlyDelaysTheLoadsThatWrite)
{
    // The label is only named by the track and has no row in labels, so the launch has to create
    // it.
    insertTrack(QStringLiteral("tagged"), AnalysisStatus::Completed, [](storage::Track& t) {
        t.title = QStringLiteral("Tagged");
        t.label = QStringLiteral("Fresh Label");
    });
    // Has no title, only a file name. The metadata backfill has to take the part after " - ", so
    // "Nachtzug - Night Drive.wav" gives the title "Night Drive".
    insertTrack(QStringLiteral("untitled"), AnalysisStatus::Completed, [](storage::Track& t) {
        t.filePath = QStringLiteral("/music/Nachtzug - Night Drive.wav");
    });
    exec("INSERT INTO tags (id, name, created_at) VALUES ('G1', 'warm-up', 'x')");
    // This link makes the tag a used one. Without it the sweep that starts the tags load could
    // remove the tag, and the wait for one tag would fail.
    exec("INSERT INTO track_tags (track_id, tag_id) VALUES ('tagged', 'G1')");
    exec("INSERT INTO labels (id, name, auto_created, created_at, updated_at) "
         "VALUES ('L-orphan', 'Nobody Records', 1, 'x', 'x')");
    labels::LabelsViewModel labelStore(library.manager());
    LibraryLinks links;
    links.labels = &labelStore;
    shell->setLinks(std::move(links));
    // Reads the store at each call, so the polling below sees labels that arrive late.
    const auto labelNames = [&labelStore] {
        QStringList names;
        for (const labels::Label& label : labelStore.labels()) {
            names << label.name;
        }
        return names;
    };
    storage::LogCapture log;
    // Four writes that each wait out the busy timeout, and some time to spare.
    testing_support::WriteLockHolder holder(
        library.pool().path(),
        std::chrono::milliseconds(4 * storage::DatabasePool::kWriterBusyTimeoutMs + 4000));
    // As in the test before, the lock must be in place before attach, so that the first attempt of
    // each writing load meets it.
    ASSERT_TRUE(holder.start()) << holder.output().toStdString();

    ASSERT_TRUE(bound().isBound());
    LaunchSequence launch(*shell);
    launch.start();
    ASSERT_TRUE(waitUntil([&] { return launch.isFinished(); }, std::chrono::seconds(90)));
    library::LibraryViewModel& libraryModel = *shell->library();
    EXPECT_TRUE(holder.waitUntilReleased()) << holder.output().toStdString();

    // Gives an empty string as long as the track is not listed or has no title, which lets the
    // wait below poll it before the load is through.
    const auto untitled = [&] {
        const storage::Track* track = libraryModel.tracks().find(QStringLiteral("untitled"));
        return track ? track->title.value_or(QString()) : QString();
    };
    // Each part stands for one delayed load: the tag for the tags load, the title for the metadata
    // backfill, the label for the labels named by tracks. The label list is compared as a whole,
    // so a listed orphan would fail it too.
    const bool loaded = waitUntil(
        [&] {
            return libraryModel.allTags().size() == 1 && untitled() == QStringLiteral("Night Drive") &&
                   labelNames() == QStringList{QStringLiteral("Fresh Label")};
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(loaded) << "tags: " << libraryModel.allTags().size() << ", title: "
                        << untitled().toStdString() << ", labels: "
                        << labelNames().join(u',').toStdString();
    // The link between track and tag has to survive the retried sweep, not just the tag itself.
    EXPECT_EQ(libraryModel.trackTagMap().value(QStringLiteral("tagged")),
              QSet<QString>{QStringLiteral("G1")});
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM labels WHERE id = 'L-orphan'"), 0);
    // Each load's failure is logged once, however often it was tried again.
    for (const char* stage : {"tags_load", "metadata_backfill", "label_orphan_prune_launch"}) {
        EXPECT_EQ(log.messages(QStringLiteral("database"), QString::fromLatin1(stage)).size(), 1)
            << stage;
    }
}

// The profile names "Nachtzug". The track starts with another artist and is edited to "Nachtzug &
// Friend", so a joint credit that contains a profile name has to turn it into own work.
TEST_F(LibraryShellModelsTest, AnArtistEditFollowsTheStoredArtistProfile)
{
    insertTrack(QStringLiteral("t"), AnalysisStatus::Completed,
                [](storage::Track& t) { t.artist = QStringLiteral("Someone Else"); });
    settings::ArtistProfile profile;
    profile.artistNames = {QStringLiteral("Nachtzug")};
    preferences->setValue(settings::kArtistProfile.toString(),
                          *settings::encodeArtistProfile(profile));
    library::LibraryViewModel& libraryModel = *bound().library();
    // No launch runs in this test, so the list is loaded by hand. The next lines dereference
    // find() and need the row to be there.
    await(libraryModel.reloadTracks());

    storage::Track edited = *libraryModel.tracks().find(QStringLiteral("t"));
    edited.artist = QStringLiteral("Nachtzug & Friend");
    await(libraryModel.updateTrackMetadata(edited));
    EXPECT_TRUE(shell->isOwnWorkTrack(QStringLiteral("t")));
    // Checks the column as well, since the flag has to be stored along with the edit and not only
    // held in the model.
    EXPECT_EQ(queryInt("SELECT is_own_work FROM tracks WHERE id = 't'"), 1);
}

// Both ways of changing artwork, replacing and clearing, have to evict the thumbnail of that track
// and leave the others cached.
TEST_F(LibraryShellModelsTest, AnArtworkEditDropsTheTracksCachedThumbnail)
{
    library::ArtworkCache cache;
    LibraryLinks links;
    links.artworkCache = &cache;
    shell->setLinks(std::move(links));
    insertTrack(QStringLiteral("t"), AnalysisStatus::Completed);
    insertTrack(QStringLiteral("other"), AnalysisStatus::Completed);
    library::LibraryViewModel& libraryModel = *bound().library();
    await(libraryModel.reloadTracks());
    const QImage thumbnail(4, 4, QImage::Format_RGB32);

    // Two ids are cached, so that an eviction of one track can be told from a cache that was
    // emptied altogether.
    cache.insert(QStringLiteral("t"), thumbnail);
    cache.insert(QStringLiteral("other"), thumbnail);
    await(libraryModel.updateArtwork(QStringLiteral("t"),
                                     quelto::test::pngBytes(8, 8, Qt::red)));
    EXPECT_FALSE(cache.find(QStringLiteral("t")).has_value()) << "replaced artwork";
    EXPECT_TRUE(cache.find(QStringLiteral("other")).has_value());

    // The replacement above evicted the entry. It is put back so that clearing has something to
    // drop; without this the next check would pass on its own.
    cache.insert(QStringLiteral("t"), thumbnail);
    await(libraryModel.clearArtwork(QStringLiteral("t")));
    EXPECT_FALSE(cache.find(QStringLiteral("t")).has_value()) << "cleared artwork";
    EXPECT_TRUE(cache.find(QStringLiteral("other")).has_value());
}

// The link reports "playing" as the current track throughout, so the deleted id alone decides
// whether the player stops.
TEST_F(LibraryShellModelsTest, MovingThePlayingTrackToRecentlyDeletedStopsThePlayer)
{
    insertTrack(QStringLiteral("playing"), AnalysisStatus::Completed);
    insertTrack(QStringLiteral("other"), AnalysisStatus::Completed);
    QStringList stops;
    LibraryLinks links;
    links.currentTrackId = [] { return std::optional<QString>(QStringLiteral("playing")); };
    links.stopPlayback = [&stops] { stops.append(QStringLiteral("stop")); };
    shell->setLinks(std::move(links));
    library::LibraryViewModel& libraryModel = *bound().library();
    await(libraryModel.reloadTracks());
    // Another track goes first: deleting something that is not playing must leave the player
    // running.
    await(libraryModel.moveTracksToRecentlyDeleted({QStringLiteral("other")}));
    EXPECT_TRUE(stops.isEmpty());
    await(libraryModel.moveTracksToRecentlyDeleted({QStringLiteral("playing")}));
    // Comparing the whole list also catches a second stop for the same deletion.
    EXPECT_EQ(stops, QStringList{QStringLiteral("stop")});
}

TEST_F(LibraryShellModelsTest, ForwardsTheModelsAlertsAndFlags)
{
    bound();
    QSignalSpy alerts(shell.get(), &ShellModels::reachabilityAlertChanged);
    shell->library()->setReachabilityAlert(
        library::ReachabilityAlert{QStringLiteral("1"), QStringLiteral("Night Drive")});
    EXPECT_EQ(alerts.count(), 1);
    // The shell passes on the title alone; the track id of the alert stays with the library model.
    EXPECT_EQ(shell->reachabilityAlert(), QStringLiteral("Night Drive"));
    shell->clearReachabilityAlert();
    EXPECT_FALSE(shell->reachabilityAlert());

    // Inserted after attach and without a reload, so the impact has to reflect the stored rows and
    // not the model's list.
    insertTrack(QStringLiteral("fresh"), AnalysisStatus::Pending);
    const QFuture<CancelAnalysisImpact> impact = shell->fetchCancelImpact();
    ASSERT_TRUE(waitUntil([&] { return impact.isFinished(); }));
    EXPECT_EQ(impact.result().toDelete, 1) << "a fresh import without user data";

    int resets = 0;
    QObject context;
    // Observes before the cancel starts, so that a reset posted at any point of it is counted.
    bus.observe(note::kResetLibrary, &context, [&resets](const UserInfo&) { ++resets; });
    const QFuture<void> cancelled = shell->cancelAnalysis();
    ASSERT_TRUE(waitUntil([&] { return cancelled.isFinished(); }));
    EXPECT_EQ(resets, 1) << "a cancelled analysis is a library reset for the windows";
}

// The sheet flag goes both ways between session and shell, while the prompts are set on the
// session and read through the shell. No library is attached for any of it.
TEST_F(LibraryShellModelsTest, ImportSheetAndScanPromptsComeFromTheImportSession)
{
    QSignalSpy sheet(shell.get(), &ShellModels::importSheetVisibilityChanged);
    QSignalSpy prompts(shell.get(), &ShellModels::watchPromptsChanged);
    importSession.setShowingImportSheet(true);
    EXPECT_TRUE(shell->isShowingImportSheet());
    ASSERT_EQ(sheet.count(), 1);
    // Closing the sheet through the shell has to write to the session, which holds the state.
    shell->setShowingImportSheet(false);
    EXPECT_FALSE(importSession.isShowingImportSheet());

    importSession.setWatchImportPrompt(
        import::WatchImportPrompt{{}, QStringLiteral("2 new files")});
    importSession.setWatchMissingPrompt(
        import::WatchMissingPrompt{QStringLiteral("1 missing"), {}});
    // Either kind of prompt raises the same signal, once for each of the two calls.
    EXPECT_EQ(prompts.count(), 2);
    EXPECT_EQ(shell->watchImportPromptDetail(), QStringLiteral("2 new files"));
    EXPECT_EQ(shell->watchMissingPromptMessage(), QStringLiteral("1 missing"));
}

// False covers two cases, not known yet and not empty, so a window does not show its empty state
// while the library is still loading. True has to wait for a load that found no tracks.
TEST_F(LibraryShellModelsTest, AnEmptyLibraryIsKnownOnlyOnceLoaded)
{
    EXPECT_FALSE(shell->isLibraryEmpty()) << "unbound: nothing is known yet";
    bound();
    EXPECT_FALSE(shell->isLibraryEmpty()) << "not loaded yet";
    QSignalSpy changes(shell.get(), &ShellModels::tracksChanged);
    ASSERT_TRUE(runLaunch());
    EXPECT_TRUE(shell->isLibraryEmpty());
    // A lower bound, since the launch may announce changes more than once; what counts is that an
    // empty load is announced too.
    EXPECT_GE(changes.count(), 1);
}

// The same with the composition root's links: a real import service on its own thread, a
// label store and a mount watcher fed by the test.
class LinkedShellModelsTest : public LibraryShellModelsTest {
protected:
    // Hands over the links while the shell is still unattached, so they are in place by the time a
    // test calls bound().
    LinkedShellModelsTest()
    {
        auto service = std::make_unique<import::ImportService>(library.manager(), reader,
                                                               *preferences, &importSession);
        // Each file passes as 120 seconds of audio, whatever it holds. The probe is set before the
        // service is handed to its own thread, while this thread is still the only one using it.
        service->setProbe([](const QString&, const CancelToken&) {
            return import::ProbeOutcome::audio(120.0);
        });
        importService = std::make_unique<quelto::test::ServiceThread<import::ImportService>>(
            std::move(service));
        LibraryLinks links;
        links.importService = importService->get();
        links.mounts = &mounts;
        links.labels = &labels;
        links.watchEnvironment = watch::test::testEnvironment();
        links.artworkFolder = library.manager().artworkFolder();
        shell->setLinks(std::move(links));
    }
    // The shell has to go here and not in the base destructor. This class's members, the label
    // store, the mounts and the import service, are destroyed before the base destructor runs, and
    // the shell's links point at them. Draining first lets operations that are still open finish
    // while those objects exist.
    ~LinkedShellModelsTest() override
    {
        // A test that did not attach the library has no model to drain.
        if (shell->library()) {
            drain(*shell->library());
        }
        shell.reset();
    }

    // Expects instead of asserting, so that a timeout is reported and the teardown still goes on.
    static void drain(library::LibraryViewModel& model)
    {
        EXPECT_TRUE(waitUntil([&] { return model.operationsInFlight() == 0; }));
    }

    // The name is relative to the scratch folder and may contain a subfolder, as in
    // "Crate/new.wav". Returns the path, ready to be given to an import.
    QString audioFile(const char* name, int variant)
    {
        return watch::test::writeFileAt(scratch.filePath(QString::fromUtf8(name)),
                                        watch::test::wavBytes(variant));
    }

    import::MetadataReader reader{import::systemFfmpegLookup(), nullptr};
    labels::LabelsViewModel labels{library.manager()};
    // Reads its table from this function and not from the system, so drives appear only when a
    // test passes in a table that lists them.
    MountWatcher mounts{[] { return Result<MountTable>(watch::test::mountTable()); }};
    // Declared last and so destroyed first, while the reader that the service was built with still
    // exists.
    std::unique_ptr<quelto::test::ServiceThread<import::ImportService>> importService;
};

TEST_F(LinkedShellModelsTest, ImportsNeedTheOpenLibraryAndPostTheirEnd)
{
    EXPECT_FALSE(shell->canImport()) << "no model before the library opens";
    // An import before the library opens is dropped and not kept for later: the sheet stays
    // closed, and the track count below does not include "early.wav".
    shell->importPaths({audioFile("early.wav", 1)});
    EXPECT_FALSE(importSession.isShowingImportSheet());

    bound();
    ASSERT_TRUE(shell->canImport());
    int finished = 0;
    QObject context;
    bus.observe(note::kImportFinished, &context, [&finished](const UserInfo&) { ++finished; });
    shell->importPaths({audioFile("a.wav", 1), audioFile("b.wav", 2)});
    // Checked without a wait, so the sheet has to open within the call itself.
    EXPECT_TRUE(importSession.isShowingImportSheet());
    // Two files make one batch, which posts its end once and not per file.
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 2);

    shell->cancelImport();
    EXPECT_FALSE(importSession.isShowingImportSheet()) << "the sheet's Cancel closes it";
}

// Follows one folder through its states: watched and scanned, refused when added again, and
// missing at a rescan.
TEST_F(LinkedShellModelsTest, WatchedFoldersAreLoadedScannedAndTheirAlertForwarded)
{
    bound();
    const QString folder = scratch.filePath(QStringLiteral("Crate"));
    QDir().mkpath(folder);
    audioFile("Crate/new.wav", 3);
    QSignalSpy watchState(shell.get(), &ShellModels::watchStateChanged);
    QSignalSpy alerts(shell.get(), &ShellModels::watchAlertChanged);

    // With this preference on, importing a folder starts to watch it, and its files are offered in
    // a prompt.
    preferences->setValue(QStringLiteral("quelto.watchedFolders.watchOnImport"), true);
    shell->importFolder(folder);
    // Waits for the end of the scan as well as for the prompt, because the signal count below
    // includes the change that ends the scan.
    ASSERT_TRUE(waitUntil([&] {
        return importSession.watchImportPrompt().has_value() && !shell->isFindingNewFiles();
    }));
    EXPECT_TRUE(shell->hasWatchedFolders());
    EXPECT_GE(watchState.count(), 3) << "list loaded, scan started and ended";
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 0) << "offered, not imported";

    // The same folder again is refused, and the refusal reaches the user.
    shell->addWatchedFolder(folder);
    ASSERT_TRUE(waitUntil([&] { return shell->watchAlert().has_value(); }));
    EXPECT_EQ(alerts.count(), 1);
    // Cleared so that the alert checked at the end can only come from the rescan.
    shell->clearWatchAlert();
    EXPECT_FALSE(shell->watchAlert());

    // A user's rescan of a folder that went away says so.
    QDir(folder).removeRecursively();
    // The argument marks the scan as the user's own, the case in which a missing folder is
    // reported.
    const QFuture<void> scan = shell->rescanWatchedFolders(true);
    ASSERT_TRUE(waitUntil([&] { return scan.isFinished(); }));
    ASSERT_TRUE(shell->watchAlert());
    // The alert lists the folder by its name on a line of its own, not by its full path.
    EXPECT_TRUE(shell->watchAlert()->endsWith(QStringLiteral("\nCrate")))
        << shell->watchAlert()->toStdString();
}

TEST_F(LinkedShellModelsTest, FileAccessObserversStartOnceAndFollowTheBusAndTheMounts)
{
    shell->startFileAccessObservers();  // unbound: nothing to observe yet
    EXPECT_FALSE(mounts.isListening());
    const QString drive = QStringLiteral("/media/tester/Crate");
    // Stored as unreachable with a path below the drive, so a mount table that lists the drive has
    // to bring it back.
    insertTrack(QStringLiteral("away"), AnalysisStatus::Unreachable, [&](storage::Track& t) {
        t.filePath = drive + QStringLiteral("/away.wav");
        t.waveformPeaks = QByteArray(10, 'x');
    });
    insertTrack(QStringLiteral("here"), AnalysisStatus::Completed);
    bound();
    ASSERT_TRUE(runLaunch());
    // The launch starts the observers itself; the explicit call above ran unattached and left the
    // watcher idle.
    EXPECT_TRUE(mounts.isListening());
    shell->startFileAccessObservers();  // a second window's launch

    bus.post(note::kPlayRecorded, {{QStringLiteral("trackID"), QStringLiteral("here")}});
    // Observers registered twice would count this one play as 2. The list must be loaded by then,
    // which the launch took care of.
    EXPECT_EQ(shell->library()->tracks().find(QStringLiteral("here"))->playCount, 1)
        << "observed once, however often the observers were started";

    bus.post(note::kTrackUnreachable, {{QStringLiteral("trackID"), QStringLiteral("here")},
                                       {QStringLiteral("title"), QStringLiteral("Here")},
                                       {QStringLiteral("alert"), true}});
    EXPECT_EQ(shell->reachabilityAlert(), QStringLiteral("Here"));
    // The alert is there at once, but the new status is written in the background and needs a
    // wait.
    ASSERT_TRUE(waitUntil([&] { return statusOf(QStringLiteral("here")) == "unreachable"; }));

    // Stands in for plugging in the drive: the new table lists the path that the stored track lies
    // under.
    mounts.handleMountTable(watch::test::mountTable({drive}));
    ASSERT_TRUE(waitUntil([&] { return statusOf(QStringLiteral("away")) == "completed"; }));
}

TEST_F(LinkedShellModelsTest, LabelStepsRunOnTheLabelStore)
{
    EXPECT_TRUE(shell->loadLabels().isFinished()) << "unbound: idle";
    insertTrack(QStringLiteral("t"), AnalysisStatus::Completed,
                [](storage::Track& t) { t.label = QStringLiteral("Night Shift"); });
    bound();
    // The label exists only as text on the track, so the store can get it from the backfill alone.
    const QFuture<void> backfill = shell->backfillLabelsFromTracks();
    ASSERT_TRUE(waitUntil([&] { return backfill.isFinished(); }));
    ASSERT_EQ(labels.labels().size(), 1u);
    EXPECT_EQ(labels.labels().front().name, QStringLiteral("Night Shift"));

    // Marks the label as deleted behind the store's back. The store still lists it until
    // loadLabels() reads the table again and leaves out deleted rows.
    exec("UPDATE labels SET deleted_at = '2026-01-01T00:00:00Z'");
    const QFuture<void> load = shell->loadLabels();
    ASSERT_TRUE(waitUntil([&] { return load.isFinished(); }));
    EXPECT_TRUE(labels.labels().empty());
}

}  // namespace
}  // namespace quelto::app
