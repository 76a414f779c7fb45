/*
 * Feeds the analysis card hand-made queue figures, or a real worker's, and checks what it then
 * shows: headline, counts, time left, slow-track note, failure warning and the cancel question. A
 * test builds a panel on the fixture's worker, passes figures to showFigures and puts the card on
 * screen, because a label's isVisible is true only inside a shown window. The panel's actions end
 * in counters of the fixture, so a click is checked by what it added. One test counts paint and
 * layout events to prove that figures which change nothing visible cost no redraw.
 */
#include "analysis/views/analysis_panel.h"
#include "analysis/views/scale_fade_transition.h"

#include <qcoro/qcorotimer.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

#include "analysis/analysis_worker.h"
#include "platform/preferences.h"
#include "support/queue_figures.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/ui_test_support.h"
#include "ui/views/busy_spinner.h"
#include "ui/views/paragraph_label.h"

namespace quelto::analysis {
namespace {

using namespace Qt::StringLiterals;
using panel::QueueFigures;

// The card counts a failed track as dealt with and totals all three numbers: run(10, 2, 28) reads
// "12 / 40".
QueueFigures run(qint64 completed, qint64 failed, qint64 pending)
{
    return test::activeRun(completed, failed, pending);
}

// Matches the whole text and gives the first hit. The result is null when no button has that
// title, so check it before use unless the box is known to hold the button.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// Counts the paints and layout requests one widget gets.
// Paints and layout requests of a widget. A paint that lies within `spinning` (a child that
// animates on its own timer and is drawn over the widget) is the animation's, not the widget's.
class PaintsAndLayouts : public QObject {
public:
    // Counting starts here, so build it only once the widget has settled; whatever is still queued
    // at that moment is counted too.
    explicit PaintsAndLayouts(QWidget* widget, const QWidget* spinning = nullptr)
        : m_widget(widget), m_spinning(spinning)
    {
        widget->installEventFilter(this);
    }
    int paints = 0;
    int layouts = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // The event's rectangle is in the watched widget's coordinates, so the spinner's own
            // rectangle is mapped to them before the two are compared. Only a paint wholly inside
            // the spinner is left out: when Qt merges a card repaint with a spinner turn, the
            // rectangle is larger and still counts.
            const QRect painted = static_cast<QPaintEvent*>(event)->rect();
            const bool animation =
                m_spinning != nullptr && m_spinning->isVisible() &&
                QRect(m_spinning->mapTo(m_widget, QPoint(0, 0)), m_spinning->size()).contains(painted);
            paints += animation ? 0 : 1;
        }
        layouts += event->type() == QEvent::LayoutRequest ? 1 : 0;
        // False lets the event go on to the widget, which must paint and lay itself out as usual
        // while it is watched.
        return false;
    }

private:
    QWidget* m_widget;
    const QWidget* m_spinning;
};

class AnalysisPanelTest : public ui::test::UiTest {
protected:
    AnalysisPanelTest() : prefs(dir.filePath(u"settings.json"_s)), worker(prefs, {}) {}

    std::unique_ptr<AnalysisPanel> makePanel()
    {
        AnalysisPanel::Actions actions;
        actions.showFailures = [this] { ++failureClicks; };
        // The coroutine has no suspension point and a QCoro task starts at once, so the answer is
        // ready within the click. It returns the impact held at that moment, which is why a test
        // fills it in before it clicks Cancel.
        actions.fetchCancelImpact = [this]() -> QCoro::Task<CancelAnalysisImpact> {
            ++impactFetches;
            co_return impact;
        };
        actions.cancel = [this] { ++cancels; };
        auto panel = std::make_unique<AnalysisPanel>(worker, actions);
        return panel;
    }

    // The order matters: the preferences take a path inside the directory and the worker takes the
    // preferences. Members are destroyed in reverse, so the directory goes after both of its
    // users.
    QTemporaryDir dir;
    Preferences prefs;
    AnalysisWorker worker;
    CancelAnalysisImpact impact;
    int failureClicks = 0;
    int impactFetches = 0;
    int cancels = 0;
};

