#include "library/views/library_track_table.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

#include "analysis/waveform_peaks_cache.h"
#include "library/library_table_model.h"
#include "library/track_list.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/ui_test_support.h"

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

// A shift-click or a Shift+arrow extends from the row the user last saw selected: a selection
// the app sets (the reveal of the playing track, a restored selection) and a new order that
// keeps the selection move the anchor to a row they select, never leaving it at an earlier
// click. The same table serves the Library and My Tracks.
TEST_F(LibraryTrackTableTest, AShiftClickExtendsFromTheRowLastSelected)
{
    QStringList ordered;
    QStringList reversed;
    for (int i = 0; i < 20; ++i) {
        ordered << QStringLiteral("T%1").arg(i);
        reversed.prepend(QStringLiteral("T%1").arg(i));
    }
    const auto reveal = [this](int track) { table.setSelectedIds(ids({track})); };
    const auto reverse = [&] { model.setDisplayedIds(reversed); };
    const struct {
        const char* name;
        std::function<void()> before;
        int shiftClickedRow;
        QSet<QString> expected;
    } cases[] = {
        {"after the reveal", [&] { click(2); reveal(15); }, 17, ids({15, 16, 17})},
        {"upwards after the reveal", [&] { click(12); reveal(6); }, 4, ids({4, 5, 6})},
        {"after a restored selection", [&] { click(2); table.setSelectedIds(ids({9, 5})); }, 7,
         ids({5, 6, 7})},
        // Reversed, track n stands at row 19 - n.
        {"after a sort that keeps the selection", [&] { click(3); reverse(); }, 18, ids({1, 2, 3})},
        {"after the reveal and a sort", [&] { click(2); reveal(15); reverse(); }, 6,
         ids({13, 14, 15})},
    };
    const auto rowOf = [this](const QString& id) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.trackIdAt(row) == id) {
                return row;
            }
        }
        return -1;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shift+arrow, as often as the range is long, reaches the same rows from the same row.
        for (const bool keyboard : {false, true}) {
            SCOPED_TRACE(keyboard ? "Shift+arrow" : "shift-click");
            model.setDisplayedIds(ordered);
            table.setSelectedIds({});
            c.before();
            if (keyboard) {
                int last = -1;
                for (const QString& id : c.expected) {
                    last = std::max(last, rowOf(id));
                }
                const Qt::Key key = c.shiftClickedRow == last ? Qt::Key_Down : Qt::Key_Up;
                for (qsizetype step = 1; step < c.expected.size(); ++step) {
                    QTest::keyClick(&table, key, Qt::ShiftModifier);
                }
            } else {
                click(c.shiftClickedRow, Qt::ShiftModifier);
            }
            EXPECT_EQ(table.selectedIds(), c.expected);
        }
    }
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


// The Waveform cells over a library whose tracks change: the table shows the peaks of the
// process's cache, which the library model clears for a track whose sound it republishes (an
// analysis, a relink, a retry), as `republish` does here.
class TableWaveforms : public LibraryTrackTableTest {
protected:
    TableWaveforms()
    {
        // Wide enough that the Waveform column is on screen, and tall enough for every row.
        // T1 has flat peaks (its waveform is a line), T2 full ones, the others none.
        table.resize(2600, 1400);
        store(1, QByteArray(40, char(0)));
        store(2, QByteArray(40, char(255)));
        table.setPeaksCache(&cache);
        table.requestVisibleCells();
    }
    ~TableWaveforms() override { table.setPeaksCache(nullptr); }  // the cache goes first

    // The stored peaks of track `i` (none: cleared), as the analysis writes them.
    void store(int i, const std::optional<QByteArray>& peaks)
    {
        const std::lock_guard lock(m_mutex);
        if (peaks) {
            m_stored.insert(QStringLiteral("T%1").arg(i), *peaks);
        } else {
            m_stored.remove(QStringLiteral("T%1").arg(i));
        }
    }
    QByteArray stored(int i)
    {
        const std::lock_guard lock(m_mutex);
        return m_stored.value(QStringLiteral("T%1").arg(i));
    }
    int reads() const { return m_reads.load(); }

