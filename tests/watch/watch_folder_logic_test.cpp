#include "watch/watch_folder_logic.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/preferences.h"
#include "watch/watch_test_support.h"

namespace quelto::watch {
namespace {

using test::q;
using test::tid;

namespace Logic = WatchFolderLogic;

TEST(WatchFolderLogic, PathKeysAndMembership)
{
    EXPECT_EQ(Logic::pathKey(q("/home/x/Music/./Set/../a.wav")), q("/home/x/Music/a.wav"));
    EXPECT_EQ(Logic::pathKey(q("/home/x//Music/")), q("/home/x/Music"));

    const struct {
        const char* key;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/home/x/Music/set/a.mp3", "/home/x/Music", true},
        {"/home/x/Music", "/home/x/Music", true},          // the folder itself
        {"/home/x/Music2/a.mp3", "/home/x/Music", false},  // a prefix needs the separator
        {"/home/x/music/a.mp3", "/home/x/Music", false},   // letter case counts on Linux
        {"/home/x/a.mp3", "/", true},                      // everything is inside the root
        {"/home/x/a.mp3", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " in " + c.folder);
        EXPECT_EQ(Logic::isInside(q(c.key), q(c.folder)), c.inside);
    }
    EXPECT_EQ(Logic::folderName(q("/home/x/Promos/")), q("Promos"));
    EXPECT_EQ(Logic::folderName(q("/")), q("/"));
}

TEST(WatchFolderLogic, MoveSource)
{
    const QStringList folders{q("/m/A"), q("/m/B")};
    const HashMatch removed{tid("R"), q("/m/A/old.wav"), true, {}};
    const HashMatch seenAgain{tid("S"), q("/m/A/still.wav"), false, {}};
    const HashMatch outside{tid("O"), q("/elsewhere/x.wav"), false, {}};
    const HashMatch gone1{tid("G1"), q("/m/B/gone1.wav"), false, {}};
    const HashMatch gone2{tid("G2"), q("/m/A/gone2.wav"), false, {}};
    const QSet<QString> seen{q("/m/A/still.wav")};

    EXPECT_EQ(Logic::moveSource({}, folders, seen), MoveSource::noMatch());
    EXPECT_EQ(Logic::moveSource({removed}, folders, seen), MoveSource::knownContent());
    EXPECT_EQ(Logic::moveSource({seenAgain}, folders, seen), MoveSource::knownContent());
    EXPECT_EQ(Logic::moveSource({outside}, folders, seen), MoveSource::knownContent());
    EXPECT_EQ(Logic::moveSource({removed, seenAgain, gone1, gone2}, folders, seen),
              MoveSource::relink(tid("G1")));
    // With nothing seen, a live match inside a folder qualifies.
    EXPECT_EQ(Logic::moveSource({seenAgain}, folders, {}), MoveSource::relink(tid("S")));
}

TEST(WatchFolderLogic, MissingAndOutsideTracks)
{
    const std::vector<LibraryFile> files{
        {tid("seen"), q("/m/A/seen.wav"), false, false},
        {tid("gone"), q("/m/A/sub/gone.wav"), false, false},
        {tid("goneUnreachable"), q("/m/A/u.wav"), false, true},
        {tid("removed"), q("/m/A/removed.wav"), true, false},
        {tid("outside"), q("/m/A2/x.wav"), false, false},
        {tid("outsideRemoved"), q("/other/y.wav"), true, false},
    };
    const QStringList folders{q("/m/A")};
    const QSet<QString> seen{q("/m/A/seen.wav")};

    EXPECT_EQ(Logic::missingTrackIDs(files, folders, seen),
              (std::vector<TrackId>{tid("gone"), tid("goneUnreachable")}));
    EXPECT_EQ(Logic::missingTrackIDs(files, folders, {}),
              (std::vector<TrackId>{tid("seen"), tid("gone"), tid("goneUnreachable")}));
    EXPECT_EQ(Logic::trackIDsOutsideFolders(files, folders), std::vector<TrackId>{tid("outside")});
    EXPECT_EQ(
        Logic::trackIDsOutsideFolders(files, {}),
        (std::vector<TrackId>{tid("seen"), tid("gone"), tid("goneUnreachable"), tid("outside")}));
}

TEST(WatchFolderLogic, FolderNames)
{
    const QStringList folders{q("/A/Demos/"), q("/B/Demos"), q("/C/Stems")};
    EXPECT_EQ(Logic::folderNames({q("/C/Stems/1.wav"), q("/C/Stems/2.wav"), q("/C/Stems/x/3.wav")},
                                 folders),
              QStringList{q("Stems")});
    EXPECT_EQ(Logic::folderNames(
                  {q("/B/Demos/1.wav"), q("/A/Demos/2.wav"), q("/C/Stems/3.wav"), q("/D/4.wav")},
                  folders),
              (QStringList{q("Demos"), q("Stems")}));
}

TEST(WatchFolderLogic, Summaries)
{
    const struct {
        qsizetype count;
        QStringList names;
        const char* missing;
        const char* added;
    } cases[] = {
        {0, {}, "0 files missing.", "0 new files."},
        {1, {q("Stems")}, "1 file missing from Stems.", "1 new file in Stems."},
        {12,
         {q("A"), q("B"), q("C")},
         "12 files missing from 3 folders.",
         "12 new files in 3 folders."},
        {2, {q("A"), q("B")}, "2 files missing from 2 folders.", "2 new files in 2 folders."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        EXPECT_EQ(Logic::missingSummary(c.count, c.names), q(c.missing));
        EXPECT_EQ(Logic::newFilesSummary(c.count, c.names), q(c.added));
    }
}

TEST(WatchFolderLogic, LastScanLabel)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    const QDateTime now(QDate(2025, 3, 3), QTime(20, 0), berlin);
    const struct {
        std::optional<QString> stored;
        const char* label;
    } cases[] = {
        {std::nullopt, "Not scanned yet"},
        {q("yesterday"), "Not scanned yet"},
        {q("2025-03-03T16:05:00Z"), "Today 17:05"},
        {q("2025-03-02T22:59:00Z"), "2 Mar 2025 23:59"},  // yesterday 23:59 local time
        {q("2024-12-25T09:30:00Z"), "25 Dec 2024 10:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Logic::lastScanLabel(c.stored, now, berlin), q(c.label));
    }
}

TEST(WatchFolderLogic, WatchOnImportDefaultsToTrue)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(q("settings.json")));
    const QString key = q("quelto.watchedFolders.watchOnImport");
    EXPECT_TRUE(Logic::watchOnImport(preferences));
    preferences.setValue(key, false);
    EXPECT_FALSE(Logic::watchOnImport(preferences));
    preferences.setValue(key, true);
    EXPECT_TRUE(Logic::watchOnImport(preferences));
}

TEST(WatchFolderLogic, OverlapMessages)
{
    const QStringList stored{q("/home/p/Music/Promos"), q("/home/p/Stems/")};
    const struct {
        const char* path;
        std::optional<QString> message;
    } cases[] = {
        {"/home/p/Music/Promos", q("This folder is already watched.")},
        {"/home/p/Music/Promos/", q("This folder is already watched.")},
        {"/home/p/Music/Promos/2024", q("This folder is already watched (inside Promos).")},
        {"/home/p/Music", q("This folder already contains a watched folder (Promos).")},
        {"/home/p",
         q("This folder already contains a watched folder (Promos).")},  // the first overlap
                                                                         // decides
        {"/home/p/Stems/x/../y", q("This folder is already watched (inside Stems).")},
        {"/home/p/Music/promos", std::nullopt},  // another folder on a case-sensitive disk
        {"/home/p/Music/Promos2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Logic::overlapMessage(q(c.path), stored), c.message);
    }
    EXPECT_EQ(Logic::overlapMessage(q("/anything"), {}), std::nullopt);
}

}  // namespace
}  // namespace quelto::watch
