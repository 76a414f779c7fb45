/*
 * Checks the round score widget in two ways: through its accessors for size, clamped score,
 * accessible texts and animation, and by rendering it and sampling pixels along its circle.
 * pixelOnRing turns an angle into a point using the widget's own metrics, so the samples follow
 * the stroke at any size. Showing the widget starts the sweep, so a test that reads the arc's
 * pixels first shows the ring and waits for animatedValue to reach its end.
 */
#include "labels/views/score_ring.h"

#include <QDir>
#include <QHBoxLayout>
#include <QtMath>
#include <cmath>

#include "ui/theme.h"
#include "ui/ui_test_support.h"

namespace quelto::labels {
namespace {

using ui::test::UiTest;

// The pixel at `degrees` clockwise from 12 o'clock on the ring's circle.
QColor pixelOnRing(const QImage& image, const ScoreRing& ring, double degrees)
{
    const ScoreRing::Metrics m = ScoreRing::metricsOf(ring.ringSize());
    // The middle of the stroke, so a sample does not fall on its soft edge. For Large, (80 - 6) /
    // 2 = 37.
    const double radius = (m.side - m.lineWidth) / 2.0;
    const double angle = qDegreesToRadians(degrees);
    const QPointF centre(m.side / 2.0, m.side / 2.0);
    // y grows downwards in the image, hence the minus before the cosine. For Large, 0 degrees is
    // (40, 3) and 90 degrees is (77, 40).
    const QPointF p = centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle));
    return image.pixelColor(p.toPoint());
}

using ScoreRingTest = UiTest;

TEST_F(ScoreRingTest, SizesFixTheFrameLineAndFont)
{
    const struct {
        ScoreRing::Size size;
        int side;
        double line;
        double font;
    } cases[] = {{ScoreRing::Size::Small, 24, 2.5, 10},
                 {ScoreRing::Size::Medium, 48, 4, 17},
                 {ScoreRing::Size::Large, 80, 6, 28}};
    for (const auto& c : cases) {
        ScoreRing ring(50, c.size, Qt::green, true);
        // The size holds from construction on, before any layout or show.
        EXPECT_EQ(ring.size(), QSize(c.side, c.side));
        EXPECT_EQ(ScoreRing::metricsOf(c.size).lineWidth, c.line);
        EXPECT_EQ(ScoreRing::metricsOf(c.size).fontSize, c.font);
    }
}

TEST_F(ScoreRingTest, ClampsWhatItShowsAndAnnounces)
{
    // The accessible name is built from the clamped score, so a screen reader hears the number
    // that is drawn.
    const struct {
        int score;
        int shown;
        const char* name;
    } cases[] = {{130, 100, "100 percent match"}, {-5, 0, "0 percent match"}, {85, 85, "85 percent match"}};
    for (const auto& c : cases) {
        ScoreRing ring(c.score, ScoreRing::Size::Large, Qt::green, true);
        EXPECT_EQ(ring.shownScore(), c.shown);
        EXPECT_EQ(ring.accessibleName(), QString::fromLatin1(c.name));
        EXPECT_EQ(ring.accessibleDescription(), QStringLiteral("with reference curve"));
    }
    // The description follows the last argument, whatever the score or size.
    ScoreRing muted(40, ScoreRing::Size::Small, Qt::green, false);
    EXPECT_EQ(muted.accessibleDescription(), QStringLiteral("no reference curve, limited dimensions"));
}

