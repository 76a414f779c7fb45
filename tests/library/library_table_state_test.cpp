/*
 * Checks the functions that work out what surrounds the library table: the paging buttons, the
 * count line, the row limit a scroll needs, and the notices about denied files, filtered tracks
 * and disconnected drives. They take plain values or pointers to tracks and return texts, numbers
 * or groups, so the tests need neither a model nor an event loop.
 */
#include "library/library_table_state.h"

#include <gtest/gtest.h>

#include "library/library_texts.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

using analysis::AnalysisStatus;

TEST(LibraryPaging, ButtonsFollowWhatRemains)
{
    // A button is its label and the row limit it sets when pressed.
    struct Case {
        int displayed;
        int limit;
        std::vector<PagingButton> buttons;
    };
    // What remains is displayed minus limit. Nothing left gives no button, up to 500 gives one,
    // and more gives two: 1001 - 500 = 501 offers the next page, with the limit 500 + 500 = 1000,
    // and the whole list.
    const Case cases[] = {
        {500, 500, {}},
        {0, 500, {}},
        // Showing the rest or all of the list is a limit no track that arrives later passes.
        {501, 500, {{u"Show remaining 1"_s, kAllRowsLimit}}},
        {1000, 500, {{u"Show remaining 500"_s, kAllRowsLimit}}},
        {1001, 500, {{u"Load 500 more"_s, 1000}, {u"Show all (1001)"_s, kAllRowsLimit}}},
        {1001, 1000, {{u"Show remaining 1"_s, kAllRowsLimit}}},
        {50000, 1500, {{u"Load 500 more"_s, 2000}, {u"Show all (50000)"_s, kAllRowsLimit}}},
        {50000, kAllRowsLimit, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.displayed << " displayed, limit " << c.limit);
        EXPECT_EQ(pagingButtons(c.displayed, c.limit), c.buttons);
    }
}

TEST(LibraryPaging, CountLine)
{
    EXPECT_EQ(trackCountText(std::nullopt, false, 1, 1), QStringLiteral("1 track"));
    EXPECT_EQ(trackCountText(std::nullopt, false, 0, 0), QStringLiteral("0 tracks"));
    // Without a filter only the total counts, so the 3 is ignored, and the number is written
    // without grouping. With a filter both numbers appear and the noun stays plural even for one
    // track.
    EXPECT_EQ(trackCountText(std::nullopt, false, 3, 12345), QStringLiteral("12345 tracks"));
    EXPECT_EQ(trackCountText(std::nullopt, true, 1, 1), QStringLiteral("1 of 1 tracks"));
    EXPECT_EQ(trackCountText(std::nullopt, true, 0, 4), QStringLiteral("0 of 4 tracks"));
    // A progress text takes the place of the whole line, whatever the counts are.
    EXPECT_EQ(trackCountText(QStringLiteral("Re-reading tags 3/10…"), true, 1, 4),
              QStringLiteral("Re-reading tags 3/10…"));
}

TEST(LibraryPaging, AScrollRequestRaisesTheLimitJustEnough)
{
    // The new limit is the position plus 500, which leaves rows below the target: 1200 + 500 =
    // 1700. It is capped at the number of displayed tracks, so 2800 gives 3000 and not 3300, and a
    // position that already has a row changes nothing.
    EXPECT_EQ(rowLimitForPosition(1200, 500, 3000), 1700);
    EXPECT_EQ(rowLimitForPosition(2800, 500, 3000), 3000);
    EXPECT_EQ(rowLimitForPosition(100, 500, 3000), 500);
    EXPECT_EQ(rowLimitForPosition(500, 500, 3000), 1000) << "position 500 is not a row yet";
    EXPECT_EQ(rowLimitForPosition(-1, 500, 3000), 500) << "a hidden track changes nothing";
}

// The path serves as the id too, so the tracks of one test need different paths.
storage::Track track(const QString& path, AnalysisStatus status,
                     std::optional<QString> reason = std::nullopt)
{
    storage::Track t;
    t.id = storage::TrackId{path};
    t.filePath = path;
    t.analysisStatus = status;
    t.analysisFailureReason = std::move(reason);
    return t;
}

// The tracks as a caller picks them out of a list.
std::vector<const storage::Track*> pointersTo(const std::vector<storage::Track>& tracks)
{
    std::vector<const storage::Track*> picked;
    // The loop has to go by reference, or the pointers would lead to a copy that ends with each
    // pass. They stay valid while the vector lives and is not changed.
    for (const storage::Track& t : tracks) {
        picked.push_back(&t);
    }
    return picked;
}

