/*
 * Checks how the card fades and scales in and out, and the drawing effect that does it. The panel
 * tests put a real panel into a shown host and move the transition's animation by hand, so states
 * part way can be read without waiting; one test leaves it to the clock. Showing or hiding starts
 * the transition or turns it round, its progress between 0 and 1 sets both opacity and scale, and
 * the panel is really hidden only when a hide has run out. The last tests take the effect alone,
 * reading pixels from a rendered image and its anchor.
 */
#include "analysis/views/scale_fade_transition.h"

#include <QAbstractButton>
#include <QPainter>
#include <functional>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include "analysis/analysis_worker.h"
#include "analysis/views/analysis_panel.h"
#include "analysis/views/scale_fade_effect.h"
#include "platform/preferences.h"
#include "ui/ui_test_support.h"

namespace quelto::analysis {
namespace {

using namespace Qt::StringLiterals;

// Runs the transition under way to its end without waiting for the clock.
void finish(ScaleFadeTransition& transition)
{
    QVariantAnimation* animation = transition.animation();
    // With nothing under way this does nothing, so tests may call it after a show or hide that
    // changed nothing.
    if (animation->state() == QAbstractAnimation::Running) {
        // Reaching the full duration makes Qt stop the animation and report its end within this
        // call, so the final state can be checked on the next line.
        animation->setCurrentTime(animation->duration());
    }
}

// Moves the transition under way to this share of its time.
void advance(ScaleFadeTransition& transition, double share)
{
    QVariantAnimation* animation = transition.animation();
    // The time is cut to whole milliseconds: a quarter of 200 ms is 50. A share below 1 leaves the
    // animation running.
    animation->setCurrentTime(static_cast<int>(animation->duration() * share));
}

// The real panel, placed in a shown host as the main window places it.
class PanelTransitionTest : public ui::test::UiTest {
public:
    PanelTransitionTest() : prefs(dir.filePath(u"settings.json"_s)), worker(prefs, {}) {}

    void SetUp() override
    {
        UiTest::SetUp();
        host.resize(800, 600);
        // The host owns the panel and deletes it.
        panel = new AnalysisPanel(worker, {}, &host);
        panel->move(100, 100);
        panel->hide();  // at once: the host is not on screen yet
        // Qt leaves a child that was hidden explicitly as it is when its parent is shown, so the
        // card starts hidden in a visible host.
        host.show();
        // The host must be on screen, as a change there takes effect at once otherwise, with no
        // transition to test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        ASSERT_TRUE(panel->isHidden());
        // Taken before any transition has run, so later comparisons show whether the scaling ever
        // touched the geometry.
        restingSize = panel->size();
    }

    ScaleFadeTransition& transition() { return panel->transition(); }

