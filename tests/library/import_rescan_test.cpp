#include <algorithm>

#include <SQLiteCpp/Database.h>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>

#include "analysis/analysis_worker.h"
#include "analysis/loudness_service.h"
#include "analysis/waveform_service.h"
#include "import/ffmpeg_tag_reader.h"
#include "import/import_service.h"
#include "import/import_session_store.h"
#include "import/metadata_reader.h"
#include "library/library_drop.h"
#include "library/library_import_texts.h"
#include "library/library_view_model.h"
#include "library/pending_count_probe.h"
#include "platform/mount_watcher.h"
#include "platform/values.h"
#include "support/audio_fixtures.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/number_text.h"
#include "support/service_thread.h"
#include "watch/watch_test_support.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using import::ImportProgress;
using storage::Track;
using watch::test::Gate;
using watch::test::mountTable;
using watch::test::wavBytes;
using watch::test::writeFileAt;

using watch::test::q;

// A library model with a real import service (on its own thread), a session store and a
// watched-folder service over a temporary disk with a fixed mount table.
class ImportRescan : public LibraryModelTest {
protected:
    ImportRescan()
    {
        auto service = std::make_unique<import::ImportService>(library.manager(), reader,
                                                               *preferences, &sessions);
        service->setProbe([this](const QString&, const CancelToken&) {
            const Gate gate = probeGate;
            gate.wait();
            return import::ProbeOutcome::audio(120.0);
        });
        importService = std::make_unique<quelto::test::ServiceThread<import::ImportService>>(
            std::move(service));
        environment.listAudioFiles = [list = environment.listAudioFiles, this](
                                         const QString& folder, const CancelToken& cancel) {
            ++listings;
            const Gate gate = scanGate;  // a thread left behind by a deadline outlives the test
            if (folder.endsWith(q("/Hung"))) {
                gate.wait();
            }
            return list(folder, cancel);
        };
        probeGate.open();
        scanGate.open();
        link();
    }
    ~ImportRescan() override
    {
        scanGate.open();
        probeGate.open();
        drain();
    }

    void link()
    {
        ImportLinks links;
        links.importService = importService->get();
        links.sessions = &sessions;
        links.watchedFolders.emplace(library.sharedPool(), preferences.get(), environment);
        links.preferences = preferences.get();
        links.artworkFolder = library.manager().artworkFolder();
        model->setImportLinks(std::move(links));
    }

    QString path(const char* relative) const { return disk.filePath(q(relative)); }
    QString audio(const char* relative, int variant)
    {
        return writeFileAt(path(relative), wavBytes(variant));
    }
    QString folder(const char* relative)
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    void watch(const QString& folderPath)
    {
        EXPECT_EQ(await(model->addWatchedFolder(folderPath)), std::nullopt);
    }
    bool idle()
    {
        return waitUntil(
            [this] { return model->operationsInFlight() == 0 && !model->isFindingNewFiles(); });
    }

    QTemporaryDir disk;
    import::ImportSessionStore sessions;
    import::MetadataReader reader{import::systemFfmpegLookup(), nullptr};
    Gate probeGate;
    Gate scanGate;
    std::atomic<int> listings{0};
    watch::WatchEnvironment environment = watch::test::testEnvironment();
    std::unique_ptr<quelto::test::ServiceThread<import::ImportService>> importService;
};

TEST_F(ImportRescan, ImportShowsTheSheetImportsReloadsAndPostsTheEnd)
{
    audio("In/a.wav", 1);
    audio("In/b.wav", 2);
    std::vector<ImportProgress> seen;
    QObject::connect(&sessions, &import::ImportSessionStore::importProgressChanged, [&] {
        if (sessions.importProgress()) {
            seen.push_back(*sessions.importProgress());
        }
    });
    QSignalSpy finished(model.get(), &LibraryViewModel::importFinishedPosted);

    EXPECT_EQ(await(model->importURLs({})), std::nullopt);
    EXPECT_FALSE(sessions.isShowingImportSheet());

    const std::optional<ImportProgress> last = await(model->importURLs({path("In")}));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->imported, 2);
    EXPECT_TRUE(last->isDone);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), ImportProgress::starting());
    EXPECT_TRUE(sessions.isShowingImportSheet());  // the sheet closes itself
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE analysis_status = 'pending'"), 2);
}

