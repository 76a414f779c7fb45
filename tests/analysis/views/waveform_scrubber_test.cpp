/*
 * Checks the waveform strip's arithmetic, its answers to the mouse, its hover label and its
 * accessible slider. The fixture gives the strip a 400 px waveform and a 200 second track, so one
 * pixel is half a second in the tests that keep both. Mouse events are built by hand and sent
 * straight to the strip, and its callbacks append text to one list, which is compared whole so
 * that order and number count too. Only the fade test puts the host on screen.
 */
#include "analysis/views/waveform_scrubber.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QTest>

#include "ui/theme.h"
#include "ui/ui_test_support.h"

namespace quelto::analysis {
namespace {

using namespace Qt::StringLiterals;
using ui::test::UiTest;

// The waveform begins this far inside the strip, so waveform x becomes widget x by adding it, and
// a strip is two margins wider than its waveform.
constexpr int kMargin = WaveformScrubber::kSideMargin;

class WaveformScrubberTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(600, 120);
        strip = new WaveformScrubber(host.get());
        strip->setGeometry(50, 40, 400 + 2 * kMargin, WaveformScrubber::kHeight);
        // The label sits 22 px above the strip and would be clipped as the strip's own child, so
        // it lives in the host.
        strip->setHoverLabelParent(host.get());
        // The callbacks are told apart by position alone: scrub, commit, loop start, loop end.
        // Swapping two would still compile.
        strip->setCallbacks({
            [this](double t) { calls.append(u"scrub %1"_s.arg(t)); },
            [this](double t) { calls.append(u"commit %1"_s.arg(t)); },
            [this](double t) { calls.append(u"start %1"_s.arg(t)); },
            [this](double t) { calls.append(u"end %1"_s.arg(t)); },
        });
        strip->setDuration(200);
    }

