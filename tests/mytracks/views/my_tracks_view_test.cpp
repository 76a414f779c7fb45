#include "mytracks/views/my_tracks_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "library/library_table_columns.h"
#include "library/library_table_model.h"
#include "mytracks/my_tracks_table_model.h"
#include "library/track_list.h"
#include "library/views/library_track_table.h"
#include "mytracks/my_tracks_persistence.h"
#include "mytracks/views/my_tracks_view_fixture.h"
#include "platform/preferences.h"
#include "ui/action_button.h"
#include "ui/active_filter_pill.h"
#include "ui/theme.h"
#include "ui/ui_test_support.h"

namespace quelto::mytracks {
namespace {

// The rules (children one pixel high and wider than `minWidth`) of `root`, each expected to be
// painted in the theme's divider colour (borderDefault). Returns how many there are.
int expectRulesInDividerColour(QWidget* root, int minWidth)
{
    const QImage image = ui::test::render(root);
    const QColor divider = ui::schemeFor(root)->borderDefault;
    int rules = 0;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(root) || child->height() != 1 || child->width() <= minWidth) {
            continue;
        }
        ++rules;
        const QPoint centre = child->mapTo(root, QPoint(child->width() / 2, 0));
        EXPECT_TRUE(ui::test::near(image.pixelColor(centre), divider))
            << child->metaObject()->className() << " at y " << centre.y() << " paints "
            << image.pixelColor(centre).name().toStdString() << ", not "
            << divider.name().toStdString();
    }
    return rules;
}

class MyTracksViewTest : public test::MyTracksViewFixture {
protected:
    MyTracksViewTest()
    {
        adjustLinks = [this](MyTracksView::Links& links) {
            links.exportTracks = [this](const QStringList& ids, const QString& tag, QWidget*) {
                exportedIds = ids;
                exportedTag = tag;
            };
        };
    }

    QStringList exportedIds;
    QString exportedTag;
};

TEST_F(MyTracksViewTest, NoOwnTrackShowsTheTwoLineEmptyState)
{
    fill(3, [](int, storage::Track& t) { t.isOwnWork = false; });
    EXPECT_TRUE(view().isShowingEmptyState());
    EXPECT_EQ(view().countText(), QStringLiteral("0 tracks"));
}

TEST_F(MyTracksViewTest, ListsOwnTracksInTitleOrderAPageAtATime)
{
    fill(1234);
    EXPECT_FALSE(view().isShowingEmptyState());
    EXPECT_EQ(view().tableModel()->rowCount(), 500);
    EXPECT_EQ(view().displayedIds().first(), QStringLiteral("T1233"));  // "Song 0000"
    EXPECT_EQ(view().pagingButtonTitles(),
              (QStringList{QStringLiteral("Load 500 more"), QStringLiteral("Show all (1234)")}));
    EXPECT_EQ(view().countText(), QStringLiteral("1234 tracks"));
    QAbstractButton* more = ui::test::buttonTitled(&view(), QStringLiteral("Load 500 more"));
    ASSERT_TRUE(more);
    more->click();
    QTest::qWait(10);
    EXPECT_EQ(view().tableModel()->rowCount(), 1000);
    // A facet change starts from one page again.
    MyTracksFacets facets;
    facets.fileType = QStringLiteral("WAV");
    view().setFacets(facets);
    view().flush();
    EXPECT_EQ(view().tableModel()->rowCount(), 500);
    EXPECT_EQ(view().countText(), QStringLiteral("1234 of 1234 tracks"));
}

// The playing track revealed far down the list: the limit rises to a page past it and its row
// comes to the middle of the table.
TEST_F(MyTracksViewTest, RevealingAPlayingTrackRaisesTheLimitAndCentresItsRow)
{
    fill(2000);
    view().resize(900, 600);
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    const QString id = view().displayedIds().at(1700);
    view().revealTrack(id);
    EXPECT_EQ(view().state().tableRowLimit, 2000);  // 2,200 is past the end: all 2,000
    view().setRowLimit(500);
    view().flush();
    const QString earlier = view().displayedIds().at(1200);
    view().revealTrack(earlier);
    EXPECT_EQ(view().state().tableRowLimit, 1700);
    QTableView* table = view().table();
    const int row = view().tableModel()->rowOf(earlier);
    ASSERT_EQ(row, 1200);
    // The table scrolls there in a short animation.
    const auto offCentre = [&] {
        const QRect shown = table->visualRect(view().tableModel()->index(row, 1));
        return std::abs(shown.center().y() - table->viewport()->height() / 2);
    };
    QTRY_VERIFY2(offCentre() <= 34, qPrintable(QString::number(offCentre())));
    // Within the loaded rows the limit stays.
    view().revealTrack(view().displayedIds().at(10));
    EXPECT_EQ(view().state().tableRowLimit, 1700);
}

