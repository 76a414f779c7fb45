/*
 * Runs the import service over small generated audio files and a library database, then checks the
 * returned ImportProgress, the rows left behind and what the store was told. Tests on the
 * fixture's own service call run(), which imports on the calling thread and then delivers the
 * queued publications. Two tests put a separate service on its own thread, ask for runs through
 * requestImport() and read the results from importFinished while pumping events. Probe, mount
 * table, FFmpeg names and the ffmpeg program are replaced where a test needs a certain outcome,
 * such as a timeout or a cloud mount.
 */
#include "import/import_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include "import/import_minimum_duration.h"
#include "platform/ffmpeg_library.h"
#include "support/fake_executable.h"
#include "support/tag_fixtures.h"
#include "support/generated_audio.h"
#include "support/import_fixture.h"
#include "support/service_thread.h"
#include "support/storage_fixture.h"
#include "support/write_lock_holder.h"

namespace quelto::import {
namespace {

using test::AudioSpec;

// Copies each publication into published as its signal arrives, so a test can check the whole
// sequence and not only the store's last state.
class ImportServiceTest : public ImportTest {
protected:
    ImportServiceTest()
    {
        // The handler dereferences importProgress(), so a test on this fixture must not clear the
        // store's progress: clearing notifies too, and there would be no value to copy.
        QObject::connect(&store, &ImportSessionStore::importProgressChanged, &store,
                         [this] { published.push_back(*store.importProgress()); });
    }

    // Imports on the calling thread and returns the final progress. The publications wait in the
    // event queue meanwhile, so published is complete only once this has returned. Pass cancelled
    // to learn whether the run was cut short.
    ImportProgress run(const QStringList& roots, const CancelToken& cancel = {},
                       bool* cancelled = nullptr)
    {
        const ImportProgress last = service.importFiles(roots, artworkFolder(), cancel, cancelled);
        QCoreApplication::processEvents();  // deliver the queued publications
        return last;
    }

    // Files of 2 s each, one tone per file so that contents differ.
    void makeShortFiles(const QStringList& names)
    {
        std::vector<AudioSpec> specs;
        int frequency = 300;
        for (const QString& name : names) {
            // The increment comes first, so the tones are 340, 380, 420 and so on. Equal contents
            // could make two files count as one track.
            specs.push_back({name, frequency += 40, 2.0, {}, false});
        }
        make(specs);
    }

