// The analysis card over the running app's tabs, built by the composition root on a real
// temporary library: it floats over the tab's corner, the tab keeps its size, and what the card
// covers stays within reach (the lists' last rows, the inspectors' last controls, the count
// lines, a control that takes the focus under it), while it grows, shrinks and goes; its shadow
// takes no pointer input.
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <map>

#include "analysis/analysis_panel_model.h"
#include "analysis/analysis_worker.h"
#include "analysis/views/analysis_panel.h"
#include "app/app_context.h"
#include "app/app_tab.h"
#include "app/launch_sequence.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "app/views/app_shell.h"
#include "app/views/content_view.h"
#include "app/views/library_tab.h"
#include "app/views/main_window.h"
#include "app/views/root_view.h"
#include "import/import_minimum_duration.h"
#include "labels/views/labels_tab.h"
#include "labels/views/labels_table.h"
#include "library/library_table_model.h"
#include "library/library_view_model.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "submissions/views/submissions_tab.h"
#include "support/import_fixture.h"
#include "support/test_app_context.h"
#include "support/restrict_false_positive.h"
#include "ui/overlay_room.h"
#include "ui/theme_environment.h"
#include "ui/theme_manager.h"
#include "ui/ui_test_support.h"

namespace quelto::app {
namespace {

using namespace Qt::StringLiterals;

constexpr int kCardWaitMs = 30000;
constexpr int kCardTracks = 60;
constexpr int kCardLabels = 40;
constexpr int kCardInset = 12;

QRect screenRect(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

QString idNumber(int n) { return u"%1"_s.arg(n, 2, 10, QLatin1Char('0')); }

// The window size on a screen: the default 1,280×800, and what a 1,366×768 laptop screen leaves
// below a desktop panel.
class AnalysisCardTest : public testing::TestWithParam<QSize> {
protected:
    ~AnalysisCardTest() override
    {
        shell.reset();
        context.reset();
        ui::setApplicationScheme(ui::theme::nocturne());
        QApplication::setPalette(QPalette());
    }

    // Own tracks (tagged, so the Library shows its tag chips, on two lines), labels and
    // submissions, each enough to scroll; the tracks' files are gone, so the Library also shows
    // its missing-files strip.
    void launch()
    {
        const QString library = dir.filePath(u"quelto"_s);
        {
            storage::DatabaseManager manager(library);
            ASSERT_TRUE(manager.setup());
            const QString stamp = u"'2026-01-01T00:00:00Z'"_s;
            QString sql;
            for (int i = 0; i < kCardTracks; ++i) {
                sql +=
                    u"INSERT INTO tracks (id, file_path, title, is_own_work, analysis_status, "
                    "created_at, updated_at) VALUES ('T%1', '/nowhere/night-%1.wav', "
                    "'Night %1', 1, 'completed', %2, %2);"_s.arg(idNumber(i), stamp);
            }
            for (int i = 0; i < 14; ++i) {
                sql +=
                    u"INSERT INTO tags (id, name, created_at) VALUES ('G%1', "
                    "'late night session %1', %2);"
                    "INSERT INTO track_tags (track_id, tag_id) VALUES ('T%1', 'G%1');"_s.arg(
                        idNumber(i), stamp);
            }
            for (int i = 0; i < kCardLabels; ++i) {
                sql +=
                    u"INSERT INTO labels (id, name, rating, submission_status, created_at, "
                    "updated_at) VALUES ('L%1', 'Label %1', 0, 'pending', %2, %2);"
                    "INSERT INTO submissions (id, track_id, label_id, status, created_at, "
                    "updated_at) VALUES ('S%1', 'T%1', 'L%1', 'pending', %2, %2);"_s.arg(
                        idNumber(i), stamp);
            }
            ASSERT_TRUE(
                manager.pool()->write([&](SQLite::Database& db) { db.exec(sql.toStdString()); }));
        }
        context =
            testing_support::makeTestAppContext(dir, dir.filePath(u"settings.json"_s), library);
        shell = std::make_unique<AppShell>(*context, ShellScreens{},
                                           std::make_unique<testing_support::DarkDesktopColors>());
        context->start();
        shell->mainWindow().resize(GetParam());
        shell->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kCardWaitMs));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
        // The window is fitted to the screen's available area: the test's screen holds it.
        ASSERT_EQ(shell->mainWindow().size(), GetParam());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model().tracks().size() == kCardTracks; }, kCardWaitMs));
    }

    // Two tracks back in the queue, which waits: the card shows until the queue goes on.
    void holdAnalysis()
    {
        context->library().analysisWorker().pause();
        QCoro::waitFor(model().retryAnalyses({u"T58"_s, u"T59"_s}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return card() && card()->isVisible(); }, kCardWaitMs));
    }

    ContentView* content() const { return shell->mainWindow().rootView()->content(); }
    library::LibraryViewModel& model() const { return *context->library().library(); }
    analysis::AnalysisPanel* card() const
    {
        return qobject_cast<analysis::AnalysisPanel*>(content()->analysisPanel());
    }
    QWidget* page(AppTab tab) const { return content()->tabView(tab); }

    QAbstractItemView* table(AppTab tab) const
    {
        switch (tab) {
            case AppTab::Library:
                return qobject_cast<LibraryTab*>(page(tab))->pane()->table();
            case AppTab::MyTracks:
                return qobject_cast<mytracks::MyTracksView*>(page(tab))->table();
            case AppTab::Labels:
                return qobject_cast<labels::LabelsTab*>(page(tab))->table();
            case AppTab::Submissions:
                return qobject_cast<submissions::SubmissionsTab*>(page(tab))->table();
        }
        return nullptr;
    }

    // The line that counts the list's rows.
    QWidget* countLine(AppTab tab) const
    {
        const auto showing = [&](const QString& text) -> QWidget* {
            for (QLabel* label : page(tab)->findChildren<QLabel*>()) {
                if (label->isVisible() && label->text() == text) {
                    return label;
                }
            }
            return nullptr;
        };
        switch (tab) {
            case AppTab::Library:
                return qobject_cast<LibraryTab*>(page(tab))->pane()->countLine();
            case AppTab::MyTracks:
                return showing(qobject_cast<mytracks::MyTracksView*>(page(tab))->countText());
            case AppTab::Labels:
                return showing(qobject_cast<labels::LabelsTab*>(page(tab))->footerText());
            case AppTab::Submissions:
                return qobject_cast<submissions::SubmissionsTab*>(page(tab))->countLabel();
        }
        return nullptr;
    }

    // One row selected, which opens the tab's inspector; or none.
    void select(AppTab tab, bool one)
    {
        MainWindowState& state = content()->state();
        switch (tab) {
            case AppTab::Library:
                state.setLibrarySelection(one ? QSet<QString>{u"T10"_s} : QSet<QString>{});
                break;
            case AppTab::MyTracks:
                state.setMyTracksSelection(one ? QSet<QString>{u"T10"_s} : QSet<QString>{});
                break;
            case AppTab::Labels:
                state.setLabelsSelection(one ? QSet<QString>{u"L10"_s} : QSet<QString>{});
                break;
            case AppTab::Submissions:
                qobject_cast<submissions::SubmissionsTab*>(page(tab))->setSelectedIds(
                    one ? QSet<QString>{u"S10"_s} : QSet<QString>{});
                break;
        }
        QTest::qWait(100);  // a posted layout pass, then the room follows on the next turn
    }

    // The card on screen: what it keeps clear. Its shadow, around it, takes no clicks.
    QRect face() const { return screenRect(card()); }

    // The list's last row on screen, once the list is scrolled to its end.
    QRect lastRowAtTheEnd(QAbstractItemView* list) const
    {
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        const QRect row = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
        return {list->viewport()->mapToGlobal(QPoint(0, row.top())),
                QSize(list->viewport()->width(), row.height())};
    }

    // Scrolls `area` so that `widget`'s bottom comes right above the card (or to the foot of the
    // area's viewport), where it must show whole and clear of the card.
    void expectScrolledClear(QAbstractScrollArea* area, QWidget* widget)
    {
        QScrollBar* bar = area->verticalScrollBar();
        const QRect port = screenRect(area->viewport());
        const int clear = std::min(port.bottom() + 1, face().top()) - port.top();
        const int bottom =
            widget->mapTo(area->viewport(), QPoint(0, widget->height())).y() + bar->value();
        bar->setValue(bottom - clear);
        QCoreApplication::processEvents();
        EXPECT_TRUE(port.contains(screenRect(widget))) << "shown whole";
        EXPECT_FALSE(screenRect(widget).intersects(face())) << "clear of the card";
    }

    // Each control the card covers can be scrolled clear of it; each panel that scrolls under
    // the card, scrolled to its end, shows its end clear of the card, and its last control can
    // be scrolled clear of it. Returns how many such panels the page holds.
    int expectCoveredControlsReachable(QWidget* shownPage)
    {
        const auto outermostArea = [&](QWidget* widget) {
            QAbstractScrollArea* outer = nullptr;
            for (QWidget* above = widget->parentWidget(); above && above != shownPage;
                 above = above->parentWidget()) {
                if (auto* area = qobject_cast<QAbstractScrollArea*>(above)) {
                    outer = area;
                }
            }
            return outer;
        };
        // A control: what takes the focus, a text field inside a panel too, but not the lists
        // and panels that scroll, nor scroll bars.
        const auto control = [&](QWidget* widget) {
            return widget->isVisible() && widget->isEnabled() &&
                   widget->focusPolicy() != Qt::NoFocus && !qobject_cast<QScrollBar*>(widget) &&
                   !(qobject_cast<QAbstractScrollArea*>(widget) && !outermostArea(widget));
        };
        for (QWidget* covered : shownPage->findChildren<QWidget*>()) {
            if (!control(covered) || !screenRect(covered).intersects(face())) {
                continue;
            }
            SCOPED_TRACE((QString::fromLatin1(covered->metaObject()->className()) + u" "_s +
                          covered->accessibleName())
                             .toStdString());
            QAbstractScrollArea* area = outermostArea(covered);
            if (!area) {
                ADD_FAILURE() << "covered by the card, in no scroll area";
            } else if (!qobject_cast<QAbstractItemView*>(
                           area)) {  // a list's rows: see its last row
                expectScrolledClear(area, covered);
            }
        }
        int panels = 0;
        for (auto* area : shownPage->findChildren<QScrollArea*>()) {
            if (!area->isVisible() || outermostArea(area) ||
                !screenRect(area->viewport()).intersects(face())) {
                continue;
            }
            ++panels;
            QScrollBar* bar = area->verticalScrollBar();
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
            QWidget* content = area->widget();
            EXPECT_LT(screenRect(content).bottom(), face().top()) << "the panel's end clear";
            QWidget* last = nullptr;
            const auto bottomOf = [&](const QWidget* widget) {
                return widget->mapTo(content, QPoint(0, widget->height())).y();
            };
            for (QWidget* widget : content->findChildren<QWidget*>()) {
                if (control(widget) && (!last || bottomOf(widget) >= bottomOf(last))) {
                    last = widget;
                }
            }
            if (last) {
                SCOPED_TRACE(std::string("the last control, ") + last->metaObject()->className());
                expectScrolledClear(area, last);
            }
        }
        return panels;
    }

    void saveShot(const QString& name)
    {
        if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
            QTest::qWait(300);  // the waveforms and the card's fade
            EXPECT_TRUE(shell->mainWindow().grab().save(
                shots + u"/analysis-card-%1x%2-%3.png"_s.arg(GetParam().width())
                            .arg(GetParam().height())
                            .arg(name)));
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AppShell> shell;
};

