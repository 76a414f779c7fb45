/*
 * Drives the submissions tab and its inspector as a user would, with mouse, wheel and key events,
 * over a real test database. Data takes two routes: submissions and labels are read from the
 * database by their view models, while tracks are also put straight into an in-memory list. The
 * usual order is seed(), makeTab(), then an action on the tab. Deletes and saves started from the
 * widgets finish on other threads, so tests wait with waitUntil() before reading the store,
 * whereas results expected at once are checked without waiting. Tests that depend on geometry,
 * focus or painting show the window first.
 */
#include "submissions/views/submissions_tab.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "labels/labels_view_model.h"
#include "labels/views/label_view_parts.h"
#include "library/track_list.h"
#include "platform/preferences.h"
#include "submissions/submissions_table_model.h"
#include "submissions/submissions_view_model.h"
#include "submissions/views/submission_inspector.h"
#include "submissions/views/submission_inspector_parts.h"
#include "support/number_text.h"
#include "support/storage_fixture.h"
#include "support/wheel_test_support.h"
#include "ui/action_button.h"
#include "ui/info_row.h"
#include "ui/inspector_width.h"
#include "ui/menu_mark_style.h"
#include "ui/tag_chip.h"
#include "ui/theme_environment.h"
#include "ui/ui_test_support.h"

