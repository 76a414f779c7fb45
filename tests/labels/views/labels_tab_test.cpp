/*
 * Drives the labels tab as a real widget over a temporary library and checks what it shows, what
 * it stores and what it asks its owner to do. Data runs from rows in the database through the
 * store into the rows model, which joins them with the track list, and on to the tab and its
 * table. Requests run the other way: the fixture's make() gives the tab callbacks that write into
 * fixture fields, and a test acts on the tab and then reads those fields. Labels, preferences and
 * the fixture's flags are set before make(), which loads the store and builds everything on top of
 * it. Tests that read geometry, pixels or focus also show the window and let events run first.
 */
#include "labels/views/labels_tab.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPromise>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <functional>

#include "labels/label_rows.h"
#include "labels/labels_view_model.h"
#include "labels/views/labels_table.h"
#include "labels/views/new_label_sheet.h"
#include "library/track_list.h"
#include "platform/preferences.h"
#include "support/storage_fixture.h"
#include "ui/action_button.h"
#include "ui/filter_dropdown.h"
#include "ui/genre_token_field.h"
#include "ui/more_filters_label.h"
#include "ui/theme.h"
#include "ui/theme_environment.h"
#include "ui/ui_test_support.h"
#include "support/text_literals.h"

namespace quelto::labels {
namespace {

using testing_support::strs;
using testing_support::strset;

void saveShot(QWidget* widget, const char* name)
{
    // Without the variable this does nothing, so ordinary runs write no pictures. The result of
    // save() is ignored: a picture that can't be written doesn't fail the test.
    const QString dir = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        widget->grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
    }
}

// Gives a menu as a list that can be compared in one step. Separators become "-", so a comparison
// checks the grouping as well as the order, and texts come back raw: an ampersand escaped for the
// menu reads "&&" here.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// A tab over labels stored in a temporary library, the selection, exports and posts recorded.
class LabelsTabTest : public ui::test::UiTest {
protected:
    // The default locale is set before a test builds anything, so text formatted through it
    // doesn't depend on the machine's language settings.
    void SetUp() override
    {
        UiTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // The tab is built on *rows, so it has to go first. Both go before the base class tears
        // down, while the library, store and tracks they were built over still exist.
        tab.reset();
        rows.reset();
        QLocale::setDefault(QLocale::c());
        UiTest::TearDown();
    }

    // Writes the row straight into the database, so the store doesn't know of it until loadStore()
    // runs. Values are pasted into the statement as they are: a caller doubles an apostrophe in a
    // name. The extra column and value go together; with one of them alone the two lists would
    // differ in length and the insert would fail.
    void addLabel(const QString& id, const QString& name, int rating = 0,
                  const char* extraColumn = nullptr, const char* extraValue = nullptr)
    {
        // With "genres" and "Deep House, Techno" the column list ends in ", genres" and the values
        // in ", 'Deep House, Techno'"; without them both places stay empty. The five texts go into
        // one arg() call, which fills the places in a single pass, so a "%1" inside a name is not
        // taken for a place.
        library.exec(QStringLiteral("INSERT INTO labels (id, name, rating, submission_status, "
                                    "created_at, updated_at%1) VALUES ('%2', '%3', %4, 'pending', "
                                    "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z'%5)")
                         .arg(extraColumn ? QStringLiteral(", ") + QLatin1String(extraColumn) : QString(),
                              id, name, QString::number(rating),
                              extraValue ? QStringLiteral(", '") + QLatin1String(extraValue) + u'\''
                                         : QString())
                         .toStdString());
    }
    void addLabel(const char* id, const char* name, int rating = 0)
    {
        addLabel(QString::fromUtf8(id), QString::fromUtf8(name), rating);
    }
    void loadStore()
    {
        // Turns the event loop while waiting rather than blocking on the future, so work that the
        // load hands to this thread can run. The turn after the loop delivers what was posted just
        // as the load finished. A test calls this again after changing the database behind the
        // store's back.
        QFuture<void> loaded = store.load();
        while (!loaded.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
    }
    // The tab shown over these tracks, laid out; its table, or null if the window never showed.
    LabelsTable* showTableOver(std::vector<storage::Track> list)
    {
        // The tracks go in before make(), so the rows know their artists when the table is first
        // laid out. The turn of the event loop after the window is exposed lets posted layout work
        // run before a test reads heights or positions.
        tracks.replaceAll(std::move(list));
        make();
        tab->show();
        if (!QTest::qWaitForWindowExposed(tab.get())) return nullptr;
        QCoreApplication::processEvents();
        return tab->table();
    }
    // The tab over labels "L0".."L7" named "Label 0".., shown at `size`; its table, or null if
    // the window never showed.
    LabelsTable* showEightLabels(QSize size)
    {
        // Ratings run through 0 to 5 and start over: L5 has five stars, L6 none and L7 one.
        for (int i = 0; i < 8; ++i) {
            addLabel(QStringLiteral("L%1").arg(i), QStringLiteral("Label %1").arg(i), i % 6);
        }
        make();
        // Has to follow make(), which sets a size of its own.
        tab->resize(size);
        tab->show();
        if (!QTest::qWaitForWindowExposed(tab.get())) return nullptr;
        QCoreApplication::processEvents();
        return tab->table();
    }
    // Builds the chain from the store up and leaves the tab hidden. To call it twice in a test,
    // reset the tab and then the rows first: the assignment to rows below would otherwise destroy
    // the model while the old tab built on it is still alive.
    LabelsTab& make()
    {
        loadStore();
        LabelRows::Sources sources;
        sources.trackModel = &tracks;
        // The written return type keeps this a reference to the fixture's list. Left to deduction,
        // the lambda would return a copy of the vector with each call.
        sources.tracks = [this]() -> const std::vector<storage::Track>& { return tracks.tracks(); };
        sources.store = &store;
        rows = std::make_unique<LabelRows>(std::move(sources));
        LabelsTab::Links links;
        links.store = &store;
        // Each report replaces the whole set, so the field holds the selection as last told by the
        // tab. It stays as it was if the tab doesn't report, which is how a test can tell a silent
        // change from an announced one.
        links.selectionEdited = [this](const QSet<QString>& ids) { selection = ids; };
        links.viewTracksForLabel = [this](const QString& name) { viewed << name; };
        links.resetLibrary = [this] { ++resets; };
        // Keeps the last export alone, while viewed and resets above add up over the test. No file
        // is written: the ids, their order and the tag are what the tests compare.
        links.exportLabels = [this](const QStringList& ids, const QString& tag) {
            exported = {ids, tag};
        };
        // An empty dialog is enough here, since the test checks the names it was asked to compare.
        // The parent owns it.
        links.comparisonSheet = [this](const QStringList& names, QWidget* parent) -> QDialog* {
            compared = names;
            return new QDialog(parent);
        };
        // Without the flag the link stays empty, so the other tests run on a tab that was given no
        // way to make an inspector.
        if (withInspector) {
            links.makeInspector = [this](std::function<void()> close, QWidget* parent) {
                // Kept so that a test can close the pane the way a button inside it would, by
                // calling what the tab handed to the factory.
                closeInspector = std::move(close);
                return new QWidget(parent);
            };
        }
        links.showInInspector = [this](QWidget*, const Label& label) { inspected = label.name; };
        if (withNewLabelSheet) {
            links.newLabelSheet = [this](QWidget* parent) -> QDialog* {
                return openNewLabelSheet(parent, {&store, {}});
            };
        }
        // Ignores its arguments and imports nothing. The future is started but left unfinished, so
        // the import stays in progress until the test adds a result and finishes the promise; that
        // lets a test decide when the sheet moves on.
        links.runImport = [this](std::vector<QStringList>, std::vector<LabelImportColumn>,
                                 LabelConflictPolicy) {
            promise = std::make_shared<QPromise<Result<LabelImportResult>>>();
            promise->start();
            return promise->future();
        };
        tab = std::make_unique<LabelsTab>(*rows, preferences, std::move(links));
        ui::setSchemeOverride(tab.get(), ui::theme::nocturne());  // the scheme's palette too
        tab->resize(1100, 600);
        return *tab;
    }
    // Reads the names from the rows model in displayed order, after search, filters and sort. It
    // works on a tab that was never shown.
    QStringList shown() const
    {
        QStringList names;
        for (int r = 0; r < rows->displayedCount(); ++r) names << rows->displayedRow(r).label.name;
        return names;
    }

    // The order of these fields matters. The store is built from the library's manager and the
    // preferences from a path inside dir, so each comes after what it needs; destruction runs
    // backwards and takes the tab and rows before their sources.
    storage::TempLibrary library;
    LabelsViewModel store{library.manager()};
    library::TrackList tracks;
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("settings.json"))};
    std::unique_ptr<LabelRows> rows;
    std::unique_ptr<LabelsTab> tab;
    QSet<QString> selection;
    QStringList viewed;
    QStringList compared;
    int resets = 0;
    std::pair<QStringList, QString> exported;
    // Both flags are read once, inside make(); setting them later changes nothing for a tab
    // already built.
    bool withInspector = false;
    bool withNewLabelSheet = false;
    // Empty until the tab calls makeInspector, and calling an empty std::function throws, so a
    // test that uses it sets withInspector first.
    std::function<void()> closeInspector;
    QString inspected;
    // Null until the tab starts an import, and replaced by a new one for each import.
    std::shared_ptr<QPromise<Result<LabelImportResult>>> promise;
};

