/*
 * Checks how the library table turns tracks into cell texts, icons and tooltips, how its column
 * layout is stored, and how its rows follow a TrackList. Most model tests fill the list, run the
 * event loop once so that the table catches up, attach signal spies, make one change and then
 * count the resets, removals, inserts and data changes it caused. Two orders matter throughout:
 * the displayed ids hold the whole order, while the rows are only its beginning up to the row
 * limit. Changes of the list reach the rows in the next turn, whereas calls on the model itself
 * act at once, so the tests call turn() after the former and not after the latter.
 */
#include "library/library_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include "library/library_table_columns.h"
#include "library/library_texts.h"
#include "library/track_list.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

using analysis::AnalysisStatus;
using storage::Track;

// Builds a completed track from its id: "4" gives the title "Title 4" and the path "/music/4.wav".
// Fields not set here keep the defaults of Track, which the missing-value cases rely on. The
// adjustment runs last, so it can override or clear what was set before it.
Track track(const QString& id, const std::function<void(Track&)>& adjust = {})
{
    Track t;
    t.id = storage::TrackId{id};
    t.filePath = QStringLiteral("/music/%1.wav").arg(id);
    t.title = QStringLiteral("Title %1").arg(id);
    t.analysisStatus = AnalysisStatus::Completed;
    t.createdAt = t.updatedAt = QStringLiteral("2025-03-01T14:05:09Z");
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call.
    if (adjust) {
        adjust(t);
    }
    return t;
}

// The ids run from "0" to count - 1 in order, so in a freshly filled list the id of a track is
// also its row. The row numbers expected further down are worked out from this.
std::vector<Track> tracks(int count)
{
    std::vector<Track> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(track(QString::number(i)));
    }
    return list;
}

// --- columns ---

TEST(LibraryTableColumns, FourteenShownInTheirOrderAndSixHidden)
{
    QStringList shown;
    QStringList hidden;
    // Walks the default layout in its stored order, so both lists check the order of the columns
    // as well as their visibility; a column moved among the hidden ones fails too.
    for (const ColumnLayoutEntry& entry : defaultColumnLayout()) {
        (entry.visible ? shown : hidden).append(tableColumn(entry.column).id.toString());
    }
    EXPECT_EQ(shown, (QStringList{u"artwork"_s, u"title"_s, u"artist"_s, u"label"_s, u"genre"_s, u"year"_s, u"key"_s,
                                  u"bpm"_s, u"waveform"_s, u"lufs"_s, u"lra"_s, u"crest"_s, u"rating"_s, u"fileType"_s}));
    EXPECT_EQ(hidden,
              (QStringList{u"mixType"_s, u"album"_s, u"camelot"_s, u"duration"_s, u"rms"_s, u"added"_s}));
    int sortable = 0;
    for (const TableColumnSpec& spec : tableColumns()) {
        sortable += spec.sortable ? 1 : 0;
    }
    EXPECT_EQ(sortable, 18);
}

// The text and the missing flag are checked apart because one does not follow from the other: an
// empty label is present with an empty text, a duration of zero is present but shows the dash, and
// a track without a title is missing yet shows no dash.
struct CellCase {
    const char* name;
    std::function<void(Track&)> adjust;
    TableColumn column;
    QString text;
    bool missing;
};

class CellTexts : public testing::TestWithParam<CellCase> {};

TEST_P(CellTexts, ShowTheValueOrADash)
{
    const CellText cell = cellText(track(QStringLiteral("T"), GetParam().adjust), GetParam().column);
    EXPECT_EQ(cell.text, GetParam().text);
    EXPECT_EQ(cell.missing, GetParam().missing);
}

// An en dash, not a hyphen; the minus sign in the loudness cases is a plain hyphen.
const QString kDash = QStringLiteral("\u2013");