namespace quelto::submissions {
namespace {

using namespace Qt::StringLiterals;
using storage::Submission;
using storage::SubmissionStatus;

// Runs the event loop until `done` holds (store reloads finish on the pool's threads).
template <class Pred>
bool waitUntil(Pred done)
{
    // Ten seconds is only the limit for a hang; the loop ends as soon as the predicate holds. The
    // predicate is asked once more on return, so a result that arrives in the last round still
    // counts.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// Matches the caption exactly and returns null when there is none, so callers that cannot be sure
// assert on it before clicking.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// Fixture with everything a tab is linked to. Exports and opened links are only recorded, in
// `exported` and `opened`, so no test writes a CSV or starts a browser.
class SubmissionsTabTest : public storage::StorageTest {
protected:
    void SetUp() override
    {
        std::string sql;
        const char* titles[] = {"Night Drive", "Low Tide", "Paper Moons", "Glass Hours", "Afterglow"};
        for (int i = 0; i < 5; ++i) {
            const std::string n = quelto::testing_support::num(i);
            sql += "INSERT INTO tracks (id, file_path, analysis_status, created_at, updated_at) "
                   "VALUES ('T" + n + "', '/t" + n + "', 'pending', '2026-01-01T00:00:00Z', "
                   "'2026-01-01T00:00:00Z');";
        }
        // The labels cover three cases: L1 has a fit score, genres and an address, L2 has none of
        // them, and GONE is soft-deleted, so a submission can point to a label that no longer
        // resolves.
        sql += "INSERT INTO labels (id, name, rating, submission_status, fit_score, genres, "
               "submission_email, created_at, updated_at) VALUES ('L1', 'Apex Audio', 0, "
               "'pending', 4, 'Techno, House', 'demos@apex.example', '2026-01-01T00:00:00Z', "
               "'2026-01-01T00:00:00Z'), ('L2', 'Hollow Sun', 0, 'pending', NULL, NULL, NULL, "
               "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z');"
               "INSERT INTO labels (id, name, rating, submission_status, created_at, updated_at, "
               "deleted_at) VALUES ('GONE', 'Gone', 0, 'pending', '2026-01-01T00:00:00Z', "
               "'2026-01-01T00:00:00Z', '2026-01-02T00:00:00Z');";
        exec(sql);
        // The tab reads tracks from this in-memory list and not from the rows inserted above. Both
        // use the ids T0 to T4, which is what joins a submission to its title.
        std::vector<storage::Track> list;
        for (int i = 0; i < 5; ++i) {
            storage::Track t;
            t.id = storage::TrackId{u"T%1"_s.arg(i)};
            t.filePath = u"/t%1"_s.arg(i);
            t.title = QString::fromUtf8(titles[i]);
            t.artist = u"Mara Quell"_s;
            t.bpm = 124;
            t.musicalKey = u"8A"_s;
            list.push_back(t);
        }
        tracks.replaceAll(std::move(list));
        // Labels load in the background. Waiting here means that a tab made later can already show
        // label names and details.
        QFuture<void> labelsLoaded = labels.load();
        waitUntil([&] { return labelsLoaded.isFinished(); });
    }
    // `extra` is pasted in as raw SQL and must hold exactly three values in this order:
    // submitted_at, response_at, release_date. The default leaves all three unset. Call reload()
    // afterwards, since the store does not notice direct inserts.
    void add(const std::string& id, int track, const std::string& label, const std::string& status,
             const std::string& created, const std::string& extra = "NULL, NULL, NULL")
    {
        exec("INSERT INTO submissions (id, track_id, label_id, status, submitted_at, response_at, "
             "release_date, created_at, updated_at) VALUES ('" + id + "', 'T" +
             quelto::testing_support::num(track) + "', '" + label + "', '" + status + "', " + extra + ", '" +
             created + "', '" + created + "')");
    }
    // Creation dates rise from S1 to S5, so newest first the rows read S5, S4, S3, S2, S1. S2 is
    // the only rejected one, S3 the only released one, S4 belongs to the deleted label, and S5 has
    // a submission date without a time of day.
    void seed()
    {
        add("S1", 0, "L1", "submitted", "2026-01-01T00:00:00Z",
            "'2026-01-02T10:00:00Z', NULL, NULL");
        add("S2", 1, "L2", "rejected", "2026-01-02T00:00:00Z",
            "'2026-01-02T10:00:00Z', '2026-01-20T10:00:00Z', NULL");
        add("S3", 2, "L1", "released", "2026-01-03T00:00:00Z",
            "'2026-01-03T10:00:00Z', NULL, '2026-03-01T10:00:00Z'");
        add("S4", 3, "GONE", "draft", "2026-01-04T00:00:00Z");
        add("S5", 4, "L2", "draft", "2026-01-05T00:00:00Z", "'2025-03-14', NULL, NULL");
        reload();
    }
    void reload() { QCoro::waitFor(store.load()); }
    SubmissionsTab& makeTab()
    {
        // The links are plain pointers to fixture members. `tab` is declared after the store,
        // labels, tracks and preferences, so it is destroyed before them and does not outlive what
        // it points to.
        SubmissionsTab::Links links;
        links.store = &store;
        links.tracks = &tracks;
        links.labels = &labels;
        links.preferences = &preferences;
        links.exportSubmissions = [this](const QStringList& ids, const QString& tag) {
            exported.emplace_back(ids, tag);
        };
        links.openLink = [this](const QUrl& url) { opened << url; };
        tab = std::make_unique<SubmissionsTab>(std::move(links));
        tab->resize(1200, 640);
        return *tab;
    }
    void clickChip(int index) { QTest::mouseClick(tab->chip(index)->labelButton(), Qt::LeftButton); }
    // Answers the open confirmation by caption. A failed ASSERT leaves only this helper and not
    // the calling test, so the test goes on with the failure recorded.
    void confirm(const QString& answer)
    {
        QMessageBox* box = tab->deleteConfirmation();
        ASSERT_TRUE(box);
        QAbstractButton* button = buttonTitled(box, answer);
        ASSERT_TRUE(button);
        button->click();
    }

    QTemporaryDir settingsDir;
    // Built from the temporary folder's path, so `settingsDir` has to stay declared above it. Each
    // test thereby starts with its own settings file.
    Preferences preferences{settingsDir.filePath(u"settings.json"_s)};
    SubmissionsViewModel store{library.manager()};
    labels::LabelsViewModel labels{library.manager()};
    library::TrackList tracks;
    std::unique_ptr<SubmissionsTab> tab;
    std::vector<std::pair<QStringList, QString>> exported;
    QList<QUrl> opened;
};

TEST_F(SubmissionsTabTest, EmptyStoreShowsTheMessageAndNoCount)
{
    SubmissionsTab& view = makeTab();
    EXPECT_TRUE(view.isShowingEmptyState());
    EXPECT_EQ(view.countLabel()->text(), u"0 submissions"_s);
    // The tab already exists when the rows arrive, so this also checks that it follows the store's
    // reload and swaps the message for the table.
    seed();
    EXPECT_FALSE(view.isShowingEmptyState());
    EXPECT_EQ(view.countLabel()->text(), u"5 submissions"_s);
}

TEST_F(SubmissionsTabTest, ChipsFilterCountAndExport)
{
    seed();
    SubmissionsTab& view = makeTab();
    EXPECT_EQ(view.chip(0)->style(), ui::TagChip::Style::ActiveFilter);
    // With no filter the export passes an empty id list, which stands for everything, and the
    // plain tag. The result is checked at the end together with the filtered export.
    view.runExport();
    EXPECT_EQ(view.exportButton()->toolTip(), u"Export all submissions as CSV"_s);
    clickChip(4);  // Rejected
    EXPECT_EQ(view.chip(0)->style(), ui::TagChip::Style::Neutral);
    EXPECT_EQ(view.chip(4)->style(), ui::TagChip::Style::ActiveFilter);
    EXPECT_EQ(view.countLabel()->text(), u"1 submission"_s);
    EXPECT_EQ(view.exportButton()->toolTip(), u"Export the submissions you see as CSV"_s);
    QTest::mouseClick(view.exportButton(), Qt::LeftButton);
    clickChip(5);  // Accepted: nothing matches, an empty table and not the message
    EXPECT_EQ(view.countLabel()->text(), u"1 submission"_s);
    // Chips add up: with 4 and 5 both on, S2 still matched through Rejected. Clicking 4 again
    // switches it off and leaves Accepted alone, which matches no row. Chip 0 then clears the
    // filter and brings all five back.
    clickChip(4);
    EXPECT_EQ(view.countLabel()->text(), u"0 submissions"_s);
    EXPECT_FALSE(view.isShowingEmptyState());
    clickChip(0);
    EXPECT_EQ(view.countLabel()->text(), u"5 submissions"_s);
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[0], std::make_pair(QStringList(), u"submissions"_s));
    // The filtered export names the visible ids explicitly and uses another tag, so the receiver
    // can tell it from the full one.
    EXPECT_EQ(exported[1], std::make_pair(QStringList{u"S2"_s}, u"submissions-filtered"_s));
}

TEST_F(SubmissionsTabTest, OpenInTrackerClearsChipsAndSelectsThatRow)
{
    seed();
    SubmissionsTab& view = makeTab();
    // This filter hides S3, a released row. Opening a submission has to drop the filter first, or
    // there would be no row to select.
    clickChip(1);
    view.openSubmission(u"S3"_s);
    EXPECT_TRUE(view.model().statusFilter().isEmpty());
    EXPECT_EQ(view.selectedIds(), QStringList{u"S3"_s});
    ASSERT_TRUE(view.inspector());
    EXPECT_EQ(view.inspector()->submission().id.value, u"S3"_s);
    EXPECT_EQ(view.table()->selectionModel()->selectedRows().size(), 1);
    // A chip that hides the row keeps the inspector on it.
    clickChip(1);
    EXPECT_EQ(view.model().rowOfId(u"S3"_s), -1);
    ASSERT_TRUE(view.inspector());
    EXPECT_EQ(view.inspector()->submission().id.value, u"S3"_s);
}

// A shift-click or a Shift+arrow extends from the row the user last saw selected: "Open in
// Tracker" and a sort that keeps the selection move the anchor to a row they select (Qt's own
// range start stayed at the last plain click, or was lost with the reset of a sort).
TEST_F(SubmissionsTabTest, AShiftClickExtendsFromTheRowLastSelected)
{
    seed();
    SubmissionsTab& view = makeTab();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTableView* table = view.table();
    // Looks the row up by id at the moment of the click, because the sorts in the cases move rows
    // about. The assertion keeps a hidden row, index -1, from turning into a click on an empty
    // rectangle.
    const auto click = [&](const QString& id, Qt::KeyboardModifiers mods = {}) {
        const int row = view.model().rowOfId(id);
        ASSERT_GE(row, 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, mods,
                          table->visualRect(view.model().index(row, 0)).center());
    };
    // Sorted by id so that the comparison is about which rows are selected, whatever order the
    // view lists them in.
    const auto selected = [&] {
        QStringList ids = view.selectedIds();
        ids.sort();
        return ids;
    };
    const auto sortByCreated = [&](Qt::SortOrder order) {
        table->sortByColumn(SubmissionsTableModel::Created, order);
    };
    // Newest first the rows are S5, S4, S3, S2, S1.
    const struct {
        const char* name;
        std::function<void()> before;
        const char* shiftClicked;
        QStringList expected;
    } cases[] = {
        {"after Open in Tracker", [&] { click(u"S5"_s); view.openSubmission(u"S2"_s); }, "S1",
         {u"S1"_s, u"S2"_s}},
        {"after a restored selection",
         [&] { click(u"S1"_s); view.setSelectedIds({u"S4"_s, u"S5"_s}); }, "S3",
         {u"S3"_s, u"S4"_s, u"S5"_s}},
        {"after a sort that keeps the selection",
         [&] { click(u"S4"_s); sortByCreated(Qt::AscendingOrder); }, "S5", {u"S4"_s, u"S5"_s}},
        {"after Open in Tracker and a sort",
         [&] {
             click(u"S1"_s);
             view.openSubmission(u"S3"_s);
             sortByCreated(Qt::AscendingOrder);
         },
         "S1", {u"S1"_s, u"S2"_s, u"S3"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shift+arrow, as often as the range is long, reaches the same rows from the same row.
        for (const bool keyboard : {false, true}) {
            SCOPED_TRACE(keyboard ? "Shift+arrow" : "shift-click");
            // All cases share one tab, so the sort order and selection are put back before each
            // run, including between the mouse and keyboard halves.
            sortByCreated(Qt::DescendingOrder);
            view.setSelectedIds({});
            c.before();
            const QString target = QString::fromLatin1(c.shiftClicked);
            // The key follows from where the target lies in the expected range. In the last case
            // the sort is ascending, so S1, S2, S3 are rows 0, 1, 2; the target S1 is not the last
            // of them, so the key is Up, pressed twice to go from S3 to S1.
            if (keyboard) {
                int last = -1;
                for (const QString& id : c.expected) {
                    last = std::max(last, view.model().rowOfId(id));
                }
                const Qt::Key key =
                    view.model().rowOfId(target) == last ? Qt::Key_Down : Qt::Key_Up;
                for (qsizetype step = 1; step < c.expected.size(); ++step) {
                    QTest::keyClick(table, key, Qt::ShiftModifier);
                }
            } else {
                click(target, Qt::ShiftModifier);
            }
            EXPECT_EQ(selected(), c.expected);
        }
    }
}

TEST_F(SubmissionsTabTest, TrackAndLabelHeadersDoNotSort)
{
    seed();
    SubmissionsTab& view = makeTab();
    view.show();
    QHeaderView* header = view.table()->horizontalHeader();
    const QStringList before = view.model().visibleIds();
    for (int column : {int(SubmissionsTableModel::Track), int(SubmissionsTableModel::Label)}) {
        // Header sections are placed in viewport coordinates, so the click point is worked out
        // from the section's position and half its size.
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(header->sortIndicatorSection(), int(SubmissionsTableModel::Created));
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    EXPECT_EQ(view.model().visibleIds(), before);
    const int status = SubmissionsTableModel::Status;
    // The same kind of click on a sortable column does change the sort. Without this, the checks
    // above would also pass if clicks never reached the header.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(status) + 10, header->height() / 2));
    EXPECT_EQ(view.model().sortColumn(), status);
}

TEST_F(SubmissionsTabTest, InspectorWidthFollowsTheSetting)
{
    seed();
    SubmissionsTab& view = makeTab();
    view.openSubmission(u"S1"_s);
    EXPECT_EQ(view.inspectorPane()->width(), 360);
    // No events are processed before the check, so the pane must take the new limit as soon as the
    // setting is stored, without being reopened.
    ui::storeInspectorWidth(preferences, ui::InspectorWidth::Wide);
    EXPECT_EQ(view.inspectorPane()->maximumWidth(), 432);
}

TEST_F(SubmissionsTabTest, DeletingSeveralRowsAsksOnceAndShrinksTheSelection)
{
    seed();
    SubmissionsTab& view = makeTab();
    view.setSelectedIds({u"S1"_s, u"S2"_s, u"S4"_s});
    view.requestDelete(view.selectedIds());
    ASSERT_TRUE(view.deleteConfirmation());
    EXPECT_EQ(view.deleteConfirmation()->text(), u"Delete 3 submissions?"_s);
    // Cancel must leave the store alone and also empty the pending ids, or a later confirmation
    // could act on a stale list.
    confirm(u"Cancel"_s);
    EXPECT_EQ(store.submissions().size(), 5u);
    EXPECT_TRUE(view.pendingDeleteIds().isEmpty());

    view.requestDelete(view.selectedIds());
    confirm(u"Delete"_s);
    // The delete runs in the background, so the store is polled: five rows less three leaves S3
    // and S5. The selection held only deleted rows, so it must end empty.
    ASSERT_TRUE(waitUntil([&] { return store.submissions().size() == 2u; }));
    EXPECT_TRUE(view.selectedIds().isEmpty());
    EXPECT_EQ(view.countLabel()->text(), u"2 submissions"_s);
    // The three rows are still in the table with a deletion time; deleting from the tab does not
    // remove them physically.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM submissions WHERE deleted_at IS NOT NULL"), 3);

    view.openSubmission(u"S3"_s);
    // One id gets the singular question. Its row is also the one in the inspector, so the deletion
    // must take the inspector away and hide the pane.
    view.requestDelete({u"S3"_s});
    EXPECT_EQ(view.deleteConfirmation()->text(), u"Delete this submission?"_s);
    confirm(u"Delete"_s);
    ASSERT_TRUE(waitUntil([&] { return store.submissions().size() == 1u; }));
    EXPECT_FALSE(view.inspector());
    EXPECT_TRUE(view.inspectorPane()->isHidden());
}

TEST_F(SubmissionsTabTest, RowMenuNamesItsCount)
{
    seed();
    SubmissionsTab& view = makeTab();
    view.show();
    view.setSelectedIds({u"S1"_s, u"S2"_s, u"S3"_s});
    QTableView* table = view.table();
    const QRect first = table->visualRect(view.model().index(view.model().rowOfId(u"S1"_s), 2));
    // A right press does not reselect.
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, first.center());
    EXPECT_EQ(view.selectedIds().size(), 3);
    // Released, or the button stays down for the tests after this one: their clicks would go
    // to this window, which is gone by then.
    QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, first.center());
    // The context menu event is built and sent by hand, since a synthetic right press does not
    // produce one on every platform. It needs the position twice, in viewport and in global
    // coordinates.
    QContextMenuEvent inside(QContextMenuEvent::Mouse, first.center(),
                             table->viewport()->mapToGlobal(first.center()));
    QApplication::sendEvent(table->viewport(), &inside);
    auto* menu = view.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), u"Delete 3 Submissions"_s);
    EXPECT_TRUE(ui::isDestructive(menu->actions().front())) << "drawn as destructive";
    menu->close();
    // Carries out the pending deletion of the closed menu. While the old menu is still a child of
    // the tab, findChild() could return it instead of the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // S5 lies outside the selection, so the menu acts on it alone: the caption is singular and the
    // pending id is S5, while the three selected rows stay selected.
    const QRect off = table->visualRect(view.model().index(view.model().rowOfId(u"S5"_s), 2));
    QContextMenuEvent outside(QContextMenuEvent::Mouse, off.center(),
                              table->viewport()->mapToGlobal(off.center()));
    QApplication::sendEvent(table->viewport(), &outside);
    menu = view.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().front()->text(), u"Delete Submission"_s);
    menu->actions().front()->trigger();
    EXPECT_EQ(view.pendingDeleteIds(), QStringList{u"S5"_s});
    EXPECT_EQ(view.selectedIds().size(), 3);
    menu->close();
    confirm(u"Cancel"_s);
}