// Three key presses have to end in one change of the rows. Right after typing the signal count is
// 0 and both labels still show; after the pause the count is 1 and "xyz" is gone. The export
// button's tooltip follows the rows, so it speaks of the labels you see while the search narrows
// them.
TEST_F(LabelsTabTest, TypingChangesTheRowsOnceAfterThePause)
{
    addLabel("1", "abc");
    addLabel("2", "xyz");
    make();
    QSignalSpy changed(rows.get(), &LabelRows::displayedRowsChanged);
    QTest::keyClicks(tab->searchField(), QStringLiteral("abc"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(rows->displayedCount(), 2);
    // Waits for the pause to end (a fixed wait can end before a late timer on a busy machine).
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));
    // Waits one more full delay after the first change, so that a second change, started by one of
    // the other keys, would have come in and been counted.
    QTest::qWait(LabelsTab::kSearchDelayMs);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(shown(), strs({"abc"}));
    EXPECT_EQ(tab->exportButton()->toolTip(), QStringLiteral("Export the labels you see as CSV"));

    // Clear All leaves the search in place.
    tab->editFilters([](LabelFilterState& s) { s.minRating = 0; });
    tab->clearAllFilters();
    EXPECT_EQ(tab->searchField()->text(), QStringLiteral("abc"));
    EXPECT_EQ(shown(), strs({"abc"}));
    EXPECT_EQ(tab->exportButton()->toolTip(), QStringLiteral("Export the labels you see as CSV"));

    // The search cleared: the export covers every label again, and says so.
    tab->searchField()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->displayedCount() == 2; }, 5000));
    EXPECT_EQ(tab->exportButton()->toolTip(), QStringLiteral("Export all labels as CSV"));
}

// Goes through the three things the tab can show: the empty text for a library without labels, the
// table, and the message for filters that match nothing. The footer counts displayed rows, so it
// reads "0 labels" in both cases without rows.
TEST_F(LabelsTabTest, EmptyNoMatchAndFooter)
{
    make();
    EXPECT_EQ(tab->content(), LabelsTab::Content::Empty);
    EXPECT_TRUE(tab->emptyText().contains(QStringLiteral("press Ctrl+Shift+L to add a label")));
    EXPECT_EQ(tab->footerText(), QStringLiteral("0 labels"));
    saveShot(tab.get(), "labels-empty.png");

    // Taken down in this order so that make() can run again. The labels are inserted while no tab
    // exists, and the second make() loads them into the same store.
    tab.reset();
    rows.reset();
    // Label 1 gets one star and the other four none. A minimum of 1 therefore leaves one row,
    // which also checks the singular "1 label", and a minimum of 4 leaves none.
    for (int i = 1; i <= 5; ++i) addLabel(QString::number(i), QStringLiteral("Label %1").arg(i), i == 1 ? 1 : 0);
    make();
    EXPECT_EQ(tab->footerText(), QStringLiteral("5 labels"));
    tab->editFilters([](LabelFilterState& s) { s.minRating = 1; });
    EXPECT_EQ(tab->footerText(), QStringLiteral("1 label"));
    tab->editFilters([](LabelFilterState& s) { s.minRating = 4; });
    EXPECT_EQ(tab->content(), LabelsTab::Content::NoMatch);
    // Counts the whole list, all five labels, and not the ones that the last edit of the filters
    // took away.
    EXPECT_EQ(tab->hiddenCountText(),
              QStringLiteral("5 labels in your list are hidden by the active filters."));
    EXPECT_EQ(tab->footerText(), QStringLiteral("0 labels"));
    saveShot(tab.get(), "labels-no-match.png");
    tab->clearAllFilters();
    EXPECT_EQ(tab->content(), LabelsTab::Content::Table);
}

// Sets filters of three kinds and follows them to the pills, the More Filters button and the BPM
// dropdown, then checks that clearing takes them back from there.
TEST_F(LabelsTabTest, PillsFollowTheFilters)
{
    addLabel("1", "Acme");
    make();
    EXPECT_FALSE(tab->showsPills());
    tab->editFilters([](LabelFilterState& s) {
        s.types = {LabelType::Imprint, LabelType::Major};
        s.bpmBucket = LabelBpmBucket::Bpm110to125;
        s.hasLocation = true;
    });
    EXPECT_TRUE(tab->showsPills());
    // The pills have an order of their own. Imprint is written before Major above and comes after
    // it here, and the BPM pill leads although the types were set first. Each type gets its own
    // pill, so three kinds of filter make four pills.
    EXPECT_EQ(tab->pillTexts(), (strs({"110–125 BPM", "Major", "Imprint", "Has Location"})));
    // Four pills show but the count is 1, so the button doesn't count each active filter. The BPM
    // range, for one, has a dropdown of its own, checked in the next line.
    EXPECT_EQ(tab->moreFiltersButton()->label(), QStringLiteral("More Filters (1)"));
    EXPECT_EQ(tab->bpmDropdown()->selectedAs<int>(), static_cast<int>(LabelBpmBucket::Bpm110to125));
    tab->clearAllFilters();
    EXPECT_FALSE(tab->showsPills());
    EXPECT_EQ(tab->bpmDropdown()->selected(), std::nullopt);
}

// Works on the menu's actions without popping it up, so the test fills the menu itself before
// reading it, and again after a choice so that the check marks match the filters.
TEST_F(LabelsTabTest, MoreFiltersMenuChecksAndChooses)
{
    addLabel("1", "Acme");
    make();
    tab->fillMoreFiltersMenu();
    QStringList checked;
    for (QAction* action : tab->moreFiltersMenu()->actions()) {
        if (action->isChecked()) checked << action->text();
    }
    // Two checked entries named "Any" mean two groups of choices, each standing at its neutral
    // choice when no filter is set.
    EXPECT_EQ(checked, (strs({"Any", "Any"})));
    // The doubled ampersand is how a menu text shows a single one; a lone "&" would be taken as
    // the mark of a shortcut letter.
    EXPECT_TRUE(actionTexts(tab->moreFiltersMenu()).contains(QStringLiteral("Has A&&R Name")));
    for (QAction* action : tab->moreFiltersMenu()->actions()) {
        if (action->text() == QStringLiteral("≥ 5 Tracks")) action->trigger();
    }
    EXPECT_EQ(tab->filters().trackCount, LabelTrackCountThreshold::Five);
    tab->fillMoreFiltersMenu();
    for (QAction* action : tab->moreFiltersMenu()->actions()) {
        // Triggering the choice that is already checked must leave the filter at five tracks and
        // not switch it off, as a plain toggle would.
        if (action->text() == QStringLiteral("≥ 5 Tracks")) action->trigger();  // stays chosen
    }
    EXPECT_EQ(tab->filters().trackCount, LabelTrackCountThreshold::Five);
}

