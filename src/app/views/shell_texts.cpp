/*
 * Builds the two shell texts that take run-time values.
 */
#include "app/views/shell_texts.h"

namespace quelto::app::texts {

QString soloBandTitle(const QString& lowEdge, const QString& highEdge)
{
    return QStringLiteral("Solo %1\u2013%2 Hz").arg(lowEdge, highEdge);
}

QString enqueueAllTitle(int count)
{
    // Only 1 drops the plural s, so a count of 0 gives "Analyze 0 tracks?".
    return QStringLiteral("Analyze %1 track%2?")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace quelto::app::texts
