/*
 * Checks the context menu of the track rows: which items it offers for a set of targets, and what
 * they do. The first fixture puts the tab on an in-memory list and lets the menu's links write
 * into its members, so a test triggers an item and reads what was asked. Label rankings arrive
 * later through a coroutine that a test can hold back. The second fixture uses a real library,
 * where writes, dialogs and the edit sheet are followed into the store. In both, a test builds a
 * menu for given ids and keeps it until the next build.
 */
#include "mytracks/views/my_tracks_row_menu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFuture>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorofuture.h>

#include "library/library_table_model.h"
#include "library/track_list.h"
#include "library/views/batch_edit_sheet.h"
#include "library/views/library_dialogs.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "support/library_edit_fixture.h"
#include "support/menu_test_support.h"
#include "support/track_list_fill.h"

namespace quelto::mytracks {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// Decodes as UTF-8 because the literals hold stars, dashes and ellipses, which a Latin-1
// conversion would garble.
QString s(const char* text) { return QString::fromUtf8(text); }
QString id(int i) { return QStringLiteral("T%1").arg(i); }
// The second argument is a count, not an end: idRange(5, 3) gives T5, T6 and T7.
QStringList idRange(int from, int count)
{
    QStringList out;
    for (int i = from; i < from + count; ++i) {
        out << id(i);
    }
    return out;
}

QStringList titles(QMenu* menu) { return quelto::test::menuTitles(menu); }
QMenu* submenu(QMenu* menu, const QString& title) { return quelto::test::shownSubmenu(menu, title); }

// Matches the exact title among the direct entries of the menu and does not look into submenus.
// Null when there is none.
QAction* item(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    return nullptr;
}

labels::Label label(const char* labelId, const char* name)
{
    labels::Label made;
    made.id = storage::LabelId{s(labelId)};
    made.name = s(name);
    return made;
}

// An empty frequency stands for a label without a reference curve; the menu's tooltip says so for
// such a score.
labels::FitScore score(const char* labelId, const char* name, double total,
                       std::optional<double> frequency)
{
    labels::FitScore made;
    made.labelID = storage::LabelId{s(labelId)};
    made.labelName = s(name);
    made.totalScore = total;
    made.frequencyScore = frequency;
    return made;
}

// The tab on an in-memory track list, the row menu's links recording what they are asked.
// 600 own tracks "T0".."T599", titled so that they show in id order (500 loaded).
class MyTracksRowMenuTest : public testing::Test {
protected:
    // The special tracks sit at the start: T1 and T3 failed their analysis, T4 is unreachable and
    // T2 has three stars. Titles are padded to four digits because "Song 10" would otherwise sort
    // before "Song 2".
    MyTracksRowMenuTest()
    {
        library::test::fillTrackList(
            live, 600,
            [](int i, Track& t) {
                t.isOwnWork = true;
                if (i == 1 || i == 3) {
                    t.analysisStatus = AnalysisStatus::Failed;
                }
                if (i == 4) {
                    t.analysisStatus = AnalysisStatus::Unreachable;
                }
                if (i == 2) {
                    t.starRating = 3;
                }
            },
            [](int i) { return QStringLiteral("Song %1").arg(i, 4, 10, QLatin1Char('0')); });
    }