// What the menu offers depends on how many ids it is built for: one label can have its tracks
// viewed, 2 and 10 can be compared, and 11 can just be rated. Twelve labels are stored so that one
// stays outside the largest set.
TEST_F(LabelsTabTest, RowMenuDependsOnTheIds)
{
    for (int i = 1; i <= 12; ++i) addLabel(QStringLiteral("L%1").arg(i), QStringLiteral("Label %1").arg(i), i == 1 ? 3 : 0);
    make();
    // Built with a null parent, so the test owns the menu and the unique_ptr deletes it.
    std::unique_ptr<QMenu> one(tab->buildRowMenu({QStringLiteral("L1")}, nullptr));
    EXPECT_EQ(actionTexts(one.get()), (strs({"View Tracks in Library", "-", "Rating"})));
    QMenu* ratings = one->actions().last()->menu();
    ASSERT_NE(ratings, nullptr);
    EXPECT_EQ(actionTexts(ratings), (strs({"–", "★", "★★", "★★★", "★★★★", "★★★★★"})));
    // The position in this submenu equals the rating: 0 is the dash and 5 is five stars. L1 was
    // stored with 3, so entry 3 is checked and its neighbour is not.
    EXPECT_TRUE(ratings->actions()[3]->isChecked());
    EXPECT_FALSE(ratings->actions()[2]->isChecked());
    one->actions().first()->trigger();
    EXPECT_EQ(viewed, strs({"Label 1"}));

    // A QSet has no order, so the order of the compared names has to come from the displayed rows.
    // It also shows that names sort by the number in them: plain text order would put "Label 10"
    // before "Label 2".
    QSet<QString> two{QStringLiteral("L2"), QStringLiteral("L10")};
    std::unique_ptr<QMenu> pair(tab->buildRowMenu(two, nullptr));
    EXPECT_EQ(actionTexts(pair.get()), (strs({"Compare Frequency Profiles…", "-", "Rating"})));
    pair->actions().first()->trigger();
    EXPECT_EQ(compared, (strs({"Label 2", "Label 10"})));  // displayed order

    QSet<QString> ten, eleven;
    // Numbers 1 to 10 go into the first set and 11 alone into the second, which then takes in the
    // first and holds eleven ids.
    for (int i = 1; i <= 11; ++i) (i <= 10 ? ten : eleven).insert(QStringLiteral("L%1").arg(i));
    eleven += ten;
    std::unique_ptr<QMenu> tenMenu(tab->buildRowMenu(ten, nullptr));
    EXPECT_EQ(actionTexts(tenMenu.get()).first(), QStringLiteral("Compare Frequency Profiles…"));
    std::unique_ptr<QMenu> elevenMenu(tab->buildRowMenu(eleven, nullptr));
    EXPECT_EQ(actionTexts(elevenMenu.get()), strs({"Rating"}));

    // A rating reaches hidden ids too, in one write.
    tab->editFilters([](LabelFilterState& s) { s.minRating = 3; });
    // The filter just set hides L2 to L11, which have no rating, but the menu was built for eleven
    // ids and still acts on them. Five stars must reach all eleven rows with one signal from the
    // store, while L12, not in the set, keeps its 0. The spy exists before the action is triggered
    // so that the signal can't be missed.
    QSignalSpy published(&store, &LabelsViewModel::labelsChanged);
    elevenMenu->actions().last()->menu()->actions()[5]->trigger();
    ASSERT_TRUE(published.wait(5000));
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(library.queryInt("SELECT COUNT(*) FROM labels WHERE rating = 5"), 11);
}

// The ids come in the order on screen and the tag tells whether something narrows the rows. By
// name the order is Alpha, Beta, Gamma, which gives B, A, C; with at least four stars and the
// highest rating first it is C with 5, then B with 4.
TEST_F(LabelsTabTest, ExportNamesTheVisibleRowsInOrder)
{
    addLabel("A", "Beta");
    addLabel("B", "Alpha", 4);
    addLabel("C", "Gamma", 5);
    make();
    tab->exportCSV();
    EXPECT_EQ(exported.second, QStringLiteral("labels"));
    EXPECT_EQ(exported.first, (strs({"B", "A", "C"})));
    tab->editFilters([](LabelFilterState& s) { s.minRating = 4; });
    rows->setSort({LabelColumn::Rating, Qt::DescendingOrder});
    tab->exportCSV();
    EXPECT_EQ(exported.second, QStringLiteral("labels-filtered"));
    EXPECT_EQ(exported.first, (strs({"C", "B"})));
    tab->clearAllFilters();
    // Set on the rows model directly, so there is no typing pause to wait for. The filters were
    // just cleared, so the "filtered" tag comes from the search alone, and an export without rows
    // is still handed on, with an empty list.
    rows->setSearch(QStringLiteral("nothing"));
    tab->exportCSV();
    EXPECT_EQ(exported, (std::pair<QStringList, QString>{{}, QStringLiteral("labels-filtered")}));
}

// On a selected row the secondary texts (genres, artists) are drawn in the selection's text
// colour, slightly faint, not in the table's grey, which is unreadable on the accent.
TEST_F(LabelsTabTest, SecondaryTextsReadOnTheSelection)
{
    // The genres give the label a secondary text to paint; without them the cell searched below
    // would hold no text.
    addLabel(QStringLiteral("A"), QStringLiteral("Alpha"), 0, "genres", "Deep House, Techno");
    make();
    tab->resize(1200, 500);
    tab->show();
    tab->setSelectedIds({QStringLiteral("A")});
    QCoreApplication::processEvents();
    QTableView* table = tab->table();
    const QRect cell = table->visualRect(table->model()->index(0, int(LabelColumn::Genres)));
    // An empty rectangle would mean that the column isn't laid out, and the search below would
    // then fail for a reason that has nothing to do with colour.
    ASSERT_FALSE(cell.isEmpty());
    const QImage image = ui::test::render(table->viewport());
    const auto scheme = ui::schemeFor(table);
    // Lays one colour over another at the given opacity, channel by channel. A base of 0 under a
    // fill of 200 at 0.85 gives 170.
    const auto over = [](const QColor& base, const QColor& fill, double opacity) {
        const auto mix = [&](int b, int f) { return int(std::lround(b + (f - b) * opacity)); };
        return QColor(mix(base.red(), fill.red()), mix(base.green(), fill.green()),
                      mix(base.blue(), fill.blue()));
    };
    const QColor expected = over(scheme->selectBg, scheme->textOnSelect, 0.85);
    // One pixel close to the expected colour is enough, and the search stops there. The edges of
    // letters blend into the background, so only the inside of a stroke reaches the full text
    // colour.
    bool found = false;
    for (int y = cell.top(); y <= cell.bottom() && !found; ++y) {
        for (int x = cell.left(); x <= cell.right() && !found; ++x) {
            found = ui::test::near(image.pixelColor(x, y), expected, 10);
        }
    }
    EXPECT_TRUE(found) << "no text pixel in " << expected.name().toStdString();
}

// One case of the test below. The scheme's name is looked up through ui::theme::scheme() and also
// becomes part of the test's name, so it has to consist of characters GoogleTest accepts there:
// letters, digits and underscores.
struct SelectionLook {
    const char* scheme;
    bool windowActive;
};

class ViewTracksOnTheSelection : public LabelsTabTest,
                                 public testing::WithParamInterface<SelectionLook> {};