// One pending track and nothing done make a total of one, which selects the narrow card: 300 px
// instead of 360, with no counts and no Pause, but still with Cancel.
TEST_F(AnalysisPanelTest, ARunOfOneTrackIsCompact)
{
    auto panel = makePanel();
    QueueFigures f = run(0, 0, 1);
    f.currentTrackTitle = u"Intro"_s;
    f.currentTrackPath = u"intro.wav"_s;
    panel->showFigures(f);
    ASSERT_TRUE(ui::test::showActive(panel.get()));
    EXPECT_EQ(panel->width(), 300);
    EXPECT_EQ(panel->headlineLabel()->text(), u"Analyzing audio\u2026"_s);
    EXPECT_FALSE(panel->countsLabel()->isVisible());
    EXPECT_FALSE(panel->pauseButton()->isVisible());
    EXPECT_FALSE(panel->failureButton()->isVisible());
    EXPECT_TRUE(panel->cancelButton()->isVisible());
    EXPECT_TRUE(panel->currentTrackLabel()->isVisible());
    // Both a title and a path are given, and the path is what the card shows.
    EXPECT_EQ(panel->currentTrackLabel()->text(), u"intro.wav"_s);
    EXPECT_TRUE(panel->spinner()->isVisible());
    EXPECT_TRUE(panel->spinner()->isSpinning());
}

// The time left and the current track are both supplied, so their absence from the card comes from
// the pause and not from missing figures.
TEST_F(AnalysisPanelTest, PausedCountsWhatWaitsAndHidesTheTrack)
{
    auto panel = makePanel();
    QueueFigures f = run(12, 0, 30);
    f.isPaused = true;
    // The run had 40 tracks when it was paused and has 12 + 30 = 42 now, so the counts read "12 /
    // 42" and the surplus of two is named as queued.
    f.pausedTotalSnapshot = 40;
    f.currentTrackPath = u"intro.wav"_s;
    f.etaSeconds = 600;
    panel->showFigures(f);
    ASSERT_TRUE(ui::test::showActive(panel.get()));
    EXPECT_EQ(panel->width(), 360);
    EXPECT_EQ(panel->headlineLabel()->text(), u"Analysis paused"_s);
    EXPECT_TRUE(panel->pauseIcon()->isVisible());
    EXPECT_FALSE(panel->spinner()->isVisible());
    EXPECT_EQ(panel->countsLabel()->text(), u"12 / 42"_s) << "the run as it stands";
    EXPECT_TRUE(panel->queuedLabel()->isVisible());
    EXPECT_EQ(panel->queuedLabel()->text(), u"(+2 queued)"_s);
    EXPECT_FALSE(panel->etaLabel()->isVisible());
    EXPECT_FALSE(panel->currentTrackLabel()->isVisible());
    EXPECT_EQ(panel->pauseButton()->text(), u"Resume"_s);
    EXPECT_EQ(panel->pauseButton()->toolTip(), u"Resume analysis from where it left off."_s);
}

TEST_F(AnalysisPanelTest, RunningShowsCountsTimeLeftAndASlowTrack)
{
    auto panel = makePanel();
    QueueFigures f = run(10, 2, 28);
    // 3660 seconds are 3600 + 60, hence "1h 1m".
    f.etaSeconds = 3660;
    f.currentTrackTitle = u"Deep"_s;
    f.currentTrackPath = u"deep.flac"_s;
    // 30 of 90 seconds is well within the limit, so no slow note shows yet.
    f.currentTrackElapsedSeconds = 30;
    f.currentTrackTimeoutSeconds = 90;
    panel->showFigures(f);
    ASSERT_TRUE(ui::test::showActive(panel.get()));
    EXPECT_EQ(panel->headlineLabel()->text(), u"Analyzing tracks\u2026"_s);
    EXPECT_EQ(panel->countsLabel()->text(), u"12 / 40"_s);
    EXPECT_TRUE(panel->etaLabel()->isVisible());
    EXPECT_EQ(panel->etaLabel()->text(), u"1h 1m"_s);
    EXPECT_FALSE(panel->queuedLabel()->isVisible());
    EXPECT_FALSE(panel->slowTrackLabel()->isVisible());
    EXPECT_EQ(panel->pauseButton()->toolTip(),
              u"Pause analysis between tracks. Current track will finish first."_s);

    // Past the limit the note appears, and the elapsed time it prints stops at the limit: 95
    // seconds read "90s / 90s".
    f.currentTrackElapsedSeconds = 95;
    panel->showFigures(f);
    EXPECT_TRUE(panel->slowTrackLabel()->isVisible());
    EXPECT_EQ(panel->slowTrackLabel()->text(), u"90s / 90s \u2013 taking longer than usual"_s);
    // Two failures among 12 finished tracks are about 17 percent, more than the tenth tested
    // further down, and still give no warning. The share alone does not decide it.
    EXPECT_FALSE(panel->failureButton()->isVisible());
}