TEST_F(MyTracksViewTest, OneTrackOverAPageShowsTheRemainingOne)
{
    fill(501);
    EXPECT_EQ(view().pagingButtonTitles(), QStringList{QStringLiteral("Show remaining 1")});
    fill(500);
    view().flush();
    EXPECT_TRUE(view().pagingButtonTitles().isEmpty());
}

// A paging button the keyboard pressed (Tab, then Space) goes with the bar it is rebuilt or
// hidden with: the keyboard goes on in the table, where the new rows are, not nowhere.
TEST_F(MyTracksViewTest, APagingButtonPressedByKeysLeavesTheKeyboardInTheTable)
{
    fill(1001);
    ASSERT_TRUE(ui::test::showActive(&view()));
    for (const char* title : {"Load 500 more", "Show remaining 1"}) {
        SCOPED_TRACE(title);
        QAbstractButton* button = ui::test::buttonTitled(&view(), QString::fromUtf8(title));
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::qWait(10);
        view().flush();
        EXPECT_EQ(QApplication::focusWidget(), view().table())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    }
    EXPECT_TRUE(view().pagingButtonTitles().isEmpty());
}

TEST_F(MyTracksViewTest, ExportTakesEveryDisplayedIdAndTheFilteredTag)
{
    fill(1200);
    view().exportVisibleTracks();
    EXPECT_EQ(exportedIds.size(), 1200);
    EXPECT_EQ(exportedIds, view().displayedIds());
    EXPECT_EQ(exportedTag, QStringLiteral("my-tracks"));
    // Typed but not settled: the tag already counts the search.
    view().searchField()->setText(QStringLiteral("zzz"));
    view().exportVisibleTracks();
    EXPECT_EQ(exportedTag, QStringLiteral("my-tracks-filtered"));
    EXPECT_EQ(exportedIds.size(), 1200);
}

TEST_F(MyTracksViewTest, SearchSettlesAfterThePauseAndNeverOnIntermediateTexts)
{
    fill(5);
    view();
    QLineEdit* search = view().searchField();
    search->setText(QStringLiteral("x"));
    search->setText(QStringLiteral("xy"));
    search->setText(QString());
    QTest::qWait(300);
    view().flush();
    EXPECT_EQ(view().displayedIds().size(), 5);
    search->setText(QStringLiteral("Song 0003"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view().state().debouncedSearchQuery == QStringLiteral("Song 0003"); }, 5000));
    view().flush();
    EXPECT_EQ(view().displayedIds(), QStringList{QStringLiteral("T1")});
    EXPECT_EQ(view().countText(), QStringLiteral("1 of 5 tracks"));
}

TEST_F(MyTracksViewTest, FilteredEmptyNoticeAndClearAll)
{
    fill(37);
    MyTracksFacets facets;
    facets.genre = QStringLiteral("Nope");
    view().setFacets(facets);
    view().flush();
    EXPECT_TRUE(view().isShowingNoMatches());
    EXPECT_EQ(view().noMatchDetail(),
              QStringLiteral("37 tracks in My Tracks are hidden by the active filters."));
    EXPECT_EQ(view().chipLabels(), (QStringList{QStringLiteral("Nope"), QStringLiteral("Clear All")}));
    QAbstractButton* clear = ui::test::buttonTitled(&view(), QStringLiteral("Clear All Filters"));
    ASSERT_TRUE(clear);
    clear->click();
    view().flush();
    EXPECT_FALSE(view().isShowingNoMatches());
    EXPECT_EQ(view().displayedIds().size(), 37);
}

// The rules under the toolbar, under the filter bar and over the count line are drawn in the
// theme's divider colour, in the dark theme too (a plain frame line would paint white).
TEST_F(MyTracksViewTest, RulesUseTheDividerColour)
{
    fill(3);
    view().resize(1200, 700);
    view().flush();
    EXPECT_GE(expectRulesInDividerColour(&view(), 400), 3);
}

