#include "watch/watched_folder_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include "import/partial_hash.h"
#include "platform/preferences.h"
#include "support/number_text.h"
#include "support/storage_fixture.h"
#include "support/restrict_false_positive.h"
#include "watch/volume_path.h"
#include "watch/watch_test_support.h"

namespace quelto::watch {
namespace {

using test::q;
using test::tid;

using test::TrackRow;

class WatchScanTest : public storage::StorageTest {
protected:
    QString path(const QString& relative) const { return m_disk.filePath(relative); }
    QString path(const char* relative) const { return path(q(relative)); }
    QString audio(const char* relative, int variant = 0)
    {
        return test::writeFileAt(path(relative), test::wavBytes(variant));
    }
    QString folder(const char* relative)
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    // Watches an existing folder, later folders after earlier ones.
    void watch(const QString& folderPath) { watchRow(folderPath, test::bookmarkOf(folderPath)); }
    void watchRow(const QString& displayPath, const QByteArray& bookmark)
    {
        QUELTO_NO_FALSE_RESTRICT(
            const std::string id = "F" + quelto::testing_support::num(m_folders++);)
        const std::string added =
            "2026-01-0" + quelto::testing_support::num(m_folders) + "T00:00:00Z";
        ASSERT_TRUE(pool().write([&](SQLite::Database& db) {
            SQLite::Statement st(db,
                                 "INSERT INTO watched_folders (id, bookmark, display_path, "
                                 "added_at) VALUES (?, ?, ?, ?)");
            st.bind(1, id);
            st.bind(2, bookmark.constData(), static_cast<int>(bookmark.size()));
            st.bind(3, displayPath.toStdString());
            st.bind(4, added);
            st.exec();
        }));
    }
    void insert(const TrackRow& row) { exec(test::insertTrackSql(row)); }
    // A library track for an existing file, with its size and content hash.
    void insertFor(const char* id, const QString& filePath, const QString& status = q("completed"))
    {
        const auto fingerprint = import::partialFileHash(filePath);
        ASSERT_TRUE(fingerprint.has_value());
        insert({q(id), filePath, QFileInfo(filePath).size(), status, fingerprint->hash});
    }
    static QString hashOf(const QString& filePath)
    {
        return import::partialFileHash(filePath)->hash;
    }
    std::string column(const char* id, const char* name)
    {
        return queryText(std::string("SELECT IFNULL(") + name + ", '-') FROM tracks WHERE id = '" +
                         id + "'");
    }
    WatchScanPlan scan()
    {
        return WatchedFolderService(library.sharedPool(), &m_preferences, m_environment).scan();
    }