const char* cardTabName(AppTab tab)
{
    switch (tab) {
        case AppTab::Library:
            return "library";
        case AppTab::MyTracks:
            return "mytracks";
        case AppTab::Labels:
            return "labels";
        case AppTab::Submissions:
            return "tracker";
    }
    return "";
}

// In each tab, with and without its inspector: the card covers only its corner, the tab and its
// list keep the height they have without the card, the count line stays in sight, and the
// list's last row and every control under the card can be scrolled clear of it.
TEST_P(AnalysisCardTest, FloatsOverEachTabWithWhatItCoversInReach)
{
    launch();
    std::map<AppTab, int> listHeights;
    for (const AppTab tab : kAllAppTabs) {
        content()->state().setSelectedTab(tab);
        QTest::qWait(100);
        listHeights[tab] = table(tab)->height();
    }
    content()->state().setSelectedTab(AppTab::Library);
    holdAnalysis();

    const QWidget* area = card()->parentWidget();
    for (const AppTab tab : kAllAppTabs) {
        content()->state().setSelectedTab(tab);
        for (const bool inspecting : {false, true}) {
            SCOPED_TRACE(std::string(cardTabName(tab)) +
                         (inspecting ? ", inspector" : ", list only"));
            select(tab, inspecting);
            const QString shot =
                QString::fromLatin1(cardTabName(tab)) + (inspecting ? u"-inspector"_s : u""_s);
            saveShot(shot);
            if (tab == AppTab::Library && !inspecting) {
                shell->themeManager().setTheme(u"openair"_s);
                saveShot(shot + u"-openair"_s);
                shell->themeManager().setTheme(u"nocturne"_s);
            }
            // Only its corner: no band across the tab.
            const QRect inArea = face().translated(-area->mapToGlobal(QPoint(0, 0)));
            EXPECT_EQ(inArea.right(), area->width() - kCardInset - 1);
            EXPECT_LE(inArea.width(), analysis::AnalysisPanel::kWideWidth);
            EXPECT_GT(inArea.left(), area->width() / 2);
            EXPECT_GT(inArea.top(), area->height() / 2);
            EXPECT_EQ(page(tab)->height(), area->height()) << "the tab reaches the player bar";
            EXPECT_EQ(table(tab)->height(), listHeights[tab]) << "as tall as without the card";

            const QWidget* count = countLine(tab);
            ASSERT_TRUE(count);
            EXPECT_FALSE(screenRect(count).intersects(face())) << "the count line in sight";
            EXPECT_LE(face().bottom() + kCardInset, screenRect(count).top());

            const QRect last = lastRowAtTheEnd(table(tab));
            EXPECT_TRUE(screenRect(table(tab)->viewport()).contains(last));
            EXPECT_FALSE(last.intersects(face())) << "the last row clear of the card";
            const int panels = expectCoveredControlsReachable(page(tab));
            if (inspecting) {
                EXPECT_GE(panels, 1) << "the inspector lies under the card";
            }
            saveShot(shot + u"-end"_s);
            table(tab)->verticalScrollBar()->setValue(0);
        }
        select(tab, false);
    }
}

