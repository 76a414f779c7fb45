/*
 * Checks the table of the tab: its set of columns, the stored column layout, and the model that
 * turns displayed ids into cells. The model reads tracks from a TrackList, shows at most its row
 * limit of the given ids and follows later changes to the list. Counts for the Sent column come
 * from a source that is plugged in and asked on demand. Columns are looked up by their TableColumn
 * value throughout, so moving one breaks only the tests that are about order.
 */
#include "mytracks/my_tracks_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "library/library_table_columns.h"
#include "library/track_list.h"
#include "support/track_list_fill.h"

namespace quelto::mytracks {
namespace {

using namespace Qt::StringLiterals;

using library::ColumnLayout;
using library::ColumnLayoutEntry;
using library::LibraryTableModel;
using library::RowStatusIcon;
using library::TableColumn;
using library::TableColumnSpec;

// The position in the default column order, which is also the column number that the model uses.
int columnOf(TableColumn column) { return myTracksColumns().indexOf(column); }

// --- columns and the stored layout ---

TEST(MyTracksColumns, FifteenShownInOrderSixHiddenAndThreeNeverSort)
{
    QStringList shown;
    QStringList hidden;
    for (const ColumnLayoutEntry& entry : library::defaultColumnLayout(myTracksColumns())) {
        (entry.visible ? shown : hidden).append(library::tableColumnId(entry.column).toString());
    }
    // The Sent column is stored under the id "submissions". Layouts are saved with these ids, so
    // renaming one would lose the saved place and width of its column.
    EXPECT_EQ(shown, (QStringList{u"artwork"_s, u"title"_s, u"artist"_s, u"submissions"_s,
                                  u"label"_s, u"genre"_s, u"year"_s, u"key"_s, u"bpm"_s,
                                  u"waveform"_s, u"lufs"_s, u"lra"_s, u"crest"_s, u"rating"_s,
                                  u"fileType"_s}));
    EXPECT_EQ(hidden, (QStringList{u"mixType"_s, u"album"_s, u"camelot"_s, u"duration"_s,
                                   u"rms"_s, u"added"_s}));
    QStringList unsorted;
    for (const TableColumnSpec& spec : myTracksColumns().specs()) {
        if (!spec.sortable) {
            unsorted.append(spec.id.toString());
        }
    }
    EXPECT_EQ(unsorted, (QStringList{u"artwork"_s, u"submissions"_s, u"waveform"_s}));
    ASSERT_EQ(myTracksColumns().count(), 21);
    const TableColumnSpec& sent = myTracksColumns().spec(TableColumn::Sent);
    EXPECT_EQ(sent.header, u"Sent");
    EXPECT_EQ(std::tuple(sent.minWidth, sent.idealWidth, sent.maxWidth), std::tuple(36, 48, 60));
    const TableColumnSpec& added = myTracksColumns().spec(TableColumn::Added);
    EXPECT_EQ(std::tuple(added.minWidth, added.idealWidth), std::tuple(70, 90));
    // The Library's table is left as it was.
    EXPECT_FALSE(library::libraryTableColumns().has(TableColumn::Sent));
    EXPECT_EQ(library::libraryTableColumns().spec(TableColumn::Added).idealWidth, 100);
}

TEST(MyTracksColumns, StoredLayoutsRoundTripAndOlderOnesStayReadable)
{
    ColumnLayout layout = library::defaultColumnLayout(myTracksColumns());
    // Order, visibility and width are all changed, since an unchanged layout would also come back
    // if decoding just returned the defaults. The width 40 lies inside the 36 to 60 allowed for
    // Sent, so it is not clamped.
    std::swap(layout[1], layout[5]);
    layout[3].visible = false;
    layout[3].width = 40;
    EXPECT_EQ(library::decodeColumnLayout(library::encodeColumnLayout(layout), myTracksColumns()),
              layout);

    // A layout written before the tab had a Sent column: Sent comes back after the artist,
    // the stored order and widths stay.
    ColumnLayout older = library::defaultColumnLayout();
    // Puts the artist at 1 and the title at 2. The new column follows the artist and not a fixed
    // index, so it takes place 2 and pushes the title with its width of 150 to 3.
    std::swap(older[1], older[2]);
    older[2].width = 150;
    const ColumnLayout read =
        library::decodeColumnLayout(library::encodeColumnLayout(older), myTracksColumns());
    ASSERT_EQ(read.size(), 21u);
    EXPECT_EQ(read[1].column, TableColumn::Artist);
    // A column that was not stored comes in with its defaults: visible and at its ideal width of
    // 48.
    EXPECT_EQ(read[2], (ColumnLayoutEntry{TableColumn::Sent, true, 48}));
    EXPECT_EQ(read[3], (ColumnLayoutEntry{TableColumn::Title, true, 150}));

    // Widths are held to the column's limits; unreadable text gives the defaults.
    const ColumnLayout clamped = library::decodeColumnLayout(
        uR"({"columns":[{"id":"submissions","visible":true,"width":400}]})"_s, myTracksColumns());
    // The stored 400 is cut to the maximum of 60. Just one column was stored, yet it is found at
    // its default place, because the others are filled in around it.
    EXPECT_EQ(clamped[static_cast<size_t>(columnOf(TableColumn::Sent))].width, 60);
    // The cases fail at different depths: no JSON at all, JSON of the wrong shape, the right key
    // with a wrong type, and no text.
    for (const QString& bad : {u"not json"_s, u"[]"_s, u"{\"columns\":3}"_s, QString()}) {
        EXPECT_EQ(library::decodeColumnLayout(bad, myTracksColumns()),
                  library::defaultColumnLayout(myTracksColumns()))
            << bad.toStdString();
    }
}

// --- the model ---

class MyTracksTableModelTest : public testing::Test {
protected:
    // Sets the fields shared by all rows first and calls adjust last, so a test can override them
    // for single rows. The empty function is tested because calling it would throw.
    void fill(int count, const std::function<void(int, storage::Track&)>& adjust = {})
    {
        library::test::fillTrackList(tracks, count, [&adjust](int i, storage::Track& t) {
            t.isOwnWork = true;
            t.createdAt = t.updatedAt = u"2025-03-01T14:05:09Z"_s;
            if (adjust) {
                adjust(i, t);
            }
        });
    }
    // Matches the ids that the fill helper gives its tracks, T0, T1 and so on, in the same order.
    QStringList ids(int count)
    {
        QStringList list;
        for (int i = 0; i < count; ++i) {
            list.append(u"T%1"_s.arg(i));
        }
        return list;
    }
    QVariant cell(int row, TableColumn column, int role = Qt::DisplayRole)
    {
        return model.index(row, columnOf(column)).data(role);
    }