// What an import wrote reaches the published lists without a reload of the whole library:
// a track the import changed in place waits for analysis off the list, a new track stays off
// it until analysed, the others are untouched.
TEST_F(ImportRescan, ImportMergesWhatItWroteWithoutReloadingTheLibrary)
{
    const QString again = audio("In/again.wav", 1);
    audio("In/new.wav", 2);
    insertTrack(q("kept"), AnalysisStatus::Completed);
    insertTrack(q("again"), AnalysisStatus::Completed, [&](Track& t) { t.filePath = again; });
    await(model->reloadTracks());
    ASSERT_EQ(ids(model->tracks()), (QStringList{q("kept"), q("again")}));
    QSignalSpy resets(&model->tracks(), &QAbstractItemModel::modelReset);

    const std::optional<ImportProgress> last = await(model->importURLs({path("In")}));

    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->isDone);
    EXPECT_EQ(statusOf(q("again")), "pending");
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 3);
    EXPECT_EQ(ids(model->tracks()), QStringList{q("kept")});
    EXPECT_EQ(resets.count(), 0);
}

// An import that brings a trashed track back (same content) or replaces one (same path)
// takes both out of Recently Deleted, the revived one back into the library.
TEST_F(ImportRescan, ImportThatRevivesOrReplacesTrashedTracksRelistsThem)
{
    const QString back = audio("In/back.wav", 3);
    const QString replaced = audio("In/replaced.wav", 4);
    const import::FileFingerprint print = *import::partialFileHash(back);
    insertTrack(q("kept"), AnalysisStatus::Completed);
    insertTrack(q("back"), AnalysisStatus::Completed, [&](Track& t) {
        t.filePath = q("/elsewhere/back.wav");
        t.fileHash = print.hash;
        t.fileSize = print.size;
        t.deletedAt = q("2026-01-02T00:00:00Z");
    });
    insertTrack(q("old"), AnalysisStatus::Completed, [&](Track& t) {
        t.filePath = replaced;
        t.deletedAt = q("2026-01-03T00:00:00Z");
    });
    await(model->reloadTracks());
    ASSERT_EQ(ids(model->trashedTracks()).size(), 2);

    await(model->importURLs({path("In")}));

    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE id = 'old'"), 0);
    EXPECT_EQ(ids(model->tracks()), (QStringList{q("kept"), q("back")}));
    EXPECT_TRUE(ids(model->trashedTracks()).isEmpty());
}

TEST_F(ImportRescan, NewImportCancelsTheRunningOneAndResetWaitsForIt)
{
    for (int i = 0; i < 4; ++i) {
        audio(("Slow/" + quelto::testing_support::num(i) + ".wav").c_str(), i);
    }
    audio("Next/n.wav", 9);
    probeGate = Gate();  // the first file's probe waits until opened
    link();
    QSignalSpy finished(model.get(), &LibraryViewModel::importFinishedPosted);

    model->startImport({path("Slow")});
    model->startImport({});  // an empty request leaves it running
    EXPECT_TRUE(model->isImportRunning());
    model->startImport({path("Next")});
    auto reset = model->clearForLibraryReset();
    probeGate.open();
    await(std::move(reset));

    EXPECT_FALSE(model->isImportRunning());
    EXPECT_FALSE(sessions.isShowingImportSheet());
    EXPECT_FALSE(sessions.watchImportPrompt().has_value());
    EXPECT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    // The cancelled runs stopped on the file they were on.
    EXPECT_LT(queryInt("SELECT COUNT(*) FROM tracks"), 5);
}