// Each case changes one field of the base track and reads one column. A duration of 185.9 seconds
// loses its fraction before it is split, 185 = 3 * 60 + 5, which gives "3:05" and not "3:06". The
// crest value -8.25 is an exact tie like 1.25 and ends as "-8.2". The file type comes from the
// path's extension in capitals, so the untouched track gives "WAV".
INSTANTIATE_TEST_SUITE_P(
    Columns, CellTexts,
    testing::Values(
        CellCase{"NoArtist", [](Track&) {}, TableColumn::Artist, kDash, true},
        CellCase{"EmptyLabelIsPresent", [](Track& track) { track.label = QString(); },
                 TableColumn::Label, QString(), false},
        CellCase{"WholeBpm", [](Track& track) { track.bpm = 128.0; }, TableColumn::Bpm, u"128"_s,
                 false},
        CellCase{"HalfBpm", [](Track& track) { track.bpm = 127.5; }, TableColumn::Bpm, u"127.5"_s,
                 false},
        CellCase{"NoBpm", [](Track&) {}, TableColumn::Bpm, kDash, true},
        CellCase{"Lufs", [](Track& track) { track.lufsIntegrated = -8.04; }, TableColumn::Lufs,
                 u"-8.0"_s, false},
        // printf rounds the binary value: 1.25 is exact and goes to even.
        CellCase{"LraTie", [](Track& track) { track.lufsRange = 1.25; }, TableColumn::Lra, u"1.2"_s,
                 false},
        CellCase{"CrestTie", [](Track& track) { track.crestFactor = -8.25; }, TableColumn::Crest,
                 u"-8.2"_s, false},
        CellCase{"NoRms", [](Track&) {}, TableColumn::Rms, kDash, true},
        CellCase{"YearWithoutGrouping", [](Track& track) { track.year = 2025; }, TableColumn::Year,
                 u"2025"_s, false},
        CellCase{"Camelot", [](Track& track) { track.musicalKey = QStringLiteral("A minor"); },
                 TableColumn::Camelot, u"8A"_s, false},
        CellCase{"NoCamelotForOddKey",
                 [](Track& track) { track.musicalKey = QStringLiteral("weird"); },
                 TableColumn::Camelot, kDash, true},
        CellCase{"ZeroDurationIsPresent", [](Track& track) { track.durationSeconds = 0.0; },
                 TableColumn::Duration, kDash, false},
        CellCase{"Duration", [](Track& track) { track.durationSeconds = 185.9; },
                 TableColumn::Duration, u"3:05"_s, false},
        CellCase{"TypeWithoutExtension",
                 [](Track& track) { track.filePath = QStringLiteral("/m/noext"); },
                 TableColumn::FileType, QString(), false},
        CellCase{"Type", [](Track&) {}, TableColumn::FileType, u"WAV"_s, false},
        CellCase{"NoTitleStaysEmpty", [](Track& track) { track.title.reset(); }, TableColumn::Title,
                 QString(), true},
        CellCase{"AddedNotStrictAsStored",
                 [](Track& track) { track.createdAt = QStringLiteral("2025-03-01T00:30:00.250Z"); },
                 TableColumn::Added, u"2025-03-01T00:30:00.250Z"_s, false}),
    [](const testing::TestParamInfo<CellCase>& param) { return std::string(param.param.name); });

// Half past midnight UTC on 1 March is 19:30 on 28 February in New York, five hours behind, so the
// same stored time must give two different days. The expected text is made by the same locale,
// which keeps the test independent of how that locale writes a short date.
TEST(LibraryTableColumns, AddedDatesAreShortDatesInTheUsersZone)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QTimeZone newYork("America/New_York");
    // The zone comes from the time zone data of the system; where that lacks it, the test stops
    // here instead of failing on a wrong date.
    ASSERT_TRUE(newYork.isValid());
    EXPECT_EQ(formatAddedDate(QStringLiteral("2025-03-01T00:30:00Z"), us, newYork),
              us.toString(QDate(2025, 2, 28), QLocale::ShortFormat));
    EXPECT_EQ(formatAddedDate(QStringLiteral("2025-03-01T00:30:00Z"), us, QTimeZone::utc()),
              us.toString(QDate(2025, 3, 1), QLocale::ShortFormat));
    // Only a full date and time with "T", seconds and "Z" is converted. A space for the "T", a
    // bare date, missing seconds or a missing zone leave the stored text as it is, and so does an
    // empty one.
    for (const QString& stored : {u"2025-03-01 00:30:00Z"_s, u"2025-03-01"_s, u"2025-03-01T00:30Z"_s,
                                  u"2025-03-01T00:30:00"_s, u"yesterday"_s, QString()}) {
        EXPECT_EQ(formatAddedDate(stored, us, newYork), stored);
    }
}