    QTemporaryDir m_disk;
    QTemporaryDir m_settingsDir;
    Preferences m_preferences{m_settingsDir.filePath(q("settings.json"))};
    WatchEnvironment m_environment = test::testEnvironment();
    int m_folders = 0;
};

TEST_F(WatchScanTest, FindsNewAudioFilesAndStampsTheFolder)
{
    const QString music = folder("Music");
    const QString known = audio("Music/known.wav", 1);
    const QString fresh = audio("Music/new.wav", 2);
    const QString deep = audio("Music/Sub/Deep/other.flac", 3);
    test::writeFileAt(path("Music/notes.txt"), "x");
    test::writeFileAt(path("Music/.hidden.wav"), test::wavBytes(4));
    insertFor("known", known);
    watch(music);

    const WatchScanPlan plan = scan();
    WatchScanPlan expected;
    expected.newFilePaths = {fresh, deep};
    expected.watchedPaths = {music};
    expected.scannedPaths = {music};
    expected.folderCount = 1;
    EXPECT_EQ(plan, expected);
    EXPECT_EQ(queryText("SELECT last_scanned_at FROM watched_folders"),
              test::kNowText.toStdString());

    // The same on the thread pool.
    EXPECT_EQ(WatchedFolderService(library.sharedPool(), &m_preferences, m_environment)
                  .scanAsync()
                  .result(),
              expected);
}

TEST_F(WatchScanTest, UpdatesTracksWhoseFilesAreFoundAgainOrChanged)
{
    const QString music = folder("Music");
    insertFor("back", audio("Music/back.wav", 1), q("unreachable"));
    insert({q("unsized"), audio("Music/unsized.wav", 2), std::nullopt});
    insert({q("unsizedBack"), audio("Music/unsizedBack.wav", 3), std::nullopt, q("unreachable")});
    insert({q("changed"), audio("Music/changed.wav", 4), 5});
    insert({q("removed"), audio("Music/removed.wav", 5), 5, q("completed"), {}, true});
    watch(music);

    const WatchScanPlan plan = scan();
    EXPECT_TRUE(plan.newFilePaths.isEmpty());  // a removed track's file is no candidate
    EXPECT_EQ(plan.reanalyzedCount, 1);
    EXPECT_EQ(plan.relinkedCount, 2);
    EXPECT_TRUE(plan.missingTrackIds.empty());

    const std::string size = quelto::testing_support::num(test::wavBytes().size());
    EXPECT_EQ(column("back", "analysis_status"), "pending");
    EXPECT_EQ(column("unsized", "file_size"), size);
    EXPECT_EQ(column("unsized", "analysis_status"), "completed");
    EXPECT_EQ(column("unsizedBack", "file_size"), size);
    EXPECT_EQ(column("unsizedBack", "analysis_status"), "pending");
    EXPECT_EQ(column("changed", "file_size"), size);
    EXPECT_EQ(column("changed", "analysis_status"), "pending");
    EXPECT_EQ(column("removed", "file_size"), "5");
}

TEST_F(WatchScanTest, MatchesCandidatesByContent)
{
    const QString music = folder("Music");
    const QString moved = audio("Music/New/moved.wav", 1);
    const QString movedCopy = audio("Music/New/moved copy.wav", 1);
    const QString ofRemoved = audio("Music/ofRemoved.wav", 2);
    const QString duplicate = audio("Music/duplicate.wav", 3);
    const QString original = audio("Music/original.wav", 3);
    const QString sameStart = audio("Music/sameStart.wav", 5);
    insert({q("moved"), path("Music/Old/moved.wav"), QFileInfo(moved).size(), q("unreachable"),
            hashOf(moved)});
    insert({q("removed"), path("Music/gone.wav"), QFileInfo(ofRemoved).size(), q("completed"),
            hashOf(ofRemoved), true});
    insertFor("original", original);
    // Equal partial hash but another size: not the same content.
    insert({q("longer"), path("Music/longer.wav"), QFileInfo(sameStart).size() + 1, q("completed"),
            hashOf(sameStart)});
    watch(music);

    const WatchScanPlan plan = scan();
    EXPECT_EQ(plan.newFilePaths, QStringList{sameStart});
    EXPECT_EQ(plan.relinkedCount, 1);
    EXPECT_EQ(column("moved", "file_path"), path("Music/New/moved copy.wav").toStdString());
    EXPECT_EQ(column("moved", "analysis_status"), "pending");
    // Only the track whose file vanished from its place is missing; the moved one is not.
    EXPECT_EQ(plan.missingTrackIds, std::vector<TrackId>{tid("longer")});
    EXPECT_EQ(plan.missingMessage, q("1 file missing from Music."));
    (void)movedCopy;
    (void)duplicate;
}

TEST_F(WatchScanTest, FindsMissingTracksInsideAndOutsideTheFolders)
{
    const QString music = folder("Music");
    audio("Music/here.wav", 1);
    insertFor("here", path("Music/here.wav"));
    insert({q("goneInside"), path("Music/gone.wav"), 10});
    insert({q("goneAlready"), path("Music/goneAlready.wav"), 10, q("unreachable")});
    insert({q("goneOutside"), path("Elsewhere/gone.wav"), 10});
    insertFor("presentOutside", audio("Elsewhere/present.wav", 2));
    insertFor("backOutside", audio("Elsewhere/back.wav", 3), q("unreachable"));
    insert({q("removedOutside"), path("Elsewhere/removed.wav"), 10, q("completed"), {}, true});
    watch(music);
    exec(test::trackWriteCounterSql());

    const WatchScanPlan plan = scan();
    EXPECT_EQ(plan.missingTrackIds,
              (std::vector<TrackId>{tid("goneInside"), tid("goneAlready"), tid("goneOutside")}));
    EXPECT_EQ(plan.missingMessage, q("3 files missing from Music."));
    EXPECT_EQ(plan.relinkedCount, 1);
    EXPECT_EQ(column("goneInside", "analysis_status"), "unreachable");
    EXPECT_EQ(column("goneInside", "analysis_failure_reason"),
              "File missing from the watched folder.");
    EXPECT_EQ(column("goneOutside", "analysis_status"), "unreachable");
    EXPECT_EQ(column("goneAlready", "analysis_failure_reason"), "old reason");
    EXPECT_EQ(column("backOutside", "analysis_status"), "pending");
    EXPECT_EQ(column("removedOutside", "analysis_status"), "completed");
    EXPECT_EQ(queryInt("SELECT n FROM track_writes"), 3);  // two marked missing, one found again
}

TEST_F(WatchScanTest, AMissingTrackWhoseBookmarkLeadsToItsFileIsRelinked)
{
    const QString music = folder("Music");
    const QString elsewhere = audio("Elsewhere/renamed.wav", 1);
    insert({q("t"), path("Music/original.wav"), 10});
    ASSERT_TRUE(pool().write([&](SQLite::Database& db) {
        SQLite::Statement st(db, "UPDATE tracks SET file_bookmark = ? WHERE id = 't'");
        const QByteArray bookmark = test::bookmarkOf(elsewhere);
        st.bind(1, bookmark.constData(), static_cast<int>(bookmark.size()));
        st.exec();
    }));
    watch(music);

    const WatchScanPlan plan = scan();
    EXPECT_TRUE(plan.missingTrackIds.empty());
    EXPECT_EQ(plan.missingMessage, std::nullopt);
    EXPECT_EQ(plan.relinkedCount, 1);
    EXPECT_EQ(column("t", "file_path"), elsewhere.toStdString());
}

TEST_F(WatchScanTest, TracksOnADriveThatIsAwayAreNeitherMissingNorFound)
{
    const QString drive = q("/media/quelto-test-nobody/Gone");
    // Outside the watched folder, so their files are looked for one by one.
    insert({q("live"), drive + q("/Other/a.wav"), 10});
    insert({q("lost"), drive + q("/Other/b.wav"), 10, q("unreachable")});
    watchRow(drive + q("/Set"),
             QByteArray("{\"version\":1,\"path\":\"/media/quelto-test-nobody/Gone/Set\"}"));
    exec(test::trackWriteCounterSql());

    WatchScanPlan plan = scan();
    EXPECT_TRUE(plan.missingTrackIds.empty());
    EXPECT_EQ(plan.relinkedCount, 0);
    EXPECT_EQ(plan.unavailableNames, QStringList{q("Set")});
    EXPECT_TRUE(plan.scannedPaths.isEmpty());
    EXPECT_EQ(queryInt("SELECT n FROM track_writes"), 0);

    // The same tracks with the drive mounted (and the folder no longer watched) are missing.
    exec("DELETE FROM watched_folders");
    m_environment.mounts = [drive] { return test::mountTable({drive}); };
    plan = scan();
    EXPECT_EQ(plan.missingTrackIds, (std::vector<TrackId>{tid("live"), tid("lost")}));
    EXPECT_EQ(plan.missingMessage, q("2 files missing."));
}

TEST_F(WatchScanTest, AFolderThatDoesNotAnswerIsUnavailableWithoutHoldingUpTheOthers)
{
    const QString hung = folder("Hung");
    const QString fine = folder("Fine");
    insertFor("inHung", audio("Hung/a.wav", 1));
    insert({q("goneFromHung"), path("Hung/gone.wav"), 10});
    const QString fresh = audio("Fine/new.wav", 2);
    watch(hung);
    watch(fine);

    const test::Gate gate;
    m_environment.folderDeadline = std::chrono::milliseconds(200);
    const auto list = m_environment.listAudioFiles;
    m_environment.listAudioFiles = [=](const QString& folderPath, const CancelToken& cancel) {
        if (folderPath == hung) {
            gate.wait();
        }
        return list(folderPath, cancel);
    };
    storage::LogCapture log;
    const WatchScanPlan plan = scan();
    gate.open();

    EXPECT_EQ(plan.unavailableNames, QStringList{q("Hung")});
    EXPECT_EQ(plan.scannedPaths, QStringList{fine});
    EXPECT_EQ(plan.newFilePaths, QStringList{fresh});
    EXPECT_TRUE(plan.missingTrackIds.empty());  // nothing of an unlisted folder is missing
    EXPECT_EQ(queryText("SELECT IFNULL(last_scanned_at, '-') FROM watched_folders WHERE id = 'F0'"),
              "-");
    EXPECT_EQ(log.messages(q("imports"), q("Hung did not answer")).size(), 1);
}

TEST_F(WatchScanTest, FilesThatVanishAreLeftOutWithOneLogLine)
{
    const QString music = folder("Music");
    const QString fresh = audio("Music/new.wav", 1);
    watch(music);
    const auto list = m_environment.listAudioFiles;
    m_environment.listAudioFiles = [=](const QString& folderPath, const CancelToken& cancel) {
        FolderListing listing = list(folderPath, cancel);
        listing.files.push_back(ListedFile{folderPath + q("/vanished.wav"), 100});
        listing.files.push_back(ListedFile{folderPath + q("/vanished too.wav"), 100});
        return listing;
    };
    storage::LogCapture log;
    const WatchScanPlan plan = scan();
    EXPECT_EQ(plan.newFilePaths, QStringList{fresh});
    EXPECT_EQ(log.messages(q("imports"), q("left out 2 files of Music")).size(), 1);
}

TEST_F(WatchScanTest, TracksInFoldersThatCannotBeReadAreNotMissing)
{
    const QString music = folder("Music");
    const QString closed = folder("Closed");
    insertFor("locked", audio("Music/Locked/a.wav", 1));
    insertFor("closed", audio("Closed/b.wav", 2));
    insert({q("gone"), path("Music/gone.wav"), 10});
    watch(music);
    watch(closed);
    const QFileDevice::Permissions open =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(path("Music/Locked"), QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::ExeOwner));  // can be entered, not read