// The room under the card follows the card: exactly what it covers as it grows and shrinks (a
// list scrolled to its end shows its last row right above the card), and none once it has gone.
TEST_P(AnalysisCardTest, TheRoomFollowsTheCardsSizeAndItsGoing)
{
    launch();
    holdAnalysis();
    QAbstractItemView* list = table(AppTab::Library);
    const auto expectLastRowRightAbove = [&](const char* what) {
        SCOPED_TRACE(what);
        QTest::qWait(100);
        const QRect last = lastRowAtTheEnd(list);
        EXPECT_EQ(last.bottom() + 1, face().top()) << "room for what the card covers, no more";
        EXPECT_FALSE(screenRect(countLine(AppTab::Library)).intersects(face()));
    };
    expectLastRowRightAbove("paused");

    analysis::panel::QueueFigures grown = card()->figures();
    const int pausedHeight = card()->height();
    grown.isPaused = false;
    grown.isActive = true;
    grown.pendingCount = 30;
    grown.sessionCompletedCount = 20;
    grown.sessionFailedCount = 5;  // the failure warning
    grown.currentTrackPath = u"night-58.wav"_s;
    grown.currentTrackElapsedSeconds = 95;  // the slow-track line
    card()->showFigures(grown);
    QTest::qWait(100);
    ASSERT_GT(card()->height(), pausedHeight + 40);
    expectLastRowRightAbove("grown");
    saveShot(u"library-grown"_s);

    analysis::panel::QueueFigures compact;
    compact.isActive = true;
    compact.pendingCount = 1;  // one track in all: the narrow card
    card()->showFigures(compact);
    QTest::qWait(100);
    ASSERT_LT(card()->height(), pausedHeight);
    expectLastRowRightAbove("compact");

    // The queue goes on; the two tracks cannot be read, and the card goes.
    context->library().analysisWorker().resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card()->isVisible(); }, kCardWaitMs));
    QTest::qWait(100);
    const QRect last = lastRowAtTheEnd(list);
    EXPECT_EQ(last.bottom(), screenRect(list->viewport()).bottom()) << "no room left";
}