// "View Tracks" on a selected row keeps the contrast a row's status icons keep on the
// selection (3:1) against the fill under its text, which is the selection's own, in a dark and
// a light scheme, with the window active or another in front. (Its accent text and accent tint
// over an accent selection read as a disabled button, and vanished in Open Air.) An unselected
// row's button stays in the accent.
TEST_P(ViewTracksOnTheSelection, KeepsTheContrastOfTheStatusIcons)
{
    addLabel("A", "Alpha");
    addLabel("B", "Beta");
    make();
    // make() puts the tab in one particular scheme; the override that follows replaces it with the
    // scheme of this case. The copy is kept for comparing the painted fill with it later.
    const ui::theme::Scheme scheme = ui::theme::scheme(QString::fromLatin1(GetParam().scheme));
    ui::setSchemeOverride(tab.get(), scheme);
    tab->resize(1200, 400);
    // A second window that takes the activation away from the tab. It has to live until the
    // picture is taken, so it is declared here and not inside the branch that shows it.
    QWidget other;
    other.resize(200, 200);
    ASSERT_TRUE(ui::test::showActive(tab.get()));
    if (!GetParam().windowActive) {
        ASSERT_TRUE(ui::test::showActive(&other));
    }
    // Checks that the window system did as asked. Without this the inactive case could pass while
    // painting the active look.
    ASSERT_EQ(tab->isActiveWindow(), GetParam().windowActive);
    ASSERT_EQ(shown(), strs({"Alpha", "Beta"}));
    tab->setSelectedIds({QStringLiteral("A")});
    QCoreApplication::processEvents();
    LabelsTable* table = tab->table();
    // Scrolls the last column into view before painting, since the picture covers the viewport and
    // nothing beyond it.
    table->scrollTo(table->model()->index(0, int(LabelColumn::ViewTracks)));
    QCoreApplication::processEvents();
    // The picture is larger than the widget by kSharpScale. Rectangles from the table therefore go
    // through sharp(), and distances in widget pixels are multiplied by the scale before they are
    // used on the image.
    const QImage image = ui::test::renderSharp(table->viewport());
    for (const int row : {0, 1}) {
        const bool selected = row == 0;
        SCOPED_TRACE(selected ? "selected row" : "unselected row");
        const QRect button = ui::test::sharp(table->viewTracksButtonRect(row));
        // The pixels read below must lie inside the image; a button cut off by the viewport's edge
        // stops the test here instead of giving meaningless colours.
        ASSERT_TRUE(image.rect().contains(button));
        // Inside the outline, beside the text: what the text is drawn over.
        const QColor fill = image.pixelColor(button.left() + 3 * ui::test::kSharpScale, button.center().y());
        // Drawn in by 6 pixels at the sides and 3 above and below, so the button's outline stays
        // out of the area. The strongest contrast is taken there, and an outline would otherwise
        // stand in for the text.
        const QRect text = button.adjusted(6 * ui::test::kSharpScale, 3 * ui::test::kSharpScale,
                                           -6 * ui::test::kSharpScale, -3 * ui::test::kSharpScale);
        const double contrast = ui::test::strongestContrast(image, text, fill);
        if (selected) {
            // The fill has to be the selection's own colour: text that contrasts with some other
            // tint behind it would pass the ratio and still miss the point.
            EXPECT_TRUE(ui::test::near(fill, scheme.selectBg, 4))
                << fill.name().toStdString() << " under the text, the selection is "
                << scheme.selectBg.name().toStdString();
            // The bound is 3:1 with a small allowance. The unselected row below has a much lower
            // one, since there the test asks no more than that the text is visible.
            EXPECT_GE(contrast, 2.95) << "the text on " << fill.name().toStdString();
        } else {
            EXPECT_GT(contrast, 1.5) << "the accent text shows";
        }
    }
    if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
        // Cuts both rows' buttons out of the same picture, selected above unselected, so a saved
        // shot shows them side by side.
        const QRect cells = ui::test::sharp(table->visualRect(table->model()->index(0, int(LabelColumn::ViewTracks))))
                               .united(ui::test::sharp(table->visualRect(
                                   table->model()->index(1, int(LabelColumn::ViewTracks)))));
        image.copy(cells).save(QStringLiteral("%1/view-tracks-%2-%3.png")
                                  .arg(shots, QString::fromLatin1(GetParam().scheme),
                                       GetParam().windowActive ? QStringLiteral("active")
                                                               : QStringLiteral("inactive")));
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ViewTracksOnTheSelection,
                         testing::Values(SelectionLook{"nocturne", true},
                                         SelectionLook{"nocturne", false},
                                         SelectionLook{"openair", true},
                                         SelectionLook{"openair", false},
                                         SelectionLook{"system", true},
                                         SelectionLook{"system", false}),
                         [](const testing::TestParamInfo<SelectionLook>& look) {
                             // Names a case like "nocturneActive". Names within a suite must
                             // differ, so scheme and window state both go in.
                             return std::string(look.param.scheme) +
                                    (look.param.windowActive ? "Active" : "Inactive");
                         });

// A press makes the clicked cell current and leaves the view where it is: on a table scrolled
// right it jumped back to the Name column.
TEST_F(LabelsTabTest, AClickKeepsTheViewWhereItIs)
{
    // Narrower than the columns need, so the table has a sideways range to scroll; the check on
    // the bar's value below would stop the test if it had none.
    LabelsTable* table = showEightLabels(QSize(760, 500));
    ASSERT_TRUE(table);
    QScrollBar* bar = table->horizontalScrollBar();
    for (const auto& [row, column] : {std::pair{2, LabelColumn::Rating}, std::pair{4, LabelColumn::AvgCrest}}) {
        SCOPED_TRACE(row);
        // Each pass starts from the right end again, so a jump in the first case can't carry over
        // into the second.
        bar->setValue(bar->maximum());
        ASSERT_GT(bar->value(), 0) << "the table scrolls sideways";
        const int scrolled = bar->value();
        const QModelIndex cell = table->model()->index(row, int(column));
        const QRect rect = table->visualRect(cell);
        ASSERT_TRUE(table->viewport()->rect().contains(rect.center()));
        // A press on the View Tracks button posts a request and doesn't select the row, so the
        // click has to land outside it.
        ASSERT_FALSE(table->viewTracksButtonRect(row).contains(rect.center()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), scrolled);
        EXPECT_EQ(table->currentIndex(), cell);
        EXPECT_EQ(table->selectedIds().size(), 1);
    }
}

