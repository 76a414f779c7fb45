#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace quelto::library {

// The number of tracks linked to each tag, from the track-to-tags map, in one pass over it.
// Tags that no track carries are missing (count 0).
QHash<QString, qint64> trackCountsByTag(const QHash<QString, QSet<QString>>& trackTagMap);

}  // namespace quelto::library
