/*
 * Words the frequency profile's heading and figures: the name and title of the curve compared
 * against, each band's distance from it in decibels, and the title's width in the picker.
 */
#include "inspector/frequency_profile.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "platform/values.h"

namespace quelto::inspector {

QString curveName(const curves::ActiveCurve& curve)
{
    if (const labels::ReferenceCurve* builtIn = curve.asBuiltIn()) {
        return labels::reference_curve::title(*builtIn);
    }
    if (const labels::CustomReferenceCurve* custom = curve.asCustom()) {
        return custom->name;
    }
    // Reached only when the curve is neither built-in nor custom; it must then hold a label
    // profile, as the pointer is used unchecked.
    return curve.asLabelProfile()->labelName;
}

QString curveTitle(const curves::ActiveCurve& curve)
{
    const curves::LabelProfileSnapshot* profile = curve.asLabelProfile();
    if (!profile) {
        return QStringLiteral("vs ") + curveName(curve);
    }
    QStringList parts{QStringLiteral("vs ") + profile->labelName,
                      profile->trackCount == 1 ? QStringLiteral("1 track")
                                               : QStringLiteral("%1 tracks").arg(profile->trackCount)};
    if (profile->matchScore) {
        parts << QStringLiteral("%1%").arg(*profile->matchScore);
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<double> bandDeviation(std::optional<double> trackShare, double curveShare)
{
    // Written as !(x > 0) so that NaN is refused along with zero and negative shares. Shares of
    // 0.4 against 0.2 give about +3.0 dB.
    if (!trackShare || !(*trackShare > 0) || !(curveShare > 0)) {
        return std::nullopt;
    }
    return 10 * std::log10(*trackShare / curveShare);
}

QString deviationText(double dB) { return formatSignedFixed(dB, 1) + QStringLiteral(" dB"); }

int pickerTitleWidth(int barWidth, int titleWidth)
{
    // A bar of 300 allows 82, a bar of 200 the floor of 32; a title 20 wide still gets just 20.
    return std::min(std::max(int(barWidth * 0.5 - 68), 32), titleWidth);
}

}  // namespace quelto::inspector