TEST(LibraryTableColumns, LayoutIsStoredByColumnId)
{
    // The default layout holds hidden columns among the shown ones, so the indexes below count
    // both kinds: index 3 is a hidden column. The round trip covers order, visibility and width
    // together.
    ColumnLayout layout = defaultColumnLayout();
    std::swap(layout[1], layout[2]);  // Artist before Title
    layout[3].visible = true;          // Mix Type shown
    layout[4].width = 333;
    EXPECT_EQ(decodeColumnLayout(encodeColumnLayout(layout)), layout);

    // Unknown ids and repeats go, missing columns come back in their place, widths are clamped.
    const ColumnLayout read = decodeColumnLayout(QStringLiteral(
        R"({"columns":[{"id":"title","visible":false,"width":5},{"id":"nope"},)"
        R"({"id":"title","visible":true},{"id":"waveform","width":900}]})"));
    // The size is asserted first because the checks below index into the result. Artwork was not
    // in the text and still comes back ahead of Title.
    ASSERT_EQ(read.size(), size_t(kTableColumnCount));
    EXPECT_EQ(read[0].column, TableColumn::Artwork);
    // The first entry for an id wins: the later one with visible set to true does not show the
    // column again. Its width of 5 is raised to 120, as the waveform's 900 below is cut to 140.
    EXPECT_EQ(read[1], (ColumnLayoutEntry{TableColumn::Title, false, 120}));
    EXPECT_EQ(read[2].column, TableColumn::Artist);
    const auto waveform = std::find_if(read.begin(), read.end(), [](const ColumnLayoutEntry& e) {
        return e.column == TableColumn::Waveform;
    });
    EXPECT_EQ(waveform->width, 140);
    // Text that does not parse gives the default layout rather than an empty one, which would
    // leave a table without columns.
    EXPECT_EQ(decodeColumnLayout(QStringLiteral("not json")), defaultColumnLayout());
}

// --- the model ---

class LibraryTableModelTest : public testing::Test {
protected:
    // The order of these members matters: the model keeps working on the list it is given and the
    // tester watches the model, so they are built in this order and destroyed in reverse.
    TrackList list;
    LibraryTableModel model{list};
    // Checks the model's signals and indexes against Qt's rules on every change and aborts the run
    // at the first breach, so each test here also covers begin and end calls that do not match the
    // rows.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // Reads the ids row by row, so it sees just the part within the row limit, unlike
    // displayedIds(), which also holds what lies below it.
    QStringList rowIds() const
    {
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids << model.trackIdAt(row);
        }
        return ids;
    }
    // Delivers the pending events, among them the table's follow-up to changes of the list. Rows
    // looked at before this call can still be the old ones.
    static void turn() { QCoreApplication::processEvents(); }
};

TEST_F(LibraryTableModelTest, RowsAreTheFirstRowLimitDisplayedTracks)
{
    list.replaceAll(tracks(1200));
    turn();
    EXPECT_EQ(model.displayedCount(), 1200);
    EXPECT_EQ(model.rowCount(), 500);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // A new limit acts without a turn. Above the number of tracks it has no further effect: 5000
    // gives 1200 rows.
    model.setRowLimit(1000);
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(inserted.count(), 1) << "growing the limit appends rows, no reset";
    model.setRowLimit(5000);
    EXPECT_EQ(model.rowCount(), 1200);

    // The order handed in is kept, and positions count what is left after the unknown id has gone:
    // "7" is 0, "3" is 1 and "5" is 2. Track "9" is in the list but not displayed, hence -1.
    model.setDisplayedIds({u"7"_s, u"gone"_s, u"3"_s, u"5"_s});
    EXPECT_EQ(rowIds(), (QStringList{u"7"_s, u"3"_s, u"5"_s})) << "ids the list lacks are left out";
    EXPECT_EQ(model.displayedPosition(QStringLiteral("5")), 2);
    EXPECT_EQ(model.displayedPosition(QStringLiteral("9")), -1);
    model.showAllTracks();
    EXPECT_EQ(model.displayedCount(), 1200);
}