TEST(LibraryStrips, PermissionTextsCountExactReasonsOnly)
{
    // One exact reason and three near misses: other case, a trailing space, and a track that did
    // not fail.
    const std::vector<storage::Track> tracks{
        track(u"/a"_s, AnalysisStatus::Failed, texts::kReasonPermissionDenied),
        track(u"/b"_s, AnalysisStatus::Failed, QStringLiteral("TCC_DENIED")),
        track(u"/c"_s, AnalysisStatus::Failed, QStringLiteral("tcc_denied ")),
        track(u"/d"_s, AnalysisStatus::Completed),
    };
    EXPECT_EQ(permissionDeniedCount(pointersTo(tracks)), 1);
    EXPECT_EQ(permissionDeniedText(1),
              QStringLiteral("QUELTO doesn't have permission to read 1 track."));
    EXPECT_EQ(permissionDeniedText(3),
              QStringLiteral("QUELTO doesn't have permission to read 3 tracks."));
    EXPECT_EQ(hiddenByFiltersText(1),
              QStringLiteral("1 track in your library is hidden by the active filters."));
    EXPECT_EQ(hiddenByFiltersText(2),
              QStringLiteral("2 tracks in your library are hidden by the active filters."));
}

TEST(LibraryStrips, DisconnectedDrivesByNameAndOnlyWhileAway)
{
    struct Case {
        QString volume;
        int count;
        QString text;
    };
    // Volume names are shown as given, placeholders and all.
    const Case cases[] = {
        {u"X"_s, 1, u"Drive \"X\" disconnected \u2013 1 track unavailable."_s},
        {u"X"_s, 2, u"Drive \"X\" disconnected \u2013 2 tracks unavailable."_s},
        {u"Set %1"_s, 3, u"Drive \"Set %1\" disconnected \u2013 3 tracks unavailable."_s},
        {u"%2 %3"_s, 1, u"Drive \"%2 %3\" disconnected \u2013 1 track unavailable."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume.toStdString());
        // The name "Set %1" is the hard case: if the count were filled in by a second arg() call
        // after the name, it would land inside the name.
        EXPECT_EQ(driveDisconnectedText(c.volume, c.count), c.text);
    }

    // Five tracks are unreachable, but only three count: "Back" is mounted again in the table
    // below, and the path under /home belongs to no removable volume. The completed track on
    // "alpha" is left out of its count.
    const std::vector<storage::Track> tracks{
        track(u"/mnt/Zeta/a.wav"_s, AnalysisStatus::Unreachable),
        track(u"/mnt/alpha/b.wav"_s, AnalysisStatus::Unreachable),
        track(u"/mnt/alpha/c.wav"_s, AnalysisStatus::Unreachable),
        track(u"/mnt/alpha/d.wav"_s, AnalysisStatus::Completed),
        track(u"/mnt/Back/e.wav"_s, AnalysisStatus::Unreachable),
        track(u"/home/bob/f.wav"_s, AnalysisStatus::Unreachable),
    };
    // A line in the form of Linux's mountinfo, where the fifth field is the mount point.
    const MountTable mounts = MountTable::parse(
        "36 35 98:0 / /mnt/Back rw,noatime master:1 - ext4 /dev/sdb1 rw\n");
    const std::vector<watch::UnreachableGroup> groups =
        disconnectedVolumeGroups(pointersTo(tracks), mounts, QStringLiteral("bob"));
    ASSERT_EQ(groups.size(), 2u) << "Back is mounted again";
    // "alpha" comes first although "Zeta" stands first among the tracks and a capital "Z" sorts
    // before a small "a" by character code.
    EXPECT_EQ(groups[0].volumeName, QStringLiteral("alpha"));
    EXPECT_EQ(groups[0].trackCount, 2);
    EXPECT_EQ(groups[1].volumeName, QStringLiteral("Zeta"));

    // Volume names are compared without regard to case, and having no volume filter does not count
    // as narrowed.
    EXPECT_TRUE(isNarrowedToVolume(QStringLiteral("ALPHA"), QStringLiteral("alpha")));
    EXPECT_FALSE(isNarrowedToVolume(std::nullopt, QStringLiteral("alpha")));
    EXPECT_FALSE(isNarrowedToVolume(QStringLiteral("Zeta"), QStringLiteral("alpha")));
}

}  // namespace
}  // namespace quelto::library
