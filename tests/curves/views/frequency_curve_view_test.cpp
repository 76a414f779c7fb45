/*
 * Exercises the curve view off screen. One test hands it curve vectors and reads back the caption,
 * the height hint and the deviation; the other checks where frequency and decibel values land in
 * the plot rectangle, then renders into an image.
 */
#include "curves/views/frequency_curve_view.h"

#include <gtest/gtest.h>

#include <QImage>

namespace quelto::curves {
namespace {

std::vector<double> flat(double value) { return std::vector<double>(10, value); }

TEST(FrequencyCurveViewTest, CaptionOnlyForTheReferencesCorridor)
{
    FrequencyCurveView view;
    view.resize(320, 200);
    view.setCurves(flat(0.2), flat(0.1), flat(0.001), std::nullopt);
    EXPECT_TRUE(view.showsCaption());
    EXPECT_GT(view.sizeHint().height(), FrequencyCurveView::kChartHeight);
    EXPECT_EQ(view.deviation().size(), 10u);
    view.setCurves(flat(0.2), flat(0.1), flat(0.001), flat(0.002));
    EXPECT_FALSE(view.showsCaption());
    EXPECT_EQ(view.sizeHint().height(), FrequencyCurveView::kChartHeight);
    // Nine values against ten cannot be paired point by point, so the ten deviation values of the
    // earlier calls must not survive this one.
    view.setCurves(std::vector<double>(9, 0.2), flat(0.1), std::nullopt, std::nullopt);
    EXPECT_TRUE(view.deviation().empty());
    EXPECT_TRUE(view.corridor().empty());
}

TEST(FrequencyCurveViewTest, AxesMapLogFrequencyAndDecibels)
{
    FrequencyCurveView view;
    view.resize(400, 200);
    const QRectF plot = view.plotRect();
    EXPECT_NEAR(view.pointAt(20, 12).x(), plot.left(), 1e-9);
    EXPECT_NEAR(view.pointAt(20000, -12).x(), plot.right(), 1e-9);
    EXPECT_NEAR(view.pointAt(20, 12).y(), plot.top(), 1e-9);
    EXPECT_NEAR(view.pointAt(20, -12).y(), plot.bottom(), 1e-9);
    // 632 Hz sits half way along a log axis from 20 Hz to 20 kHz.
    EXPECT_NEAR(view.pointAt(632.4555, 0).x(), plot.center().x(), 0.01);
    view.setCurves(flat(0.2), flat(0.1), flat(0.001), std::nullopt);
    // A new QImage holds uninitialised pixels, so it is filled before the view draws over it.
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image);  // paints without trouble
    EXPECT_FALSE(image.isNull());
}

}  // namespace
}  // namespace quelto::curves
