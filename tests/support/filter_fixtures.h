#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>

#include "storage/track_record.h"

// Small builders for the Library filter tests: sets of texts and id lists to compare.
namespace quelto::library::test {

inline QSet<QString> textSet(std::initializer_list<const char*> items)
{
    QSet<QString> out;
    for (const char* item : items) {
        out.insert(QString::fromLatin1(item));
    }
    return out;
}

using Ids = std::vector<std::string>;

inline Ids idsOf(const QStringList& list)
{
    Ids out;
    for (const QString& id : list) {
        out.push_back(id.toStdString());
    }
    return out;
}

inline Ids idsOf(const std::vector<storage::Track>& tracks)
{
    Ids out;
    for (const storage::Track& t : tracks) {
        out.push_back(t.id.value.toStdString());
    }
    return out;
}

}  // namespace quelto::library::test