TEST_F(ImportRescan, CancelledRunsLateProgressNeverReachesTheNextSheet)
{
    for (int i = 0; i < 4; ++i) {
        audio(("Slow/" + quelto::testing_support::num(i) + ".wav").c_str(), i);
    }
    audio("Next/n.wav", 9);
    QSemaphore entered;
    const Gate gate;
    importService->get()->setProbe([&entered, gate](const QString& path, const CancelToken&) {
        if (path.contains(q("/Slow/"))) {
            entered.release();
            gate.wait();
        }
        return import::ProbeOutcome::audio(120.0);
    });

    model->startImport({path("Slow")});
    // The slow run has published "before its first file"; the word waits in the event queue.
    ASSERT_TRUE(entered.tryAcquire(1, 20000));
    model->cancelImport();
    model->startImport({path("Next")});
    std::vector<ImportProgress> shown;
    QObject::connect(&sessions, &import::ImportSessionStore::importProgressChanged, [&] {
        if (sessions.importProgress()) {
            shown.push_back(*sessions.importProgress());
        }
    });
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !model->isImportRunning(); }));

    ASSERT_FALSE(shown.empty());
    for (const ImportProgress& progress : shown) {
        EXPECT_NE(progress.total, 4) << "the cancelled run's progress reached the sheet";
    }
    ASSERT_TRUE(sessions.importProgress().has_value());
    EXPECT_TRUE(sessions.importProgress()->isDone);
    EXPECT_EQ(sessions.importProgress()->total, 1);
    EXPECT_EQ(sessions.importProgress()->imported, 1);
}

TEST_F(ImportRescan, RescanOffersNewFilesAndReportsMissingAndMovedTracks)
{
    const QString music = folder("Music");
    const QString moved = audio("Music/Sub/moved.wav", 1);
    audio("Music/new.wav", 2);
    const QString movedHash = import::partialFileHash(moved)->hash;
    insertTrack(q("moved"), AnalysisStatus::Unreachable, [&](Track& t) {
        t.filePath = music + q("/moved.wav");
        t.fileHash = movedHash;
        t.fileSize = QFileInfo(moved).size();
    });
    insertTrack(q("gone"), AnalysisStatus::Completed,
                [&](Track& t) { t.filePath = music + q("/gone.wav"); });
    sessions.setWatchMissingPrompt(import::WatchMissingPrompt{q("old"), {}});
    const PendingCountProbe pending(worker());

    watch(music);  // adding scans at once, without the alert
    ASSERT_TRUE(idle());

    ASSERT_TRUE(sessions.watchImportPrompt().has_value());
    EXPECT_EQ(sessions.watchImportPrompt()->filePaths, QStringList{path("Music/new.wav")});
    EXPECT_EQ(sessions.watchImportPrompt()->detail, q("1 new file in Music."));
    ASSERT_TRUE(sessions.watchMissingPrompt().has_value());
    EXPECT_EQ(sessions.watchMissingPrompt()->trackIds,
              std::vector<storage::TrackId>{storage::TrackId{q("gone")}});
    EXPECT_EQ(queryText("SELECT file_path FROM tracks WHERE id = 'moved'"), moved.toStdString());
    EXPECT_EQ(pending.firstChange(), 1);
    ASSERT_EQ(model->watchedFolders().size(), 1u);
    EXPECT_TRUE(model->watchedFolders()[0].lastScannedAt.has_value());
    stopWorker();

    // A second scan with nothing new clears both prompts.
    QFile::remove(path("Music/new.wav"));
    exec("UPDATE tracks SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = 'gone'");
    await(model->rescanWatchedFolders(true));
    EXPECT_FALSE(sessions.watchImportPrompt().has_value());
    EXPECT_FALSE(sessions.watchMissingPrompt().has_value());
    EXPECT_FALSE(model->watchAlert().has_value());
}

