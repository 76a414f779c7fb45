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
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

}  // namespace quelto
