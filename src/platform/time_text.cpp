#include "platform/time_text.h"

#include <algorithm>
#include <cmath>

namespace quelto {

QString formatMinutesSeconds(double seconds)
{
    // Past this the seconds no longer fit the integer the minutes are counted in.
    constexpr double kLongest = 9.0e18;
    long long whole = 0;
    if (std::isfinite(seconds) && seconds > 0) {
        whole = static_cast<long long>(std::trunc(std::min(seconds, kLongest)));
    }
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace quelto