    // Declared before the model, which is built on it: members are destroyed in reverse order, so
    // the list outlives the model.
    library::TrackList tracks;
    MyTracksTableModel model{tracks};
    QHash<QString, int> sentCounts;
};

TEST_F(MyTracksTableModelTest, StaysConsistentThroughResetsPagingAndTrackChanges)
{
    // Qt's tester listens to the model's signals and ends the run when rows or indexes do not fit
    // what was announced. It has to exist before the first change in order to see them all.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fill(1200);
    model.setDisplayedIds(ids(1200));
    // Of the 1200 ids only the first 500 become rows until the limit is raised. Setting the limit
    // back afterwards checks that rows are also removed properly.
    EXPECT_EQ(model.rowCount(), 500);
    EXPECT_EQ(model.columnCount(), 21);
    model.setRowLimit(1000);
    EXPECT_EQ(model.rowCount(), 1000);
    model.setRowLimit(500);
    // Works on a copy, since the list only learns of a change through replace().
    storage::Track changed = *tracks.find(u"T3"_s);
    changed.title = u"Renamed"_s;
    tracks.replace(changed);
    // The flush makes the model take up the change now, so the test does not have to run an event
    // loop.
    model.flushPendingChanges();
    EXPECT_EQ(cell(3, TableColumn::Title).toString(), u"Renamed"_s);
    tracks.remove(u"T0"_s);
    model.flushPendingChanges();
    // The displayed ids were not set again; the model drops the row of the removed track by itself
    // and the next one moves up.
    EXPECT_EQ(model.trackIdAt(0), u"T1"_s);
    model.setDisplayedIds({});
    EXPECT_EQ(model.rowCount(), 0);
}

// The missing flag is checked apart from the text, because an absent value and an empty one have
// to be told apart.
struct CellCase {
    const char* name;
    std::function<void(storage::Track&)> adjust;
    TableColumn column;
    QString text;
    bool missing;
};

class MyTracksCells : public MyTracksTableModelTest, public testing::WithParamInterface<CellCase> {};

// Read through the model, so each kind of cell sits in its own column behind the Sent column.
TEST_P(MyTracksCells, ShowTheValueOrADash)
{
    fill(1, [](int, storage::Track& t) { GetParam().adjust(t); });
    model.setDisplayedIds({u"T0"_s});
    EXPECT_EQ(cell(0, GetParam().column).toString(), GetParam().text);
    EXPECT_EQ(cell(0, GetParam().column, LibraryTableModel::MissingRole).toBool(),
              GetParam().missing);
}

const auto none = [](storage::Track&) {};

// An absent value shows an en dash and is marked missing, while an empty artist, or a file without
// an extension, shows empty text and is not. Numbers have one decimal: -7.96 rounds to -8.0, and
// the exact tie -11.25 goes to the even digit, -11.2. A date that cannot be read is shown as it is
// stored, so it does not vanish.
INSTANTIATE_TEST_SUITE_P(
    Cases, MyTracksCells,
    testing::Values(
        CellCase{"LufsRoundsToOneDecimal", [](storage::Track& track) { track.lufsIntegrated = -7.96; },
                 TableColumn::Lufs, u"-8.0"_s, false},
        CellCase{"LraAbsent", none, TableColumn::Lra, u"\u2013"_s, true},
        CellCase{"Rms", [](storage::Track& track) { track.rmsLevel = -11.25; }, TableColumn::Rms,
                 u"-11.2"_s, false},
        CellCase{"Crest", [](storage::Track& track) { track.crestFactor = 9.04; }, TableColumn::Crest,
                 u"9.0"_s, false},
        CellCase{"TypeUpperCased", [](storage::Track& track) { track.filePath = u"/m/a.flac"_s; },
                 TableColumn::FileType, u"FLAC"_s, false},
        CellCase{"TypeWithoutExtension", [](storage::Track& track) { track.filePath = u"/m/a"_s; },
                 TableColumn::FileType, QString(), false},
        CellCase{"ArtistAbsent", none, TableColumn::Artist, u"\u2013"_s, true},
        CellCase{"ArtistEmptyIsPresent", [](storage::Track& track) { track.artist = QString(); },
                 TableColumn::Artist, QString(), false},
        CellCase{"MixType", [](storage::Track& track) { track.mixType = u"Extended Mix"_s; },
                 TableColumn::MixType, u"Extended Mix"_s, false},
        CellCase{"Year", [](storage::Track& track) { track.year = 2024; }, TableColumn::Year,
                 u"2024"_s, false},
        CellCase{"KeyAsStored", [](storage::Track& track) { track.musicalKey = u"A minor"_s; },
                 TableColumn::Key, u"A minor"_s, false},
        CellCase{"CamelotOfTheKey", [](storage::Track& track) { track.musicalKey = u"A minor"_s; },
                 TableColumn::Camelot, u"8A"_s, false},
        CellCase{"AddedUnparsableAsStored", [](storage::Track& track) { track.createdAt = u"yesterday"_s; },
                 TableColumn::Added, u"yesterday"_s, false}),
    [](const testing::TestParamInfo<CellCase>& param) { return param.param.name; });

TEST_F(MyTracksTableModelTest, SentCountsTheLiveSubmissionsAndFollowsTheStore)
{
    fill(3);
    // T0 is left out on purpose; value() gives 0 for an id that the hash does not hold.
    sentCounts = {{u"T1"_s, 1}, {u"T2"_s, 3}};
    QStringList asked;
    // The source is a pair of functions, one for the count and one for the tooltip text. The first
    // also notes each id it is asked for, which shows later whether the model kept the answer.
    model.setSentSource({[this, &asked](const QString& id) {
                             asked.append(id);
                             return sentCounts.value(id);
                         },
                         [](const QString& id) { return u"Label of %1 (draft)"_s.arg(id); }});
    model.setDisplayedIds(ids(3));
    const int sent = columnOf(TableColumn::Sent);
    const auto count = [&](int row) {
        return cell(row, TableColumn::Sent, LibraryTableModel::SentCountRole).toInt();
    };
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(count(2), 3);
    // The number is written from two submissions on; one shows the symbol alone.
    EXPECT_EQ(cell(1, TableColumn::Sent).toString(), QString());
    EXPECT_EQ(cell(2, TableColumn::Sent).toString(), u"3"_s);
    EXPECT_EQ(cell(0, TableColumn::Sent, Qt::ToolTipRole).toString(), QString());
    EXPECT_EQ(cell(2, TableColumn::Sent, Qt::ToolTipRole).toString(), u"Label of T2 (draft)"_s);
    // Each row asks once until the store changes.
    count(2);
    // Text, role and tooltip of this row have all been read by now, so one question means that
    // they share the kept count.
    EXPECT_EQ(asked.count(u"T2"_s), 1);

    // Created only now, so the signals from filling the model are not counted.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    sentCounts.remove(u"T2"_s);
    model.submissionsChanged();
    // One signal covers the whole Sent column from the first row to the last, because the model is
    // not told which track changed. The kept counts must be dropped as well, or row 2 would still
    // show 3.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first()[0].toModelIndex(), model.index(0, sent));
    EXPECT_EQ(changed.first()[1].toModelIndex(), model.index(2, sent));
    EXPECT_EQ(count(2), 0);
    // Without a source the column stays empty.
    model.setSentSource({});
    // T1 still has one submission in the hash, so the 0 shows that changing the source also
    // discards the kept counts.
    EXPECT_EQ(count(1), 0);
}

TEST_F(MyTracksTableModelTest, StatusSymbolsAndTooltipsOfTheTitle)
{
    // Row 0 has no failure, row 1 is unreachable with a reason, row 2 failed without a reason and
    // row 3 failed with one.
    fill(4, [](int i, storage::Track& t) {
        if (i == 1) {
            t.analysisStatus = analysis::AnalysisStatus::Unreachable;
            t.analysisFailureReason = u"tcc_denied"_s;
        } else if (i == 2) {
            t.analysisStatus = analysis::AnalysisStatus::Failed;
        } else if (i == 3) {
            t.analysisStatus = analysis::AnalysisStatus::Failed;
            t.analysisFailureReason = u"Decoder gave up"_s;
        }
    });
    model.setDisplayedIds(ids(4));
    const auto icon = [&](int row) {
        return static_cast<RowStatusIcon>(
            cell(row, TableColumn::Title, LibraryTableModel::StatusIconRole).toInt());
    };
    EXPECT_EQ(icon(0), RowStatusIcon::None);
    // No permission state here: an unreadable file is an unreachable track.
    EXPECT_EQ(icon(1), RowStatusIcon::Unreachable);
    EXPECT_FALSE(cell(1, TableColumn::Title, LibraryTableModel::PermissionDeniedRole).toBool());
    EXPECT_EQ(icon(2), RowStatusIcon::Failed);
    // Without a reason the tooltip falls back to the plain status; otherwise the reason is shown
    // as stored.
    EXPECT_EQ(cell(2, TableColumn::Title, Qt::ToolTipRole).toString(), u"Failed"_s);
    EXPECT_EQ(cell(3, TableColumn::Title, Qt::ToolTipRole).toString(), u"Decoder gave up"_s);
    EXPECT_EQ(cell(0, TableColumn::Title, Qt::ToolTipRole).toString(), QString());

    // The current track shows the speaker whatever its state, playing or paused.
    model.setCurrentTrackId(u"T2"_s);
    // Nothing has been set to play yet, so the current track counts as paused. Row 2 is also a
    // failed track, and the speaker takes the place of its failure symbol.
    EXPECT_EQ(icon(2), RowStatusIcon::Paused);
    model.setPlaying(true);
    EXPECT_EQ(icon(2), RowStatusIcon::Playing);
    // The role is answered outside the title column too, so a view can mark the whole row.
    EXPECT_TRUE(cell(2, TableColumn::Lra, LibraryTableModel::IsCurrentRole).toBool());
    EXPECT_FALSE(cell(1, TableColumn::Lra, LibraryTableModel::IsCurrentRole).toBool());
}

TEST_F(MyTracksTableModelTest, HeaderSortsOnlySortableColumns)
{
    fill(2);
    model.setDisplayedIds(ids(2));
    // The model does not reorder its rows; it asks for a sort through this signal and leaves the
    // sorting to whoever supplies the ids.
    QSignalSpy asked(&model, &LibraryTableModel::sortRequested);
    for (TableColumn column : {TableColumn::Artwork, TableColumn::Sent, TableColumn::Waveform}) {
        model.sort(columnOf(column), Qt::AscendingOrder);
    }
    EXPECT_EQ(asked.size(), 0);
    model.sort(columnOf(TableColumn::Label), Qt::DescendingOrder);
    ASSERT_EQ(asked.size(), 1);
    // The signal names the column by its id and not by its number, so the receiver does not depend
    // on the column order.
    EXPECT_EQ(asked.first()[0].toString(), u"label"_s);
    EXPECT_EQ(model.headerData(columnOf(TableColumn::Sent), Qt::Horizontal).toString(), u"Sent"_s);
}

TEST_F(MyTracksTableModelTest, SelectionOfIdsIsMergedRowRanges)
{
    fill(600);
    model.setDisplayedIds(ids(600));  // 500 rows
    // Neighbouring rows join into one range and gaps split them: 0 to 2, 5, 7 to 8 and 499. T550
    // is among the displayed ids but lies beyond the 500 rows, and the last id belongs to no
    // track, so both are skipped.
    QSet<QString> selected{u"T0"_s, u"T1"_s, u"T2"_s, u"T5"_s, u"T7"_s, u"T8"_s, u"T499"_s,
                           u"T550"_s /* not a row */, u"gone"_s};
    const QItemSelection selection = model.selectionOf(selected);
    // Asserted because the ranges are read by index below. The set has no order of its own, so the
    // rising order of the ranges comes from the model.
    ASSERT_EQ(selection.size(), 4);
    const auto rows = [&](int i) {
        return std::pair(selection[i].top(), selection[i].bottom());
    };
    EXPECT_EQ(rows(0), std::pair(0, 2));
    EXPECT_EQ(rows(1), std::pair(5, 5));
    EXPECT_EQ(rows(2), std::pair(7, 8));
    EXPECT_EQ(rows(3), std::pair(499, 499));
    EXPECT_EQ(selection[0].left(), 0);
    // Each range spans all 21 columns, 0 to 20, so whole rows are selected.
    EXPECT_EQ(selection[0].right(), 20);
    EXPECT_TRUE(model.selectionOf({}).isEmpty());
}

}  // namespace
}  // namespace quelto::mytracks