// A rescan re-reads only the rows it wrote: the list is not reloaded whole (a stall at every
// launch of a large library) when the only missing track was already marked unreachable.
TEST_F(ImportRescan, RescanRepublishesOnlyTheRowsItChanged)
{
    const QString music = folder("Music");
    watch(music);
    ASSERT_TRUE(idle());
    const QString changed = audio("Music/changed.wav", 1);
    insertTrack(q("away"), AnalysisStatus::Unreachable,
                [&](Track& t) { t.filePath = music + q("/away.wav"); });
    insertTrack(q("kept"), AnalysisStatus::Completed, [&](Track& t) {
        t.filePath = changed;
        t.fileSize = QFileInfo(changed).size();
    });
    await(model->reloadTracks());
    const QSignalSpy resets(&model->tracks(), &QAbstractItemModel::modelReset);

    await(model->rescanWatchedFolders(false));
    EXPECT_EQ(resets.count(), 0) << "nothing changed, and the list was reloaded";
    ASSERT_TRUE(sessions.watchMissingPrompt().has_value());
    ASSERT_TRUE(model->tracks().find(q("away")));

    // One track's file goes, another's changes: both rows are shown as the scan left them.
    insertTrack(q("gone"), AnalysisStatus::Completed,
                [&](Track& t) { t.filePath = music + q("/gone.wav"); });
    await(model->reloadTracks());
    writeFileAt(changed, wavBytes(2, 4000));
    await(model->rescanWatchedFolders(false));
    // Read before the event loop turns again, which could let the queue analyse the track. The
    // test's own reload took its one new row as an insertion.
    EXPECT_EQ(resets.count(), 0);
    ASSERT_TRUE(model->tracks().find(q("gone")));
    EXPECT_EQ(model->tracks().find(q("gone"))->analysisStatus, AnalysisStatus::Unreachable);
    EXPECT_FALSE(model->tracks().find(q("kept"))) << "a track back in analysis leaves the list";
    EXPECT_TRUE(model->tracks().find(q("away")));
    stopWorker();
}

// A rescan that finds thousands of files gone (their drive unplugged) publishes their marks a
// slice at a time: the list is never reset (every listener rebuilding what it keeps of the
// library in one turn), and no change announces more rows than a slice.
TEST_F(ImportRescan, RescanPublishesManyMissingTracksASliceAtATime)
{
    const QString music = folder("Music");
    watch(music);
    ASSERT_TRUE(idle());
    const int count = static_cast<int>(LibraryViewModel::kMostRowsRefreshed) + 500;
    const Result<void> inserted = library.pool().write([&](SQLite::Database& db) -> Result<void> {
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < count; ++i) {
            Track track;
            track.id = storage::TrackId{q("gone%1").arg(i)};
            track.filePath = music + q("/gone%1.wav").arg(i);
            track.analysisStatus = AnalysisStatus::Completed;
            track.createdAt = isoTimestamp(start.addSecs(i));
            track.updatedAt = track.createdAt;
            if (Result<void> one = track.insert(db); !one) {
                return one;
            }
        }
        return {};
    });
    ASSERT_TRUE(inserted);
    await(model->reloadTracks());
    ASSERT_EQ(model->tracks().size(), count);
    const QSignalSpy resets(&model->tracks(), &QAbstractItemModel::modelReset);
    int announced = 0;
    int mostAnnounced = 0;
    QObject::connect(&model->tracks(), &QAbstractItemModel::dataChanged, &model->tracks(),
                     [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         int rows = 0;
                         model->tracks().forEachChangedRow(topLeft.row(), bottomRight.row(),
                                                           [&rows](int) { ++rows; });
                         announced += rows;
                         mostAnnounced = std::max(mostAnnounced, rows);
                     });

    await(model->rescanWatchedFolders(false));
    EXPECT_EQ(resets.count(), 0) << "the whole list was reset";
    EXPECT_EQ(announced, count);
    EXPECT_LE(mostAnnounced, static_cast<int>(LibraryViewModel::kRowsRefreshedPerTurn));
    ASSERT_EQ(model->tracks().size(), count);
    for (const Track& track : model->tracks().tracks()) {
        ASSERT_EQ(track.analysisStatus, AnalysisStatus::Unreachable) << track.id.value.toStdString();
    }
    ASSERT_TRUE(sessions.watchMissingPrompt().has_value());
    EXPECT_EQ(static_cast<int>(sessions.watchMissingPrompt()->trackIds.size()), count);
    stopWorker();
}