// A shift-click or a Shift+arrow extends from the row the user last saw selected: a selection
// the app sets (a label revealed, a new or restored selection) and a sort that keeps the
// selection move the anchor to a row they select, never leaving it at an earlier click.
TEST_F(LabelsTabTest, AShiftClickExtendsFromTheRowLastSelected)
{
    LabelsTable* table = showEightLabels(QSize(1100, 600));
    ASSERT_TRUE(table);
    // Tests speak of labels by number and look the row up each time, because a sort changes it: L2
    // is row 2 by ascending name and row 5 by descending name.
    const auto rowOf = [this](int label) { return rows->displayRowOf(QStringLiteral("L%1").arg(label)); };
    const auto click = [&](int label, Qt::KeyboardModifiers mods = {}) {
        const int row = rowOf(label);
        ASSERT_GE(row, 0);
        const QRect cell = table->visualRect(table->model()->index(row, int(LabelColumn::Name)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, mods, cell.center());
        QCoreApplication::processEvents();
    };
    const auto labels = [](std::initializer_list<int> numbers) {
        QSet<QString> set;
        for (int n : numbers) set.insert(QStringLiteral("L%1").arg(n));
        return set;
    };
    const auto sortByName = [this](Qt::SortOrder order) {
        rows->setSort({LabelColumn::Name, order});
        QCoreApplication::processEvents();
    };
    // Each case sets up an anchor, then extends to one label. In the first, L1 is clicked and the
    // app selects L5; extending to L6 must give 5 and 6, where an anchor left at the click would
    // give 1 to 6. In the second, the app selects 3 and 6 together, and the anchor is the upper
    // one: extending to 4 gives 3 and 4, not 4 to 6.
    const struct {
        const char* name;
        // Run after the sort and selection are put back to a known state. In the third case L2 is
        // clicked and the order reversed; the anchor has to move with the label to row 5. Left at
        // row number 2 it would sit on L5, and extending to L0 would select 0 to 5 instead of 0 to
        // 2.
        std::function<void()> before;
        int shiftClicked;
        QSet<QString> expected;
    } cases[] = {
        {"after the reveal", [&] { click(1); tab->setSelectedIds(labels({5})); }, 6, labels({5, 6})},
        {"after a restored selection", [&] { click(0); tab->setSelectedIds(labels({6, 3})); }, 4,
         labels({3, 4})},
        {"after a sort that keeps the selection",
         [&] { click(2); sortByName(Qt::DescendingOrder); }, 0, labels({0, 1, 2})},
        {"after the reveal and a sort",
         [&] { click(7); tab->setSelectedIds(labels({4})); sortByName(Qt::DescendingOrder); }, 2,
         labels({2, 3, 4})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shift+arrow, as often as the range is long, reaches the same rows from the same row.
        for (const bool keyboard : {false, true}) {
            SCOPED_TRACE(keyboard ? "Shift+arrow" : "shift-click");
            // Undoes what the pass before left behind: a case may end in descending order, and its
            // selection would give the next one a wrong starting point.
            sortByName(Qt::AscendingOrder);
            tab->setSelectedIds({});
            c.before();
            if (keyboard) {
                // Finds the lowest row of the expected range. If the label to reach is that row
                // the arrow goes down, otherwise up. In the last case L4, L3 and L2 are rows 3, 4
                // and 5 in descending order, so L2 is reached by going down.
                int last = -1;
                for (const QString& id : c.expected) {
                    last = std::max(last, rows->displayRowOf(id));
                }
                const Qt::Key key = rowOf(c.shiftClicked) == last ? Qt::Key_Down : Qt::Key_Up;
                // A range of n rows takes n - 1 steps, as the first row is selected already: two
                // presses for the three labels 2, 3 and 4.
                for (qsizetype step = 1; step < c.expected.size(); ++step) {
                    QTest::keyClick(table, key, Qt::ShiftModifier);
                }
            } else {
                click(c.shiftClicked, Qt::ShiftModifier);
            }
            EXPECT_EQ(table->selectedIds(), c.expected);
            // The table and the tab's owner have to agree: a range that is shown but not reported
            // would leave the rest of the program acting on an older selection.
            EXPECT_EQ(selection, c.expected) << "the tab is told";
        }
    }
}

// Takes the id and the path from the list's length before the track is added: the first is T0 at
// /music/0.wav, the next T1. They stay unique as long as a list is filled through here alone. The
// track names its label by name, which is how the rows find a label's tracks.
void appendTrack(std::vector<storage::Track>& list, const QString& label, const QString& artist)
{
    storage::Track t;
    t.id = storage::TrackId{QStringLiteral("T%1").arg(list.size())};
    t.filePath = QStringLiteral("/music/%1.wav").arg(list.size());
    t.label = label;
    t.artist = artist;
    list.push_back(t);
}

// The tooltip of an Artists or Genres cell names them all, up to what the screen shows: a label
// with thousands of tracks lists thousands of artists, and laying the whole list out as a
// tooltip stalled the window; the cut ends in an ellipsis, and the tooltip, wrapped as a short
// one is, lies within the screen.
TEST_F(LabelsTabTest, ArtistsTooltipShowsWhatTheScreenHolds)
{
    using namespace Qt::StringLiterals;
    std::vector<storage::Track> list;
    addLabel("B", "Big");
    for (int i = 0; i < 4'000; ++i) {
        // Padded to four digits, so order by text and by number agree and the list is known to
        // start with 0000, 0001.
        appendTrack(list, QStringLiteral("Big"),
                    QStringLiteral("Artist Number %1").arg(i, 4, 10, QChar(u'0')));
    }
    addLabel("S", "Small");
    appendTrack(list, QStringLiteral("Small"), QStringLiteral("Only <b>One</b>"));
    addLabel("N", "None");
    LabelsTable* table = showTableOver(std::move(list));
    ASSERT_TRUE(table);
    // Sends the tooltip event itself, so there is no hover delay to wait for and the answer can be
    // read as soon as sendEvent() returns. The cell is scrolled into view first because the event
    // needs a point inside the viewport. An empty result means that no tooltip is up.
    const auto tipOver = [&](const char* id) {
        const QModelIndex cell =
            rows->index(rows->displayRowOf(QString::fromLatin1(id)), int(LabelColumn::Artists));
        table->scrollTo(cell);
        const QPoint at = table->visualRect(cell).center();
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &help);
        return QToolTip::isVisible() ? ui::test::toolTipText(QToolTip::text()) : QString();
    };

    const QString whole =
        rows->displayedRow(rows->displayRowOf(u"B"_s)).aggregatedArtists.join(u", "_s);
    const QString big = tipOver("B");
    ASSERT_FALSE(big.isEmpty());
    EXPECT_TRUE(big.startsWith(u"Artist Number 0000, Artist Number 0001"_s))
        << big.left(80).toStdString();
    EXPECT_TRUE(big.endsWith(QChar(0x2026)));
    // Takes off the ellipsis and turns line breaks back into spaces. What remains must be the
    // beginning of the full list, so nothing was dropped or reordered before the cut.
    QString flowing = big;
    flowing.chop(1);
    flowing.replace(u'\n', u' ');
    EXPECT_TRUE(whole.startsWith(flowing))
        << "the list as it runs, its lines broken where a tooltip wraps";
    // These two checks hold the number of lines between bounds. On a screen 1000 pixels high with
    // lines of 16, at most 62 fit; the second check allows a margin of 16 pixels above and below
    // and needs at least 60. The tooltip thus neither runs off the screen nor cuts the list early.
    const QFontMetrics metrics(QToolTip::font());
    const QSize screen = table->screen()->availableGeometry().size();
    EXPECT_LE(big.count(u'\n') + 1, screen.height() / metrics.lineSpacing())
        << "no line below the screen";
    EXPECT_GE((big.count(u'\n') + 2) * metrics.lineSpacing(), screen.height() - 2 * 16)
        << "lines down to the screen's foot";
    // Qt shows its tooltip in a top-level label with this object name. Finding it allows the real
    // size on screen to be checked, not just the text given to it.
    const QLabel* tip = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"qtooltip_label"_s && window->isVisible()) {
            tip = qobject_cast<QLabel*>(window);
        }
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->width(), 640) << "wrapped at a readable width";
    EXPECT_LE(tip->height(), screen.height()) << "its lines not broken again below the screen";

    EXPECT_EQ(tipOver("S"), u"Only <b>One</b>"_s) << "a short list whole, and as written";
    // The result is not used: Qt takes a tooltip down after a short delay, so the one from the
    // label before may still be up at this moment. The wait that follows is the real check.
    tipOver("N");
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
        << "no artists, no tooltip";
}

// The lines of text painted in a cell: bands of pixel rows holding something other than the
// cell's background, counted from the top.
int paintedLines(const QImage& image, const QRect& cell)
{
    // One pixel in from the top right corner, taken as a place the text doesn't reach. If text did
    // cover it, ink and background would swap roles and the count would be wrong.
    const QColor background = image.pixelColor(cell.right() - 1, cell.top() + 1);
    int lines = 0;
    bool inLine = false;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        bool ink = false;
        for (int x = cell.left(); x <= cell.right() && !ink; ++x) {
            // The wide tolerance keeps the faint edges of letters from counting as ink.
            ink = !ui::test::near(image.pixelColor(x, y), background, 40);
        }
        // Counts a line where ink begins after a blank row of pixels: blank, ink, ink, blank, ink
        // gives 2. Lines that touched, with no blank row between them, would count as one.
        if (ink && !inLine) ++lines;
        inLine = ink;
    }
    return lines;
}

// Edits in the Library change labels' rows while the Labels tab is hidden: the hidden table
// measures nothing then (each row's wrapped artists cost text layout), and fits the rows when
// it shows again.
TEST_F(LabelsTabTest, AHiddenTableFitsItsRowsWhenItShows)
{
    std::vector<storage::Track> list;
    addLabel("G", "Grow");
    // Thirty tracks by one artist give a single name in the cell, so the row starts at the
    // standard height and the growth later comes from the edits alone.
    for (int i = 0; i < 30; ++i) appendTrack(list, QStringLiteral("Grow"), QStringLiteral("Same Artist"));
    LabelsTable* table = showTableOver(std::move(list));
    ASSERT_TRUE(table);
    const auto height = [&] { return table->rowHeight(rows->displayRowOf(QStringLiteral("G"))); };
    ASSERT_EQ(height(), LabelsTable::kRowHeight);

    tab->hide();
    for (int i = 0; i < 30; ++i) {
        // The copy keeps its id and label, so it takes the old track's place; with thirty
        // different artists the cell now needs several lines.
        storage::Track t = tracks.at(i);
        t.artist = QStringLiteral("Artist Number %1").arg(i);
        tracks.replace(t);
    }
    // A fixed wait, because the test is for something that must not happen: it gives a delayed
    // measurement time to run if one was started.
    QTest::qWait(300);
    // Asks what height the row would need now, apart from the height it has. It proves that the
    // edits have reached the rows; without it, the unchanged height checked next could simply mean
    // that nothing had arrived.
    ASSERT_GT(table->fittedRowHeight(rows->displayRowOf(QStringLiteral("G"))), LabelsTable::kRowHeight)
        << "the label now has thirty artists";
    EXPECT_EQ(height(), LabelsTable::kRowHeight) << "hidden: not measured";

    tab->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return height() > LabelsTable::kRowHeight; }, 5000))
        << "shown: the row fits its artists";
}