// Selected rows that a status chip hides are not among the rows the menu acts on: the count
// it names and the ids it deletes are those of the shown selected rows.
TEST_F(SubmissionsTabTest, RowMenuLeavesRowsAChipHides)
{
    seed();
    SubmissionsTab& view = makeTab();
    view.show();
    view.setSelectedIds({u"S1"_s, u"S2"_s, u"S3"_s});
    // S1 and S3 stay selected but are hidden, so a menu built from the whole selection would say
    // three and delete rows the user cannot see.
    clickChip(4);  // Rejected: S2 alone is shown
    ASSERT_EQ(view.model().visibleCount(), 1);
    QTableView* table = view.table();
    const QRect shown = table->visualRect(view.model().index(view.model().rowOfId(u"S2"_s), 2));
    QContextMenuEvent request(QContextMenuEvent::Mouse, shown.center(),
                              table->viewport()->mapToGlobal(shown.center()));
    QApplication::sendEvent(table->viewport(), &request);
    auto* menu = view.findChild<QMenu*>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().front()->text(), u"Delete Submission"_s);
    menu->actions().front()->trigger();
    EXPECT_EQ(view.pendingDeleteIds(), QStringList{u"S2"_s});
    EXPECT_EQ(view.deleteConfirmation()->text(), u"Delete this submission?"_s);
    menu->close();
    confirm(u"Delete"_s);
    ASSERT_TRUE(waitUntil([&] { return store.submissions().size() == 4u; }));
    // The count of four alone would not tell which row went, so the two hidden rows are looked up
    // by id.
    for (const char* kept : {"S1", "S3"}) {
        EXPECT_TRUE(store.find(QString::fromLatin1(kept))) << kept;
    }
}