// Tracks marked unreachable before they were ever analysed, spread through the list, whose
// files are back: the launch's rescan sends them to analysis and takes them out of the list
// together, in one change whose splice names them, rather than one removal a run (each of
// which every listener of a long list followed with a pass over it).
TEST_F(ImportRescan, ReturningTracksLeaveTheListTogetherAndWaitForAnalysis)
{
    QStringList returning;
    for (int i = 0; i < 40; ++i) {
        const QString id = q("t%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString file = audio(qPrintable(q("Back/%1.wav").arg(id)), i);
        const bool back = i % 9 == 4;  // t04, t13, t22, t31
        insertTrack(id, back ? AnalysisStatus::Unreachable : AnalysisStatus::Completed,
                    [&](Track& t) {
                        t.filePath = file;
                        if (!back) {
                            t.waveformPeaks = QByteArray(1000, '\x02');
                        }
                    });
        if (back) {
            returning << id;
        }
    }
    await(model->reloadTracks());
    ASSERT_EQ(model->tracks().size(), 40);
    const QSignalSpy removals(&model->tracks(), &QAbstractItemModel::rowsRemoved);
    QStringList spliced;
    QObject::connect(&model->tracks(), &QAbstractItemModel::modelReset, &model->tracks(), [&] {
        if (const TrackListSplice* splice = model->tracks().announcedSplice()) {
            spliced += splice->removedIds;
        }
    });

    await(model->rescanWatchedFolders(false));
    EXPECT_EQ(removals.count(), 0) << "the tracks left one run at a time";
    EXPECT_EQ(spliced, returning);
    EXPECT_EQ(model->tracks().size(), 36);
    for (const QString& id : returning) {
        EXPECT_FALSE(model->tracks().contains(id)) << id.toStdString();
        EXPECT_EQ(statusOf(id), "pending") << id.toStdString();
    }
    EXPECT_EQ(model->tracks().rowOf(q("t05")), 4);
    stopWorker();
}

TEST_F(ImportRescan, UnpluggedDriveIsUnavailableAndItsTracksComeBackWhenMounted)
{
    // The drive's folder is watched through a bookmark made while it was mounted.
    const QString drive = folder("Drive");
    const QString set = folder("Drive/Set");
    environment.mounts = [drive] { return mountTable({drive}); };
    link();
    watch(set);
    ASSERT_TRUE(idle());
    insertTrack(q("played"), AnalysisStatus::Completed, [&](Track& t) {
        t.filePath = set + q("/a.wav");
        t.waveformPeaks = QByteArray(1000, '\x02');
    });
    insertTrack(q("later"), AnalysisStatus::Completed,
                [&](Track& t) { t.filePath = set + q("/b.wav"); });
    await(model->reloadTracks());

    // Unplugged: the folder is gone and the drive is not in the mount table.
    QDir(drive).removeRecursively();
    environment.mounts = [] { return mountTable(); };
    link();
    // Playback finds the file gone.
    await(model->markTrackUnreachable(q("played"), q("A"), false));
    await(model->rescanWatchedFolders(false));
    EXPECT_FALSE(model->watchAlert().has_value());  // not asked for by the user
    await(model->rescanWatchedFolders(true));
    EXPECT_EQ(model->watchAlert(), texts::kCannotScanFolders + q("\nSet"));
    EXPECT_FALSE(sessions.watchMissingPrompt().has_value());
    EXPECT_EQ(statusOf(q("played")), "unreachable");
    EXPECT_EQ(statusOf(q("later")), "completed");
    ASSERT_EQ(model->watchedFolders().size(), 1u);
    EXPECT_FALSE(model->watchedFolders()[0].available);

    // Plugged in again: the watcher sees the mount and the track is back.
    MountWatcher mounts([] { return Result<MountTable>(mountTable()); });
    mounts.handleMountTable(mountTable());
    model->startFileAccessObservers(&mounts);
    mounts.handleMountTable(mountTable({drive}));
    drain();
    EXPECT_EQ(statusOf(q("played")), "completed");
    EXPECT_TRUE(waitUntil([&] {
        return model->tracks().find(q("played"))->analysisStatus == AnalysisStatus::Completed;
    }));
}

TEST_F(ImportRescan, HungFolderIsReportedWithoutBlockingTheGuiThread)
{
    const QString hung = folder("Hung");
    watch(hung);
    ASSERT_TRUE(idle());
    environment.folderDeadline = std::chrono::milliseconds(300);
    scanGate = Gate();
    link();

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    await(model->rescanWatchedFolders(true));
    scanGate.open();

    EXPECT_GT(ticks, 0);  // the event loop ran while the scan waited
    EXPECT_EQ(model->watchAlert(), texts::kCannotScanFolders + q("\nHung"));
    EXPECT_FALSE(model->isFindingNewFiles());
}

TEST_F(ImportRescan, RequestsDuringAScanCollapseIntoOneFollowUp)
{
    const QString hung = folder("Hung");
    watch(hung);
    ASSERT_TRUE(idle());
    scanGate = Gate();
    link();
    listings = 0;

    auto first = model->rescanWatchedFolders(true);
    EXPECT_TRUE(model->isFindingNewFiles());
    for (int i = 0; i < 3; ++i) {
        await(model->rescanWatchedFolders(true));
    }
    scanGate.open();
    await(std::move(first));
    ASSERT_TRUE(idle());
    EXPECT_EQ(listings.load(), 2);
    EXPECT_FALSE(model->watchAlert().has_value());
}

TEST_F(ImportRescan, ResetDuringAScanDiscardsItsPlan)
{
    const QString hung = folder("Hung");
    watch(hung);
    ASSERT_TRUE(idle());
    audio("Hung/new.wav", 4);
    scanGate = Gate();
    link();
    listings = 0;

    auto scan = model->rescanWatchedFolders(true);
    auto again = model->rescanWatchedFolders(true);
    await(model->clearForLibraryReset());
    EXPECT_TRUE(model->watchedFolders().empty());
    scanGate.open();
    await(std::move(scan));
    ASSERT_TRUE(idle());
    EXPECT_EQ(listings.load(), 1);
    EXPECT_FALSE(sessions.watchImportPrompt().has_value());
    EXPECT_FALSE(model->isFindingNewFiles());
}

TEST_F(ImportRescan, ScanWhileTheImportSheetShowsIsDropped)
{
    const QString music = folder("Music");
    watch(music);
    ASSERT_TRUE(idle());
    listings = 0;
    sessions.setShowingImportSheet(true);
    await(model->rescanWatchedFolders(true));
    sessions.setShowingImportSheet(false);
    ASSERT_TRUE(idle());
    EXPECT_EQ(listings.load(), 0);
}

TEST_F(ImportRescan, ChosenFolderIsWatchedOrImportedByTheSetting)
{
    const QString first = folder("First");
    audio("First/a.wav", 1);
    const QString inside = folder("First/Inside");
    const QString second = folder("Second");
    audio("Second/b.wav", 2);
    storage::LogCapture log;

    await(model->importOrWatchFolder(first));  // setting absent: watched
    ASSERT_TRUE(idle());
    ASSERT_EQ(model->watchedFolders().size(), 1u);
    ASSERT_TRUE(sessions.watchImportPrompt().has_value());
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 0);

    await(model->importOrWatchFolder(inside));
    ASSERT_TRUE(model->watchAlert().has_value());
    EXPECT_TRUE(log.messages(q("imports"), texts::kStageWatchedFolderAdd).empty());

    preferences->setValue(q("quelto.watchedFolders.watchOnImport"), false);
    QSignalSpy finished(model.get(), &LibraryViewModel::importFinishedPosted);
    await(model->importOrWatchFolder(second));
    EXPECT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(model->watchedFolders().size(), 1u);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 1);

    await(model->removeWatchedFolder(model->watchedFolders()[0].id.value));
    EXPECT_TRUE(model->watchedFolders().empty());
}