// The card's shadow, around it, takes no pointer input: over a row of the list, the hover is the
// list's, the wheel scrolls the list and a click selects the row.
TEST_P(AnalysisCardTest, TheShadowLeavesWhatLiesUnderItInReach)
{
    launch();
    holdAnalysis();
    QTest::qWait(300);  // the card's fade in
    auto* library = qobject_cast<LibraryTab*>(page(AppTab::Library));
    QAbstractItemView* list = table(AppTab::Library);
    ASSERT_EQ(list->model(), &library->tableModel());
    QWindow* window = shell->mainWindow().windowHandle();
    const int margin = analysis::AnalysisPanel::kShadowMargin;
    const struct {
        const char* name;
        QPoint offset;  // from the card's corner
    } strips[] = {
        {"left of the card", {-margin / 2, 40}},
        {"above the card", {40, -margin / 2}},
    };
    for (const auto& strip : strips) {
        SCOPED_TRACE(strip.name);
        select(AppTab::Library, false);
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(0);
        const QPoint point = face().topLeft() + strip.offset;
        const QPoint inPort = list->viewport()->mapFromGlobal(point);
        ASSERT_TRUE(list->viewport()->rect().contains(inPort)) << "over the list";
        QWidget& main = shell->mainWindow();
        EXPECT_EQ(main.childAt(main.mapFromGlobal(point)), list->viewport()) << "the hover";

        QWheelEvent wheel(window->mapFromGlobal(QPointF(point)), QPointF(point), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QGuiApplication::sendEvent(window, &wheel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 1000)) << "scrolled";

        const QModelIndex row = list->indexAt(list->viewport()->mapFromGlobal(point));
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(point));
        EXPECT_EQ(content()->state().librarySelection(),
                  QSet<QString>{library->tableModel().trackIdAt(row.row())})
            << "the row under the shadow selected";
    }
}