    // Declared before service, which is given its address: members are destroyed in reverse order,
    // so the store outlives the service.
    ImportSessionStore store;
    ImportService service{library.manager(), reader, preferences, &store};
    std::vector<ImportProgress> published;
};

// Puts one file of each kind under a single root: two long tracks, a short one, a text posing as
// MP3, hidden entries, a file of another type and one on a cloud mount. Each must end up in its
// own list or be left out entirely.
TEST_F(ImportServiceTest, FolderRunSortsEveryFileAndPublishesAfterEachOne)
{
    // With a minimum of 30 s the files of 31 s pass and the one of 2 s counts as a likely sample.
    preferences.setValue(kMinimumDurationKey.toString(), QStringLiteral("30"));
    // The only file with tags and with the last field set, so the label row and the single artwork
    // row expected below come from it.
    AudioSpec tagged{QStringLiteral("album/a.mp3"),
                     440,
                     31.0,
                     {{QStringLiteral("publisher"), QStringLiteral("Deep Records")},
                      {QStringLiteral("genre"), QStringLiteral("House")}},
                     true};
    make({tagged,
          {QStringLiteral("album/b.flac"), 500, 31.0, {}, false},
          {QStringLiteral("short.mp3"), 600, 2.0, {}, false},
          {QStringLiteral(".hidden.mp3"), 700, 31.0, {}, false},
          {QStringLiteral(".cache/x.mp3"), 800, 31.0, {}, false}});
    ASSERT_FALSE(
        test::writeFile(files.path(), QStringLiteral("fake.mp3"), "not audio at all").isEmpty());
    ASSERT_FALSE(test::writeFile(files.path(), QStringLiteral("notes.txt"), "x").isEmpty());
    QDir(files.path()).mkpath(QStringLiteral("cloud"));
    ASSERT_FALSE(
        test::writeFile(filePath(QStringLiteral("cloud")), QStringLiteral("c.mp3"), "x").isEmpty());
    // One line in the format of Linux's mountinfo that declares the cloud folder an rclone FUSE
    // mount. The folder really lies on the local disk; only this table makes c.mp3 cloud-hosted.
    const QByteArray mountinfo = "36 35 0:40 / " +
                                 QFile::encodeName(filePath(QStringLiteral("cloud"))) +
                                 " rw - fuse.rclone remote: rw\n";
    service.setMountTableSource([mountinfo] { return MountTable::parse(mountinfo); });

    const ImportProgress last = run({files.path()});
    EXPECT_TRUE(last.isDone);
    // Counts a.mp3, b.flac, short.mp3 and fake.mp3. The hidden entries and notes.txt appear
    // nowhere, and the cloud file is listed as skipped without being part of the total.
    EXPECT_EQ(last.total, 4);
    EXPECT_EQ(last.processed, 4);
    EXPECT_EQ(last.imported, 2);
    EXPECT_EQ(last.duplicates, 0);
    EXPECT_TRUE(last.failed.isEmpty());
    EXPECT_EQ(last.skippedLikelySamples, QStringList{filePath(QStringLiteral("short.mp3"))});
    EXPECT_EQ(last.skippedNonAudio, QStringList{filePath(QStringLiteral("fake.mp3"))});
    EXPECT_EQ(last.skippedCloudHosted, QStringList{filePath(QStringLiteral("cloud/c.mp3"))});
    EXPECT_TRUE(last.currentFileName.isEmpty());

    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE analysis_status = 'pending'"), 2);
    EXPECT_EQ(queryText("SELECT name || '|' || genres FROM labels"), "Deep Records|House");
    EXPECT_EQ(artworkRows().size(), 1);
    // Rows and files must match both ways: no picture on disk without a row and no row without its
    // picture.
    EXPECT_EQ(artworkRows(), artworkFiles());

    // Before and after each file, then once done.
    ASSERT_EQ(published.size(), 9u);
    // Publications come in pairs, so file 2 owns entries 4 and 5 with processed at 2 and then 3.
    // Four pairs and the final one make the 9 asserted above.
    for (int file = 0; file < 4; ++file) {
        const ImportProgress& before = published[static_cast<size_t>(2 * file)];
        const ImportProgress& after = published[static_cast<size_t>(2 * file + 1)];
        EXPECT_EQ(before.processed, file);
        EXPECT_EQ(after.processed, file + 1);
        EXPECT_FALSE(before.currentFileName.isEmpty());
        EXPECT_EQ(after.currentFileName, before.currentFileName);
        // The cloud file is already listed after the first file, so it is not found out one by one
        // as the others are.
        EXPECT_EQ(after.skippedCloudHosted.size(), 1);
    }
    EXPECT_EQ(published.back(), last);
    EXPECT_EQ(*store.importProgress(), last);
}

// A backup tool or a database browser holds the library's write lock for a while: every
// file's write (which reads before it writes) waits for the lock and goes through once it is
// released.
TEST_F(ImportServiceTest, ALockHeldByAnotherProcessIsWaitedOut)
{
    // The generated files last 2 s. Without this setting the default minimum of 60 s would sort
    // them out as likely samples before anything is written.
    preferences.setValue(kMinimumDurationKey.toString(), QStringLiteral("off"));
    makeShortFiles({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
    // One file is there already: its second import reads the row and writes nothing.
    ASSERT_EQ(run({filePath(QStringLiteral("a.mp3"))}).imported, 1);
    // The lock is held for 2.5 s from another process. It must be in place before run() starts, or
    // the writes would have nothing to wait for.
    testing_support::WriteLockHolder holder(pool().path(), std::chrono::milliseconds(2500));
    ASSERT_TRUE(holder.start()) << holder.output().toStdString();
    const ImportProgress last = run({files.path()});
    EXPECT_TRUE(holder.waitUntilReleased()) << holder.output().toStdString();
    EXPECT_TRUE(last.isDone);
    EXPECT_TRUE(last.failed.isEmpty()) << last.failed.first().error.toStdString();
    // b.mp3 and c.mp3 are new, while a.mp3 was imported before the lock was taken and counts as
    // the duplicate.
    EXPECT_EQ(last.imported, 2);
    EXPECT_EQ(last.duplicates, 1);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE analysis_status = 'pending'"), 3);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM held_elsewhere"), 1);
}

TEST_F(ImportServiceTest, SecondRunOverTheSameFolderWritesNothing)
{
    preferences.setValue(kMinimumDurationKey.toString(), QStringLiteral("off"));
    makeShortFiles({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("sub/c.mp3")});
    ASSERT_EQ(run({files.path()}).imported, 3);
    // Marks the rows with a value no import would write. If the second run updated a row's time,
    // the mark would be gone and the last count would fall below 3.
    exec("UPDATE tracks SET updated_at = 'before'");
    const ImportProgress second = run({files.path()});
    EXPECT_EQ(second.imported, 0);
    EXPECT_EQ(second.duplicates, 3);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE updated_at = 'before'"), 3);
}

// Only the texts "30" and "off" change the minimum. A missing key, an unknown text and even the
// number 30 in place of the text give 60 seconds.
TEST_F(ImportServiceTest, MinimumDurationSetting)
{
    struct Case {
        const char* name;
        QVariant stored;
        ImportMinimumDuration expected;
    };
    const Case cases[] = {
        {"absent", QVariant(), ImportMinimumDuration::Sixty},
        {"30", QStringLiteral("30"), ImportMinimumDuration::Thirty},
        {"off", QStringLiteral("off"), ImportMinimumDuration::Off},
        {"60", QStringLiteral("60"), ImportMinimumDuration::Sixty},
        {"unknown text", QStringLiteral("45"), ImportMinimumDuration::Sixty},
        {"a number", QVariant(30), ImportMinimumDuration::Sixty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An invalid QVariant stands for a key that is not stored. It has to be removed, not set,
        // because the preferences object is shared by the cases.
        if (c.stored.isValid()) {
            preferences.setValue(kMinimumDurationKey.toString(), c.stored);
        } else {
            preferences.remove(kMinimumDurationKey.toString());
        }
        EXPECT_EQ(currentMinimumDuration(preferences), c.expected);
    }
}

// No minimum is stored, so 60 s applies. The limit itself passes (60.0), anything below is a
// likely sample (59.9), and a file whose length the probe cannot tell gets the benefit of the
// doubt.
TEST_F(ImportServiceTest, DurationsAtTheMinimumOrUnknownAreImported)
{
    makeShortFiles(
        {QStringLiteral("equal.mp3"), QStringLiteral("unknown.mp3"), QStringLiteral("under.mp3")});
    // Replaces only the measured duration. The files still have to exist, since the run finds them
    // by scanning the folder.
    service.setProbe([](const QString& path, const CancelToken&) {
        if (path.endsWith(QStringLiteral("equal.mp3"))) {
            return ProbeOutcome::audio(60.0);
        }
        if (path.endsWith(QStringLiteral("unknown.mp3"))) {
            return ProbeOutcome::audio(std::nullopt);
        }
        return ProbeOutcome::audio(59.9);
    });
    const ImportProgress last = run({files.path()});
    EXPECT_EQ(last.imported, 2);
    EXPECT_EQ(last.skippedLikelySamples, QStringList{filePath(QStringLiteral("under.mp3"))});
}

// Mixes two files that fail in different ways with two good ones. The failures must be listed in
// file order, the good files imported, and the row of a track imported earlier left as it was.
TEST_F(ImportServiceTest, FailedFilesAreListedAndTheRunGoesOn)
{
    preferences.setValue(kMinimumDurationKey.toString(), QStringLiteral("off"));
    makeShortFiles({QStringLiteral("1.mp3"), QStringLiteral("2-locked.mp3"),
                    QStringLiteral("3-slow.mp3"), QStringLiteral("4.mp3")});
    const QString locked = filePath(QStringLiteral("2-locked.mp3"));
    // Imported once while still readable, so that a row exists which the later failure could
    // damage.
    ASSERT_EQ(run({locked}).imported, 1);
    // Gives the row a recognisable time and a rating; both must survive the failed second import.
    exec("UPDATE tracks SET updated_at = 'before', star_rating = 3");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    // Only the slow file gets a made-up timeout. The others go through the real probe, so the
    // locked file's error comes from actually trying to open it.
    service.setProbe([](const QString& path, const CancelToken& cancel) {
        return path.endsWith(QStringLiteral("slow.mp3"))
                   ? ProbeOutcome::timedOut()
                   : probeAudioFile(path, kProbeDeadline, cancel);
    });

    ImportProgress last;
    {
        // Root may open a file of mode 0 regardless, and then the locked file would not fail. The
        // override is dropped for the run alone and comes back at the end of the block.
        storage::WithoutFileOverride asUser;
        last = run({files.path()});
    }
    EXPECT_TRUE(last.isDone);
    EXPECT_EQ(last.imported, 2);
    ASSERT_EQ(last.failed.size(), 2);
    EXPECT_EQ(last.failed[0].path, locked);
    EXPECT_EQ(last.failed[0].error,
              QStringLiteral("Could not open 2-locked.mp3: Permission denied"));
    EXPECT_EQ(
        last.failed[1],
        (ImportFailure{filePath(QStringLiteral("3-slow.mp3")),
                       QStringLiteral("Probe timed out after 15s (unresponsive volume or file)")}));
    EXPECT_EQ(
        queryInt("SELECT COUNT(*) FROM tracks WHERE updated_at = 'before' AND star_rating = 3"), 1);
    // The locked file's earlier row plus 1.mp3 and 4.mp3; the slow file leaves none.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 3);
}

// Without the FFmpeg libraries the real probe cannot read any file: each is listed with the
// cause and nothing is imported or skipped as not audio.
TEST_F(ImportServiceTest, WithoutTheFfmpegLibrariesEachFileFailsWithTheCause)
{
    preferences.setValue(kMinimumDurationKey.toString(), QStringLiteral("off"));
    makeShortFiles({QStringLiteral("1.mp3"), QStringLiteral("2.mp3")});
    ffmpeg::Sonames sonames = ffmpeg::defaultSonames();
    // Only the format library gets a name that cannot be loaded; the other entries keep their
    // defaults. The override below must stay in scope until the run has ended.
    sonames[static_cast<std::size_t>(ffmpeg::Library::Format)] = "libavformat.so.0-not-installed";
    const ffmpeg::ScopedSonamesOverride missing(sonames);

    const ImportProgress last = run({files.path()});
    EXPECT_TRUE(last.isDone);
    EXPECT_EQ(last.imported, 0);
    EXPECT_TRUE(last.skippedNonAudio.isEmpty());
    ASSERT_EQ(last.failed.size(), 2);
    for (const ImportFailure& failure : last.failed) {
        // Compares the beginning only, because what follows the colon is the loader's own message.
        EXPECT_TRUE(failure.error.startsWith(
            QStringLiteral("FFmpeg library libavformat.so.0-not-installed could not be loaded: ")))
            << failure.error.toStdString();
    }
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 0);
}

// The user's cancel during the third of five files: the third is probed, imported and counted
// like any other, then the run ends.
TEST_F(ImportServiceTest, CancelLetsTheFileUnderWayFinishAndStopsBeforeTheNext)
{
    preferences.setValue(kMinimumDurationKey.toString(), QStringLiteral("off"));
    makeShortFiles({QStringLiteral("1.mp3"), QStringLiteral("2.mp3"), QStringLiteral("3.mp3"),
                    QStringLiteral("4.mp3"), QStringLiteral("5.mp3")});
    // Copies of a token share one state: the copy in the probe below cancels the run that was
    // given this one.
    const CancelToken cancel;
    service.setProbe([cancel](const QString& path, const CancelToken& fileCancel) {
        if (path.endsWith(QStringLiteral("3.mp3"))) {
            cancel.cancel();  // while the third file is under way
        }
        // Passes on the token meant for this file, not the one just cancelled. With the latter the
        // third probe could stop early, and the file would not be imported.
        return probeAudioFile(path, kProbeDeadline, fileCancel);
    });
    storage::LogCapture log;
    bool cancelled = false;
    const ImportProgress last = run({files.path()}, cancel, &cancelled);
    EXPECT_TRUE(cancelled);
    // A cancelled run never counts as done, even though its last progress is returned and
    // published like that of a full run.
    EXPECT_FALSE(last.isDone);
    EXPECT_EQ(last.processed, 3);
    EXPECT_EQ(last.imported, 3);
    EXPECT_TRUE(last.failed.isEmpty());
    EXPECT_TRUE(last.skippedNonAudio.isEmpty());
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 3);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE file_path LIKE '%/3.mp3'"), 1);
    EXPECT_EQ(log.messages(QStringLiteral("imports"), QStringLiteral("Import cancelled")),
              QStringList{QStringLiteral("Import cancelled after 3 of 5 files")});
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(published.back(), last);
}

// One path does not exist and the other was never created either, so the scan yields no files. The
// run then publishes a single time, already done, without any pair for a file.
TEST_F(ImportServiceTest, NothingToImportIsDoneAtOnce)
{
    const ImportProgress last =
        run({filePath(QStringLiteral("missing")), filePath(QStringLiteral("song.ogg"))});
    EXPECT_TRUE(last.isDone);
    EXPECT_EQ(last.total, 0);
    ASSERT_EQ(published.size(), 1u);
}

// Queues two runs, cancels both while the first is inside its first file, then asks for a third.
// The semaphores fix the order: without them the first run might be over before the cancel
// arrives.
TEST_F(ImportServiceTest, RequestedRunsGoOneAfterAnotherOnTheWorkerThread)
{
    preferences.setValue(kMinimumDurationKey.toString(), QStringLiteral("off"));
    makeShortFiles(
        {QStringLiteral("a/1.mp3"), QStringLiteral("a/2.mp3"), QStringLiteral("b/3.mp3")});
    test::ServiceThread<ImportService> threaded(
        std::make_unique<ImportService>(library.manager(), reader, preferences, &store));
    // entered tells the test that 1.mp3 is being probed; release holds the worker there until the
    // cancel has been given. Both waits have a limit of 10 s, so a broken run fails the test and
    // does not hang it.
    QSemaphore entered, release;
    threaded->setProbe([&](const QString& path, const CancelToken&) {
        if (path.endsWith(QStringLiteral("1.mp3"))) {
            entered.release();
            release.tryAcquire(1, 10000);
        }
        return probeAudioFile(path, kProbeDeadline, CancelToken());
    });
    // Results come back to this thread through a queued connection, as they would to the app.
    QObject receiver;
    // Filled by the queued slot on this thread only, so it needs no lock.
    std::vector<std::pair<ImportProgress, bool>> finished;
    QObject::connect(threaded.get(), &ImportService::importFinished, &receiver,
                     [&](const ImportProgress& progress, bool cancelled) {
                         finished.emplace_back(progress, cancelled);
                     });

    threaded->requestImport({filePath(QStringLiteral("a"))}, artworkFolder());
    threaded->requestImport({filePath(QStringLiteral("b"))}, artworkFolder());
    ASSERT_TRUE(entered.tryAcquire(1, 10000));
    // Both runs: the first after its current file, which it imports; the second at once.
    threaded->cancelImport();
    // Must come after the cancel. Released earlier, the worker could go on to 2.mp3 before it sees
    // the cancel, and processed would be 2.
    release.release();
    // Not affected; the store follows it.
    store.followImportRun(threaded->requestImport({filePath(QStringLiteral("b"))}, artworkFolder()),
                          ImportProgress::starting());

    QDeadlineTimer deadline(30000);
    // The finish signals are queued to this thread and arrive only while events are processed, so
    // merely sleeping here would run into the deadline.
    while (finished.size() < 3 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_TRUE(finished[0].second);
    // a/1.mp3 was under way and is completed; a/2.mp3 is never started.
    EXPECT_EQ(finished[0].first.processed, 1);
    EXPECT_EQ(finished[0].first.imported, 1);
    EXPECT_TRUE(finished[1].second);
    EXPECT_EQ(finished[1].first.processed, 0);
    EXPECT_FALSE(finished[2].second);
    EXPECT_TRUE(finished[2].first.isDone);
    // a/1.mp3 from the first run and b/3.mp3 from the third. The second run, for the same folder
    // b, ended before touching its file.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 2);

    // Delivers store publications that may still be queued when the third finish signal ends the
    // loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.importProgress().has_value());
    EXPECT_TRUE(store.importProgress()->isDone);
}

// Quitting (or resetting the library) does not wait for the file under way.
TEST_F(ImportServiceTest, StopEndsASlowFlacReadAtOnceAndWritesNothingOfIt)
{
    preferences.setValue(kMinimumDurationKey.toString(), QStringLiteral("off"));
    makeShortFiles({QStringLiteral("slow.flac")});
    // The tag run says it started, then takes a minute; the read's own limit is 20 s.
    const QString started = filePath(QStringLiteral("ffmpeg-started"));
    // The script writes its process id and then replaces itself with sleep through exec. The id
    // stays the same, so the number in the file belongs to the very process that must be gone at
    // the end.
    const QString fake = test::writeScript(
        settingsDir.path(), QStringLiteral("ffmpeg"),
        QStringLiteral("echo $$ > '%1'\nexec sleep 60").arg(started));
    MetadataReader slowReader([fake] { return std::optional<QString>(fake); }, &preferences);
    slowReader.setFfmpegLimits({std::chrono::seconds(20), std::chrono::seconds(5)});
    test::ServiceThread<ImportService> threaded(
        std::make_unique<ImportService>(library.manager(), slowReader, preferences, &store));
    QObject receiver;
    std::optional<std::pair<ImportProgress, bool>> finished;
    QObject::connect(threaded.get(), &ImportService::importFinished, &receiver,
                     [&](const ImportProgress& progress, bool cancelled) {
                         finished.emplace(progress, cancelled);
                     });

    threaded->requestImport({files.path()}, artworkFolder());
    QDeadlineTimer deadline(20000);
    // Waits for content, not for the file: the shell creates it empty before echo writes the id.
    while (!QFileInfo(started).size() && !deadline.hasExpired()) {
        QThread::msleep(10);
    }
    ASSERT_GT(QFileInfo(started).size(), 0) << "the tag run never started";
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    threaded->stopImport();
    deadline.setRemainingTime(15000);
    while (!finished && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(finished) << "the run did not end after its cancel";
    // Far below the read's limit: the ffmpeg run ended on the stop.
    EXPECT_LT(sinceCancel.elapsed(), 10000);
    // Unlike cancelImport(), which lets the current file finish and counts it, a stop drops it:
    // not processed, not failed, no row.
    EXPECT_TRUE(finished->second);
    EXPECT_EQ(finished->first.processed, 0);
    EXPECT_TRUE(finished->first.failed.isEmpty());
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 0);
    const pid_t child = QString::fromLatin1(test::readFile(started)).trimmed().toInt();
    // toInt() gives 0 for unreadable text, and kill() with 0 would address the test's own process
    // group, so the id must be positive first.
    ASSERT_GT(child, 0);
    // Signal 0 sends nothing and only asks whether the process exists. A child that ended but was
    // not yet waited for would still be found, so -1 also shows that it was reaped.
    EXPECT_EQ(::kill(child, 0), -1);
}

// A name that does not survive the way through QString cannot be opened by Qt. The run must report
// it with advice and still import its neighbour.
TEST_F(ImportServiceTest, NamesThatAreNotUtf8AreListedAsFailed)
{
    preferences.setValue(kMinimumDurationKey.toString(), QStringLiteral("off"));
    makeShortFiles({QStringLiteral("good.mp3"), QStringLiteral("latin1.mp3")});
    // A Latin-1 name made by its bytes, as an old disk would hold it.
    const QByteArray latin1 = QFile::encodeName(files.path()) + "/Caf\xe9 del Mar.mp3";
    // Removal by Qt file names would miss the renamed file for the same reason. The guard runs
    // even when an ASSERT leaves the test early.
    const auto cleanUp = qScopeGuard([&] { quelto::test::removeContentsByRawNames(files.path()); });
    // Uses the C call because it takes raw bytes; a QString could not carry the single byte E9 as
    // a name.
    ASSERT_EQ(::rename(QFile::encodeName(filePath(QStringLiteral("latin1.mp3"))).constData(),
                       latin1.constData()),
              0);

    const ImportProgress last = run({files.path()});
    EXPECT_TRUE(last.isDone);
    EXPECT_EQ(last.total, 2);
    EXPECT_EQ(last.processed, 2);
    EXPECT_EQ(last.imported, 1);
    ASSERT_EQ(last.failed.size(), 1);
    // The listed path is for display only: the bad byte appears as U+FFFD, so it does not lead
    // back to the file.
    EXPECT_EQ(last.failed[0].path, filePath(QStringLiteral("Caf\uFFFD del Mar.mp3")));
    EXPECT_EQ(last.failed[0].error,
              QStringLiteral("The file name is not valid UTF-8, so the file cannot be opened. "
                             "Rename it and import it again."));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks"), 1);
}

}  // namespace
}  // namespace quelto::import