// Drops on the Library tab: an empty library with watch-on-import unset watches the dropped
// folders (one rescan each, which offers their files) and imports the loose files once; an
// already watched folder is refused with its message while the others are still added.
TEST_F(ImportRescan, DropOnAnEmptyLibraryWatchesFoldersAndImportsLooseFiles)
{
    const QString first = folder("Drop/One");
    audio("Drop/One/a.wav", 1);
    const QString watched = folder("Watched");
    watch(watched);
    ASSERT_TRUE(idle());
    sessions.setWatchImportPrompt(std::nullopt);
    const QString second = folder("Drop/Two");
    audio("Drop/Two/b.wav", 2);
    const QString loose = audio("Loose/c.wav", 3);
    QSignalSpy finished(model.get(), &LibraryViewModel::importFinishedPosted);

    await(handleLibraryDrop(*model, {first, watched, loose, second}, true));
    ASSERT_TRUE(idle());
    EXPECT_EQ(model->watchAlert(), q("This folder is already watched."));
    EXPECT_EQ(model->watchedFolders().size(), 3u) << "the other folders were still added";
    ASSERT_TRUE(sessions.watchImportPrompt().has_value()) << "the rescans offer their files";
    EXPECT_EQ(sessions.watchImportPrompt()->filePaths.size(), 2);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(queryText("SELECT file_path FROM tracks"), loose.toStdString())
        << "only the loose file is imported";
}