    // A press, optional moves and a release at waveform x positions.
    void drag(std::initializer_list<qreal> xs, qreal y = 20)
    {
        const auto at = [y](qreal x) { return QPointF(x + kMargin, y); };
        const std::vector<qreal> points(xs);
        // A single position gives a press and a release on the same spot with no move between
        // them.
        QMouseEvent press(QEvent::MouseButtonPress, at(points.front()), strip->mapToGlobal(at(points.front())),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &press);
        for (size_t i = 1; i < points.size(); ++i) {
            // A move has no button that caused it, but reports the left one as held. That is what
            // makes it a drag.
            QMouseEvent move(QEvent::MouseMove, at(points[i]), strip->mapToGlobal(at(points[i])),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(strip, &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, at(points.back()), strip->mapToGlobal(at(points.back())),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &release);
    }

    void hover(qreal x)
    {
        const QPointF at(x + kMargin, 20);
        // The same move with no button held, which the strip takes as hovering.
        QMouseEvent move(QEvent::MouseMove, at, strip->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
    }

    std::unique_ptr<QWidget> host;
    WaveformScrubber* strip = nullptr;
    QStringList calls;
};

TEST_F(WaveformScrubberTest, PlayheadAndPlayedWidthClampTheProgress)
{
    ASSERT_EQ(strip->waveformWidth(), 400);
    const struct {
        double progress;
        qreal played;
        qreal playhead;
    } cases[] = {{0.25, 100, 99.5}, {1.3, 400, 399.5}, {-0.2, 0, -0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        strip->setProgress(c.progress);
        EXPECT_EQ(strip->playedWidth(), c.played);
        EXPECT_EQ(strip->playheadLeft(), strip->snap(c.playhead));
    }
    strip->setDuration(0);
    EXPECT_FALSE(strip->playheadLeft()) << "no playhead without a track";
    strip->setDuration(200);
    // The track is back, so this time the missing playhead is due to scrubbing being off.
    strip->setScrubEnabled(false);
    EXPECT_FALSE(strip->playheadLeft());
}

TEST_F(WaveformScrubberTest, SnapRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(strip->snap(2.5), 3);
    // This value really occurs: at progress 0 the playhead's left edge is at -0.5.
    EXPECT_EQ(strip->snap(-0.5), -1);
    EXPECT_EQ(strip->snap(2.4), 2);
}

TEST_F(WaveformScrubberTest, OutlineIsMirroredWithOnePixelFree)
{
    // Widened to 500 px so that the 1000 peaks fall on even half-pixel steps.
    strip->setGeometry(50, 40, 500 + 2 * kMargin, WaveformScrubber::kHeight);
    // 255 is the largest value a byte can hold, so each peak is a full one.
    QByteArray bytes(1000, char(255));
    strip->setPeaks(bytes);
    const QPainterPath& path = strip->waveformPath();
    ASSERT_EQ(path.elementCount(), 2 * 1000 + 2 + 1);  // closed
    EXPECT_EQ(path.elementAt(1).x, 0);
    // The flat line below spans 23.5 to 24.5, so the middle is at 24. A full peak reaches 23 px
    // from it either way, to 1 and to 47.
    EXPECT_EQ(path.elementAt(1).y, 1) << "a full peak stops one pixel below the top";
    EXPECT_EQ(path.elementAt(2).x, 0.5) << "1000 peaks over 500 px step by 0.5";
    EXPECT_EQ(path.elementAt(1000 + 2 + 1).y, 47) << "and one pixel above the bottom";
    EXPECT_EQ(&strip->waveformPath(), &path);

    strip->setPeaks(QByteArray());
    const QRectF flat = strip->waveformPath().boundingRect();
    EXPECT_EQ(flat, QRectF(0, 23.5, 500, 1)) << "no peaks: a 1 px line across the middle";
}

TEST_F(WaveformScrubberTest, PlayedPartIsTheAccentClippedAtThePlayhead)
{
    strip->setPeaks(std::nullopt);
    // Half of 400 px puts the playhead at 200, so the sample at 100 is in the played part and the
    // one at 300 is not.
    strip->setProgress(0.5);
    const QImage image = ui::test::render(strip);
    const QColor played = image.pixelColor(kMargin + 100, 24);
    const QColor unplayed = image.pixelColor(kMargin + 300, 24);
    EXPECT_TRUE(ui::test::near(played, ui::theme::nocturne().accent, 40)) << played.name().toStdString();
    EXPECT_FALSE(ui::test::near(unplayed, ui::theme::nocturne().accent, 40));
}

TEST_F(WaveformScrubberTest, HoverLabelStaysInsideTheStripAndLivesInTheHost)
{
    // Centred on x = 5 the label would stick out on the left, so it is held at 0.
    hover(5);
    ASSERT_TRUE(strip->hoverLabelRect());
    EXPECT_EQ(strip->hoverLabelRect()->left(), 0);
    EXPECT_EQ(strip->hoverLabelRect()->top(), -22);
    ASSERT_NE(strip->hoverLabel(), nullptr);
    EXPECT_EQ(strip->hoverLabel()->parentWidget(), host.get());
    EXPECT_EQ(strip->hoverLabel()->geometry().topLeft(), QPoint(50 + kMargin, 40 - 22));
    hover(398);
    // The label is held at the right end too: 400 - 356 leaves its 44 px. The time is 398 × 0.5 =
    // 199 seconds, or 3:19.
    EXPECT_EQ(strip->hoverLabelRect()->left(), 356);
    EXPECT_EQ(strip->hoverLabel()->text(), u"3:19"_s);

    strip->setDuration(0);
    // The rectangle is gone at once, while the label itself may take a moment to hide, hence the
    // wait.
    EXPECT_FALSE(strip->hoverLabelRect());
    EXPECT_TRUE(QTest::qWaitFor([this] { return strip->hoverLabel()->isHidden(); }, 2000));
}

// The label comes and goes with an opacity transition, and a return while it fades out turns
// the fade around where it stands.
TEST_F(WaveformScrubberTest, HoverLabelFadesInAndOut)
{
    // The label can only be visible inside a shown host.
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    hover(100);
    ScrubberTimeLabel* label = strip->hoverLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_LT(label->opacity(), 0.5) << "it fades in rather than popping up";
    EXPECT_TRUE(QTest::qWaitFor([label] { return label->opacity() == 1.0; }, 2000));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(strip, &leave);
    EXPECT_FALSE(strip->hoverX());
    EXPECT_TRUE(label->isVisible()) << "it fades out rather than vanishing";
    EXPECT_TRUE(label->isDisappearing());
    // Waits until the fade out is clearly under way but not over, so that the return below meets
    // it part way.
    EXPECT_TRUE(QTest::qWaitFor([label] { return label->opacity() < 0.9; }, 2000));
    ASSERT_TRUE(label->isVisible());

    hover(120);
    EXPECT_FALSE(label->isDisappearing());
    const qreal resumedFrom = label->opacity();
    EXPECT_GT(resumedFrom, 0.0) << "the fade turns around where it stands";
    EXPECT_TRUE(QTest::qWaitFor([label] { return label->opacity() == 1.0; }, 2000));

    QApplication::sendEvent(strip, &leave);
    EXPECT_TRUE(QTest::qWaitFor([label] { return label->isHidden(); }, 2000));
    // It is hidden only once it has faded out completely, so the next appearance starts from
    // nothing.
    EXPECT_EQ(label->opacity(), 0.0);
}

TEST_F(WaveformScrubberTest, ClickIsADragOfLengthZero)
{
    drag({100});
    EXPECT_EQ(calls, (QStringList{u"scrub 50"_s, u"commit 50"_s}));
    calls.clear();
    drag({100, 200, 500});
    // 500 lies past the right end, so it counts as 200 seconds. Each press or move scrubs, and the
    // release adds only the commit, with the same limited time.
    EXPECT_EQ(calls, (QStringList{u"scrub 50"_s, u"scrub 100"_s, u"scrub 200"_s, u"commit 200"_s}));
}

// Both conditions are tried on their own: no track with scrubbing on, then a track with scrubbing
// off.
TEST_F(WaveformScrubberTest, NothingIsReportedWithoutATrackOrWhenDisabled)
{
    strip->setDuration(0);
    drag({100, 150});
    strip->setDuration(200);
    strip->setScrubEnabled(false);
    drag({100, 150});
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u", "_s).toStdString();
}

TEST_F(WaveformScrubberTest, MarkerDragsBeatTheWaveformAndClampToTheTrack)
{
    // 50 and 100 seconds lie at 100 and 200 px. Both spots are on the waveform as well, yet a
    // press there reports the marker and no scrub.
    strip->setLoop(WaveformScrubber::Loop{50, 100}, false);
    ASSERT_TRUE(strip->loopMarkerPositions());
    EXPECT_EQ(strip->loopMarkerPositions()->first, 100);
    EXPECT_EQ(strip->loopMarkerPositions()->second, 200);
    // The press reports the marker's present time and the move its new one: -40 px would be -20
    // seconds and is held at 0. The release adds nothing.
    drag({100, -40}, 55);  // the start marker's handle, dragged past the left end
    EXPECT_EQ(calls, (QStringList{u"start 50"_s, u"start 0"_s}));
    calls.clear();
    drag({200, 900}, 10);  // the end marker's line, past the right end
    EXPECT_EQ(calls, (QStringList{u"end 100"_s, u"end 200"_s}));

    strip->setScrubEnabled(false);
    EXPECT_FALSE(strip->showsLoopOverlay());
}

TEST_F(WaveformScrubberTest, StartAfterEndStillShowsBothMarkers)
{
    // The pair is not sorted: first stays the start, at 300 px, although it lies to the right of
    // the end at 100.
    strip->setLoop(WaveformScrubber::Loop{150, 50}, true);
    ASSERT_TRUE(strip->loopMarkerPositions());
    EXPECT_EQ(strip->loopMarkerPositions()->first, 300);
    EXPECT_EQ(strip->loopMarkerPositions()->second, 100);
    EXPECT_TRUE(strip->isLoopArmed());
}

TEST_F(WaveformScrubberTest, AccessibilityIsOneAdjustableSlider)
{
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(strip);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Slider);
    EXPECT_EQ(access->text(QAccessible::Name), u"Waveform scrubber"_s);
    EXPECT_EQ(access->childCount(), 0);
    strip->setProgress(0.25);
    // A quarter of 200 seconds is 50, and the whole track is 3:20.
    EXPECT_EQ(access->text(QAccessible::Value), u"0:50 of 3:20"_s);

    QAccessibleActionInterface* actions = access->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The step from 198 seconds would pass the end and the one from 3 would pass the beginning, so
    // the results are held at 200 and 0. Each step reports a commit alone, with no scrub before
    // it.
    strip->setProgress(198.0 / 200);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    strip->setProgress(3.0 / 200);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(calls, (QStringList{u"commit 200"_s, u"commit 0"_s}));

    calls.clear();
    strip->setDuration(0);
    EXPECT_EQ(access->text(QAccessible::Value), u"No track loaded"_s);
    // Without a track the action can still be called, but it must report nothing.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_TRUE(calls.isEmpty());
}

}  // namespace
}  // namespace quelto::analysis
