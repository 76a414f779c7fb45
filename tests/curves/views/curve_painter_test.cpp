#include "curves/views/curve_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

namespace quelto::curves {
namespace {

// Lines are painted through an offscreen layer: what lands must still be each line at its own
// opacity, in order, and nothing outside the plot.
class CurvePainterTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;

    QImage paint(const std::vector<ChartLine>& lines)
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintChartLines(painter, plot, lines);
        return image;
    }
    // Ten points at `dB`, or alternating ±dB when `zigzag`.
    static std::vector<DeviationPoint> points(double dB, bool zigzag = false)
    {
        std::vector<DeviationPoint> out;
        for (int i = 0; i < 10; ++i) {
            out.push_back({20.0 * std::pow(1000.0, i / 9.0), zigzag && i % 2 ? -dB : dB});
        }
        return out;
    }
    QPoint at(double dB) const { return chartPoint(plot, 632.4555, dB).toPoint(); }

    QRectF plot = chartPlotRect(QRectF(0, 0, kWidth, kHeight));
};

TEST_F(CurvePainterTest, EachLineAtItsOpacityInOrder)
{
    const struct {
        const char* name;
        double opacity;
        int minRed;  // of the pixel on the line, over white
        int maxRed;
    } cases[] = {
        {"opaque", 1.0, 0, 10},
        {"dimmed", 0.2, 190, 215},  // 255 - 0.2 × 255
        {"hidden", 0.0, 255, 255},
    };
    for (const auto& c : cases) {
        const QImage image = paint({ChartLine{points(0), QColor(0, 0, 255), 3, c.opacity}});
        const QColor pixel = image.pixelColor(at(0));
        EXPECT_GE(pixel.red(), c.minRed) << c.name;
        EXPECT_LE(pixel.red(), c.maxRed) << c.name;
    }
    // A dimmed line after an opaque one lies over it, blended; an opaque one after covers.
    const QImage over = paint({ChartLine{points(0), QColor(255, 0, 0), 3, 1.0}, ChartLine{points(0), QColor(0, 0, 255), 3, 0.2}});
    const QColor blended = over.pixelColor(at(0));
    EXPECT_GT(blended.red(), 180);
    EXPECT_GT(blended.blue(), 30);
    const QImage covered = paint({ChartLine{points(0), QColor(0, 0, 255), 3, 0.2}, ChartLine{points(0), QColor(255, 0, 0), 3, 1.0}});
    EXPECT_EQ(covered.pixelColor(at(0)), QColor(255, 0, 0));
}

TEST_F(CurvePainterTest, CurvesStayInsideThePlot)
{
    // A zigzag between ±12 dB overshoots the plot between its points: nothing lands outside.
    const QImage image = paint({ChartLine{points(12, /*zigzag=*/true), QColor(0, 0, 0), 2, 1.0}});
    const QRect inside = plot.toAlignedRect();
    int inked = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (image.pixelColor(x, y) != QColor(Qt::white)) {
                ++inked;
                EXPECT_TRUE(inside.contains(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(inked, 100);
}

}  // namespace
}  // namespace quelto::curves