// Tab through the inspector under the card: each control that takes the focus shows clear of
// the card, the covered ones too, which the inspector scrolls up; a control given the focus by
// code alike.
TEST_P(AnalysisCardTest, AControlFocusedUnderTheCardScrollsClearOfIt)
{
    launch();
    ASSERT_TRUE(ui::test::showActive(&shell->mainWindow())) << "the focus goes to its controls";
    holdAnalysis();
    select(AppTab::Library, true);
    QScrollArea* inspector = nullptr;
    for (auto* area : page(AppTab::Library)->findChildren<QScrollArea*>()) {
        if (area->isVisible() && screenRect(area->viewport()).intersects(face())) {
            inspector = area;
        }
    }
    ASSERT_TRUE(inspector) << "an inspector under the card";
    QScrollBar* bar = inspector->verticalScrollBar();
    const auto inInspector = [&](const QWidget* widget) {
        return widget && inspector->viewport()->isAncestorOf(widget);
    };
    const auto expectClear = [&](const QWidget* focus) {
        SCOPED_TRACE((QString::fromLatin1(focus->metaObject()->className()) + u" "_s +
                      focus->accessibleName())
                         .toStdString());
        const QRect port = screenRect(inspector->viewport());
        // Its frame too, unless the inspector's end holds it back.
        const int frame = bar->value() < bar->maximum() ? ui::OverlayRoom::kFocusClearance : 0;
        const QRect framed = screenRect(focus).adjusted(0, 0, 0, frame);
        EXPECT_FALSE(framed.intersected(port).intersects(face())) << "clear";
        EXPECT_TRUE(port.intersects(screenRect(focus))) << "in sight";
    };

    // The controls that take the focus with Tab, from the top.
    const auto controls = [&] {
        QList<QWidget*> found;
        for (QWidget* widget : inspector->widget()->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus)) {
                found.append(widget);
            }
        }
        std::sort(found.begin(), found.end(), [&](const QWidget* a, const QWidget* b) {
            return screenRect(a).top() < screenRect(b).top();
        });
        return found;
    };

    // By code: a control under the card.
    bar->setValue(0);
    QCoreApplication::processEvents();
    QWidget* covered = nullptr;
    for (QWidget* widget : controls()) {
        if (!covered && screenRect(widget).intersects(face())) {
            covered = widget;
        }
    }
    ASSERT_TRUE(covered) << "a control under the card";
    covered->setFocus();
    QTest::qWait(20);
    expectClear(covered);

    // With Tab from the first control on, while the focus stays in the inspector.
    covered->clearFocus();
    bar->setValue(0);
    controls().first()->setFocus(Qt::TabFocusReason);
    int steps = 0;
    for (; steps < 40 && inInspector(QApplication::focusWidget()); ++steps) {
        QWidget* focus = QApplication::focusWidget();
        QTest::qWait(20);
        expectClear(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_GT(steps, 3);
    EXPECT_GT(bar->value(), 0) << "scrolled on as the focus went down";
}

// In each tab, a run of rows selected from the top down with Shift and the arrow key, as far as
// the list's last row: the current row ends clear of the card at every step, and the list
// scrolls on under it.
TEST_P(AnalysisCardTest, TheCurrentRowMovedWithTheKeysEndsClearOfIt)
{
    launch();
    ASSERT_TRUE(ui::test::showActive(&shell->mainWindow())) << "the focus goes to the lists";
    holdAnalysis();
    for (const AppTab tab : kAllAppTabs) {
        SCOPED_TRACE(cardTabName(tab));
        content()->state().setSelectedTab(tab);
        select(tab, false);
        QAbstractItemView* list = table(tab);
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(0);
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::qWait(20);
        const int rows = list->model()->rowCount();
        int row = 0;
        for (; row + 1 < rows; ++row) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ShiftModifier);
            QTest::qWait(10);
            const QModelIndex current = list->currentIndex();
            if (current.row() != row + 1) {
                ADD_FAILURE() << "the current row did not move on from " << row;
                break;
            }
            const QRect cell = list->visualRect(current);
            const QRect shown(list->viewport()->mapToGlobal(QPoint(0, cell.top())),
                              QSize(list->viewport()->width(), cell.height()));
            EXPECT_FALSE(shown.intersects(face())) << "row " << current.row() << " clear of the card";
            EXPECT_TRUE(screenRect(list->viewport()).contains(shown)) << "in sight";
        }
        EXPECT_TRUE(screenRect(list->viewport()).intersects(face())) << "the card over the list";
        EXPECT_GT(bar->value(), 0) << "scrolled on";
        select(tab, false);
    }
}

