#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/result.h"
#include "storage/tag_records.h"

namespace SQLite {
class Database;
}

namespace quelto::library {

// A tag name as stored: lower-cased (whole Unicode text), then trimmed; empty means no name.
inline QString normalisedTagName(const QString& typed)
{
    return typed.toLower().trimmed();
}

// Each name normalised; empty ones dropped and only the first of equal names kept, in order.
inline QStringList normalisedTagNames(const QStringList& typed)
{
    QStringList names;
    for (const QString& name : typed) {
        const QString normalised = normalisedTagName(name);
        if (!normalised.isEmpty() && !names.contains(normalised)) {
            names.append(normalised);
        }
    }
    return names;
}

// How many tracks carry each of `tags` (same order), from a map of track id to tag ids.
std::vector<int> tagUseCounts(const std::vector<storage::Tag>& tags,
                              const QHash<QString, QSet<QString>>& trackTagMap);

// Inside a write: the id of the tag with this (normalised) name, created at `now` when there is
// none. The name matches a stored one that differs only in ASCII case.
Result<QString> findOrCreateTag(SQLite::Database& db, const QString& name, const QString& now);

}  // namespace quelto::library