TEST_F(ScoreRingTest, SweepsOnAppearAndMovesOnChange)
{
    ScoreRing ring(130, ScoreRing::Size::Large, QColor(0, 200, 0), true);
    // Nothing moves before the ring is shown.
    EXPECT_EQ(ring.animatedValue(), 0.0);
    ASSERT_TRUE(ui::test::showActive(&ring));
    // One animation object serves both movements, and its duration tells which of them was
    // started.
    EXPECT_EQ(ring.animation().duration(), ScoreRing::kAppearMs);
    // The sweep ends at the clamped 100, not at the 130 passed in.
    QTRY_COMPARE_WITH_TIMEOUT(ring.animatedValue(), 100.0, 2000);

    // A full arc: the ring is green all round, the number reads 100.
    const QImage full = ui::test::render(&ring);
    // 10 and 350 lie close to either side of 12 o'clock, where an arc that is not quite full would
    // show its gap.
    for (double degrees : {10.0, 100.0, 190.0, 280.0, 350.0}) {
        EXPECT_GT(pixelOnRing(full, ring, degrees).green(), 150) << degrees;
    }

    ring.setScore(40);
    EXPECT_EQ(ring.shownScore(), 40);  // the number jumps at once
    EXPECT_EQ(ring.animation().duration(), ScoreRing::kChangeMs);
    QTRY_COMPARE_WITH_TIMEOUT(ring.animatedValue(), 40.0, 2000);
    const QImage part = ui::test::render(&ring);
    // 40 percent of the circle is 144 degrees, so 90 lies on the arc and 200 beyond it.
    EXPECT_GT(pixelOnRing(part, ring, 90).green(), 150);
    EXPECT_LT(pixelOnRing(part, ring, 200).green(), 150);  // the track, not the arc
}

TEST_F(ScoreRingTest, WithoutACurveTheTrackIsDashedAndTheArcMuted)
{
    // A score of 0 draws no arc over the track, and there is no sweep to wait for.
    ScoreRing ring(0, ScoreRing::Size::Large, QColor(0, 200, 0), false);
    ASSERT_TRUE(ui::test::showActive(&ring));
    const QImage image = ui::test::render(&ring);
    // Walk the circle: a dashed track leaves gaps of transparent pixels.
    int gaps = 0;
    for (int step = 0; step < 360; ++step) {
        if (pixelOnRing(image, ring, step).alpha() < 40) {
            ++gaps;
        }
    }
    // One sample per degree, so the gaps must cover more than a sixth of the circle.
    EXPECT_GT(gaps, 60);

    ScoreRing solid(0, ScoreRing::Size::Large, QColor(0, 200, 0), true);
    ASSERT_TRUE(ui::test::showActive(&solid));
    const QImage solidImage = ui::test::render(&solid);
    for (int step = 0; step < 360; step += 7) {
        // The same score with a curve: no sample may fall into a gap.
        EXPECT_GT(pixelOnRing(solidImage, solid, step).alpha(), 100) << step;
    }
}

TEST_F(ScoreRingTest, Shots)
{
    const QString dir = qEnvironmentVariable("QUELTO_SHOTS_DIR");
    if (dir.isEmpty()) {
        GTEST_SKIP() << "QUELTO_SHOTS_DIR not set";
    }
    QWidget page;
    page.setAutoFillBackground(true);
    page.setPalette(ui::paletteFor(ui::theme::nocturne()));
    auto* row = new QHBoxLayout(&page);
    const ui::theme::Scheme& scheme = ui::theme::nocturne();
    // The layout hands each ring to page as its child, so page deletes them.
    row->addWidget(new ScoreRing(85, ScoreRing::Size::Large, scheme.scoreHigh, true));
    row->addWidget(new ScoreRing(130, ScoreRing::Size::Large, scheme.scoreHigh, true));
    row->addWidget(new ScoreRing(57, ScoreRing::Size::Medium, scheme.scoreMid, true));
    row->addWidget(new ScoreRing(39, ScoreRing::Size::Medium, scheme.scoreLow, false));
    row->addWidget(new ScoreRing(72, ScoreRing::Size::Small, scheme.scoreHigh, true));
    row->addWidget(new ScoreRing(12, ScoreRing::Size::Small, scheme.scoreLow, false));
    ASSERT_TRUE(ui::test::showActive(&page));
    // Lets the sweeps run, or the picture would show arcs on their way.
    QTest::qWait(600);
    QDir().mkpath(dir);
    EXPECT_TRUE(page.grab().save(QDir(dir).filePath(QStringLiteral("scoring-ring.png"))));
}

}  // namespace
}  // namespace quelto::labels