    // Built at the first call. The links capture the fixture and read its members when they are
    // called, so a test may still change labels, submissions or the ranking after the view exists.
    MyTracksView& view()
    {
        if (!m_view) {
            MyTracksView::Links links;
            links.tracks = &live;
            links.preferences = &prefs;
            MyTracksRowMenu::Links& row = links.rowMenu;
            // The queue holds pointers into the track list, so its length is recorded and not the
            // pointers.
            row.play = [this](const Track& track, const std::vector<const Track*>& queue) {
                played = track.id.value;
                queueSize = static_cast<int>(queue.size());
            };
            row.togglePlayPause = [this] { ++toggles; };
            row.revealTrack = [this](const Track& track) { revealed = track.id.value; };
            row.compareProfiles = [this](const QStringList& chosen) { compared = chosen; };
            row.createCustomCurve = [this](const QStringList& chosen) { curved = chosen; };
            row.labels = [this] { return labelList; };
            row.liveSubmissions = [this] { return submitted; };
            row.createSubmissions = [this](const QStringList& trackIds, const QString& labelId) {
                drafts.append({trackIds, labelId});
            };
            row.createAndOpenSubmission = [this](const QString& trackId, const QString& labelId) {
                opened.append({trackId, labelId});
            };
            // A coroutine that takes its arguments by value, since these are copied into its frame
            // and survive a suspension. It returns the ranking as it is when the coroutine
            // resumes, not as it was at the start.
            row.ranker = [this](QString trackId, std::vector<labels::Label> snapshot,
                                CancelToken) -> QCoro::Task<std::optional<std::vector<labels::FitScore>>> {
                // Noted before the wait, so a test can see that a ranking has begun while it is
                // still held back.
                rankedIds << trackId;
                if (gate) {
                    // Suspends until the test finishes the promise behind the gate. Without a gate
                    // the ranking is ready at once.
                    co_await *gate;
                }
                Q_UNUSED(snapshot);
                co_return ranking;
            };
            m_view = std::make_unique<MyTracksView>(std::move(links));
            m_view->resize(1000, 700);
            m_view->show();
            m_view->flush();
        }
        return *m_view;
    }
    // Building a menu deletes the one before, so pointers to its actions or submenus must not be
    // used after the next call.
    QMenu* build(const QStringList& chosen)
    {
        menu.reset(view().rowMenu()->build(chosen));
        return menu.get();
    }

    // Destroyed from the bottom up: the menu goes before the view, and the view before the list
    // and the preferences it points to.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(s("settings.json"))};
    library::TrackList live;
    std::unique_ptr<MyTracksView> m_view;
    std::unique_ptr<QMenu> menu;