// A label's artists show on up to four lines: its row grows for them and no further, while a
// label with one artist, or none, keeps the standard row. The heights follow the labels through
// a re-sort and the Artists column through hiding and resizing, and the taller rows still
// select, and scroll to the end.
TEST_F(LabelsTabTest, ArtistsCellGrowsItsRowUpToFourLines)
{
    std::vector<storage::Track> list;
    const auto addTrack = [&](const QString& label, const QString& artist) {
        appendTrack(list, label, artist);
    };
    for (int m = 0; m < 12; ++m) {
        const QString name = QStringLiteral("Many %1").arg(m);
        addLabel(QStringLiteral("M%1").arg(m), name);
        for (int i = 0; i < 30; ++i) addTrack(name, QStringLiteral("Artist Number %1").arg(i));
    }
    addLabel("S", "Solo");
    addTrack(QStringLiteral("Solo"), QStringLiteral("Only One"));
    // A second track by the same artist: the name must show once, or "Solo" would have more to lay
    // out than its single name.
    addTrack(QStringLiteral("Solo"), QStringLiteral("Only One"));
    addLabel("N", "None");
    LabelsTable* table = showTableOver(std::move(list));
    ASSERT_TRUE(table);
    const int standard = LabelsTable::kRowHeight;
    // The tallest a row may be: four lines of the cell's font and the padding above and below
    // them.
    const int fourLines = 4 * QFontMetrics(ui::theme::font12()).lineSpacing() +
                          2 * LabelsTable::kWrappedRowPadding;
    const auto heightOf = [&](const char* id) {
        return table->rowHeight(rows->displayRowOf(QString::fromLatin1(id)));
    };
    // Scrolls the row into view before painting, since the picture holds the viewport alone, and
    // then looks at the Artists cell of that row.
    const auto linesOf = [&](const char* id) {
        const int row = rows->displayRowOf(QString::fromLatin1(id));
        table->scrollTo(rows->index(row, 0));
        QCoreApplication::processEvents();
        return paintedLines(ui::test::render(table->viewport()),
                            table->visualRect(rows->index(row, int(LabelColumn::Artists))));
    };
    const auto expectHeights = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_GT(heightOf("M0"), standard);
        EXPECT_LE(heightOf("M0"), fourLines);
        // M0 and M11 have the same thirty artists, so equal heights show that a row's place in the
        // table plays no part.
        EXPECT_EQ(heightOf("M11"), heightOf("M0"));
        EXPECT_EQ(heightOf("S"), standard);
        EXPECT_EQ(heightOf("N"), standard);
    };
    expectHeights("as built");
    EXPECT_EQ(linesOf("M0"), 4);
    EXPECT_EQ(linesOf("S"), 1);
    EXPECT_EQ(linesOf("N"), 0);
    saveShot(tab.get(), "labels-artists-four-lines.png");

    table->sortByColumn(int(LabelColumn::Name), Qt::DescendingOrder);
    QCoreApplication::processEvents();
    // In descending order "Solo" comes before "None" and the "Many" labels. This confirms that the
    // rows have moved, so the heights checked next must have moved with their labels.
    ASSERT_EQ(rows->displayRowOf(QStringLiteral("S")), 0);
    expectHeights("sorted the other way");

    // A click low in a tall row selects that row.
    const QRect tall = table->visualRect(rows->index(rows->displayRowOf(QStringLiteral("M3")), 0));
    // Two pixels above the row's bottom edge, which is below where a row of standard height would
    // end. A click placed by counting standard heights would land on another label.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(tall.center().x(), tall.bottom() - 2));
    EXPECT_EQ(selection, QSet<QString>{QStringLiteral("M3")});

    // The scroll range covers the taller rows: the last one shows whole at the end.
    table->scrollToBottom();
    QCoreApplication::processEvents();
    const QRect lastRow = table->visualRect(rows->index(rows->displayedCount() - 1, 0));
    // QRect's bottom is the last pixel inside, hence the 1 taken off the viewport's height. A
    // scroll range computed from standard heights would stop short of this.
    EXPECT_EQ(lastRow.bottom(), table->viewport()->height() - 1);

    // Without the Artists column no row needs more than the standard height; wider, the
    // artists need fewer lines, narrower as many as before.
    QHeaderView* header = table->horizontalHeader();
    const int artists = int(LabelColumn::Artists);
    header->setSectionHidden(artists, true);
    // Read at once after hiding the column, with no wait: the heights follow hiding and showing
    // directly, whereas after a resize they may settle a little later.
    EXPECT_EQ(heightOf("M0"), standard);
    header->setSectionHidden(artists, false);
    expectHeights("shown again");
    const int atDefaultWidth = heightOf("M0");
    // Waits for a height instead of reading it, as a resized column's rows are not all fitted in
    // the same turn.
    const auto settlesAt = [&](const char* id, auto expected) {
        return QTest::qWaitFor([&] { return expected(heightOf(id)); }, 5000);
    };
    header->resizeSection(artists, 2400);
    EXPECT_TRUE(settlesAt("M0", [&](int h) { return h < atDefaultWidth; }));
    // As built, the cell already filled its four lines, so a narrower column can't add one and the
    // height has to come back to exactly the earlier value.
    header->resizeSection(artists, 220);
    EXPECT_TRUE(settlesAt("M0", [&](int h) { return h == atDefaultWidth; }));
}

// The artists a cell cuts are whole in its tooltip: shown as written (a name is never read as
// markup) and wrapped at a readable width rather than one line running past the screen.
TEST_F(LabelsTabTest, TheArtistsTooltipIsWholeWrappedAndPlain)
{
    std::vector<storage::Track> list;
    addLabel("M", "Many");
    // A name with tags and an ampersand: read as markup it would lose its tags in the tooltip, and
    // the search for the name as written would fail.
    QStringList artists{QStringLiteral("<b>Bold</b> & Co")};
    for (int i = 0; i < 30; ++i) artists << QStringLiteral("Artist Number %1").arg(i);
    for (const QString& artist : artists) appendTrack(list, QStringLiteral("Many"), artist);
    LabelsTable* table = showTableOver(std::move(list));
    ASSERT_TRUE(table);
    ASSERT_TRUE(ui::test::showActive(tab.get()));
    QLabel* tip = ui::test::toolTipOver(
        table, rows->index(rows->displayRowOf(QStringLiteral("M")), int(LabelColumn::Artists)));
    ASSERT_NE(tip, nullptr);
    // The names as written, the breaks where the tooltip's lines end taken out.
    const QString shownText = ui::test::toolTipOneLine(tip->text());
    for (const QString& artist : artists) {
        EXPECT_TRUE(shownText.contains(artist)) << artist.toStdString();
    }
    EXPECT_LE(tip->width(), 640) << "wrapped, not one line across the screen";
    // Takes the tooltip down again so that it doesn't stay up beyond this test.
    EXPECT_TRUE(ui::test::hideToolTip(tip));
}