TEST_F(LibraryTableModelTest, ABurstOfChangesIsOneUpdatePerTurn)
{
    list.replaceAll(tracks(600));
    turn();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The three replacements set the bpm to 120, 121 and 122. The row must show the last value,
    // since the table reads the track when the turn comes and not once for each signal.
    for (int i = 0; i < 3; ++i) {
        list.replace(track(QStringLiteral("4"), [i](Track& t) { t.bpm = 120 + i; }));
    }
    list.replace(track(QStringLiteral("550"), [](Track& t) { t.bpm = 99; }));  // not a row
    EXPECT_EQ(changed.count(), 0) << "folded into the next turn";
    turn();
    ASSERT_EQ(changed.count(), 1) << "one changed row, one dataChanged";
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 4);
    EXPECT_EQ(model.index(4, int(TableColumn::Bpm)).data().toString(), QStringLiteral("122"));
    EXPECT_EQ(resets.count(), 0);

    // Inserts and removals of the list move the rows that stay: no reset, which would drop
    // the current row, the scroll position and the text of every row.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The title is read at row 2 before the removal and expected at row 1 after it, which shows
    // that the text moved along with its track.
    const QString keptText = model.index(2, int(TableColumn::Title)).data().toString();
    // Taking out "0" leaves the rows with "1" to "499", so the 500-row page has one place free.
    // Track "500", so far below the page, fills it at row 499, while the appended track ends far
    // below.
    list.remove(QStringLiteral("0"));
    list.append(track(QStringLiteral("new")));
    turn();
    EXPECT_EQ(resets.count(), 0) << "inserts and removals: rows moved, no reset";
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 0);
    ASSERT_EQ(inserted.count(), 1) << "the row limit lets the next track in at the end";
    EXPECT_EQ(inserted[0][1].toInt(), 499);
    EXPECT_EQ(model.trackIdAt(0), QStringLiteral("1"));
    EXPECT_EQ(model.trackIdAt(499), QStringLiteral("500"));
    EXPECT_EQ(model.rowOf(QStringLiteral("2")), 1);
    EXPECT_EQ(model.index(1, int(TableColumn::Title)).data().toString(), keptText);
    // The displayed ids reach past the row limit, so the new track is known here although it has
    // no row.
    EXPECT_EQ(model.displayedIds().last(), QStringLiteral("new"));

    // Tracks leaving from several places at once (the list announces them as one splice): the
    // rows that stay keep their texts and the table is not reset either.
    removed.clear();
    const QString stayingText = model.index(5, int(TableColumn::Title)).data().toString();
    ASSERT_EQ(model.trackIdAt(5), QStringLiteral("6"));
    // Track "1" is now at row 0, so these ids are at rows 2, 8 and 9, with "550" below the page.
    // Rows 8 and 9 touch and go as one run, which makes two removals. Track "6" moves up by one to
    // row 4, "11" by three from 10 to 7, and 600 - 4 = 596 ids remain.
    list.removeMany({QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("10"),
                     QStringLiteral("550")});
    turn();
    EXPECT_EQ(resets.count(), 0) << "tracks gone from many places: rows moved, no reset";
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(model.rowCount(), 500);
    EXPECT_EQ(model.rowOf(QStringLiteral("6")), 4);
    EXPECT_EQ(model.index(4, int(TableColumn::Title)).data().toString(), stayingText);
    EXPECT_EQ(model.rowOf(QStringLiteral("9")), -1);
    EXPECT_EQ(model.rowOf(QStringLiteral("11")), 7);
    EXPECT_EQ(model.displayedCount(), 596);
}

// With every row shown, changed rows far apart are announced each alone: one change from the
// first to the last would name every row between them as changed.
TEST_F(LibraryTableModelTest, ChangedRowsFarApartAreAnnouncedApart)
{
    list.replaceAll(tracks(3000));
    // The limit has to go beyond row 2900, or that track would have no row and its change would
    // not be announced.
    model.setRowLimit(3000);
    turn();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    std::vector<Track> edited;
    for (const int i : {10, 11, 2900}) {
        edited.push_back(track(QString::number(i), [](Track& t) { t.bpm = 99; }));
    }
    list.replaceMany(edited);
    turn();
    // Rows 10 and 11 touch and are joined into one range from 10 to 11; row 2900 gets a range of
    // its own that begins and ends on it.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 10);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 11);
    EXPECT_EQ(changed[1][0].value<QModelIndex>().row(), 2900);
    EXPECT_EQ(changed[1][1].value<QModelIndex>().row(), 2900);
}

// A new sort hands in the same tracks in a new order: the rows are reset at once, and the same
// order again changes nothing.
TEST_F(LibraryTableModelTest, ANewSortResetsTheRows)
{
    list.replaceAll(tracks(20));
    turn();
    QStringList ids = model.displayedIds();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    std::swap(ids[3], ids[4]);
    // The reset is expected without a turn. The reorder value tells the model that the ids are the
    // same ones in a new order, so even one swapped pair resets instead of removing and inserting
    // a row.
    model.setDisplayedIds(ids, true, DisplayedChange::Reorder);
    EXPECT_EQ(resets.count(), 1) << "no rows moved one by one";
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(rowIds(), ids);
    EXPECT_EQ(model.rowOf(ids[4]), 4);
    model.setDisplayedIds(QStringList(ids), true, DisplayedChange::Reorder);
    EXPECT_EQ(resets.count(), 1);
}

// New displayed ids (a track analysed into a sorted list, one removed, a page's last row pushed
// out) move only the rows that change; a new order of the rows that stay resets them.
struct DisplayedCase {
    const char* name;
    QStringList before;
    QStringList after;
    int rowLimit;
    // A reset takes the place of single row moves, so a case that sets this has zero for both
    // counts below.
    bool reset;
    int removals;  // removed runs
    int inserts;   // inserted runs
};