// A selected row stays readable on the selection fill, with the window active or another one
// in front: the artist line, the status and the "–" of a missing release date take the
// selection's text colour, faded only as far as they keep a contrast of 3:1 (in their own
// colours, or at a fixed fading, they vanished on a light scheme's fill).
struct SelectedTextCase {
    const char* name;
    const char* scheme;
    // A column of SubmissionsTableModel; the test reads the pixels of that cell in the row of S1.
    int column;
    bool lowerHalf;  // the artist line under the title
};

class TrackerSelectedRow : public SubmissionsTabTest,
                           public testing::WithParamInterface<SelectedTextCase> {
protected:
    // The scheme and the palette belong to the whole application and would carry over into later
    // tests, so they are put back here even when the test body stopped at a failed assertion.
    void TearDown() override
    {
        ui::setApplicationScheme(ui::theme::nocturne());
        QApplication::setPalette(QPalette());
        SubmissionsTabTest::TearDown();
    }
};

TEST_P(TrackerSelectedRow, TextsStayReadableOnTheSelection)
{
    const ui::theme::Scheme scheme = ui::theme::scheme(QString::fromLatin1(GetParam().scheme));
    ui::setApplicationScheme(scheme);
    QApplication::setPalette(ui::paletteFor(scheme));
    seed();
    SubmissionsTab& view = makeTab();
    ASSERT_TRUE(ui::test::showActive(&view));
    view.openSubmission(u"S1"_s);  // submitted: its status is drawn in the accent; no release
    view.grab();                   // the tab takes the scheme's colours as it paints
    QTableView* table = view.table();
    // Declared outside the loop so that it lives until the test ends. It is shown only in the
    // second round, where it takes activation from the tab and leaves the selection painted as
    // inactive.
    QWidget other;
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "another window active");
        if (!active) {
            other.resize(200, 200);
            ASSERT_TRUE(ui::test::showActive(&other));
        }
        ASSERT_EQ(table->isActiveWindow(), active);
        const QImage image = ui::test::renderSharp(table->viewport());
        QRect cell = table->visualRect(view.model().index(view.model().rowOfId(u"S1"_s), GetParam().column));
        // Insets the cell by 6 pixels at the sides and 2 above and below, so that its borders are
        // not measured as text. For the artist line the top then moves to 2 pixels below the
        // centre, which leaves the title out.
        cell = cell.adjusted(6, 2, -6, -2);
        if (GetParam().lowerHalf) {
            cell.setTop(cell.center().y() + 2);
        }
        cell = ui::test::sharp(cell);
        // The corner has no text, so it must show the selection fill. If the row were not painted
        // as selected, the contrast measured against that colour would mean nothing.
        EXPECT_TRUE(ui::test::near(image.pixelColor(cell.topLeft()), scheme.selectBg));
        EXPECT_GE(ui::test::strongestContrast(image, cell, scheme.selectBg), 3.0);
    }
}

