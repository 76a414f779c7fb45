#pragma once

#include <QHash>
#include <QString>
#include <algorithm>

namespace quelto {

// When a cache's entries were removed, counted in removals, for a cache that is filled from
// the store off the writer's thread. A value read from the store while its entry was removed
// may be the value the removal replaced; such a value is not cached:
//
//   stamp = ledger.count();                      // under the cache's lock, before the read
//   value = read the store;
//   if (!ledger.removedSince(key, stamp)) cache;  // under the cache's lock again
//
// Not synchronised: the cache calls it under its own lock. It keeps one number per key ever
// removed (bounded by the keys the cache serves) until removeAll().
class RemovalLedger {
public:
    // The number of removals so far.
    quint64 count() const { return m_removals; }
    // The count at the last removal that took `key` (its own or removeAll()); 0 when none did.
    quint64 lastRemoval(const QString& key) const
    {
        return std::max(m_allRemovedAt, m_removedAt.value(key, 0));
    }
    // Whether `key` was removed after count() was `stamp`.
    bool removedSince(const QString& key, quint64 stamp) const { return lastRemoval(key) > stamp; }

    void remove(const QString& key) { m_removedAt.insert(key, ++m_removals); }
    void removeAll()
    {
        m_allRemovedAt = ++m_removals;
        m_removedAt.clear();
    }

private:
    quint64 m_removals = 0;
    quint64 m_allRemovedAt = 0;
    QHash<QString, quint64> m_removedAt;
};

}  // namespace quelto