// The worker asks the card to show its figures every second while a track is analysed. When
// nothing the card shows changed (the time left still reads the same minute, the track is not
// slow yet), the card is neither laid out nor drawn again, nor is what lies under it.
TEST_F(AnalysisPanelTest, FiguresThatShowNothingNewLeaveTheCardAsItIs)
{
    QWidget window;
    window.resize(800, 600);
    AnalysisPanel::Actions actions;
    // The window owns the panel, so the plain new needs no matching delete. The actions stay empty
    // because nothing is clicked here.
    auto* panel = new AnalysisPanel(worker, actions, &window);
    QueueFigures f = run(10, 2, 28);
    f.etaSeconds = 3700;
    f.currentTrackTitle = u"Deep"_s;
    f.currentTrackPath = u"deep.flac"_s;
    f.currentTrackElapsedSeconds = 3;
    panel->showFigures(f);
    ASSERT_TRUE(ui::test::showActive(&window));
    // The card grows in when it shows: its frames are not what this counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->transition().isRunning(); }, 5'000));
    // Delivers the layout requests and paints still queued from the show, so that they are not
    // counted below.
    QCoreApplication::processEvents();
    // The spinner turns on its own timer, which a loaded machine may deliver in the loop below.
    PaintsAndLayouts seen(panel, panel->spinner());
    // References, not copies: the checks and the waiting lambda below must see the counters as
    // they grow.
    const int& repaints = seen.paints;
    const int& layouts = seen.layouts;
    for (int second = 4; second < 10; ++second) {
        f.currentTrackElapsedSeconds = second;
        // The values run from 3696 down to 3691, all between 3660 and 3720, so the text stays
        // within one minute.
        f.etaSeconds = 3700 - second;  // "1h 1m" all along
        panel->showFigures(f);
        QTest::qWait(100);  // time for any layout or paint it asks for, and for spinner turns
    }
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(layouts, 0);

    // Moving one track from pending to completed keeps the total at 11 + 2 + 27 = 40 and changes
    // only the first number. The repaint this causes also proves that the counter works, so the
    // zeros above mean something.
    f.sessionCompletedCount += 1;  // a track finished: "13 / 40"
    f.pendingCount -= 1;
    panel->showFigures(f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return repaints > 0; }, 2'000));
    EXPECT_EQ(panel->countsLabel()->text(), u"13 / 40"_s);
}

TEST_F(AnalysisPanelTest, ManyFailuresShowAWarningThatOpensThem)
{
    auto panel = makePanel();
    // 3 failures of 21 finished tracks are about 14 percent, which is over a tenth, so the warning
    // shows.
    panel->showFigures(run(18, 3, 5));
    ASSERT_TRUE(ui::test::showActive(panel.get()));
    ASSERT_TRUE(panel->failureButton()->isVisible());
    EXPECT_EQ(panel->failureButton()->text(), u"18 done, 3 failed \u2013 Check failures"_s);
    EXPECT_TRUE(ui::hasPointingHandCursor(panel->failureButton()));
    QTest::mouseClick(panel->failureButton(), Qt::LeftButton);
    EXPECT_EQ(failureClicks, 1);

    // 3 of 30 is exactly 10 percent. The share has to exceed a tenth, and a button already on show
    // is taken away again.
    panel->showFigures(run(27, 3, 5));  // exactly a tenth
    EXPECT_FALSE(panel->failureButton()->isVisible());
}

