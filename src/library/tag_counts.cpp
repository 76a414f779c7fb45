/*
 * Tallies tag ids across the tracks' sets; operator[] starts a new tag at 0, so no lookup comes
 * first.
 */
#include "library/tag_counts.h"

namespace quelto::library {

QHash<QString, qint64> trackCountsByTag(const QHash<QString, QSet<QString>>& trackTagMap)
{
    QHash<QString, qint64> counts;
    for (const QSet<QString>& tagIds : trackTagMap) {
        for (const QString& tagId : tagIds) {
            ++counts[tagId];
        }
    }
    return counts;
}

}  // namespace quelto::library