// Three columns, each in a light and a dark scheme. The names become part of the test names, where
// GoogleTest accepts only letters, digits and underscores.
const SelectedTextCase kTrackerCases[] = {
    {"ArtistLineInALightScheme", "openair", SubmissionsTableModel::Track, true},
    {"ArtistLineInADarkScheme", "nocturne", SubmissionsTableModel::Track, true},
    {"StatusInALightScheme", "openair", SubmissionsTableModel::Status, false},
    {"StatusInADarkScheme", "nocturne", SubmissionsTableModel::Status, false},
    {"MissingReleaseInALightScheme", "openair", SubmissionsTableModel::Released, false},
    {"MissingReleaseInADarkScheme", "nocturne", SubmissionsTableModel::Released, false},
};

INSTANTIATE_TEST_SUITE_P(Schemes, TrackerSelectedRow, testing::ValuesIn(kTrackerCases),
                         [](const testing::TestParamInfo<SelectedTextCase>& param) {
                             return std::string(param.param.name);
                         });

class SubmissionInspectorTest : public SubmissionsTabTest {
protected:
    // Seeds on every call, so a test uses it once and goes through tab->openSubmission() for any
    // further row. The reference belongs to the tab and is not to be used once the panel has
    // closed.
    SubmissionInspector& open(const QString& id)
    {
        seed();
        makeTab().openSubmission(id);
        return *tab->inspector();
    }
    QString status(SubmissionInspector& inspector) { return inspector.statusLabel()->text(); }
};

TEST_F(SubmissionInspectorTest, MilestonesDecideTheStatusBeforeSaving)
{
    SubmissionInspector& inspector = open(u"S4"_s);  // a draft without dates
    EXPECT_EQ(status(inspector), u"Draft"_s);
    EXPECT_EQ(inspector.titleLabel()->text(), u"Glass Hours"_s);
    // S4 points to the soft-deleted label, which the label view model does not offer, so the line
    // falls back to a placeholder instead of staying empty.
    EXPECT_EQ(inspector.labelLine()->text(), u"\u2192 Unknown label"_s);
    // A rejection is an answer, so the toggle stays disabled until a response date exists.
    EXPECT_FALSE(inspector.rejectedToggle()->isEnabled());
    inspector.milestone(0)->setDateButton()->click();
    EXPECT_EQ(status(inspector), u"Submitted"_s);
    ASSERT_TRUE(inspector.draft().submittedAt);
    // The date set by the button is stored as UTC text, recognisable by its closing Z.
    EXPECT_TRUE(inspector.draft().submittedAt->endsWith(u'Z'));
    // The tab is never shown here, so isVisible() would be false for every widget. isVisibleTo()
    // asks whether the button would show if the inspector did.
    EXPECT_TRUE(inspector.milestone(0)->clearButton()->isVisibleTo(&inspector));
    inspector.milestone(1)->setDateButton()->click();
    EXPECT_EQ(status(inspector), u"Responded"_s);
    EXPECT_TRUE(inspector.rejectedToggle()->isEnabled());
    inspector.rejectedToggle()->click();
    EXPECT_EQ(status(inspector), u"Rejected"_s);
    inspector.milestone(1)->clearButton()->click();  // no response: the mark goes too
    EXPECT_FALSE(inspector.rejectedToggle()->isChecked());
    EXPECT_FALSE(inspector.rejectedToggle()->isEnabled());
    EXPECT_EQ(status(inspector), u"Submitted"_s);
    // A release date decides the status by itself: no response is set at this point, yet the
    // result is Released.
    inspector.milestone(3)->setDateButton()->click();
    EXPECT_EQ(status(inspector), u"Released"_s);
    EXPECT_EQ(store.find(u"S4"_s)->status, SubmissionStatus::Draft);  // nothing saved yet
}

