#pragma once

#include <QByteArrayView>
#include <optional>

namespace quelto {

// A "<name>:   1234 kB" line of this process's /proc/self/status (VmRSS, VmHWM, RssAnon, ...),
// in KiB; empty when the system does not say.
std::optional<qint64> processStatusKiB(QByteArrayView name);

}  // namespace quelto
