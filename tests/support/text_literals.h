#pragma once

#include <initializer_list>

#include <QSet>
#include <QString>
#include <QStringList>

// Lists of texts written as UTF-8 literals, for expectations in tests.
namespace quelto::testing_support {

inline QStringList strs(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items) list << QString::fromUtf8(item);
    return list;
}

inline QSet<QString> strset(std::initializer_list<const char*> items)
{
    const QStringList list = strs(items);
    return QSet<QString>(list.begin(), list.end());
}

}  // namespace quelto::testing_support