// The paging bar sits on bgSurface2 over a borderDefault line, as in the Library; the chips'
// "Clear All" is plain small text in textTertiary, not a push button.
TEST_F(MyTracksViewTest, PagingBarAndClearAllLook)
{
    fill(1234);
    view().resize(1200, 700);
    view().flush();
    QAbstractButton* more = ui::test::buttonTitled(&view(), QStringLiteral("Load 500 more"));
    ASSERT_TRUE(more);
    QWidget* bar = more->parentWidget();
    const QImage image = ui::test::render(bar);
    const auto scheme = ui::schemeFor(bar);
    EXPECT_TRUE(ui::test::near(image.pixelColor(2, 2), scheme->bgSurface2));
    EXPECT_TRUE(ui::test::near(image.pixelColor(bar->width() / 2, bar->height() - 1),
                               scheme->borderDefault));

    MyTracksFacets facets;
    facets.genre = QStringLiteral("Nope");
    view().setFacets(facets);
    view().flush();
    QAbstractButton* clearAll = ui::test::buttonTitled(&view(), QStringLiteral("Clear All"));
    ASSERT_TRUE(clearAll);
    EXPECT_EQ(qobject_cast<QPushButton*>(clearAll), nullptr) << "no bezel";
    EXPECT_EQ(clearAll->font().pixelSize(), ui::theme::font11().pixelSize());
    const QImage chip = ui::test::render(clearAll);
    bool tertiary = false;
    for (int y = 0; y < chip.height() && !tertiary; ++y) {
        for (int x = 0; x < chip.width() && !tertiary; ++x) {
            tertiary = ui::test::near(chip.pixelColor(x, y), scheme->textTertiary, 8);
        }
    }
    EXPECT_TRUE(tertiary) << "its text is drawn in textTertiary";
}

TEST_F(MyTracksViewTest, FacetsAreStoredAndRestoredOncePerView)
{
    prefs.setValue(QStringLiteral("persistFilterState"), true);
    prefs.setValue(keys::kLufsBucket, QString::fromUtf16(u"Loud (\u22127 to \u22129)"));
    prefs.setValue(keys::kLegacyOwnWork, true);
    fill(2);
    EXPECT_EQ(view().state().facets.lufsBucket, library::LufsBucket::Loud);
    EXPECT_FALSE(prefs.contains(keys::kLegacyOwnWork));
    view().clearAllFilters();
    EXPECT_FALSE(prefs.contains(keys::kLufsBucket));
    // Hidden and shown again (a tab switch): nothing is restored a second time.
    prefs.setValue(keys::kGenre, QStringLiteral("Techno"));
    view().hide();
    view().show();
    EXPECT_FALSE(view().state().facets.genre);
}

TEST_F(MyTracksViewTest, DeletedTrackLeavesTheSelection)
{
    fill(3);
    view().setSelection({QStringLiteral("T0"), QStringLiteral("T1")});
    QSet<QString> edited;
    QObject::connect(&view(), &MyTracksView::selectionEdited,
                     [&edited](const QSet<QString>& ids) { edited = ids; });
    live.remove(QStringLiteral("T0"));
    EXPECT_EQ(view().selection(), QSet<QString>{QStringLiteral("T1")});
    EXPECT_EQ(edited, QSet<QString>{QStringLiteral("T1")});
}

TEST_F(MyTracksViewTest, ColumnLayoutIsKeptUnderItsOwnKey)
{
    fill(3);
    QHeaderView* header = view().table()->horizontalHeader();
    header->resizeSection(2, 333);
    ASSERT_TRUE(prefs.contains(QStringLiteral("quelto.mytracks.colLayout")));
    EXPECT_FALSE(prefs.contains(QStringLiteral("quelto.library.colLayout")));
    m_view.reset();
    EXPECT_EQ(view().table()->horizontalHeader()->sectionSize(2), 333);
    // Removed (a reset of the settings): the defaults again.
    prefs.remove(QStringLiteral("quelto.mytracks.colLayout"));
    EXPECT_NE(view().table()->horizontalHeader()->sectionSize(2), 333);
}

