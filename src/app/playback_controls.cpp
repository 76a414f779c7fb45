/*
 * Supplies the default band ranges and turns band edges and loudness values into menu text; the
 * functions share no state, and both formatters answer non-finite input with a question mark.
 */
#include "app/playback_controls.h"

#include <cmath>

namespace quelto::app {

using namespace Qt::StringLiterals;

QList<SoloBand> defaultSoloBands()
{
    // Each band starts where the one before it ends, so 0 to 20000 Hz is covered without a gap.
    return {{0, 80}, {80, 160}, {160, 320}, {320, 1300}, {1300, 5000}, {5000, 20000}};
}

QString bandEdgeLabel(double hz)
{
    if (!std::isfinite(hz)) {
        return u"?"_s;
    }
    if (hz < 1000) {
        return QString::number(std::llround(hz));
    }
    const double khz = hz / 1000.0;
    // Rounding comes before the whole-number test, so 4960 Hz becomes 5.0 and reads "5k", not
    // "5.0k".
    const double rounded = std::round(khz * 10.0) / 10.0;
    if (rounded == std::round(rounded)) {
        return QString::number(std::llround(rounded)) + u"k"_s;
    }
    return QString::number(rounded, 'f', 1) + u"k"_s;
}

QString formatLufs(double lufs)
{
    if (!std::isfinite(lufs)) {
        return u"? LUFS"_s;
    }
    const double tenths = std::round(lufs * 10.0) / 10.0;  // std::round: halves away from zero
    const bool whole = std::fabs(tenths - std::round(tenths)) < 0.001;
    QString text = whole ? QString::number(std::llround(tenths)) : QString::number(tenths, 'f', 1);
    if (text.startsWith(u'-')) {
        text.replace(0, 1, QChar(0x2212));
    }
    if (text == u"\u22120"_s) {
        text = u"0"_s;
    }
    return text + u" LUFS"_s;
}

}  // namespace quelto::app