// Two notches of the wheel over a milestone date, on the way down the inspector, scroll the
// panel and leave the date as it was; the date the user chose (focused) takes the wheel.
TEST_F(SubmissionInspectorTest, TheWheelMovesAMilestoneDateOnlyWhenItHasTheFocus)
{
    SubmissionInspector& inspector = open(u"S1"_s);
    // A low window makes the inspector taller than its view. Without that the scroll bar would
    // have no range and the wheel nothing to move.
    tab->resize(1200, 360);
    ASSERT_TRUE(ui::test::showActive(tab.get()));
    QDateEdit* date = inspector.milestone(0)->picker();
    ASSERT_TRUE(date->isVisibleTo(&inspector));
    QScrollBar* bar = test::enclosingScrollBar(date);
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->maximum(), 0);
    const std::optional<QString> stored = inspector.draft().submittedAt;
    const QDate shown = date->date();

    test::dropFocus();
    EXPECT_TRUE(test::turnWheel(date, 2));
    // The stored text is compared as well as the shown date, since the picker could rewrite the
    // draft without visibly changing the day.
    EXPECT_EQ(inspector.draft().submittedAt, stored);
    EXPECT_EQ(date->date(), shown);
    EXPECT_GT(bar->value(), 0) << "the inspector scrolled";

    date->setFocus();
    ASSERT_TRUE(waitUntil([date] { return date->hasFocus(); }));
    test::turnWheel(date, 1);
    EXPECT_NE(inspector.draft().submittedAt, stored);
}

TEST_F(SubmissionInspectorTest, SaveStoresTheDraftAndDiscardRestores)
{
    SubmissionInspector& inspector = open(u"S1"_s);
    inspector.notesEdit()->setPlainText(u"  "_s);
    // Text is entered and then removed, which leaves the editor empty but touched. That must be
    // saved as NULL and not as an empty string, unlike the two spaces in the notes, which are
    // kept.
    inspector.replyEdit()->setPlainText(u"Not for us"_s);
    inspector.replyEdit()->setPlainText(QString());
    inspector.linkRow()->lineEdit()->setText(QString());
    QTest::keyClicks(inspector.linkRow()->lineEdit(), u"soundcloud.com/mara/demo"_s);
    EXPECT_FALSE(inspector.linkButton()->isInert());
    inspector.linkButton()->click();
    ASSERT_EQ(opened.size(), 1);
    // The missing scheme is added only for opening. The field and the database keep the text as it
    // was typed, as the query further down shows.
    EXPECT_EQ(opened.front().toString(), u"https://soundcloud.com/mara/demo"_s);
    // Kept as a copy before saving: a changed updatedAt in the store is the sign that the
    // background save has gone through.
    const QString before = store.find(u"S1"_s)->updatedAt;
    inspector.save();
    ASSERT_TRUE(waitUntil([&] { return store.find(u"S1"_s)->updatedAt != before; }));
    EXPECT_EQ(queryText("SELECT notes FROM submissions WHERE id = 'S1'"), "  ");
    EXPECT_EQ(queryInt("SELECT response_text IS NULL FROM submissions WHERE id = 'S1'"), 1);
    EXPECT_EQ(queryText("SELECT submission_link FROM submissions WHERE id = 'S1'"),
              "soundcloud.com/mara/demo");
    // The tab handed the saved record back: the draft equals what was stored.
    EXPECT_EQ(inspector.submission().updatedAt, store.find(u"S1"_s)->updatedAt);
    EXPECT_EQ(inspector.draft().notes, std::optional<QString>(u"  "_s));

    inspector.linkRow()->lineEdit()->clear();
    // Blanks alone do not make a link, so the button has to go inert again even though the field
    // is not empty.
    QTest::keyClicks(inspector.linkRow()->lineEdit(), u"   "_s);
    EXPECT_TRUE(inspector.linkButton()->isInert());
    inspector.milestone(0)->clearButton()->click();
    EXPECT_EQ(status(inspector), u"Draft"_s);
    // Goes back to the last saved record and not to the one first opened: the link saved above
    // returns, together with the submission date.
    inspector.resetDraft();
    EXPECT_EQ(status(inspector), u"Submitted"_s);
    EXPECT_EQ(inspector.linkRow()->text(), u"soundcloud.com/mara/demo"_s);
}

TEST_F(SubmissionInspectorTest, StoredRejectionWithoutResponseOpensMarkedAndDisabled)
{
    seed();
    exec("UPDATE submissions SET response_at = NULL WHERE id = 'S2'");
    // The row was changed behind the store, so it is read again before the tab opens it.
    reload();
    makeTab().openSubmission(u"S2"_s);
    SubmissionInspector& inspector = *tab->inspector();
    // The stored mark is shown rather than dropped, but without a response it can neither be
    // changed nor count: the status comes from the dates and reads Submitted.
    EXPECT_TRUE(inspector.rejectedToggle()->isChecked());
    EXPECT_FALSE(inspector.rejectedToggle()->isEnabled());
    EXPECT_EQ(status(inspector), u"Submitted"_s);
}

TEST_F(SubmissionInspectorTest, FailedSaveKeepsTheDraft)
{
    SubmissionInspector& inspector = open(u"S1"_s);
    // Deletes the row in the database while the inspector still shows it, so the save finds no
    // live row and fails.
    exec("UPDATE submissions SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = 'S1'");
    inspector.notesEdit()->setPlainText(u"keep me"_s);
    storage::LogCapture log;
    inspector.save();
    // A failed save changes nothing in the store that could be waited for, so the log entry serves
    // as the signal that it has finished.
    ASSERT_TRUE(waitUntil([&] { return !log.messages(u"database"_s, u"submission_update"_s).isEmpty(); }));
    EXPECT_EQ(inspector.draft().notes, std::optional<QString>(u"keep me"_s));
    EXPECT_EQ(queryText("SELECT deleted_at FROM submissions WHERE id = 'S1'"),
              "2026-02-01T00:00:00Z");
}