// No figures are passed by hand here: the card follows the worker, and the same button pauses and
// resumes it depending on its state.
TEST_F(AnalysisPanelTest, PauseAndResumeGoToTheWorker)
{
    auto panel = makePanel();
    worker.addPending(5);  // a run of five: the wide card with Pause
    ASSERT_TRUE(ui::test::showActive(panel.get()));
    ASSERT_TRUE(panel->pauseButton()->isVisible());
    EXPECT_EQ(panel->pauseButton()->text(), u"Pause"_s);
    QTest::mouseClick(panel->pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(worker.isPaused());
    EXPECT_EQ(panel->headlineLabel()->text(), u"Analysis paused"_s);
    EXPECT_EQ(panel->countsLabel()->text(), u"0 / 5"_s);  // the snapshot
    QTest::mouseClick(panel->pauseButton(), Qt::LeftButton);
    EXPECT_FALSE(worker.isPaused());
    EXPECT_EQ(panel->pauseButton()->text(), u"Pause"_s);
}

TEST_F(AnalysisPanelTest, CancelAsksWithTheImpactFirst)
{
    // In order: previously analyzed, never analyzed and newly imported tracks, as the lines of the
    // question show. They add up to the seven pending tracks given below.
    impact = {2, 1, 4};
    auto panel = makePanel();
    panel->showFigures(run(3, 0, 7));
    ASSERT_TRUE(ui::test::showActive(panel.get()));
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(impactFetches, 1);
    // A QPointer turns null when the box is deleted, so it can be tested without touching a dead
    // object.
    QPointer<QMessageBox> box = panel->cancelConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Cancel Analysis?"_s);
    EXPECT_EQ(box->informativeText(),
              u"Cancel analysis of 7 pending tracks?\n\u2022 4 newly imported tracks will be "
              "removed from your library.\n\u2022 2 previously analyzed tracks will keep their "
              "previous analysis.\n\u2022 1 never analyzed track will stay in your library, "
              "marked as failed (or unreachable if its file is missing)."_s);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    QAbstractButton* confirm = buttonTitled(box, u"Cancel Analysis"_s);
    QAbstractButton* keepGoing = buttonTitled(box, u"Keep Going"_s);
    ASSERT_TRUE(confirm && keepGoing);
    // The destructive role belongs to the button that really cancels; the other one only closes
    // the question.
    EXPECT_EQ(box->buttonRole(confirm), QMessageBox::DestructiveRole);

    // A second click while asking asks nothing more.
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(impactFetches, 1);

    // Refusing must leave the run alone and also clear the panel's hold on the box, or the next
    // click would be taken for a second click while asking.
    keepGoing->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(panel->cancelConfirmation());

    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(panel->cancelConfirmation());
    // The cancel action is reached only through this button, and its counter rises at once,
    // without another turn of the event loop.
    buttonTitled(panel->cancelConfirmation(), u"Cancel Analysis"_s)->click();
    EXPECT_EQ(cancels, 1);
}

TEST_F(AnalysisPanelTest, NothingCountedAsksAboutTheRunAndTheAskOutlivesThePanel)
{
    auto panel = makePanel();
    panel->showFigures(run(0, 0, 1));
    ASSERT_TRUE(ui::test::showActive(panel.get()));

    // The impact arrives after the panel has gone: the question is still asked.
    bool arrived = false;
    AnalysisPanel::Actions actions;
    actions.fetchCancelImpact = [&arrived]() -> QCoro::Task<CancelAnalysisImpact> {
        // The click runs the coroutine up to this wait. The 20 ms leave time to destroy the panel
        // before the answer comes.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        arrived = true;
        co_return CancelAnalysisImpact{};
    };
    actions.cancel = [this] { ++cancels; };
    auto doomed = std::make_unique<AnalysisPanel>(worker, actions);
    ASSERT_TRUE(ui::test::showActive(doomed.get()));
    QTest::mouseClick(doomed->cancelButton(), Qt::LeftButton);
    doomed.reset();
    // Guards the order the test depends on: had the answer come already, the panel would not have
    // been gone first.
    ASSERT_FALSE(arrived);
    QTRY_VERIFY(arrived);

    // The panel that asked no longer exists to be asked for its box, so the box is looked up among
    // the application's top-level widgets.
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QMessageBox*>(w); candidate && candidate->isVisible()) {
            box = candidate;
        }
    }
    ASSERT_NE(box, nullptr);
    // With nothing counted there is no list of consequences, only this plain question.
    EXPECT_EQ(box->informativeText(), u"Cancel the current analysis run?"_s);
    buttonTitled(box, u"Cancel Analysis"_s)->click();
    // The cancel action still runs after its panel is gone.
    EXPECT_EQ(cancels, 1);
}

}  // namespace
}  // namespace quelto::analysis