    // The complete state at rest after a show. Each part has to be restored by the end of the
    // transition, whichever way it got there.
    void expectFullyShown()
    {
        EXPECT_TRUE(panel->isVisible());
        EXPECT_FALSE(transition().isRunning());
        EXPECT_EQ(transition().progress(), 1.0);
        EXPECT_EQ(transition().effect()->opacity(), 1.0);
        EXPECT_EQ(transition().effect()->scale(), 1.0);
        EXPECT_FALSE(transition().effect()->isEnabled()) << "no offscreen drawing at rest";
        EXPECT_EQ(panel->size(), restingSize);
        EXPECT_FALSE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // The host comes after the worker so that it is destroyed first, and the panel with it, while
    // the worker it refers to still exists.
    QTemporaryDir dir;
    Preferences prefs;
    AnalysisWorker worker;
    QWidget host;
    AnalysisPanel* panel = nullptr;
    QSize restingSize;
};

TEST_F(PanelTransitionTest, ShowGrowsInFromTheCardsBottomRightCorner)
{
    panel->show();
    EXPECT_TRUE(panel->isVisible()) << "visible from the start of the transition";
    ASSERT_TRUE(transition().isRunning());
    EXPECT_EQ(transition().progress(), 0.0);
    EXPECT_EQ(transition().animation()->duration(), 200);

    // The scale runs from 0.95 to 1, so half way it is 0.95 + 0.05 × 0.5 = 0.975.
    advance(transition(), 0.5);
    const ScaleFadeEffect* effect = transition().effect();
    EXPECT_NEAR(effect->opacity(), 0.5, 0.01) << "ease-in-out is half way at half time";
    EXPECT_NEAR(effect->scale(), 0.975, 0.001);
    // The conversion to QRectF matters: its bottom-right is the true corner, while QRect's lies
    // one pixel short in each direction.
    EXPECT_EQ(effect->anchor(), QRectF(panel->rect()).bottomRight());
    EXPECT_EQ(panel->size(), restingSize) << "the scale is drawn, the geometry stays";

    finish(transition());
    expectFullyShown();
}

TEST_F(PanelTransitionTest, HideFadesOutThenHides)
{
    panel->show();
    finish(transition());

    // Created after the first show has ended, so it records the hide alone.
    QSignalSpy settled(&transition(), &ScaleFadeTransition::settled);
    panel->hide();
    EXPECT_TRUE(panel->isVisible()) << "still drawn while it fades";
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "a fading card takes no clicks";
    advance(transition(), 0.5);
    // Progress runs down from 1 during a hide, and half way it reads the same as during a show.
    EXPECT_NEAR(transition().progress(), 0.5, 0.01);

    finish(transition());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_EQ(settled.count(), 1);
    // The signal carries whether the card ended up shown, which is false after a hide.
    EXPECT_FALSE(settled.first().first().toBool());

    panel->show();
    EXPECT_EQ(transition().progress(), 0.0) << "the next show starts from nothing";
    finish(transition());
    expectFullyShown();
}

TEST_F(PanelTransitionTest, AReversalPartWayCarriesOnFromWhereItStands)
{
    struct Case {
        const char* name;
        bool firstVisible;
        bool endsVisible;
    };
    // The first flag says which change is cut short, the second which one replaces it.
    const Case cases[] = {
        {"a show during a hide", false, true},
        {"a hide during a show", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings each case to the opposite of its first change: hidden before a show, and shown
        // again below before a hide. Otherwise that change would start no transition.
        panel->hide();
        finish(transition());
        if (!c.firstVisible) {
            panel->show();
            finish(transition());
        }

        panel->setVisible(c.firstVisible);
        advance(transition(), 0.25);
        const qreal reached = transition().progress();
        // Strictly between the ends, or the check for a jump below would prove nothing.
        ASSERT_GT(reached, 0.0);
        ASSERT_LT(reached, 1.0);

        panel->setVisible(c.endsVisible);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(transition().progress(), reached) << "no jump when the direction turns";
        // A show stopped at progress p has only p to go back, and a hide stopped at p has 1 - p,
        // so the reversed run is shorter than a full one.
        EXPECT_LT(transition().animation()->duration(), 200) << "only the distance left";

        finish(transition());
        if (c.endsVisible) {
            expectFullyShown();
        } else {
            EXPECT_TRUE(panel->isHidden());
        }
    }
}

TEST_F(PanelTransitionTest, TheClockEndsATransitionOnItsOwn)
{
    QSignalSpy settled(&transition(), &ScaleFadeTransition::settled);
    panel->show();
    // Ten seconds are only an upper limit for a slow machine: wait returns as soon as the signal
    // comes.
    ASSERT_TRUE(settled.wait(10000));
    expectFullyShown();
    panel->hide();
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_TRUE(panel->isHidden());
}

// The card's shadow lies right behind it, as the card's sibling, and comes and goes with it:
// faded and scaled alike about the same point, and hidden with it. It takes no clicks: the
// host gets those around the card.
TEST_F(PanelTransitionTest, TheShadowComesAndGoesWithTheCardAndTakesNoClicks)
{
    QWidget* shadow = panel->shadow();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->parentWidget(), &host);
    EXPECT_TRUE(shadow->isHidden()) << "hidden with the card";
    // A widget's children are listed in stacking order, lowest first, so the shadow has to stand
    // exactly one place before the card. Its geometry is the card's, widened by the margin on all
    // four sides.
    const auto expectBehindTheCard = [&] {
        const QMargins margin(AnalysisPanel::kShadowMargin, AnalysisPanel::kShadowMargin,
                              AnalysisPanel::kShadowMargin, AnalysisPanel::kShadowMargin);
        EXPECT_EQ(shadow->geometry(), panel->geometry().marginsAdded(margin));
        const QObjectList& stack = host.children();
        EXPECT_EQ(stack.indexOf(shadow) + 1, stack.indexOf(panel)) << "right behind the card";
    };

    panel->show();
    EXPECT_TRUE(shadow->isVisible());
    advance(transition(), 0.5);
    auto* shadowEffect = qobject_cast<ScaleFadeEffect*>(shadow->graphicsEffect());
    ASSERT_TRUE(shadowEffect);
    const ScaleFadeEffect* effect = transition().effect();
    EXPECT_TRUE(shadowEffect->isEnabled());
    EXPECT_EQ(shadowEffect->progress(), effect->progress());
    // Each anchor is in its own widget's coordinates, and the two widgets differ in size and
    // place. Mapped to the host, both must be the same point, or card and shadow would drift apart
    // while they scale.
    EXPECT_EQ(shadow->mapToParent(shadowEffect->anchor()),
              panel->mapToParent(effect->anchor()))
        << "scaled about the card's corner";
    finish(transition());
    EXPECT_FALSE(shadowEffect->isEnabled()) << "no offscreen drawing at rest";
    expectBehindTheCard();

    panel->move(300, 200);
    // A new sibling lands on top of the stack, so raising the card has to bring the shadow up with
    // it instead of leaving it below this widget.
    auto* other = new QWidget(&host);
    other->show();
    panel->raise();
    expectBehindTheCard();

    EXPECT_EQ(host.childAt(panel->geometry().center()), panel);
    // A null child means that the host itself is hit there. Both points lie 10 px diagonally
    // outside the card's corners.
    for (const QPoint& margin : {panel->geometry().topLeft() - QPoint(10, 10),
                                 panel->geometry().bottomRight() + QPoint(10, 10)}) {
        EXPECT_EQ(host.childAt(margin), nullptr) << "the host's own";
    }

    panel->hide();
    advance(transition(), 0.5);
    EXPECT_EQ(shadowEffect->progress(), effect->progress());
    EXPECT_TRUE(shadow->isVisible()) << "fading with the card";
    finish(transition());
    EXPECT_TRUE(shadow->isHidden());

    // Without a parent the card is a window. Its shadow leaves the host too, but stays hidden, as
    // it would otherwise open as a second window.
    panel->setParent(nullptr);
    EXPECT_EQ(shadow->parentWidget(), nullptr);
    panel->show();
    EXPECT_TRUE(shadow->isHidden()) << "a card of its own shows no shadow window";
    panel->hide();
    panel->setParent(&host);
    // Qt hides a widget whenever it gets a new parent, so the card needs another show.
    panel->show();
    finish(transition());
    EXPECT_EQ(shadow->parentWidget(), &host);
    expectBehindTheCard();
}

TEST_F(PanelTransitionTest, ChangesAtOnceWhereNothingWouldBeSeen)
{
    struct Case {
        const char* name;
        std::function<void(PanelTransitionTest&)> arrange;
    };
    // Each case removes one condition for a visible transition: time to run, a host on screen, or
    // a host at all.
    const Case cases[] = {
        {"duration 0", [](PanelTransitionTest& t) { t.transition().setDuration(0); }},
        {"host not on screen", [](PanelTransitionTest& t) { t.host.hide(); }},
        {"a window of its own", [](PanelTransitionTest& t) { t.panel->setParent(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before arranged, so that only one condition is missing at a time.
        host.show();
        transition().setDuration(ScaleFadeTransition::kDurationMs);
        if (panel->parentWidget() == nullptr) {
            panel->setParent(&host);
        }
        panel->hide();
        finish(transition());
        c.arrange(*this);

        panel->setVisible(true);
        EXPECT_FALSE(transition().isRunning());
        // Asks isHidden and not isVisible, because in the case with the hidden host the card is
        // shown but cannot be visible.
        EXPECT_FALSE(panel->isHidden());
        EXPECT_EQ(transition().progress(), 1.0);
        panel->setVisible(false);
        EXPECT_FALSE(transition().isRunning());
        EXPECT_TRUE(panel->isHidden());
    }
    // The last case leaves the panel without a parent. Giving it back lets the host delete it.
    panel->setParent(&host);
}

// A widget that paints itself in one colour.
class Solid : public QWidget {
public:
    Solid(QColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color) {}

protected:
    // Filling the whole rectangle makes each pixel's colour known in advance, independent of style
    // and palette.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// The drawing itself, on a plain red square inside a white host.
TEST(ScaleFadeEffectTest, DrawsFadedAndScaledAboutTheAnchor)
{
    struct Case {
        const char* name;
        qreal progress;
        QPoint pixel;  // in the square's coordinates
        QColor expected;
    };
    const QColor red(255, 0, 0);
    const QColor white(255, 255, 255);
    // Red at half opacity over white leaves 255 × 0.5, about 128, in green and blue.
    const QColor pink(255, 128, 128);
    // At progress 0.5 the scale is 0.975, so the 200 px square is drawn 195 px wide. Its
    // bottom-right corner stays put and the top-left moves in by 5 px, which uncovers pixel (1, 1)
    // but not (197, 197).
    const Case cases[] = {
        {"fully shown, top-left", 1.0, {1, 1}, red},
        {"fully shown, bottom-right", 1.0, {198, 198}, red},
        {"hidden", 0.0, {100, 100}, white},
        {"half way, top-left has moved in", 0.5, {1, 1}, white},
        {"half way, bottom-right stays, half faded", 0.5, {197, 197}, pink},
        {"half way, centre half faded", 0.5, {100, 100}, pink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Solid host(white);
        host.resize(300, 300);
        auto* square = new Solid(red, &host);
        square->setGeometry(50, 50, 200, 200);
        // The square takes ownership of the effect when it is set. Without an inset, the anchor is
        // the square's own corner.
        auto* effect = new ScaleFadeEffect(0.95, QMargins());
        square->setGraphicsEffect(effect);
        effect->setProgress(c.progress);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

        const QImage image = ui::test::render(&host);
        // The pixel is moved from the square's coordinates to the host's: (1, 1) is read at (51,
        // 51).
        const QColor seen = image.pixelColor(c.pixel + square->pos());
        EXPECT_TRUE(ui::test::near(seen, c.expected, 6)) << qPrintable(seen.name());
    }
}

TEST(ScaleFadeEffectTest, TheAnchorLeavesOutTheInset)
{
    QWidget square;
    square.resize(100, 80);
    auto* effect = new ScaleFadeEffect(0.95, QMargins(10, 10, 20, 30));
    square.setGraphicsEffect(effect);
    // Only the right and bottom insets move this corner: 100 - 20 = 80 and 80 - 30 = 50.
    EXPECT_EQ(effect->anchor(), QPointF(80, 50));
    effect->setProgress(2.0);
    EXPECT_EQ(effect->progress(), 1.0) << "clamped";
    effect->setProgress(-1.0);
    // -1 is held at 0, where the scale has its smallest value and not something below it.
    EXPECT_EQ(effect->scale(), 0.95);
}

}  // namespace
}  // namespace quelto::analysis