TEST_F(MyTracksViewTest, ADefaultLayoutWrittenElsewhereShowsInTheOpenTable)
{
    fill(3);
    view().table()->horizontalHeader()->resizeSection(2, 333);
    ASSERT_EQ(view().table()->horizontalHeader()->sectionSize(2), 333);
    // What the Data pane's column reset writes.
    const library::ColumnLayout defaultLayout = library::defaultColumnLayout(myTracksColumns());
    const QString defaults = library::encodeColumnLayout(defaultLayout);
    prefs.setValue(QStringLiteral("quelto.mytracks.colLayout"), defaults);
    EXPECT_EQ(view().table()->columnLayout(), defaultLayout);
    QCoreApplication::processEvents();
    EXPECT_EQ(prefs.stringValue(QStringLiteral("quelto.mytracks.colLayout")), defaults);
}

TEST_F(MyTracksViewTest, OneTrackChangesFollowInOneRecompute)
{
    fill(4);
    MyTracksFacets facets;
    facets.minRating = 4;
    view().setFacets(facets);
    view().flush();
    ASSERT_TRUE(view().isShowingNoMatches());
    for (const char* id : {"T1", "T3"}) {
        storage::Track changed = *live.find(QString::fromLatin1(id));
        changed.starRating = 5;
        live.replace(changed);
    }
    // Clearing the own-work flag elsewhere takes the track out at the next update.
    storage::Track other = *live.find(QStringLiteral("T3"));
    other.isOwnWork = false;
    live.replace(other);
    view().flush();
    EXPECT_EQ(view().displayedIds(), QStringList{QStringLiteral("T1")});
    EXPECT_EQ(view().countText(), QStringLiteral("1 of 3 tracks"));
}

// A rating (or any change that keeps the displayed ids) repaints the changed row: the current
// row and the Shift anchor stay where the user left them.
TEST_F(MyTracksViewTest, AChangedTrackRepaintsItsRowAndKeepsTheCurrentRow)
{
    fill(60);
    library::LibraryTrackTable* table = view().table();
    QAbstractItemModel* model = table->model();
    table->setFocus();
    table->setCurrentIndex(model->index(40, 1));
    table->scrollTo(model->index(40, 1));
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    const QString id = model->index(40, 0).data(library::LibraryTableModel::TrackIdRole).toString();
    storage::Track rated = *live.find(id);
    rated.starRating = 4;
    live.replace(rated);
    view().flush();
    QCoreApplication::processEvents();

    EXPECT_EQ(reset.count(), 0);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(table->currentIndex().row(), 40);
    EXPECT_EQ(model->index(40, 0).data(library::LibraryTableModel::RatingRole).toInt(), 4);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 41);

    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        view().grab().save(QDir(shots).filePath(QStringLiteral("mytracks-after-rating.png")));
    }
}

// The row menu acts on the selection: it keeps only the rows a filter or the row limit leaves
// on show.
TEST_F(MyTracksViewTest, TheSelectionKeepsOnlyTheShownRows)
{
    fill(10, [](int i, storage::Track& t) { t.starRating = i % 3 == 0 ? 5 : 1; });
    QSet<QString> all;
    for (const storage::Track& t : live.tracks()) {
        all.insert(t.id.value);
    }
    view().setSelection(all);
    QSet<QString> edited;
    QObject::connect(&view(), &MyTracksView::selectionEdited,
                     [&edited](const QSet<QString>& ids) { edited = ids; });
    MyTracksFacets facets;
    facets.minRating = 4;
    view().setFacets(facets);
    view().flush();
    const QSet<QString> rated{QStringLiteral("T0"), QStringLiteral("T3"), QStringLiteral("T6"),
                              QStringLiteral("T9")};
    EXPECT_EQ(view().selection(), rated);
    EXPECT_EQ(edited, rated);

    // Cleared again: the hidden rows do not come back into the selection.
    view().clearAllFilters();
    view().flush();
    EXPECT_EQ(view().selection(), rated);
}

// The row limit is no filter: a selected track sorted past the loaded page stays selected.
TEST_F(MyTracksViewTest, ASelectedTrackSortedPastThePageStaysSelected)
{
    fill(600);
    const QString first = view().displayedIds().front();
    ASSERT_EQ(view().tableModel()->rowOf(first), 0);
    view().setSelection({first});
    QSet<QString> edited{first};
    QObject::connect(&view(), &MyTracksView::selectionEdited,
                     [&edited](const QSet<QString>& ids) { edited = ids; });

    library::TrackSortOrder reversed = view().state().sortOrder;
    ASSERT_FALSE(reversed.empty());
    reversed.front().direction = reversed.front().direction == library::SortDirection::Forward
                                     ? library::SortDirection::Reverse
                                     : library::SortDirection::Forward;
    view().setSortOrder(reversed);
    view().flush();
    ASSERT_EQ(view().displayedIds().back(), first);
    ASSERT_EQ(view().tableModel()->rowOf(first), -1);
    EXPECT_EQ(view().selection(), QSet<QString>{first});
    EXPECT_EQ(edited, QSet<QString>{first});
}

