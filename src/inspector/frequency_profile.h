#pragma once

#include <QString>
#include <optional>

#include "curves/active_curve.h"

// The words and figures of the inspector's frequency profile.
namespace quelto::inspector {

// "vs Electronic", "vs My Curve", "vs Example Label · 12 tracks · 87%".
QString curveTitle(const curves::ActiveCurve& curve);
// The curve's name as its menu item reads.
QString curveName(const curves::ActiveCurve& curve);
// 10 × log10(track share ÷ curve share); none when either is missing or not positive.
std::optional<double> bandDeviation(std::optional<double> trackShare, double curveShare);
// "+1.3 dB", "-0.4 dB": the sign always, one decimal as C rounds it.
QString deviationText(double dB);
// The width the picker gives the title: min(max(barWidth × 0.5 − 68, 32), the title's width).
int pickerTitleWidth(int barWidth, int titleWidth);

}  // namespace quelto::inspector
