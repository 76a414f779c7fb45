#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/letter_case.h"
#include "platform/result.h"
#include "platform/values.h"
#include "storage/tag_records.h"

namespace SQLite {
class Database;
}

namespace quelto::library {

// A tag name as stored: lower-cased as a Greek or any other writer writes it (lowerCased: "ΟΔΟΣ"
// is stored as "οδος"), then trimmed; empty means no name. Tag names are compared folded
// (foldCase), never by this form, so a tag stored by an earlier version as "οδοσ" is the one
// that "ΟΔΟΣ" names, and keeps its name.
inline QString normalisedTagName(const QString& typed)
{
    return lowerCased(typed).trimmed();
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