TEST_F(SubmissionInspectorTest, ShowsUnparsableMilestonesAsStoredAndTodayInThePicker)
{
    SubmissionInspector& inspector = open(u"S5"_s);
    // The stored value is a date without a time, which is not read as a timestamp. The picker has
    // to show some day and takes today, but the draft keeps the stored text, so merely opening the
    // record does not alter it.
    EXPECT_EQ(inspector.milestone(0)->picker()->date(), QDate::currentDate());
    EXPECT_EQ(inspector.draft().submittedAt, std::optional<QString>(u"2025-03-14"_s));
    const int row = tab->model().rowOfId(u"S5"_s);
    EXPECT_EQ(tab->model().data(tab->model().index(row, SubmissionsTableModel::Submitted)).toString(),
              u"2025-03-14"_s);
}

TEST_F(SubmissionInspectorTest, DetailsShowTrackAndLabel)
{
    SubmissionInspector& inspector = open(u"S1"_s);
    QStringList texts;
    for (QLabel* label : inspector.detailsSection()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(u"BPM: 124"_s));
    EXPECT_TRUE(texts.contains(u"Key: 8A"_s));
    EXPECT_TRUE(texts.contains(u"Match: 4/5"_s));
    EXPECT_TRUE(texts.contains(u"demos@apex.example"_s));
    // L2 has a NULL fit score, so the whole line must be missing rather than show an empty or zero
    // match.
    tab->openSubmission(u"S2"_s);  // Hollow Sun: no fit score
    texts.clear();
    for (QLabel* label : tab->inspector()->detailsSection()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    // Joined into one string because contains() on a list compares whole entries and would miss
    // "Match: 4/5" when asked for "Match".
    EXPECT_FALSE(texts.join(u'|').contains(u"Match"_s));
}

// `words` repeated to exactly `length` characters.
QString repeatedTo(const QString& words, int length)
{
    QString text;
    while (text.size() < length) {
        text += words + u' ';
    }
    // The loop ends at or beyond the wanted length, and left() cuts back to it exactly, perhaps
    // within a word.
    return text.left(length);
}

// A 200-character label name and track title: the header's label line and the Label
// section's name end in an ellipsis on one line, the title on its second line, each whole in
// its tooltip; none is cut mid-letter or clipped, and none widens the panel. A short name
// shows whole, without a tooltip.
TEST_F(SubmissionInspectorTest, LongNamesEndInAnEllipsisWithTheWholeTextAsTooltip)
{
    const QString name = repeatedTo(u"Very Long Label Name Records Berlin"_s, 200);
    const QString title = repeatedTo(u"Midnight Extended Dub Version (Original Mix)"_s, 200);
    seed();
    exec("INSERT INTO labels (id, name, rating, submission_status, genres, created_at, updated_at) "
         "VALUES ('L9', '" + name.toStdString() + "', 0, 'pending', 'Techno, Deep House, Dub "
         "Techno, Minimal, Ambient, Electro, Breaks', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
    add("S9", 0, "L9", "submitted", "2026-01-09T00:00:00Z");
    reload();
    // The labels were loaded in SetUp(), before L9 existed. Without a second load the inspector
    // would show the placeholder for an unknown label.
    QFuture<void> labelsLoaded = labels.load();
    ASSERT_TRUE(waitUntil([&] { return labelsLoaded.isFinished(); }));
    storage::Track track = *tracks.find(u"T0"_s);
    track.title = title;
    tracks.replace(track);
    SubmissionsTab& view = makeTab();
    view.resize(1280, 820);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.openSubmission(u"S9"_s);
    SubmissionInspector& inspector = *view.inspector();
    // Lets the layout settle before widths and drawn lines are measured.
    QCoreApplication::processEvents();
    EXPECT_LE(inspector.width(), 520) << "no name widens the panel";

    // text() gives the whole string and shownLines() what is really drawn, so the two are compared
    // separately. Each drawn line must fit the width, and the height must hold all lines, which
    // rules out clipping that an ellipsis alone would not reveal. An ASSERT in here ends only this
    // call.
    const auto expectCut = [](QLabel* shown, const QString& whole, int lines) {
        auto* limited = qobject_cast<labels::LineLimitedLabel*>(shown);
        ASSERT_TRUE(limited) << "a label that limits its lines: " << shown->text().toStdString();
        EXPECT_EQ(limited->text(), whole);
        const QStringList drawn = limited->shownLines();
        ASSERT_EQ(drawn.size(), lines);
        EXPECT_TRUE(drawn.last().endsWith(u'…')) << drawn.last().toStdString();
        const QFontMetrics metrics(limited->font());
        for (const QString& line : drawn) {
            EXPECT_LE(metrics.horizontalAdvance(line), limited->contentsRect().width());
        }
        EXPECT_GE(limited->height(), lines * metrics.lineSpacing()) << "no line clipped";
        EXPECT_EQ(ui::test::toolTipOneLine(limited->toolTip()), whole);
    };
    {
        SCOPED_TRACE("header label line");
        expectCut(inspector.labelLine(), u"\u2192 "_s + name, 1);
    }
    {
        SCOPED_TRACE("header title");
        expectCut(inspector.titleLabel(), title, 2);
    }
    for (const char* section : {"track", "label"}) {
        SCOPED_TRACE(section);
        const QString whole = std::string_view(section) == "track" ? title : name;
        QLabel* shown = nullptr;
        // The section's labels are found by their full text, which works because text() is not
        // shortened. Searching only inside the details section keeps the header's copies out.
        for (QLabel* candidate : inspector.detailsSection()->findChildren<QLabel*>()) {
            if (candidate->text() == whole) {
                shown = candidate;
            }
        }
        ASSERT_TRUE(shown);
        expectCut(shown, whole, 1);
    }
    // Optional: saves a picture only when the variable is set. The palette is swapped for the
    // picture and then restored, as it is shared by the whole application.
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        const QPalette stock = QApplication::palette();
        QApplication::setPalette(ui::paletteFor(*ui::applicationScheme()));
        QCoreApplication::processEvents();
        view.grab().save(shots + u"/65-submission-long-label.png"_s);
        QApplication::setPalette(stock);
    }

    view.openSubmission(u"S2"_s);  // Low Tide at Hollow Sun
    QCoreApplication::processEvents();
    auto* line = qobject_cast<labels::LineLimitedLabel*>(view.inspector()->labelLine());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->shownLines(), QStringList{u"\u2192 Hollow Sun"_s});
    EXPECT_TRUE(line->toolTip().isEmpty());
    EXPECT_TRUE(view.inspector()->titleLabel()->toolTip().isEmpty());
}