// Shows the case's first list, makes `change` and checks the rows it moved.
void expectRowsMovedBy(const DisplayedCase& c, const std::function<void(LibraryTableModel&)>& change)
{
    // A list and a model of its own for every call, so that a test can call this several times and
    // start each time from the case's first list.
    TrackList list;
    std::vector<Track> all;
    // Holds every id the cases use. The model leaves out ids its list lacks, so a case with a new
    // letter needs that letter here too.
    for (const QString& id : QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"n"_s, u"x"_s, u"y"_s}) {
        all.push_back(track(id));
    }
    list.replaceAll(all);
    LibraryTableModel model(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRowLimit(c.rowLimit);
    // The second argument marks the ids as the owner's whole list, without which a later patch is
    // refused.
    model.setDisplayedIds(c.before, true);
    // Lets the follow-up to the filling of the list run before the spies exist; otherwise its
    // signals could be counted as part of the change.
    QCoreApplication::processEvents();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    change(model);
    // Counted straight after the change with no turn between, so the rows have to be moved by the
    // call itself.
    EXPECT_EQ(resets.count(), c.reset ? 1 : 0);
    EXPECT_EQ(removed.count(), c.removals);
    EXPECT_EQ(inserted.count(), c.inserts);
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        rows << model.trackIdAt(row);
        // Looking up a row by id has to stay the inverse of reading an id by row. An index from id
        // to row that is not shifted along with the rows shows up here.
        EXPECT_EQ(model.rowOf(model.trackIdAt(row)), row);
    }
    // The rows are compared with the part of the new ids within the limit, the displayed ids with
    // all of them.
    EXPECT_EQ(rows, c.after.mid(0, c.rowLimit));
    EXPECT_EQ(model.displayedIds(), c.after);
}

class DisplayedIdsChange : public testing::TestWithParam<DisplayedCase> {
protected:
    void expectRowsMovedBy(const std::function<void(LibraryTableModel&)>& change)
    {
        // The namespace has to be named: inside the class the member of the same name hides the
        // free function, and its single parameter does not fit this call.
        library::expectRowsMovedBy(GetParam(), change);
    }
};

TEST_P(DisplayedIdsChange, MovesOnlyTheRowsThatChange)
{
    expectRowsMovedBy([](LibraryTableModel& model) { model.setDisplayedIds(GetParam().after, true); });
}

// Ids that share their texts with the rows' ids are matched by the texts' addresses; ids that
// hold copies of their own (read back from the database, say) are the same ids all the same:
// the same rows move whether every id is such a copy, every other one, or none.
TEST_P(DisplayedIdsChange, IdsWithTextsOfTheirOwnMoveTheSameRows)
{
    const DisplayedCase& c = GetParam();
    // 0 copies no id, 1 copies every id and 2 copies those at even positions, so the last run
    // mixes both kinds in one list.
    for (const int every : {0, 1, 2}) {
        SCOPED_TRACE(every);
        QStringList after;
        for (qsizetype i = 0; i < c.after.size(); ++i) {
            const QString& id = c.after[i];
            if (every != 0 && i % every == 0) {
                // This constructor copies the characters into a new buffer, whereas copying the
                // QString would share the old one and keep its address.
                after << QString(id.constData(), id.size());
            } else if (const qsizetype shared = c.before.indexOf(id); shared >= 0) {
                after << c.before[shared];  // the text the rows' ids hold
            } else {
                after << id;
            }
            // Checks the setup itself: the text has a known address exactly when this id was not
            // to be copied. Testing for 0 first also keeps the remainder from dividing by zero.
            ASSERT_EQ(after.back().constData() == id.constData() ||
                          (c.before.contains(id) &&
                           after.back().constData() == c.before[c.before.indexOf(id)].constData()),
                      every == 0 || i % every != 0);
        }
        expectRowsMovedBy([&after](LibraryTableModel& model) { model.setDisplayedIds(after, true); });
    }
}

// The same changes handed in as a patch of the last list (one step over what lies between the
// ids equal at both ends) move the same rows.
TEST_P(DisplayedIdsChange, APatchMovesTheSameRows)
{
    const DisplayedCase& c = GetParam();
    qsizetype head = 0;
    while (head < c.before.size() && head < c.after.size() && c.before[head] == c.after[head]) {
        ++head;
    }
    qsizetype tail = 0;
    // Both bounds leave out the head, so no id is counted at both ends and the counts in the step
    // cannot go below zero.
    while (tail < c.before.size() - head && tail < c.after.size() - head &&
           c.before[c.before.size() - 1 - tail] == c.after[c.after.size() - 1 - tail]) {
        ++tail;
    }
    // A step is a position, the number of ids taken out there and the number put in. For "OneGoes"
    // the head is 1 and the tail 2, which gives {1, 1, 0}. For "OneMovesWhenItsValueChanged" it is
    // {1, 3, 3}, and still only one row may be removed and one inserted, so the model has to
    // compare the ids within a step.
    const DisplayedEdits edits{{head, c.before.size() - head - tail, c.after.size() - head - tail}};
    expectRowsMovedBy([&](LibraryTableModel& model) {
        ASSERT_TRUE(model.patchDisplayedIds(edits, c.after));
    });
}