    WatchScanPlan plan;
    {
        storage::WithoutFileOverride asUser;  // the scan's threads start without it too
        plan = scan();
    }
    QFile::setPermissions(path("Music/Locked"), open);
    QFile::setPermissions(closed, open);

    EXPECT_EQ(plan.scannedPaths, QStringList{music});
    EXPECT_EQ(plan.unavailableNames, QStringList{q("Closed")});
    EXPECT_EQ(plan.missingTrackIds, std::vector<TrackId>{tid("gone")});
    EXPECT_EQ(column("locked", "analysis_status"), "completed");
    EXPECT_EQ(column("closed", "analysis_status"), "completed");
}

TEST_F(WatchScanTest, ARescanOfAnUnchangedLibraryWritesNoTrack)
{
    const QString music = folder("Music");
    for (int i = 0; i < 6; ++i) {
        audio(QStringLiteral("Music/%1/t%2.wav").arg(i % 2).arg(i).toUtf8().constData(), i);
    }
    insertFor("outside", audio("Elsewhere/o.wav", 9));
    insert({q("removed"), path("Music/removed.wav"), 10, q("completed"), {}, true});
    insert({q("lost"), path("Music/lost.wav"), 10, q("unreachable")});
    watch(music);

    WatchScanPlan plan = scan();
    ASSERT_EQ(plan.newFilePaths.size(), 6);
    int n = 0;
    for (const QString& file : plan.newFilePaths) {
        insertFor(QStringLiteral("n%1").arg(n++).toUtf8().constData(), file);
    }
    exec(test::trackWriteCounterSql());

    plan = scan();
    EXPECT_TRUE(plan.newFilePaths.isEmpty());
    EXPECT_EQ(plan.relinkedCount, 0);
    EXPECT_EQ(plan.reanalyzedCount, 0);
    EXPECT_EQ(plan.missingTrackIds,
              std::vector<TrackId>{tid("lost")});  // reported, not written again
    EXPECT_EQ(queryInt("SELECT n FROM track_writes"), 0);
}

TEST_F(WatchScanTest, NewAudioMustBeLongEnough)
{
    const QString music = folder("Music");
    const QHash<QString, import::ProbeOutcome> probes{
        {q("60.wav"), import::ProbeOutcome::audio(60.0)},
        {q("59.9.wav"), import::ProbeOutcome::audio(59.9)},
        {q("30.wav"), import::ProbeOutcome::audio(30.0)},
        {q("unknown.wav"), import::ProbeOutcome::audio(std::nullopt)},
        {q("text.wav"), import::ProbeOutcome::notAudio()},
        {q("slow.wav"), import::ProbeOutcome::timedOut()},
    };
    int variant = 0;
    for (auto it = probes.cbegin(); it != probes.cend(); ++it) {
        audio((q("Music/") + it.key()).toUtf8().constData(), variant++);
    }
    watch(music);
    m_environment.probe = [probes](const QString& file) {
        return probes.value(QFileInfo(file).fileName());
    };

    const struct {
        std::optional<QVariant> setting;
        QStringList accepted;
    } cases[] = {
        {std::nullopt, {q("60.wav"), q("unknown.wav")}},
        {QVariant(q("60")), {q("60.wav"), q("unknown.wav")}},
        {QVariant(q("30")), {q("30.wav"), q("59.9.wav"), q("60.wav"), q("unknown.wav")}},
        {QVariant(q("off")), {q("30.wav"), q("59.9.wav"), q("60.wav"), q("unknown.wav")}},
        {QVariant(q("45")), {q("60.wav"), q("unknown.wav")}},
        {QVariant(30), {q("60.wav"), q("unknown.wav")}},  // not a text: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting->toString().toStdString() : "absent");
        if (c.setting) {
            m_preferences.setValue(q("quelto.import.minimumDuration"), *c.setting);
        } else {
            m_preferences.remove(q("quelto.import.minimumDuration"));
        }
        QStringList names;
        for (const QString& file : scan().newFilePaths) {
            names.append(QFileInfo(file).fileName());
        }
        names.sort();
        EXPECT_EQ(names, c.accepted);
    }
}

TEST_F(WatchScanTest, NoFoldersStillChecksEveryLiveTrack)
{
    insertFor("present", audio("a.wav", 1));
    insert({q("gone"), path("gone.wav"), 10});
    const WatchScanPlan plan = scan();
    WatchScanPlan expected;
    expected.missingTrackIds = {tid("gone")};
    expected.missingMessage = q("1 file missing.");
    expected.changedTrackIds = {tid("gone")};
    EXPECT_EQ(plan, expected);

    // Scanned again: still missing, already marked, so no row changes.
    expected.changedTrackIds.clear();
    EXPECT_EQ(scan(), expected);
}

TEST_F(WatchScanTest, CloudFilesAreSeenButNotCompared)
{
    const QString cloud = folder("Cloud");
    audio("Cloud/new.wav", 1);
    const QString changed = audio("Cloud/changed.wav", 2);
    insert({q("changed"), changed, 3});
    insert({q("gone"), path("Cloud/gone.wav"), 3});
    watch(cloud);
    m_environment.mounts = [cloud] { return test::mountTable({cloud}, "fuse.rclone"); };

    const WatchScanPlan plan = scan();
    EXPECT_TRUE(plan.newFilePaths.isEmpty());
    EXPECT_EQ(plan.reanalyzedCount, 0);
    EXPECT_EQ(plan.missingTrackIds, std::vector<TrackId>{tid("gone")});
    EXPECT_EQ(column("changed", "file_size"), "3");
}

TEST_F(WatchScanTest, AFolderReplacedAtItsPathGetsANewBookmark)
{
    const QString music = folder("Music");
    watch(music);
    const std::string before = queryText("SELECT hex(bookmark) FROM watched_folders");
    // Another folder at the same path (the old one, kept aside, keeps its inode).
    ASSERT_TRUE(QDir().rename(music, path("Music.old")));
    const QString fresh = audio("Music/new.wav", 1);

    const WatchScanPlan plan = scan();
    EXPECT_EQ(plan.newFilePaths, QStringList{fresh});
    EXPECT_NE(queryText("SELECT hex(bookmark) FROM watched_folders"), before);
}

TEST_F(WatchScanTest, UnreadableFolderListOrLibraryGivesTheEmptyPlan)
{
    const QString music = folder("Music");
    audio("Music/new.wav", 1);
    watch(music);
    storage::LogCapture log;

    exec("ALTER TABLE tracks RENAME COLUMN file_hash TO renamed_hash");
    EXPECT_EQ(scan(), WatchScanPlan{});
    EXPECT_EQ(log.messages(q("imports"), q("watched_folder_index_read: ")).size(), 1);
    EXPECT_EQ(queryText("SELECT IFNULL(last_scanned_at, '-') FROM watched_folders"), "-");

    exec("DROP TABLE watched_folders");
    EXPECT_EQ(scan(), WatchScanPlan{});
    EXPECT_EQ(log.messages(q("imports"), q("watched_folders_read: ")).size(), 1);
}

}  // namespace
}  // namespace quelto::watch