// Dragging the Artists column's edge: each step fits the rows in view at once and leaves the
// others until the widths hold still, then every row fits, and the row at the top of the view
// stays where it was although the rows above it changed.
TEST_F(LabelsTabTest, ArtistsColumnDragFitsTheRowsInViewThenAllAfterThePause)
{
    std::vector<storage::Track> list;
    for (int m = 0; m < 60; ++m) {
        // Padded to two digits, so the order by name is the order of m, from 00 to 59.
        const QString name = QStringLiteral("Many %1").arg(m, 2, 10, QLatin1Char('0'));
        addLabel(QStringLiteral("M%1").arg(m), name);
        for (int i = 0; i < 30; ++i) appendTrack(list, name, QStringLiteral("Artist Number %1").arg(i));
    }
    LabelsTable* table = showTableOver(std::move(list));
    ASSERT_TRUE(table);
    QHeaderView* header = table->horizontalHeader();
    const int last = rows->displayedCount() - 1;
    // A row is fitted when its present height equals what its contents need at the present column
    // width. The heights are left alone by a deferred update while the needed value changes with
    // the width, so comparing the two shows which rows have been brought up to date.
    const auto fitted = [&](int row) { return table->rowHeight(row) == table->fittedRowHeight(row); };
    const auto allFitted = [&] {
        for (int row = 0; row <= last; ++row) {
            if (!fitted(row)) return false;
        }
        return true;
    };
    ASSERT_TRUE(allFitted());

    // Puts row 30 at the top so that there are rows out of view on both sides. The checks below
    // make sure of that: the top row is past the first, and the bottom one before the last.
    table->scrollTo(rows->index(30, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const int top = table->rowAt(0);
    ASSERT_GT(top, 0);
    const int topOffset = table->rowViewportPosition(top);
    const int bottom = table->rowAt(table->viewport()->height() - 1);
    ASSERT_LT(bottom, last);
    // The first and last rows are both out of view; their heights as built show during the drag
    // that rows outside the view are left for later.
    const int lastAsBuilt = table->rowHeight(last);
    const int firstAsBuilt = table->rowHeight(0);

    // The steps come faster than the pause: no timer runs between them.
    for (const int width : {260, 400, 700, 1100, 1800, 2400}) {
        SCOPED_TRACE(width);
        header->resizeSection(int(LabelColumn::Artists), width);
        // The end of the range is asked for again in each round, because wider columns make the
        // rows shorter and bring more of them into view.
        for (int row = table->rowAt(0); row <= table->rowAt(table->viewport()->height() - 1); ++row) {
            EXPECT_TRUE(fitted(row)) << "row in view " << row;
        }
        // Fitting the rows in view must not push the top one away, although their heights change
        // at each width.
        EXPECT_EQ(table->rowAt(0), top);
        EXPECT_EQ(table->rowHeight(0), firstAsBuilt);
        EXPECT_EQ(table->rowHeight(last), lastAsBuilt);
    }
    // At the final width the last row needs another height than it has. Without that, finding it
    // unchanged during the drag would prove nothing.
    ASSERT_NE(table->fittedRowHeight(last), lastAsBuilt);

    EXPECT_TRUE(QTest::qWaitFor(allFitted, 5000));
    EXPECT_EQ(table->rowAt(0), top);
    // The rows above the view have shrunk by now, so the scroll position must have been moved to
    // match; otherwise other rows would have slid under the top edge.
    EXPECT_EQ(table->rowViewportPosition(top), topOffset);
}

// A reset of more labels than a turn measures (a launch, a search over thousands): the rows in
// view fit at once, the rest in the following turns, with the row at the top of the view kept
// in place while the rows above it change.
TEST_F(LabelsTabTest, AResetOfManyLabelsFitsTheRowsInViewAtOnceAndTheRestSoon)
{
    std::vector<storage::Track> list;
    // Three times what is measured in one turn, so the fitting has to go on over several turns.
    const int labelCount = 3 * LabelsTable::kFitChunkRows;
    for (int m = 0; m < labelCount; ++m) {
        const QString name = QStringLiteral("Many %1").arg(m, 4, 10, QLatin1Char('0'));
        addLabel(QStringLiteral("M%1").arg(m), name);
        // Labels 0, 3, 6 and so on get twelve artists and the others one, which mixes tall and
        // standard rows through the whole table, above the view as well as in it.
        const int artists = m % 3 == 0 ? 12 : 1;  // every third row wraps
        for (int i = 0; i < artists; ++i) {
            appendTrack(list, name, QStringLiteral("Artist Number %1").arg(i));
        }
    }
    LabelsTable* table = showTableOver(std::move(list));
    ASSERT_TRUE(table);
    const int last = rows->displayedCount() - 1;
    ASSERT_EQ(last, labelCount - 1);
    const auto fitted = [&](int row) { return table->rowHeight(row) == table->fittedRowHeight(row); };
    const auto allFitted = [&] {
        for (int row = 0; row <= last; ++row) {
            if (!fitted(row)) return false;
        }
        return true;
    };
    // The first fit is left to finish before the reset, so what is measured afterwards belongs to
    // the reset alone.
    ASSERT_TRUE(QTest::qWaitFor(allFitted, 5000));
    ASSERT_GT(table->fittedRowHeight(0), LabelsTable::kRowHeight) << "the first row wraps";

    // Scrolled down, then the rows reset (a new sort): the rows in view fit in the same turn.
    table->scrollTo(rows->index(last - 40, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    rows->setSort({LabelColumn::Name, Qt::DescendingOrder});
    // No events run between the sort and these checks, so a row in view that fits here was fitted
    // inside the call to setSort().
    const int top = table->rowAt(0);
    ASSERT_GE(top, 0);
    for (int row = top; row <= table->rowAt(table->viewport()->height() - 1); ++row) {
        EXPECT_TRUE(fitted(row)) << "row in view " << row;
    }
    // Taken after the reset and before the remaining rows are measured. Their heights still
    // change, and the two checks at the end ask that the top row keep its place to the pixel.
    const int topOffset = table->rowViewportPosition(top);
    EXPECT_TRUE(QTest::qWaitFor(allFitted, 5000));
    EXPECT_EQ(table->rowAt(0), top);
    EXPECT_EQ(table->rowViewportPosition(top), topOffset);
}

// The inspector follows the selection: it shows for exactly one label and hides for two or none.
// Closing it goes the other way and clears the selection.
TEST_F(LabelsTabTest, InspectorShowsForOneLiveLabel)
{
    addLabel("A", "Alpha");
    addLabel("B", "Beta");
    withInspector = true;
    make();
    // A child widget reports itself visible only while its window is shown, so the checks on the
    // inspector need the tab on screen.
    tab->show();
    tab->setSelectedIds({QStringLiteral("A")});
    EXPECT_TRUE(tab->inspector()->isVisible());
    EXPECT_EQ(tab->inspector()->width(), 360);
    EXPECT_EQ(inspected, QStringLiteral("Alpha"));
    tab->setSelectedIds({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_FALSE(tab->inspector()->isVisible());
    tab->setSelectedIds({QStringLiteral("A")});
    closeInspector();
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_FALSE(tab->inspector()->isVisible());

    // A label deleted elsewhere leaves the selection.
    tab->setSelectedIds({QStringLiteral("B")});
    // Marks the label as deleted directly in the database, as a change from outside the tab would.
    // The tab learns of it when the store is loaded again, and it must then report an empty
    // selection.
    library.exec("UPDATE labels SET deleted_at = '2026-02-01T00:00:00Z' WHERE id = 'B'");
    loadStore();
    EXPECT_TRUE(selection.isEmpty());
}

// Closing the inspector from inside (its Delete or close button) hands the keyboard to the
// table, not to the next widget in the chain: in the window that is the tab bar's button, where
// the next Space switches tabs.
TEST_F(LabelsTabTest, ClosingTheInspectorFromInsideGivesTheTableTheFocus)
{
    addLabel("A", "Alpha");
    withInspector = true;
    make();
    tab->show();
    // Focus follows the active window; without this wait hasFocus() could be false for reasons
    // that have nothing to do with the inspector.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
    tab->setSelectedIds({QStringLiteral("A")});
    ASSERT_TRUE(tab->inspector()->isVisible());
    // Stands in for a button of the real inspector: it is a child of the pane, so hiding the pane
    // takes the focus away from it and Qt would move on to another widget.
    auto* deleteButton = new QPushButton(QStringLiteral("Delete Label"), tab->inspector());
    deleteButton->show();
    auto* next = new QPushButton(QStringLiteral("Library"), tab.get());  // after it in the chain
    next->show();
    deleteButton->setFocus();
    ASSERT_TRUE(deleteButton->hasFocus());

    closeInspector();
    EXPECT_FALSE(tab->inspector()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), tab->table());
    EXPECT_FALSE(next->hasFocus());

    // Closing it while the focus is elsewhere leaves the focus where it is.
    tab->setSelectedIds({QStringLiteral("A")});
    // Now the focus is outside the pane, so closing must not pull it to the table.
    next->setFocus();
    closeInspector();
    EXPECT_TRUE(next->hasFocus());
}

// Covers three imports: a file without content, which ends in an alert; a readable one whose sheet
// is cancelled; and one carried through to the end. A reset is asked for once, by the last.
TEST_F(LabelsTabTest, ImportReportsUnreadableFilesAndPostsResetOnDone)
{
    addLabel("A", "Alpha");
    make();
    QTemporaryDir files;
    const QString empty = files.filePath(QStringLiteral("empty.csv"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement, leaving it with no bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    tab->importFile(empty);
    // Polled, because the alert need not exist yet when importFile() returns.
    QTRY_VERIFY(tab->errorAlert() != nullptr);
    EXPECT_EQ(tab->errorAlert()->text(), QStringLiteral("Couldn't read that file"));
    EXPECT_EQ(tab->errorAlert()->informativeText(), QStringLiteral("The CSV file is empty."));
    tab->errorAlert()->close();

    const QString good = files.filePath(QStringLiteral("labels.csv"));
    {
        // The file is closed at the end of this block, so its contents are on disk before the
        // import reads them.
        QFile file(good);
        file.open(QIODevice::WriteOnly);
        file.write("Name,Genre\nNew One,House\n");
    }
    tab->importFile(good);
    QTRY_VERIFY(tab->importSheet() != nullptr);
    auto* sheet = qobject_cast<LabelImportSheet*>(tab->importSheet());
    ASSERT_NE(sheet, nullptr);
    sheet->reject();
    EXPECT_EQ(resets, 0);

    tab->importFile(good);
    // The cancelled sheet may still be there for a moment, so the wait also asks for one that
    // differs from it. The old pointer is compared and not followed.
    QTRY_VERIFY(tab->importSheet() != nullptr && tab->importSheet() != sheet);
    sheet = qobject_cast<LabelImportSheet*>(tab->importSheet());
    Q_EMIT sheet->importButton()->triggered();
    ASSERT_TRUE(promise);
    // Finishing the promise is what ends the import: the sheet waits in between, and reaches its
    // Done phase after the result has come back to it.
    promise->addResult(LabelImportResult{});
    promise->finish();
    QTRY_COMPARE(sheet->phase(), LabelImportSheet::Phase::Done);
    // The reset belongs to the Done button: the count is read after it is pressed, and it has to
    // be 1, with nothing added by the cancelled sheet.
    Q_EMIT sheet->doneButton()->triggered();
    EXPECT_EQ(resets, 1);
}

// The preferences are filled before make() because the tab reads them while it is built. Of the
// four pieces stored, "indie" and the empty one are dropped, and the cleaned list is written back
// straight away.
TEST_F(LabelsTabTest, FiltersAreRestoredAtConstructionAndSaved)
{
    preferences.setValue(QStringLiteral("persistFilterState"), true);
    preferences.setValue(QStringLiteral("quelto.labels.filter.types"),
                         QStringLiteral("boutique,indie,,major"));
    addLabel("A", "Alpha");
    make();
    EXPECT_EQ(tab->filters().types, (std::set<LabelType>{LabelType::Major, LabelType::Boutique}));
    EXPECT_EQ(preferences.stringValue(QStringLiteral("quelto.labels.filter.types")),
              QStringLiteral("boutique,major"));
    EXPECT_TRUE(tab->showsPills());
}

// Starts from a stored layout that names two of the columns and checks that it is applied, that
// changes are written to the preferences, and that the View Tracks column keeps its place and
// width whatever the user does.
TEST_F(LabelsTabTest, ColumnLayoutIsStoredAndViewTracksStaysLast)
{
    addLabel("A", "Alpha");
    preferences.setValue(QStringLiteral("quelto.labels.colLayout"),
                         QStringLiteral(R"({"columns":[{"id":"rating","visible":true,"width":80},)"
                                        R"({"id":"name","visible":false,"width":150}]})"));
    make();
    QHeaderView* header = tab->table()->horizontalHeader();
    // A logical index is the column's number in LabelColumn and a visual index its place on
    // screen. Rating is stored first, so the section at place 0 has to be Rating.
    EXPECT_EQ(header->logicalIndex(0), static_cast<int>(LabelColumn::Rating));
    EXPECT_TRUE(header->isSectionHidden(static_cast<int>(LabelColumn::Name)));
    const int last = static_cast<int>(LabelColumn::ViewTracks);
    // Moves the column to the front as a drag would; it has to be back at the last place when the
    // call returns, since the check follows at once.
    header->moveSection(header->visualIndex(last), 0);
    EXPECT_EQ(header->visualIndex(last), kLabelColumnCount - 1);
    header->resizeSection(last, 300);
    EXPECT_EQ(header->sectionSize(last), 110);
    EXPECT_EQ(header->sectionResizeMode(last), QHeaderView::Fixed) << "no edge to drag";
    EXPECT_EQ(header->sectionResizeMode(static_cast<int>(LabelColumn::Tracks)),
              QHeaderView::Interactive);
    header->resizeSection(static_cast<int>(LabelColumn::Tracks), 90);
    const QString stored =
        preferences.stringValue(QStringLiteral("quelto.labels.colLayout")).value_or(QString());
    // The new width is in the preferences right after the resize, together with a column that the
    // stored layout didn't mention. View Tracks is left out, as its place and width aren't the
    // user's to choose.
    EXPECT_TRUE(stored.contains(QStringLiteral(R"("id":"tracks","visible":true,"width":90)")));
    EXPECT_FALSE(stored.contains(QStringLiteral("viewTracks")));

    // The Data pane's column reset removes the key: the open table takes the defaults and
    // writes nothing back.
    preferences.remove(QStringLiteral("quelto.labels.colLayout"));
    EXPECT_EQ(tab->table()->columnLayout(), defaultLabelColumnLayout());
    EXPECT_FALSE(header->isSectionHidden(static_cast<int>(LabelColumn::Name)));
    // Gives a save that was put off to the next turn the chance to run, so the check that the key
    // is still absent would catch it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(preferences.contains(QStringLiteral("quelto.labels.colLayout")));
}

// The button in a row asks for the label's tracks and leaves the selection alone, while a click
// elsewhere in the row selects it. The data is varied because the test also saves pictures of the
// table.
TEST_F(LabelsTabTest, ViewTracksButtonPostsWithoutSelecting)
{
    const char* names[] = {"Alpha", "Boutique Beats", "Crescent Audio", "Deep & Dark", "Echo Park"};
    for (int i = 0; i < 5; ++i) {
        // The names are pasted into SQL text, hence the doubling of apostrophes. The index is also
        // the rating, so the labels carry 0 to 4 stars.
        addLabel(QStringLiteral("L%1").arg(i), QString::fromUtf8(names[i]).replace(u'\'', QStringLiteral("''")), i);
    }
    std::vector<storage::Track> list;
    for (int i = 0; i < 40; ++i) {
        storage::Track t;
        t.id = storage::TrackId{QStringLiteral("T%1").arg(i)};
        t.filePath = QStringLiteral("/music/%1.wav").arg(i);
        // Goes round the first four names, so the 40 tracks give ten to each and "Echo Park" has
        // none.
        t.label = QString::fromUtf8(names[i % 4]);
        t.artist = QStringLiteral("Artist %1").arg(i % 7);
        t.bpm = 118 + i % 9;
        t.analysisStatus = analysis::AnalysisStatus::Completed;
        t.lufsIntegrated = -7.5 - (i % 5) * 0.7;
        t.crestFactor = 9.1 + (i % 3);
        t.rmsLevel = -11.0 - (i % 4);
        list.push_back(t);
    }
    tracks.replaceAll(std::move(list));
    make();
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    EXPECT_EQ(rows->displayedRow(0).trackCount, 10);
    const QRect button = tab->table()->viewTracksButtonRect(1);
    ASSERT_TRUE(button.isValid());
    // Row 1 is "Boutique Beats" in the order by name. The selection is checked right after this
    // click and before the next one, which does select.
    QTest::mouseClick(tab->table()->viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(viewed, strs({"Boutique Beats"}));
    EXPECT_TRUE(selection.isEmpty());
    QTest::mouseClick(tab->table()->viewport(), Qt::LeftButton, {},
                      tab->table()->visualRect(rows->index(2, 0)).center());
    EXPECT_EQ(selection, QSet<QString>{QStringLiteral("L2")});
    saveShot(tab.get(), "labels-table.png");
    // Nothing is asserted after this: the filters are there to fill the row of pills for the
    // picture.
    tab->editFilters([](LabelFilterState& s) {
        s.minRating = 1;
        s.bpmBucket = LabelBpmBucket::Bpm110to125;
        s.hasEmail = false;
        s.trackCount = LabelTrackCountThreshold::Three;
    });
    saveShot(tab.get(), "labels-pills.png");
}

// The New Label sheet opens afresh each time: a genre typed and not added in a sheet that was
// cancelled (its button or Escape) is not in the next one.
TEST_F(LabelsTabTest, AReopenedNewLabelSheetHasAnEmptyGenreField)
{
    withNewLabelSheet = true;
    make();
    ASSERT_TRUE(ui::test::showActive(tab.get()));
    // Waits until a sheet is found and visible, and gives null if that takes too long. It finds
    // whatever sheet is a child of the tab, so an earlier one has to be gone before this is
    // called.
    const auto openSheet = [&]() -> NewLabelSheet* {
        tab->openNewLabelSheet();
        NewLabelSheet* sheet = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            sheet = tab->findChild<NewLabelSheet*>();
            return sheet && sheet->isVisible();
        });
        return shown ? sheet : nullptr;
    };
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "closed with Escape" : "closed with Cancel");
        // A QPointer turns null when the sheet is destroyed, so the wait below tells a sheet that
        // is gone from one that is merely hidden, and no dangling pointer is left.
        const QPointer<NewLabelSheet> sheet = openSheet();
        ASSERT_TRUE(sheet);
        sheet->moreToggle()->click();
        QLineEdit* input = sheet->genreField()->inputEdit();
        input->setFocus(Qt::OtherFocusReason);
        // Typed without a key that would add it, so the text is still pending in the field and not
        // yet a chip when the sheet is closed.
        QTest::keyClicks(input, QStringLiteral("Deep Hou"));
        ASSERT_EQ(input->text(), QStringLiteral("Deep Hou"));
        if (escape) {
            QTest::keyClick(input, Qt::Key_Escape);
        } else {
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); })) << "the sheet closed";

        NewLabelSheet* again = openSheet();
        ASSERT_TRUE(again);
        // Both are checked because the unfinished genre could come back either as text in the
        // field or as a chip made from it.
        EXPECT_TRUE(again->genreField()->input().isEmpty());
        EXPECT_TRUE(again->genreField()->chips().isEmpty());
        again->reject();
        // The second pass opens a sheet again, so this one must be destroyed first or openSheet()
        // could return it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->findChild<NewLabelSheet*>() == nullptr; }));
    }
}

}  // namespace
}  // namespace quelto::labels