// With a limit of 4, a new id on top inserts row 0 and pushes "d" off the page, though "d" stays
// displayed: one removal and one insert. With a limit of 2, an id that comes in at position 2 is
// below the page and moves nothing. One id moved to the end is a removal and an insert, while a
// full reversal is a reset.
const DisplayedCase kDisplayedCases[] = {
    {"OneComesInTheMiddle", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"a"_s, u"b"_s, u"n"_s, u"c"_s, u"d"_s}, 10, false, 0, 1},
    {"OneGoes", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"a"_s, u"c"_s, u"d"_s}, 10, false, 1, 0},
    {"OnePushesTheLastRowOutOfThePage", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"n"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s}, 4, false, 1, 1},
    {"OneMovesWhenItsValueChanged", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"a"_s, u"c"_s, u"d"_s, u"b"_s}, 10, false, 1, 1},
    {"BelowThePageNothingMoves", {u"a"_s, u"b"_s, u"c"_s}, {u"a"_s, u"b"_s, u"n"_s, u"c"_s}, 2, false, 0, 0},
    {"ANewOrderResets", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"d"_s, u"c"_s, u"b"_s, u"a"_s}, 10, true, 0, 0},
    {"OneComesAndAnotherGoesFarApart", {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}, {u"n"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"f"_s}, 10, false, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, DisplayedIdsChange, testing::ValuesIn(kDisplayedCases),
                         [](const testing::TestParamInfo<DisplayedCase>& param) {
                             return param.param.name;
                         });

