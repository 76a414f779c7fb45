#pragma once

#include <QString>

namespace quelto {

// Whole seconds (truncated toward zero; negative or not finite as 0) as "%d:%02d" of minutes and
// seconds, minutes not folded into hours: 59.9 gives "0:59", 3725 gives "62:05".
QString formatMinutesSeconds(double seconds);

}  // namespace quelto
