#include "library/label_row_index.h"

#include <gtest/gtest.h>

#include <random>

namespace quelto::library::test {
namespace {

storage::Track trackOf(std::optional<QString> label)
{
    storage::Track track;
    track.label = std::move(label);
    return track;
}

// `count` tracks of 40 labels in turn, room kept for `room` more; and the next `count` of them.
std::vector<storage::Track> tracksOfFortyLabels(int count, int room = 0)
{
    std::vector<storage::Track> tracks;
    tracks.reserve(size_t(count + room));
    for (int i = 0; i < count; ++i) {
        tracks.push_back(trackOf(QStringLiteral("Label %1").arg(i % 40)));
    }
    return tracks;
}

// Appends `count` tracks to `tracks` one at a time, as the index hears of each; how many
// times the index's rows moved to new storage.
int appendOneByOne(std::vector<storage::Track>& tracks, LabelRowIndex& index, int count)
{
    int moves = 0;
    for (const storage::Track& track : tracksOfFortyLabels(count)) {
        const size_t room = index.capacity();
        tracks.push_back(track);
        index.rowsAppended(tracks, int(tracks.size()) - 1);
        moves += index.capacity() != room ? 1 : 0;
    }
    return moves;
}

// What an index built at once over `tracks` holds.
QHash<QString, std::vector<int>> builtAtOnce(const std::vector<storage::Track>& tracks)
{
    LabelRowIndex index;
    index.build(tracks);
    return index.groups();
}

// Edits, appends and builds cut short in any order leave the index equal to one built at once
// over the list as it now is.
TEST(LabelRowIndex, FollowsEditsAndAppendsAsABuildAtOnceWould)
{
    const std::vector<std::optional<QString>> labels{
        std::nullopt,           QStringLiteral("Apex"), QStringLiteral("APEX"),
        QStringLiteral("Apex "), QStringLiteral(""),    QStringLiteral("Nachtbüro"),
        QStringLiteral("NACHTBÜRO"), QStringLiteral("Zed")};
    std::mt19937 random(7);
    const auto anyLabel = [&] { return labels[random() % labels.size()]; };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<storage::Track> tracks;
        for (int i = 0; i < 900; ++i) {
            tracks.push_back(trackOf(anyLabel()));
        }
        LabelRowIndex index;
        for (int step = 0; step < 60; ++step) {
            switch (random() % 4) {
            case 0: {  // a label edited, reached by the build or not
                const int row = int(random() % tracks.size());
                tracks[size_t(row)].label = anyLabel();
                index.rowChanged(tracks, row);
                break;
            }
            case 1: {  // tracks appended at the end
                const int first = int(tracks.size());
                for (int n = int(random() % 3) + 1; n > 0; --n) {
                    tracks.push_back(trackOf(anyLabel()));
                }
                index.rowsAppended(tracks, first);
                break;
            }
            case 2:  // an idle turn with no time left: a few hundred rows at most
                index.build(tracks, 0);
                break;
            default:
                break;
            }
        }
        index.build(tracks);
        ASSERT_TRUE(index.complete(tracks));
        EXPECT_EQ(index.groups(), builtAtOnce(tracks));
    }
}

TEST(LabelRowIndex, RowsOfALabelInListOrder)
{
    std::vector<storage::Track> tracks{trackOf(QStringLiteral("Apex")), trackOf(std::nullopt),
                                       trackOf(QStringLiteral("APEX")), trackOf(QStringLiteral("Apex "))};
    LabelRowIndex index;
    EXPECT_FALSE(index.complete(tracks));
    EXPECT_TRUE(index.build(tracks));
    EXPECT_EQ(index.rowsOf(QStringLiteral("apex")), (std::vector<int>{0, 2}));
    EXPECT_EQ(index.rowsOf(QStringLiteral("apex ")), (std::vector<int>{3}));
    EXPECT_TRUE(index.rowsOf(QStringLiteral("nobody")).empty());

    // A row that leaves a label for another keeps the order of both; an empty group goes.
    tracks[0].label = QStringLiteral("apex ");
    index.rowChanged(tracks, 0);
    tracks[3].label = std::nullopt;
    index.rowChanged(tracks, 3);
    EXPECT_EQ(index.rowsOf(QStringLiteral("apex")), (std::vector<int>{2}));
    EXPECT_EQ(index.rowsOf(QStringLiteral("apex ")), (std::vector<int>{0}));
    EXPECT_EQ(index.groups().size(), 2);

    // A list cut short without a word is indexed again rather than read past its end.
    tracks.resize(1);
    EXPECT_TRUE(index.build(tracks));
    EXPECT_EQ(index.groups(), builtAtOnce(tracks));
}

// Tracks appended one at a time (each analysis result of a running queue) grow the index as a
// vector grows: its rows are not moved to new storage once per appended track.
TEST(LabelRowIndex, TracksAppendedOneByOneMoveItsRowsSeldom)
{
    std::vector<storage::Track> tracks = tracksOfFortyLabels(5'000, 2'000);
    LabelRowIndex index;
    ASSERT_TRUE(index.build(tracks));
    const int moves = appendOneByOne(tracks, index, 2'000);
    EXPECT_TRUE(index.complete(tracks));
    EXPECT_LE(moves, 4);
    EXPECT_EQ(index.groups(), builtAtOnce(tracks));
}

// The first tracks appended after a build (the first analysis results after a launch) find
// room: the index built to the list's exact size moved every row for the first of them.
TEST(LabelRowIndex, TracksAppendedAfterABuildFindRoom)
{
    std::vector<storage::Track> tracks = tracksOfFortyLabels(5'000, 500);
    LabelRowIndex index;
    ASSERT_TRUE(index.build(tracks));
    EXPECT_EQ(appendOneByOne(tracks, index, 500), 0) << "the index's rows moved for appended tracks";
    EXPECT_EQ(index.groups(), builtAtOnce(tracks));
}

}  // namespace
}  // namespace quelto::library::test