TEST_F(MyTracksViewTest, AChipRemovesItsOwnFacet)
{
    fill(3);
    MyTracksFacets facets;
    facets.genre = QStringLiteral("Nope");
    facets.year = 2020;
    view().setFacets(facets);
    view().flush();
    auto pills = view().findChildren<ui::ActiveFilterPill*>();
    ASSERT_EQ(pills.size(), 2);
    ASSERT_EQ(pills.front()->label(), QStringLiteral("Nope"));
    pills.front()->removeButton()->click();
    QTest::qWait(10);
    view().flush();
    EXPECT_FALSE(view().state().facets.genre);
    EXPECT_EQ(view().state().facets.year, 2020);
    EXPECT_EQ(view().chipLabels(), (QStringList{QStringLiteral("2020"), QStringLiteral("Clear All")}));
}

TEST_F(MyTracksViewTest, CtrlFFocusesSearch)
{
    fill(3);
    ASSERT_TRUE(ui::test::showActive(&view()));
    view().table()->setFocus();
    QTest::keyClick(view().table(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(view().searchField()->hasFocus());
}

// Clear All, in the chips row or in the no-match notice, takes away the part of the tab that
// holds the focus: the search field takes the focus, not the next button (a paging button,
// which would draw a focus ring).
TEST_F(MyTracksViewTest, ClearAllLeavesTheFocusInTheSearchField)
{
    fill(1200);
    ASSERT_TRUE(ui::test::showActive(&view()));
    for (const char* title : {"Clear All", "Clear All Filters"}) {
        SCOPED_TRACE(title);
        MyTracksFacets facets;
        facets.genre = QStringLiteral("Nope");
        view().setFacets(facets);
        view().flush();
        QAbstractButton* clear = ui::test::buttonTitled(&view(), QString::fromUtf8(title));
        ASSERT_NE(clear, nullptr);
        ASSERT_TRUE(clear->isVisible());
        clear->setFocus(Qt::MouseFocusReason);  // as a click gives it
        QTest::mouseClick(clear, Qt::LeftButton);
        QTest::qWait(10);
        view().flush();
        ASSERT_FALSE(view().pagingButtonTitles().isEmpty()) << "a button follows the chips";
        EXPECT_EQ(QApplication::focusWidget(), view().searchField())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    }
}

}  // namespace
}  // namespace quelto::mytracks

namespace quelto::mytracks {
namespace {

// Pictures of the tab for review: written only when QUELTO_SHOTS_DIR is set.
TEST_F(MyTracksViewTest, Shots)
{
    const QString dirPath = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (dirPath.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR not set";
    }
    QDir().mkpath(dirPath);
    const auto shoot = [&](const char* name) {
        view().flush();
        QTest::qWait(50);
        view().grab().save(QDir(dirPath).filePath(QString::fromLatin1(name)));
    };
    fill(2, [](int, storage::Track& t) { t.isOwnWork = false; });
    shoot("mytracks-empty.png");
    fill(640, [](int i, storage::Track& t) {
        t.artist = QStringLiteral("Nova Drift");
        t.label = i % 3 ? QStringLiteral("Deep Current") : QStringLiteral("Night Shift");
        t.genre = QStringLiteral("Melodic Techno");
        t.bpm = 118.0 + (i % 12);
        t.musicalKey = QStringLiteral("A minor");
        t.durationSeconds = 300.0 + i;
        t.lufsIntegrated = -8.0 - (i % 5) * 0.5;
        t.starRating = i % 6;
    });
    shoot("mytracks-list.png");
    MyTracksFacets facets;
    facets.label = QStringLiteral("Night Shift");
    facets.bpmBucket = library::BpmBucket{120};
    view().setFacets(facets);
    shoot("mytracks-chips.png");
    facets.genre = QStringLiteral("Ambient");
    view().setFacets(facets);
    shoot("mytracks-filtered-empty.png");
}

}  // namespace
}  // namespace quelto::mytracks
