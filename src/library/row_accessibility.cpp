/*
 * Collects the translated parts of a row's spoken text in a fixed order and joins them, so a part
 * left out leaves no stray comma. Translation happens on each call.
 */
#include "library/row_accessibility.h"

#include <QCoreApplication>
#include <QStringList>

namespace quelto::library {

QString rowAccessibilityLabel(const std::optional<QString>& title, bool isPlaying,
                              qint64 playCount)
{
    QStringList parts;
    parts.append(title.value_or(QCoreApplication::translate("TrackRow", "Untitled")));
    if (isPlaying) {
        parts.append(QCoreApplication::translate("TrackRow", "Playing"));
    }
    if (playCount > 0) {
        parts.append(QCoreApplication::translate("TrackRow", "Played"));
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace quelto::library