    // The track's row published again after a change of its sound, as the library model does:
    // its cached peaks dropped, then the row replaced.
    void republish(int i)
    {
        const QString id = QStringLiteral("T%1").arg(i);
        cache.remove(id);
        storage::Track track = *list.find(id);
        track.updatedAt = QStringLiteral("2026-02-0%1T00:00:00Z").arg(++m_edits % 9 + 1);
        list.replace(track);
    }

    // Waits until the table holds `expected` for the track (null: none).
    bool holds(int i, const std::optional<QByteArray>& expected)
    {
        const QString id = QStringLiteral("T%1").arg(i);
        return QTest::qWaitFor([&] {
            const QByteArray* held = table.peaksOf(id);
            return expected ? held && *held == *expected : held == nullptr;
        }, 3000);
    }

    QRect waveformCell(int row) const
    {
        return table.visualRect(model.index(row, model.columns().indexOf(TableColumn::Waveform)));
    }

    // Read on the cache's threads; made before the cache and gone after it.
    std::mutex m_mutex;
    QHash<QString, QByteArray> m_stored;
    std::atomic<int> m_reads{0};
    analysis::WaveformPeaksCache cache{[this](const QString& id)
                                           -> Result<std::optional<QByteArray>> {
        ++m_reads;
        const std::lock_guard lock(m_mutex);
        const auto found = m_stored.constFind(id);
        return found == m_stored.constEnd() ? std::nullopt : std::optional<QByteArray>(*found);
    }};
    int m_edits = 0;
};

TEST_F(TableWaveforms, ARepublishedRowReadsItsPeaksAgain)
{
    const QByteArray first(40, char(200));
    const QByteArray second(40, char(60));
    ASSERT_TRUE(holds(0, std::nullopt));
    ASSERT_TRUE(holds(2, stored(2)));

    SCOPED_TRACE("analysis gives the track its first peaks");
    store(0, first);
    republish(0);
    EXPECT_TRUE(holds(0, first));

    SCOPED_TRACE("a re-analysis replaces them");
    store(0, second);
    republish(0);
    EXPECT_TRUE(holds(0, second));

    SCOPED_TRACE("a track sent back to analysis has none until it ends");
    store(0, std::nullopt);
    republish(0);
    EXPECT_TRUE(holds(0, std::nullopt));

    SCOPED_TRACE("a whole new list keeps what the cache still holds");
    std::vector<storage::Track> all = list.tracks();
    all.pop_back();
    list.replaceAll(std::move(all));
    EXPECT_TRUE(holds(2, stored(2)));
}

// "Retry Analysis" takes the row out of the list and the result puts it back at the end: the
// new peaks show, not the ones the row had before it left.
TEST_F(TableWaveforms, ARowRemovedAndAppendedAgainShowsItsNewPeaks)
{
    ASSERT_TRUE(holds(2, stored(2)));
    const storage::Track track = *list.find(u"T2"_s);
    list.remove(u"T2"_s);
    QTest::qWait(200);  // the rows come to rest without T2
    const QByteArray analysed(40, char(90));
    store(2, analysed);
    cache.remove(u"T2"_s);
    list.append(track);
    EXPECT_TRUE(holds(2, analysed));

    SCOPED_TRACE("and a retry that ends without peaks shows the placeholder");
    list.remove(u"T2"_s);
    store(2, std::nullopt);
    cache.remove(u"T2"_s);
    list.append(track);
    EXPECT_TRUE(holds(2, std::nullopt));
}