    QString played;
    int queueSize = 0;
    int toggles = 0;
    QString revealed;
    QStringList compared;
    QStringList curved;
    std::vector<labels::Label> labelList{label("L1", "Acme"), label("L2", "Example Label")};
    // Pairs of track id and label id for live submissions; such a pair puts a mark on the label in
    // the submenu.
    library::SubmissionPairs submitted;
    QList<std::pair<QStringList, QString>> drafts;
    QList<std::pair<QString, QString>> opened;
    QStringList rankedIds;
    std::optional<std::vector<labels::FitScore>> ranking;
    std::optional<QFuture<void>> gate;  // holds the ranker until it finishes
};

TEST_F(MyTracksRowMenuTest, ItemsFollowTheNumberOfTargets)
{
    const QString play = s("Play"), compare = s("Compare Frequency Profiles\u2026"),
                  curve = s("Create Custom Reference Curve\u2026"), edit = s("Edit Metadata\u2026");
    // One selection and whether each of the four items that depend on the count is offered for it.
    struct Case {
        QStringList chosen;
        bool play, compare, curve, edit;
    };
    // The cases sit on the limits: Play needs exactly one track, comparing takes two to ten, a
    // custom curve needs three or more, and editing two or more. Going from 10 to 11 rows
    // therefore removes the comparison and nothing else.
    const std::vector<Case> cases{
        {{id(0)}, true, false, false, false},
        {idRange(5, 2), false, true, false, true},
        {idRange(5, 3), false, true, true, true},
        {idRange(5, 10), false, true, true, true},
        {idRange(5, 11), false, false, true, true},
        // Rows beyond the 500 loaded count: the menu looks at every displayed track.
        {idRange(550, 11), false, false, true, true},
        // Ids that are no track do not count.
        {QStringList{id(5), s("gone1"), s("gone2")}, true, false, false, false},
    };
    for (const Case& c : cases) {
        // Names the selection in a failure message, as the loop would otherwise not tell which
        // case broke.
        SCOPED_TRACE(c.chosen.join(QLatin1Char(',')).toStdString());
        const QStringList shown = titles(build(c.chosen));
        EXPECT_EQ(shown.contains(play), c.play);
        EXPECT_EQ(shown.contains(compare), c.compare);
        EXPECT_EQ(shown.contains(curve), c.curve);
        EXPECT_EQ(shown.contains(edit), c.edit);
        EXPECT_FALSE(shown.contains(s("Show All Tracks")));
        EXPECT_EQ(shown.back(), s("Remove from Library\u2026"));
    }

    // Show in File Manager stands between two dividers. Without a target it drops out and leaves
    // the two dividers side by side, which the next list expects.
    EXPECT_EQ(titles(build({id(0)})),
              (QStringList{play, s("|"), s("Add to Playlist"), s("Rating"),
                           s("Add Submission to Label"), s("Mark as Reference"), s("|"),
                           s("Show in File Manager"), s("|"), s("Remove from Library\u2026")}));
    // A click below the last row: only the items that do not depend on targets.
    EXPECT_EQ(titles(build({})),
              (QStringList{s("Add to Playlist"), s("Rating"), s("Add Submission to Label"),
                           s("Mark as Reference"), s("|"), s("|"), s("Remove from Library\u2026")}));

    // Both items are triggered on the same menu, so the second call must get the same ids as the
    // first, in the order they were chosen.
    build(idRange(5, 3));
    item(menu.get(), compare)->trigger();
    item(menu.get(), curve)->trigger();
    EXPECT_EQ(compared, idRange(5, 3));
    EXPECT_EQ(curved, idRange(5, 3));
}

TEST_F(MyTracksRowMenuTest, RetryCountsFailedAndUnreachableRowsOnly)
{
    // Of T0 to T4, the failed T1 and T3 and the unreachable T4 make the 3. T0 and T2 are in the
    // selection but do not count.
    EXPECT_TRUE(titles(build(idRange(0, 5))).contains(s("Retry Analysis (3 tracks)")));
    // A single row to retry gets the plain title without a number.
    EXPECT_TRUE(titles(build({id(1)})).contains(s("Retry Analysis")));
    const QStringList healthy = titles(build({id(0), id(2)}));
    EXPECT_TRUE(healthy.filter(s("Retry")).isEmpty());
}

TEST_F(MyTracksRowMenuTest, RevealFindsTheFileOnlyWhenChosen)
{
    // The path is looked up on the trigger alone, so that opening the menu never has to touch the
    // disk.
    build({id(0)});
    EXPECT_TRUE(revealed.isEmpty());  // building did nothing with the file
    item(menu.get(), s("Show in File Manager"))->trigger();
    EXPECT_EQ(revealed, id(0));
    // A track known to be unreachable offers no reveal.
    EXPECT_FALSE(titles(build({id(4)})).contains(s("Show in File Manager")));
}

TEST_F(MyTracksRowMenuTest, RatingIsMarkedForASingleTargetOnly)
{
    struct Case {
        QStringList chosen;
        int checked;  // -1: none
    };
    // T2 has three stars and T0 none, which marks the dash. With both chosen nothing is marked,
    // not even the dash, since there is no common rating to show.
    for (const Case& c : std::vector<Case>{{{id(2)}, 3}, {{id(0)}, 0}, {{id(2), id(0)}, -1}}) {
        SCOPED_TRACE(c.chosen.join(QLatin1Char(',')).toStdString());
        QMenu* rating = submenu(build(c.chosen), s("Rating"));
        ASSERT_NE(rating, nullptr);
        ASSERT_EQ(titles(rating), (QStringList{s("\u2013"), s("\u2605"), s("\u2605\u2605"),
                                               s("\u2605\u2605\u2605"), s("\u2605\u2605\u2605\u2605"),
                                               s("\u2605\u2605\u2605\u2605\u2605")}));
        // The position in the menu equals the rating: entry 0 is the dash, entry 3 has three
        // stars. A checked value of -1 matches no position.
        for (int value = 0; value <= 5; ++value) {
            EXPECT_EQ(rating->actions()[value]->isChecked(), value == c.checked) << value;
        }
    }
}

TEST_F(MyTracksRowMenuTest, PlayAndSpaceQueueEveryDisplayedTrack)
{
    build({id(2)});
    item(menu.get(), s("Play"))->trigger();
    EXPECT_EQ(played, id(2));
    EXPECT_EQ(queueSize, 600);  // also the rows beyond the 500 loaded

    library::LibraryTrackTable* table = view().table();
    // Sends the key straight to the table and tells whether it was accepted. sendEvent() delivers
    // before it returns, so the effects can be read right after.
    const auto space = [table] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, s(" "));
        QApplication::sendEvent(table, &press);
        return press.isAccepted();
    };
    played.clear();
    // T7 is selected but not the current track, so Space starts it and must not touch the pause
    // state.
    view().setSelection({id(7)});
    EXPECT_TRUE(space());
    EXPECT_EQ(played, id(7));
    EXPECT_EQ(toggles, 0);
    // Now the selected track is the one playing, and the same key has to toggle it instead of
    // starting it again.
    view().setCurrentTrack(id(7), true);
    played.clear();
    EXPECT_TRUE(space());
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(played.isEmpty());
    // Two selected rows: the key goes on to the table, nothing plays.
    view().setSelection({id(7), id(8)});
    space();
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(played.isEmpty());
}