// Steps that only take ids out or put ids in (the engine's, for a track that came, went or
// moved) are followed by the rows as they are, the page filled up or cut at the row limit.
TEST(DisplayedIdsSteps, ThatTakeOrPutIdsMoveOnlyTheirRows)
{
    // Each position counts in the list as the steps before it left it. In the first case {1, 1, 0}
    // turns a b c d e into a c d e, and {3, 0, 1} then puts "n" before "e". The page of three goes
    // from a b c to a c d, so "d" moves up into it. In the second case two ids come in as one run,
    // and "b" and "c" leave as one run.
    const std::pair<DisplayedCase, DisplayedEdits> cases[] = {
        {{"OneGoesAndOneComesBelowThePage", {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s},
          {u"a"_s, u"c"_s, u"d"_s, u"n"_s, u"e"_s}, 3, false, 1, 1},
         {{1, 1, 0}, {3, 0, 1}}},
        {{"TwoComeOnTopAndPushTwoOut", {u"a"_s, u"b"_s, u"c"_s, u"d"_s},
          {u"x"_s, u"y"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s}, 3, false, 1, 1},
         {{0, 0, 2}}},
        {{"OneMovesDown", {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, {u"a"_s, u"c"_s, u"d"_s, u"b"_s}, 10, false, 1, 1},
         {{1, 1, 0}, {3, 0, 1}}},
        {{"TheLastGoesFromAShortList", {u"a"_s, u"b"_s}, {u"a"_s}, 10, false, 1, 0}, {{1, 1, 0}}},
    };
    for (const auto& [c, edits] : cases) {
        SCOPED_TRACE(c.name);
        expectRowsMovedBy(c, [&](LibraryTableModel& model) { ASSERT_TRUE(model.patchDisplayedIds(edits, c.after)); });
    }
}

// A patch is taken only over the owner's list as it was: not over ids the model filtered on its
// own, nor steps that do not fit the list.
TEST_F(LibraryTableModelTest, APatchThatDoesNotFitChangesNothing)
{
    list.replaceAll(tracks(10));
    turn();
    const QStringList ids{u"1"_s, u"2"_s, u"3"_s};
    const QStringList after{u"1"_s, u"3"_s};
    // Without the second argument the ids count as a selection of the model's own, so even a step
    // that fits is refused until they are handed in again as the owner's list.
    model.setDisplayedIds(ids);
    EXPECT_FALSE(model.patchDisplayedIds({{1, 1, 0}}, after)) << "not the owner's whole list";
    model.setDisplayedIds(ids, true);
    // The step wants two ids from position 2 of a list of three. The next one takes one out and
    // puts one in, which leaves three ids where the new list has two.
    EXPECT_FALSE(model.patchDisplayedIds({{2, 2, 0}}, after)) << "past the end";
    EXPECT_FALSE(model.patchDisplayedIds({{1, 1, 1}}, after)) << "the wrong length";
    // Refused patches must leave the list as it was, since the patch that follows is worked out
    // against it.
    EXPECT_EQ(model.displayedIds(), ids);
    EXPECT_TRUE(model.patchDisplayedIds({{1, 1, 0}}, after));
    EXPECT_EQ(model.displayedIds(), after);
    EXPECT_EQ(model.rowCount(), 2);
}

// At 50,000 rows a list copied whole costs more than the rest of a patch: the owner's list is
// left its own (the owner patches it next), and the table's lists take patches in place, rows
// inserted included.
TEST_F(LibraryTableModelTest, APatchCopiesNoList)
{
    list.replaceAll(tracks(2000));
    turn();
    QStringList ids;
    for (int i = 1; i <= 1000; ++i) {
        ids << QString::number(i);
    }
    model.setRowLimit(5000);
    model.setDisplayedIds(ids, true);
    // True only while nobody else shares the buffer, so the model must not hold a copy of the list
    // it was handed. If it did, the owner's next edit would copy all the ids.
    EXPECT_TRUE(ids.isDetached());
    // The address of the table's own ids, read through constData() because a non-const access
    // could itself detach the list and change the address.
    const QString* before = model.displayedIds().constData();
    for (int round = 0; round < 4; ++round) {
        QStringList after = ids;
        after.insert(500, 30, QString());
        for (int i = 0; i < 30; ++i) {
            // The rounds use the ids 1001 to 1120, all among the 2000 tracks of the list and none
            // used twice.
            after[500 + i] = QString::number(1001 + round * 30 + i);
        }
        after.remove(10, 3);
        // The test inserts at 500 and then removes three ids further up, while the steps name the
        // removal first. That shifts the place of the insert to 500 - 3 = 497.
        const DisplayedEdits edits{{10, 3, 0}, {497, 0, 30}};
        ASSERT_TRUE(model.patchDisplayedIds(edits, after));
        EXPECT_EQ(model.displayedIds(), after);
        // The list grows by 27 ids a round, from 1000 to 1108, and must stay in the same buffer
        // all the way.
        EXPECT_EQ(model.displayedIds().constData(), before) << "copied in round " << round;
        EXPECT_EQ(model.rowCount(), after.size());
        ids = after;
    }
}

// A listener connected before the table (the browser engine) hands it the new displayed ids while
// the list announces its change: those rows stand, and the table's own follow-up in the next
// turn builds them no second time. Without new ids, the follow-up still drops what left.
TEST_F(LibraryTableModelTest, RowsAnEarlierListenerRebuiltAreNotRebuiltAgain)
{
    // The fixture's model is already connected to the fixture's list, so a listener that has to
    // come before the table needs a list of its own.
    TrackList ownList;
    QStringList handed;
    // Connected before the table, as the engine is in the Library tab.
    QObject::connect(&ownList, &QAbstractItemModel::modelReset, &ownList, [&] {
        handed.clear();
        for (const Track& t : ownList.tracks()) {
            // Prepending turns the order round, so rows built from these ids read 2, 1, 0 and
            // cannot be mistaken for rows in the order of the list.
            handed.prepend(t.id.value);
        }
    });
    LibraryTableModel table(ownList);
    // Slots run in the order they were connected: the ids have been collected by the first
    // listener when this one hands them to the table, still within the list's reset.
    QObject::connect(&ownList, &QAbstractItemModel::modelReset, &table,
                     [&] { table.setDisplayedIds(handed); });
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);

    ownList.replaceAll(tracks(3));
    EXPECT_EQ(resets.count(), 1);
    turn();
    EXPECT_EQ(resets.count(), 1) << "the turn after rebuilds nothing";
    QStringList ids;
    for (int row = 0; row < table.rowCount(); ++row) {
        ids << table.trackIdAt(row);
    }
    EXPECT_EQ(ids, (QStringList{u"2"_s, u"1"_s, u"0"_s}));

    // A removal no listener answers: the follow-up drops the row, as a row removal.
    QSignalSpy removed(&table, &QAbstractItemModel::rowsRemoved);
    // With the rows at 2, 1, 0 this track is row 1. The listeners above answer resets alone, so
    // the ids they handed in stay in force and lose just this one.
    ownList.remove(QStringLiteral("1"));
    turn();
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(table.displayedIds(), (QStringList{u"2"_s, u"0"_s}));
    EXPECT_EQ(table.trackIdAt(1), QStringLiteral("0"));
}

// The playing flag counts for the current track alone: the "Denied" case has it set on a track
// that is not current and still expects the permission icon.
struct IconCase {
    const char* name;
    std::function<void(Track&)> adjust;
    bool current;
    bool playing;
    RowStatusIcon icon;
    QString tooltip;
};

class StatusIcons : public testing::TestWithParam<IconCase> {};