// The card goes with the analysis while one of its buttons has the keyboard (Tab took it
// there): the keyboard goes back to where it was in the tab, in each tab, not along the focus
// chain to the player bar's volume (where the arrow keys would change it).
TEST_P(AnalysisCardTest, ItsGoingGivesTheKeyboardBackToTheTab)
{
    launch();
    ASSERT_TRUE(ui::test::showActive(&shell->mainWindow()));
    for (const AppTab tab : {AppTab::MyTracks, AppTab::Library}) {
        SCOPED_TRACE(static_cast<int>(tab));
        content()->state().setSelectedTab(tab);
        holdAnalysis();
        QAbstractItemView* list = table(tab);
        list->setFocus(Qt::MouseFocusReason);
        QAbstractButton* button = nullptr;
        for (QAbstractButton* candidate : card()->findChildren<QAbstractButton*>()) {
            if (button == nullptr && candidate->isVisible() && (candidate->focusPolicy() & Qt::TabFocus)) {
                button = candidate;
            }
        }
        ASSERT_TRUE(button);
        button->setFocus(Qt::TabFocusReason);
        context->library().analysisWorker().resume();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card()->isVisible(); }, kCardWaitMs));
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, list) << (focus ? focus->metaObject()->className() : "nothing");
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, AnalysisCardTest,
                         testing::Values(QSize(1280, 800), QSize(1366, 728)),
                         [](const testing::TestParamInfo<QSize>& screen) {
                             QUELTO_NO_FALSE_RESTRICT(
                                 return "w" + std::to_string(screen.param.width()) + "h" +
                                        std::to_string(screen.param.height());)
                         });