// A row republished for anything but its sound (a rating, a batch edit) keeps its peaks
// without reading them again: a batch edit over the rows on screen reads nothing.
TEST_F(TableWaveforms, ARowWhoseSoundDidNotChangeReadsNothing)
{
    ASSERT_TRUE(holds(1, stored(1)));
    ASSERT_TRUE(holds(2, stored(2)));
    QTest::qWait(200);
    const int before = reads();
    std::vector<storage::Track> edited;
    for (int i = 0; i < 20; ++i) {
        storage::Track track = *list.find(QStringLiteral("T%1").arg(i));
        track.starRating = 4;
        edited.push_back(track);
    }
    list.replaceMany(edited);
    QTest::qWait(400);
    EXPECT_EQ(reads(), before);
    EXPECT_TRUE(holds(2, stored(2)));
}

// A row without peaks shows the placeholder: its cell a faint block of the secondary text
// colour, where before it stayed blank.
TEST_F(TableWaveforms, ARowWithoutPeaksShowsThePlaceholder)
{
    ASSERT_TRUE(holds(1, stored(1)));
    const QImage image = table.viewport()->grab().toImage();
    const QColor expected = [&] {
        const QColor back = image.pixelColor(waveformCell(0).left() + 1, waveformCell(0).center().y());
        const QColor tint = ui::hierarchicalColor(table.palette(), ui::Hierarchy::Secondary);
        const double a = tint.alphaF() * 0.15;
        return QColor::fromRgbF(back.redF() * (1 - a) + tint.redF() * a,
                                back.greenF() * (1 - a) + tint.greenF() * a,
                                back.blueF() * (1 - a) + tint.blueF() * a);
    }();
    const QPoint middle = waveformCell(0).center() + QPoint(0, 6);
    EXPECT_TRUE(ui::test::near(image.pixelColor(middle), expected))
        << image.pixelColor(middle).name().toStdString() << " " << expected.name().toStdString();
    const QColor withPeaks = image.pixelColor(waveformCell(1).center() + QPoint(0, 6));
    EXPECT_FALSE(ui::test::near(withPeaks, expected)) << "a track with peaks shows no placeholder";
}

// What a selected row draws stays readable on the selection fill in every scheme: the
// waveform (the accent, on the accent-coloured selection of a light scheme) and the "–" of
// a missing value (the tertiary grey, on the dark schemes' selection).
struct SelectedCellCase {
    const char* name;
    const char* scheme;
    TableColumn column;
};

class SelectedRowsStayReadable : public TableWaveforms,
                                 public testing::WithParamInterface<SelectedCellCase> {
protected:
    void TearDown() override { ui::setApplicationScheme(ui::theme::nocturne()); }
};

TEST_P(SelectedRowsStayReadable, OnTheSelectionFill)
{
    const ui::theme::Scheme scheme = ui::theme::scheme(QString::fromLatin1(GetParam().scheme));
    ui::setApplicationScheme(scheme);
    table.setPalette(ui::paletteFor(scheme));
    ASSERT_TRUE(holds(2, stored(2)));
    table.setSelectedIds(ids({2}));
    const QImage image = table.viewport()->grab().toImage();
    const QRect cell =
        table.visualRect(model.index(2, model.columns().indexOf(GetParam().column))).adjusted(6, 4, -6, -4);
    EXPECT_GE(ui::test::strongestContrast(image, cell, scheme.selectBg), 1.8);
}

const SelectedCellCase kSelectedCells[] = {
    {"WaveformInALightScheme", "openair", TableColumn::Waveform},
    {"WaveformInADarkScheme", "nocturne", TableColumn::Waveform},
    {"MissingArtistInADarkScheme", "nocturne", TableColumn::Artist},
    {"MissingArtistInAnotherDarkScheme", "velvet", TableColumn::Artist},
    {"MissingArtistInALightScheme", "openair", TableColumn::Artist},
};

INSTANTIATE_TEST_SUITE_P(Schemes, SelectedRowsStayReadable, testing::ValuesIn(kSelectedCells),
                         [](const testing::TestParamInfo<SelectedCellCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace quelto::library
