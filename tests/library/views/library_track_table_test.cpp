#include "library/views/library_track_table.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "library/library_table_model.h"
#include "library/track_list.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

class LibraryTrackTableTest : public testing::Test {
protected:
    LibraryTrackTableTest()
    {
        std::vector<storage::Track> tracks;
        for (int i = 0; i < 20; ++i) {
            storage::Track t;
            t.id = storage::TrackId{QStringLiteral("T%1").arg(i)};
            t.filePath = QStringLiteral("/m/%1.wav").arg(i);
            t.title = QStringLiteral("Track %1").arg(i);
            tracks.push_back(t);
        }
        list.replaceAll(std::move(tracks));
        table.resize(900, 600);
        table.show();
        QTest::qWait(1);
    }

    QPoint rowPoint(int row) const
    {
        return {250, table.rowViewportPosition(row) + table.rowHeight(row) / 2};
    }
    void click(int row, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(table.viewport(), button, mods, rowPoint(row));
    }
    QSet<QString> ids(std::initializer_list<int> rows) const
    {
        QSet<QString> set;
        for (int row : rows) {
            set.insert(QStringLiteral("T%1").arg(row));
        }
        return set;
    }

    TrackList list;
    LibraryTableModel model{list};
    LibraryTrackTable table{model};
};

TEST_F(LibraryTrackTableTest, ClicksEditTheIdSetAndARightClickLeavesItAlone)
{
    QSignalSpy edited(&table, &LibraryTrackTable::selectionEdited);
    click(2);
    EXPECT_EQ(table.selectedIds(), ids({2}));
    click(4, Qt::ControlModifier);
    EXPECT_EQ(table.selectedIds(), ids({2, 4}));
    click(6, Qt::ShiftModifier);
    EXPECT_EQ(table.selectedIds(), ids({4, 5, 6})) << "a range from the anchor";
    click(2, Qt::ControlModifier);
    click(2, Qt::ControlModifier);
    EXPECT_EQ(table.selectedIds(), ids({4, 5, 6})) << "Ctrl toggles";
    const int before = static_cast<int>(edited.count());
    click(9, {}, Qt::RightButton);
    EXPECT_EQ(table.selectedIds(), ids({4, 5, 6}));
    EXPECT_EQ(edited.count(), before) << "a right press selects nothing";
    EXPECT_EQ(table.dragIdsFrom(5), (QStringList{u"T4"_s, u"T5"_s, u"T6"_s}));
    EXPECT_EQ(table.dragIdsFrom(9), QStringList{u"T9"_s});
    click(5);
    EXPECT_EQ(table.selectedIds(), ids({5})) << "a plain click narrows on release";
    EXPECT_EQ(edited.last()[0].value<QSet<QString>>(), ids({5}));
}

TEST_F(LibraryTrackTableTest, TheSelectionIsKeptByIdAcrossAReorder)
{
    table.setSelectedIds(ids({1, 3}));
    QStringList reversed;
    for (int i = 19; i >= 0; --i) {
        reversed << QStringLiteral("T%1").arg(i);
    }
    model.setDisplayedIds(reversed);
    EXPECT_TRUE(table.isRowSelected(18));
    EXPECT_TRUE(table.isRowSelected(16));
    EXPECT_FALSE(table.isRowSelected(1));
}

TEST_F(LibraryTrackTableTest, TheLayoutIsAppliedClampedAndReportedByColumnId)
{
    ColumnLayout layout = defaultColumnLayout();
    std::swap(layout[1], layout[2]);
    layout[4].visible = true;  // Album
    layout[4].width = 200;
    table.applyColumnLayout(layout);
    EXPECT_EQ(table.columnLayout(), layout);
    EXPECT_EQ(table.horizontalHeader()->visualIndex(int(TableColumn::Artist)), 1);

    QSignalSpy edited(&table, &LibraryTrackTable::columnLayoutEdited);
    table.horizontalHeader()->resizeSection(int(TableColumn::Waveform), 500);
    EXPECT_EQ(table.horizontalHeader()->sectionSize(int(TableColumn::Waveform)), 140);
    table.horizontalHeader()->resizeSection(int(TableColumn::Title), 20);
    EXPECT_EQ(table.horizontalHeader()->sectionSize(int(TableColumn::Title)), 120);
    ASSERT_FALSE(edited.isEmpty());
    const ColumnLayout stored = decodeColumnLayout(edited.last()[0].toString());
    EXPECT_EQ(stored, table.columnLayout());
}

TEST_F(LibraryTrackTableTest, OnlyHeaderClicksOnSortableColumnsAskForASort)
{
    QSignalSpy asked(&table, &LibraryTrackTable::sortRequested);
    table.setSortIndicator(QStringLiteral("bpm"), Qt::DescendingOrder);
    EXPECT_EQ(asked.count(), 0) << "a restored indicator is no request";
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), int(TableColumn::Bpm));

    QHeaderView* header = table.horizontalHeader();
    const auto clickHeader = [&](TableColumn column) {
        const int x = header->sectionViewportPosition(int(column)) + 10;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickHeader(TableColumn::Artist);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toString(), QStringLiteral("artist"));
    clickHeader(TableColumn::Waveform);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(header->sortIndicatorSection(), int(TableColumn::Artist))
        << "the indicator goes back";
}

}  // namespace
}  // namespace quelto::library