// The card's counts while the queue is paused, in the running app on a real library of
// imported files: what waits is counted as a running card counts it.
class PausedAnalysisCard : public testing::Test {
protected:
    PausedAnalysisCard()
    {
        Preferences settings(dir.filePath(u"settings.json"_s));
        settings.setValue(import::kMinimumDurationKey.toString(), u"off"_s);
        settings.sync();
    }
    ~PausedAnalysisCard() override
    {
        shell.reset();
        context.reset();
        ui::setApplicationScheme(ui::theme::nocturne());
        QApplication::setPalette(QPalette());
    }

    library::LibraryViewModel& model() const { return *context->library().library(); }
    analysis::AnalysisWorker& worker() const { return context->library().analysisWorker(); }
    analysis::AnalysisPanel* card() const
    {
        return qobject_cast<analysis::AnalysisPanel*>(
            shell->mainWindow().rootView()->content()->analysisPanel());
    }
    // `count` short files of their own in a new folder `name`, imported; the folder.
    QString importFiles(const QString& name, int count)
    {
        std::vector<quelto::test::AudioSpec> specs;
        for (int i = 0; i < count; ++i) {
            specs.push_back({u"%1-%2.flac"_s.arg(name).arg(i), 300 + 110 * i, 2.0, {}});
        }
        const QString folder = dir.filePath(name);
        EXPECT_TRUE(quelto::test::makeAudioFiles(folder, specs));
        QCoro::waitFor(model().importURLs({folder}));
        return folder;
    }
    // The card showing, paused, with these counts.
    bool cardReads(const QString& counts) const
    {
        return card() && card()->isVisible() &&
               card()->headlineLabel()->text() == u"Analysis paused"_s &&
               card()->countsLabel()->text() == counts;
    }
    std::string cardText() const
    {
        if (!card()) {
            return "no card";
        }
        return (card()->headlineLabel()->text() + u" "_s + card()->countsLabel()->text() +
                (card()->isVisible() ? QString() : u" (hidden)"_s))
            .toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<AppShell> shell;
};

// Paused, then cancelled, then two files imported: the card reads "0 / 2" at once, not
// "0 / 0" until Resume; before the cancel it counted the three that waited then.
TEST_F(PausedAnalysisCard, CountsWhatWaitsAcrossACancelAndAnImport)
{
    context = testing_support::makeTestAppContext(dir, dir.filePath(u"settings.json"_s),
                                                  dir.filePath(u"quelto"_s));
    shell = std::make_unique<AppShell>(*context, ShellScreens{},
                                       std::make_unique<testing_support::DarkDesktopColors>());
    context->start();
    shell->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return context->launch().isFinished(); }, kCardWaitMs));
    worker().pause();  // what the card's Pause does; an empty library shows no card

    importFiles(u"first"_s, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardReads(u"0 / 3"_s); }, kCardWaitMs)) << cardText();

    QCoro::waitFor(model().cancelAnalysis());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card()->isVisible(); }, kCardWaitMs)) << cardText();
    EXPECT_TRUE(worker().isPaused());

    importFiles(u"second"_s, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardReads(u"0 / 2"_s); }, kCardWaitMs))
        << "the paused card counts the two that wait: " << cardText();
    EXPECT_EQ(model().tracks().size(), 0) << "nothing analysed while paused";

    QTest::mouseClick(card()->pauseButton(), Qt::LeftButton);  // Resume
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().tracks().size() == 2; }, kCardWaitMs))
        << "both are analysed once resumed";
}

}  // namespace
}  // namespace quelto::app