TEST_F(MyTracksRowMenuTest, ARightPressOutsideTheSelectionKeepsItAndActsOnThatRow)
{
    library::LibraryTrackTable* table = view().table();
    view().setSelection({id(0), id(1)});
    const int row = view().tableModel()->rowOf(id(5));
    ASSERT_GE(row, 0);
    // A point four pixels inside the second column of the row, in the viewport coordinates that
    // the mouse events use.
    const QPoint at(table->columnViewportPosition(1) + 4, table->rowViewportPosition(row) + 4);
    // A press by itself would normally select the row under it. The two selected rows have to stay
    // as they are.
    QTest::mousePress(table->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(table->viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(view().selection(), (QSet<QString>{id(0), id(1)}));

    // The request for the menu is sent as an event of its own, after the press and release, at the
    // same spot.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &request);
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    // Play is offered for exactly one target. Its presence shows that the menu stands for T5 and
    // not for the two selected rows.
    EXPECT_EQ(titles(shown).first(), s("Play"));  // the clicked row alone
    shown->close();
    EXPECT_EQ(view().selection(), (QSet<QString>{id(0), id(1)}));
}

TEST_F(MyTracksRowMenuTest, SubmissionsListLabelsByNameUntilTheRankingIsReady)
{
    // The scores run against the names: Example Label leads by score, Acme by name. The order of
    // the entries thus tells the ranked list from the plain one.
    ranking = std::vector<labels::FitScore>{score("L2", "Example Label", 72.5, std::nullopt),
                                            score("L1", "Acme", 40.4, 61.0)};
    // T3 already has a live submission to L2, which is expected as a mark in the ranked list.
    submitted.insert({id(3), s("L2")});
    view().setSelection({id(3)});
    // Before the rest: the plain list by name; choosing opens the draft in the tracker.
    QMenu* plain = submenu(build({id(3)}), s("Add Submission to Label"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(titles(plain), (QStringList{s("Acme"), s("Example Label")}));
    // Entry 1 is Example Label, so the draft is opened for label L2.
    plain->actions()[1]->trigger();
    EXPECT_EQ(opened, (QList<std::pair<QString, QString>>{{id(3), s("L2")}}));
    // The ranker is not asked as soon as the selection changes, only after it has rested for a
    // while.
    EXPECT_TRUE(rankedIds.isEmpty());

    // The spy can be attached this late because the ranking is still to come, as checked just
    // before.
    QSignalSpy ready(&view().rowMenu()->ranking(), &library::LabelRankingPrefetch::rankingsReady);
    ASSERT_TRUE(ready.wait(2000));
    QMenu* ranked = submenu(build({id(3)}), s("Add Submission to Label"));
    // Scores are rounded to whole percents: 72.5 becomes 73 and 40.4 becomes 40.
    ASSERT_EQ(titles(ranked), (QStringList{s("Example Label | 73%"), s("Acme | 40%")}));
    EXPECT_TRUE(ranked->actions()[0]->isChecked());  // the live submission
    EXPECT_FALSE(ranked->actions()[1]->isChecked());
    // Only the score without a frequency part gets this note. Acme has one, 61.0, and must show
    // something else.
    EXPECT_EQ(ranked->actions()[0]->toolTip(),
              s("No reference curve yet \u2013 score from tempo, LUFS and genre only"));
    EXPECT_NE(ranked->actions()[1]->toolTip(),
              s("No reference curve yet \u2013 score from tempo, LUFS and genre only"));
    ranked->actions()[1]->trigger();
    EXPECT_EQ(opened.last(), (std::pair<QString, QString>{id(3), s("L1")}));

    // A right click on another row while this one stays selected: the plain list.
    EXPECT_EQ(titles(submenu(build({id(8)}), s("Add Submission to Label"))),
              (QStringList{s("Acme"), s("Example Label")}));

    // Two rows: the ranking is gone; one draft per track in one call, the tracker not opened.
    view().setSelection({id(3), id(8)});
    QMenu* many = submenu(build({id(3), id(8)}), s("Add Submission to Label"));
    EXPECT_EQ(titles(many), (QStringList{s("Acme"), s("Example Label")}));
    // Remembered because drafts for several tracks must go through the other link and leave this
    // list as long as it was.
    const qsizetype openedBefore = opened.size();
    many->actions()[0]->trigger();
    // One record holding both ids shows a single call for the two tracks, not one call per track.
    EXPECT_EQ(drafts, (QList<std::pair<QStringList, QString>>{{{id(3), id(8)}, s("L1")}}));
    EXPECT_EQ(opened.size(), openedBefore);

    // No labels: a note for one row, nothing for several.
    labelList.clear();
    QMenu* none = submenu(build({id(3)}), s("Add Submission to Label"));
    EXPECT_EQ(titles(none),
              QStringList{s("No labels yet \u2013 add some in the Labels tab to see potential matches.")});
    // The note is a disabled entry, so it can be read but not chosen.
    EXPECT_FALSE(none->actions()[0]->isEnabled());
    // With several rows the submenu is still there but has no entries.
    EXPECT_TRUE(titles(submenu(build({id(3), id(8)}), s("Add Submission to Label"))).isEmpty());
}

TEST_F(MyTracksRowMenuTest, ARankingOfAnEarlierSelectionIsNotKept)
{
    ranking = std::vector<labels::FitScore>{score("L1", "Acme", 90, 80.0)};
    // Moving on within the rest ranks nothing.
    view().setSelection({id(3)});
    // Three selections follow each other without a pause, and the last is empty, so no track stays
    // selected long enough to be ranked.
    view().setSelection({id(4)});
    view().setSelection({});
    // The wait has to outlast the rest period, or the empty list below would prove nothing.
    QTest::qWait(350);
    EXPECT_TRUE(rankedIds.isEmpty());

    // A ranking still running when the selection moves on is dropped when it ends.
    QPromise<void> hold;
    // From here to finish() the ranker hangs at its gate, which leaves time to change the
    // selection in the middle of a ranking.
    hold.start();
    gate = hold.future();
    view().setSelection({id(3)});
    // Waits until the ranker has noted T3. The selection then changes during a running ranking and
    // not before it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !rankedIds.isEmpty(); }, 2000));
    // The way to T4 leads over a selection of two rows, which has no ranking of its own.
    view().setSelection({id(3), id(4)});
    view().setSelection({id(4)});
    hold.finish();
    // Gives the ranking of T3 time to end and hand in its result, which must then be thrown away.
    QTest::qWait(50);
    // The tracker may already stand on T4 or on nothing; what it must not do is still name T3.
    EXPECT_NE(view().rowMenu()->ranking().trackId(), std::optional<QString>(id(3)));
    EXPECT_TRUE(view().rowMenu()->ranking().rankings().empty());
}

// A picture for review: written only when QUELTO_SHOTS_DIR names a folder. The tab with its
// row menu open on one row and the ranked label-fit submenu beside it.
TEST_F(MyTracksRowMenuTest, Picture)
{
    const QString folder = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR is not set";
    }
    // Set before the view is first built here, so the ranking and the labels of the picture belong
    // together.
    labelList = {label("L1", "Acme"), label("L2", "Example Label"), label("L3", "Night Shift"),
                 label("L4", "Warehouse Tapes")};
    ranking = std::vector<labels::FitScore>{score("L2", "Example Label", 73.2, 81.0),
                                            score("L4", "Warehouse Tapes", 64.5, std::nullopt),
                                            score("L1", "Acme", 40.4, 35.0),
                                            score("L3", "Night Shift", 12, std::nullopt)};
    submitted.insert({id(2), s("L2")});
    view().resize(1100, 640);
    view().setSelection({id(2)});
    // The picture needs the ranked list, so the test waits for the ranking before it builds the
    // menu.
    QSignalSpy ready(&view().rowMenu()->ranking(), &library::LabelRankingPrefetch::rankingsReady);
    ASSERT_TRUE(ready.wait(2000));

    library::LibraryTrackTable* table = view().table();
    const int row = view().tableModel()->rowOf(id(2));
    // The middle of the row's height, taken from the viewport's coordinates to those of the view,
    // so that the menu opens over the row it belongs to.
    const QPoint inView = table->viewport()->mapTo(
        &view(), QPoint(220, table->rowViewportPosition(row) + table->rowHeight(row) / 2));
    build({id(2)});
    menu->popup(view().mapToGlobal(inView));
    QTest::qWait(100);
    // The action is searched for besides the submenu because its rectangle inside the menu decides
    // where the submenu goes.
    QAction* submitItem = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == s("Add Submission to Label")) {
            submitItem = action;
        }
    }
    ASSERT_NE(submitItem, nullptr);
    QMenu* submit = submenu(menu.get(), s("Add Submission to Label"));
    const QRect itemRect = menu->actionGeometry(submitItem);
    // Opens the submenu level with its entry and lets it overlap the menu's right edge by four
    // pixels.
    submit->popup(menu->mapToGlobal(QPoint(menu->width() - 4, itemRect.top())));
    QTest::qWait(100);

    // Popups are windows of their own and are missing from a grab of the view. The three grabs are
    // painted over each other at their places in the view, and whatever reaches beyond the view is
    // cut off.
    QImage picture(view().size(), QImage::Format_ARGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, view().grab());
    painter.drawPixmap(view().mapFromGlobal(menu->pos()), menu->grab());
    painter.drawPixmap(view().mapFromGlobal(submit->pos()), submit->grab());
    // Painting has to end before the image is saved.
    painter.end();
    EXPECT_TRUE(picture.save(folder + s("/my_tracks_row_menu.png")));
    submit->hide();
    menu->hide();
}

// --- on a real library: one operation for many rows, the dialogs and the batch sheet ---

class MyTracksRowMenuLibrary : public library::test::LibraryEditTest {
protected:
    // Ids are padded to five digits, t00000 and up, so that their text order is the order of
    // insertion. The tracks are written to the store first and reach the model through the reload.
    void makeView(int trackCount)
    {
        for (int i = 0; i < trackCount; ++i) {
            insertTrack(QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')),
                        AnalysisStatus::Completed, [](Track& t) { t.isOwnWork = true; });
        }
        await(model->reloadTracks());
        MyTracksView::Links links;
        links.tracks = &model->tracks();
        links.library = model.get();
        links.preferences = preferences.get();
        view = std::make_unique<MyTracksView>(std::move(links));
        view->dialogs()->setPresenter([this](QWidget* dialog) { presented.reset(dialog); });
        view->flush();
    }
    // Menu and dialog go before the view they came from, and the view before the model of the base
    // class.
    void TearDown() override
    {
        menu.reset();
        presented.reset();
        view.reset();
    }
    QMenu* build(const QStringList& chosen)
    {
        menu.reset(view->rowMenu()->build(chosen));
        return menu.get();
    }

    std::unique_ptr<MyTracksView> view;
    std::unique_ptr<QWidget> presented;
    std::unique_ptr<QMenu> menu;
};

TEST_F(MyTracksRowMenuLibrary, RatingManyRowsIsOneWriteAndOnePublish)
{
    // Far more rows than the tab loads at first, so the rating also has to reach rows that are not
    // in the table yet.
    makeView(5000);
    const QStringList all = view->displayedIds();
    ASSERT_EQ(all.size(), 5000);
    view->setSelection(QSet<QString>(all.begin(), all.end()));
    // Two spies tell the ways of publishing apart: one dataChanged for the whole batch, and no
    // reset, which would make the views start over.
    QSignalSpy changed(&model->tracks(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model->tracks(), &QAbstractItemModel::modelReset);
    // Entry 4 of the rating menu is four stars.
    submenu(build(all), s("Rating"))->actions()[4]->trigger();
    // Being idle alone would not show that the change has been published, so the wait asks for
    // both.
    ASSERT_TRUE(waitUntil([&] { return model->operationsInFlight() == 0 && changed.size() > 0; }));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE star_rating = 4"), 5000);

    // One transaction: a refusal of the last row leaves every row as it was.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN NEW.id = 't04999' "
         "BEGIN SELECT RAISE(ABORT, 'no'); END");
    // Tries one star on the same rows. The database refuses t04999, and the ratings of the other
    // 4999 must not stay behind.
    submenu(build(all), s("Rating"))->actions()[1]->trigger();
    ASSERT_TRUE(waitUntil([&] { return model->operationsInFlight() == 0; }));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE star_rating = 4"), 5000);
    // The list in memory must not run ahead of the store either: t00000 still shows four stars
    // after the refused write.
    EXPECT_EQ(model->tracks().find(s("t00000"))->starRating, 4);
}

TEST_F(MyTracksRowMenuLibrary, RemovalAsksWithTheCountAndMarkAsReferenceLeavesTheTab)
{
    makeView(12);
    const QStringList all = view->displayedIds();
    struct Case {
        QStringList chosen;
        const char* title;
        const char* message;
    };
    // One track and twelve: title and message change between singular and plural, and the number
    // appears in the plural title only.
    const std::vector<Case> cases{
        {all.mid(0, 1), "Remove this track?",
         "The track stays in Recently Deleted so you can restore it. Files on disk are not deleted."},
        {all, "Remove 12 tracks?",
         "The tracks stay in Recently Deleted so you can restore them. Files on disk are not deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Drops the box of the case before, so that it cannot pass for the new one.
        presented.reset();
        item(build(c.chosen), s("Remove from Library\u2026"))->trigger();
        auto* box = qobject_cast<QMessageBox*>(presented.get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), s(c.title));
        EXPECT_EQ(box->informativeText(), s(c.message));
    }
    // Cancel removes nothing.
    presented.reset();
    // Both questions were opened and dropped without an answer. The twelve rows must still have no
    // deletion time.
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE deleted_at IS NULL"), 12);

    item(build(all.mid(0, 2)), s("Mark as Reference"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return model->operationsInFlight() == 0; }));
    view->flush();
    // The first two rows left the tab because they are no longer own work. The other ten keep
    // their order.
    EXPECT_EQ(view->displayedIds(), all.mid(2));
    EXPECT_EQ(queryInt("SELECT COUNT(*) FROM tracks WHERE is_own_work = 0"), 2);
}

TEST_F(MyTracksRowMenuLibrary, EditMetadataOpensAFreshSheetEachTime)
{
    makeView(3);
    const QStringList all = view->displayedIds();
    item(build(all.mid(0, 2)), s("Edit Metadata\u2026"))->trigger();
    // A QPointer turns null when the sheet is destroyed, which is how the test sees that
    // cancelling gets rid of it.
    QPointer<library::BatchEditSheet> first = view->rowMenu()->batchEditSheet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->trackIds(), all.mid(0, 2));
    first->cancelButton()->click();
    // The sheet may be deleted later from the event loop, so the test waits instead of checking
    // right after the click.
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    EXPECT_EQ(view->rowMenu()->batchEditSheet(), nullptr);

    item(build(all), s("Edit Metadata\u2026"))->trigger();
    ASSERT_NE(view->rowMenu()->batchEditSheet(), nullptr);
    // The second sheet must carry the three new ids and nothing of the two from the cancelled one.
    EXPECT_EQ(view->rowMenu()->batchEditSheet()->trackIds(), all);
    view->rowMenu()->batchEditSheet()->close();
}

}  // namespace
}  // namespace quelto::mytracks