TEST_F(ImportRescan, DropOfAListedFileDoesNothing)
{
    const QString file = audio("Listed/a.wav", 1);
    storage::Track listed;
    listed.id = storage::TrackId{q("L1")};
    listed.filePath = file;
    listed.analysisStatus = AnalysisStatus::Completed;
    listed.createdAt = listed.updatedAt = q("2026-01-01T00:00:00Z");
    model->tracks().replaceAll({listed});

    await(handleLibraryDrop(*model, {file}, true));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(sessions.isShowingImportSheet()) << "no import, no sheet";
    EXPECT_TRUE(model->watchedFolders().empty());
}

// How the track's file changes while its first analysis waits between its staging copy and the
// analysers.
enum class Change {
    ImportInPlace,  // another file at the same path, imported again
    WatchedRescan,  // another file at the same path, found by a rescan of the watched folder
    RelinkToOther,  // the track relinked to a file of other content
    Retry,          // another file at the same path, and Retry Analysis
    HashByAnother,  // another writer gives the row another file, leaving it running
};

struct OutlivedCase {
    const char* name;
    Change change;
    bool firstRunFails;  // the held run ends in a failure instead of figures
};

// The real import, watched folders and analysers; the first analysis is held after its staging
// copy until the test has changed the track's file.
class AnalysisOutlived : public ImportRescan, public testing::WithParamInterface<OutlivedCase> {
protected:
    void SetUp() override
    {
        if (quelto::test::ffmpegPath().isEmpty()) {
            GTEST_SKIP() << "no ffmpeg executable";
        }
        // A long loud tone, and the short quiet one that replaces it (20 dB lower).
        loud = path("loud.wav");
        quiet = path("quiet.wav");
        ASSERT_TRUE(writeTone(loud, 12, 16000));
        ASSERT_TRUE(writeTone(quiet, 4, 1600));
        ASSERT_TRUE(QFile::copy(loud, folder("Music") + q("/track.wav")));

        AnalysisServices services =
            AnalysisServices::system(quelto::test::ffmpegPath(), folder("staging"));
        services.analyseFile = [analyse = services.analyseFile, held = held, gate = gate](
                                   const analysis::TrackAnalysisRequest& request,
                                   const CancelToken& cancel) {
            if (held->runs.fetch_add(1) == 0) {
                held->waiting = true;
                gate.wait();
                if (held->failFirst) {
                    analysis::TrackAnalysisResult failed;
                    failed.loudness = fail(analysis::LoudnessError(
                        analysis::AnalysisError::ffmpegFailed(1, q("broken stream"))));
                    return failed;
                }
            }
            return analyse(request, cancel);
        };
        held->failFirst = GetParam().firstRunFails;
        makeModel(std::move(services));
        link();
    }
    void TearDown() override { gate.open(); }

    static bool writeTone(const QString& file, int seconds, double amplitude)
    {
        return quelto::test::writeWav(
            file, 44100, 2,
            quelto::test::toChannels(
                quelto::test::sine(440, 44100, std::size_t(seconds) * 44100, amplitude), 2));
    }
    static bool replaceFile(const QString& file, const QString& with)
    {
        QFile::remove(file);
        return QFile::copy(with, file);
    }

    struct Held {
        std::atomic<int> runs{0};
        std::atomic<bool> waiting{false};
        std::atomic<bool> failFirst{false};
    };

    QString loud;
    QString quiet;
    std::shared_ptr<Held> held = std::make_shared<Held>();
    Gate gate;
};