TEST_F(SubmissionInspectorTest, DeleteClosesThePanelFirst)
{
    SubmissionInspector& inspector = open(u"S3"_s);
    inspector.confirmDelete();
    // The question is a child of the inspector here, not the tab's own confirmation, so confirm()
    // would not find it by way of the inspector's delete.
    auto* box = inspector.findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Delete this submission?"_s);
    buttonTitled(box, u"Delete"_s)->click();
    // No events have run since the click, so the panel must close within the click itself. From
    // here on the test goes through `tab`, since the inspector is gone.
    EXPECT_TRUE(tab->selectedIds().isEmpty());  // closed before the store answered
    EXPECT_FALSE(tab->inspector());
    ASSERT_TRUE(waitUntil([&] { return store.find(u"S3"_s) == nullptr; }));
}

// The inspector closes with the keyboard in it (its close button, its Delete): the keyboard goes
// back to the table rather than along the focus chain to whatever follows the panel. Closed while
// the keyboard is elsewhere, it leaves the keyboard there.
TEST_F(SubmissionInspectorTest, ClosingFromInsideGivesTheTableTheKeyboard)
{
    seed();
    SubmissionsTab& view = makeTab();
    auto* next = new QPushButton(u"Library"_s, &view);  // after the inspector in the chain
    next->show();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

    view.openSubmission(u"S4"_s);
    ASSERT_TRUE(view.inspector());
    // The keyboard is placed in the notes first. Only when the focus lies inside the closing panel
    // is it handed to the table.
    view.inspector()->notesEdit()->setFocus(Qt::MouseFocusReason);
    auto* close = view.inspector()->findChild<QToolButton*>(u"close"_s);
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(view.inspectorPane()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), view.table()) << "the close button";

    view.openSubmission(u"S3"_s);
    ASSERT_TRUE(view.inspector());
    view.inspector()->notesEdit()->setFocus(Qt::MouseFocusReason);
    view.inspector()->confirmDelete();
    auto* box = view.inspector()->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    buttonTitled(box, u"Delete"_s)->click();
    EXPECT_FALSE(view.inspectorPane()->isVisible());
    // The message box was a window of its own and may have taken activation. focusWidget() is
    // dependable only once the tab's window is active again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    EXPECT_EQ(QApplication::focusWidget(), view.table()) << "Delete";

    view.openSubmission(u"S1"_s);
    next->setFocus(Qt::MouseFocusReason);
    // Emptying the selection closes the panel as well, this time with the focus on a button
    // outside it, which must keep it.
    view.setSelectedIds({});
    EXPECT_TRUE(next->hasFocus()) << "a keyboard elsewhere stays there";
}

// Not a check: with QUELTO_SHOTS_DIR set, saves the tab with a chip on, the inspector and the
// delete confirmation.
TEST_F(SubmissionsTabTest, Shots)
{
    const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (shots.isEmpty()) {
        GTEST_SKIP();
    }
    // save() does not create folders, so the target is made first.
    QDir().mkpath(shots);
    // The running application's look: the theme's palette for the stock widgets.
    const QPalette stock = QApplication::palette();
    QApplication::setPalette(ui::paletteFor(*ui::applicationScheme()));
    seed();
    SubmissionsTab& view = makeTab();
    view.resize(1280, 560);
    view.show();
    // Two chips are on together, which shows the table filtered by more than one status.
    clickChip(2);
    clickChip(6);
    QCoreApplication::processEvents();
    view.grab().save(shots + u"/tracker-chips.png"_s);
    clickChip(0);
    view.openSubmission(u"S2"_s);
    view.inspector()->notesEdit()->setPlainText(u"Asked for a shorter intro."_s);
    view.resize(1280, 820);
    QCoreApplication::processEvents();
    view.grab().save(shots + u"/tracker-inspector.png"_s);
    view.setSelectedIds({u"S1"_s, u"S3"_s, u"S4"_s});
    view.requestDelete(view.selectedIds());
    QCoreApplication::processEvents();
    view.deleteConfirmation()->grab().save(shots + u"/tracker-delete-dialog.png"_s);
    view.grab().save(shots + u"/tracker-selection.png"_s);
    // Closes the question without deleting anything, so that no dialog stays open when the tab is
    // destroyed.
    confirm(u"Cancel"_s);
    QApplication::setPalette(stock);
}

}  // namespace
}  // namespace quelto::submissions
