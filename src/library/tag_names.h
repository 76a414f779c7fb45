#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/result.h"
#include "platform/values.h"
#include "storage/tag_records.h"

namespace SQLite {
class Database;
}

namespace quelto::library {

// A tag name as stored: lower-cased (whole Unicode text), then trimmed; empty means no name.
// Tag names are compared folded (foldCase), never by this form: "ΟΔΟΣ" is stored as "οδοσ" and
// "Οδος" as "οδος", and both name one tag.
inline QString normalisedTagName(const QString& typed)
{
    return typed.toLower().trimmed();
}

// Each name normalised; empty ones dropped and only the first of the names that fold alike
// kept, in order.
inline QStringList normalisedTagNames(const QStringList& typed)
{
    QStringList names;
    QSet<QString> folded;
    for (const QString& name : typed) {
        const QString normalised = normalisedTagName(name);
        if (!normalised.isEmpty() && !folded.contains(foldCase(normalised))) {
            folded.insert(foldCase(normalised));
            names.append(normalised);
        }
    }
    return names;
}

// How many tracks carry each of `tags` (same order), from a map of track id to tag ids.
std::vector<int> tagUseCounts(const std::vector<storage::Tag>& tags,
                              const QHash<QString, QSet<QString>>& trackTagMap);

// Inside a write: the id of the tag whose name folds like this (normalised) name, created at
// `now` when there is none.
Result<QString> findOrCreateTag(SQLite::Database& db, const QString& name, const QString& now);

}  // namespace quelto::library