TEST_P(AnalysisOutlived, StoresOnlyTheFiguresOfTheFileAsItIsNow)
{
    const OutlivedCase& c = GetParam();
    quelto::testing_support::LogCapture log;
    const QString music = path("Music");
    const QString track = path("Music/track.wav");
    ASSERT_TRUE(await(model->importURLs({music})).has_value());
    const QString id = QString::fromStdString(queryText("SELECT id FROM tracks"));
    ASSERT_EQ(statusOf(id), "pending");
    if (c.change == Change::WatchedRescan) {
        watch(music);
        ASSERT_TRUE(idle());
    }

    worker().start();
    ASSERT_TRUE(waitUntil([&] { return held->waiting.load(); }));
    ASSERT_EQ(statusOf(id), "running");

    switch (c.change) {
        case Change::ImportInPlace:
            ASSERT_TRUE(replaceFile(track, quiet));
            ASSERT_TRUE(await(model->importURLs({music})).has_value());
            EXPECT_EQ(log.messages(q("imports"), q("in place")).size(), 1);
            break;
        case Change::WatchedRescan:
            ASSERT_TRUE(replaceFile(track, quiet));
            sessions.setShowingImportSheet(false);  // the user has closed the import's sheet
            await(model->rescanWatchedFolders(false));
            break;
        case Change::RelinkToOther: {
            const QString other = folder("Other") + q("/other.wav");
            ASSERT_TRUE(QFile::copy(quiet, other));
            ASSERT_EQ(await(model->relinkTrack(id, other)), std::nullopt);
            break;
        }
        case Change::Retry:
            ASSERT_TRUE(replaceFile(track, quiet));
            await(model->retryAnalysis(id));
            break;
        case Change::HashByAnother:
            ASSERT_TRUE(replaceFile(track, quiet));
            exec("UPDATE tracks SET file_hash = 'another' WHERE id = '" + id.toStdString() + "'");
            break;
    }
    ASSERT_EQ(statusOf(id), c.change == Change::HashByAnother ? "running" : "pending");

    gate.open();
    ASSERT_TRUE(waitForQueueToEnd())
        << "status " << statusOf(id) << " after " << held->runs << " runs";

    // The second run measured the file as it is now, and only its figures are stored.
    EXPECT_EQ(held->runs, 2);
    const std::optional<storage::Track> row = readTrack(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->analysisStatus, AnalysisStatus::Completed);
    EXPECT_EQ(row->analysisAttempts, 0);
    EXPECT_FALSE(row->analysisFailureReason.has_value());
    const analysis::LoudnessService loudness(quelto::test::ffmpegPath());
    const auto now = loudness.analyze(quiet, 4.0);
    const auto before = loudness.analyze(loud, 12.0);
    ASSERT_TRUE(now && before);
    ASSERT_TRUE(row->lufsIntegrated.has_value());
    ASSERT_GT(*before->result.lufsIntegrated - *now->result.lufsIntegrated, 15.0);
    EXPECT_NEAR(*row->lufsIntegrated, *now->result.lufsIntegrated, 0.2);
    EXPECT_EQ(row->waveformPeaks, analysis::WaveformService().peaks(quiet).value());
    // Whoever changed the row, it describes the file measured.
    EXPECT_EQ(row->fileHash, import::partialFileHash(quiet)->hash);
    EXPECT_EQ(row->fileSize, QFileInfo(quiet).size());
    ASSERT_TRUE(row->durationSeconds.has_value());
    EXPECT_NEAR(*row->durationSeconds, 4.0, 0.1);

    // One line says the first run's outcome was dropped; it is neither stored nor reported.
    expectOneDroppedRunThenOneResult(log);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, AnalysisOutlived,
    testing::Values(OutlivedCase{"ImportInPlace", Change::ImportInPlace, false},
                    OutlivedCase{"ImportInPlaceAfterAFailure", Change::ImportInPlace, true},
                    OutlivedCase{"WatchedRescan", Change::WatchedRescan, false},
                    OutlivedCase{"RelinkToOther", Change::RelinkToOther, false},
                    OutlivedCase{"Retry", Change::Retry, false},
                    OutlivedCase{"RetryAfterAFailure", Change::Retry, true},
                    OutlivedCase{"HashByAnother", Change::HashByAnother, false}),
    [](const testing::TestParamInfo<OutlivedCase>& tested) { return tested.param.name; });

}  // namespace
}  // namespace quelto::library::test
