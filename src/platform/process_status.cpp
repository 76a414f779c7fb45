/*
 * Reads one field of the kernel's status text for this process, giving nullopt if it is missing or
 * not a number.
 */
#include "platform/process_status.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/values.h"

namespace quelto {

std::optional<qint64> processStatusKiB(QByteArrayView name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    const QByteArray prefix = name.toByteArray() + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            // For "VmRSS:   1234 kB" the rest after the prefix trims to "1234 kB", whose first
            // part is "1234".
            const QByteArray kib = line.mid(prefix.size()).trimmed().split(' ').value(0);
            return parseInt(QString::fromLatin1(kib));
        }
    }
    return std::nullopt;
}

}  // namespace quelto