TEST_P(StatusIcons, PlayingOverPausedOverDeniedOverUnreachableOverFailed)
{
    const Track t = track(QStringLiteral("T"), GetParam().adjust);
    // Both functions are static and work on the track alone, so no list or model is needed. The
    // tooltip takes no playback state: a playing track whose file was denied still shows the
    // advice.
    EXPECT_EQ(LibraryTableModel::statusIcon(t, GetParam().current, GetParam().playing),
              GetParam().icon);
    EXPECT_EQ(LibraryTableModel::titleTooltip(t), GetParam().tooltip);
}

// Permission denied is not a status of its own but a failed analysis with this exact reason.
const auto denied = [](Track& t) {
    t.analysisStatus = AnalysisStatus::Failed;
    t.analysisFailureReason = texts::kReasonPermissionDenied;
};
const auto unreachable = [](Track& t) { t.analysisStatus = AnalysisStatus::Unreachable; };
const auto failed = [](Track& t) { t.analysisStatus = AnalysisStatus::Failed; };
const QString kAdvice =
    u"QUELTO doesn't have permission to read this file. Check the file's permissions."_s;

// The tooltip is the stored reason where there is one and the name of the status otherwise; the
// permission reason is replaced by the advice. "TCC_denied" differs in case, so it counts as a
// plain failure and is shown as stored. A reason left on a completed track gives neither icon nor
// tooltip.
INSTANTIATE_TEST_SUITE_P(
    Rows, StatusIcons,
    testing::Values(
        IconCase{"Playing", denied, true, true, RowStatusIcon::Playing, kAdvice},
        IconCase{"Paused", unreachable, true, false, RowStatusIcon::Paused, u"Unreachable"_s},
        IconCase{"Denied", denied, false, true, RowStatusIcon::PermissionDenied, kAdvice},
        IconCase{"Unreachable", unreachable, false, false, RowStatusIcon::Unreachable,
                 u"Unreachable"_s},
        IconCase{"UnreachableWithReason",
                 [](Track& track) {
                     track.analysisStatus = AnalysisStatus::Unreachable;
                     track.analysisFailureReason = texts::kReasonNotLocated;
                 },
                 false, false, RowStatusIcon::Unreachable, texts::kReasonNotLocated},
        IconCase{"Failed", failed, false, false, RowStatusIcon::Failed, u"Failed"_s},
        IconCase{"DeniedOnlyExactly",
                 [](Track& track) {
                     track.analysisStatus = AnalysisStatus::Failed;
                     track.analysisFailureReason = QStringLiteral("TCC_denied");
                 },
                 false, false, RowStatusIcon::Failed, u"TCC_denied"_s},
        IconCase{"CompletedKeepsNoTooltip",
                 [](Track& track) { track.analysisFailureReason = QStringLiteral("old reason"); },
                 false, false, RowStatusIcon::None, QString()}),
    [](const testing::TestParamInfo<IconCase>& param) { return std::string(param.param.name); });

TEST_F(LibraryTableModelTest, TheCurrentTrackRepaintsOnlyItsRows)
{
    list.replaceAll(tracks(10));
    turn();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setCurrentTrackId(QStringLiteral("3"));
    model.setPlaying(true);
    // The playing state belongs to the table and not to a track, so row 5 shows the playing icon
    // without another call to setPlaying().
    model.setCurrentTrackId(QStringLiteral("5"));
    ASSERT_EQ(changed.count(), 4);  // 3 on, 3 playing, 3 off, 5 on
    EXPECT_EQ(changed[3][0].value<QModelIndex>().row(), 5);
    const QModelIndex title = model.index(5, int(TableColumn::Title));
    EXPECT_EQ(title.data(LibraryTableModel::StatusIconRole).toInt(), int(RowStatusIcon::Playing));
    EXPECT_TRUE(title.data(LibraryTableModel::IsCurrentRole).toBool());
    // The accessible text puts the state after the title, because a screen reader cannot read it
    // off the icon.
    EXPECT_EQ(title.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Title 5, Playing"));
    EXPECT_FALSE(model.index(3, 0).data(LibraryTableModel::IsCurrentRole).toBool());
}

TEST_F(LibraryTableModelTest, HeaderClicksOnlyAskForASort)
{
    list.replaceAll(tracks(3));
    turn();
    QSignalSpy asked(&model, &LibraryTableModel::sortRequested);
    // The model passes on the column's id and leaves the rows alone; a new order comes in through
    // setDisplayedIds(). A click on a column that cannot be sorted asks for nothing.
    model.sort(int(TableColumn::Bpm), Qt::DescendingOrder);
    model.sort(int(TableColumn::Waveform), Qt::AscendingOrder);  // not sortable
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked[0][0].toString(), QStringLiteral("bpm"));
    EXPECT_EQ(rowIds(), (QStringList{u"0"_s, u"1"_s, u"2"_s}));
}

}  // namespace
}  // namespace quelto::library
