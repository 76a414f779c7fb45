/*
 * Holds decoded spectra in a cost-bounded QCache beside a ledger of removals, with one mutex
 * guarding both. Removing updates the two under a single lock, so an insert sees either neither
 * change or both.
 */
#include "labels/spectrum_cache.h"

namespace quelto::labels {

SpectrumCache::SpectrumCache(qsizetype costLimit) : m_cache(costLimit) {}

std::optional<BandSpectrum> SpectrumCache::find(const QString& trackId) const
{
    QMutexLocker lock(&m_mutex);
    if (const SpectrumBox* box = m_cache.object(trackId)) {
        // Copied while the lock is held, because a later insert or removal may delete the box.
        return box->values;
    }
    return std::nullopt;
}

void SpectrumCache::insert(const QString& trackId, const BandSpectrum& spectrum, quint64 readFrom)
{
    QMutexLocker lock(&m_mutex);
    if (m_removals.removedSince(trackId, readFrom)) {
        return;  // removed while it was read: what was read may be the replaced spectrum
    }
    // The cache owns the box from here and deletes it on eviction or replacement.
    m_cache.insert(trackId, new SpectrumBox{spectrum}, kEntryCost);
}

void SpectrumCache::remove(const QString& trackId)
{
    QMutexLocker lock(&m_mutex);
    m_cache.remove(trackId);
    m_removals.remove(trackId);
}

void SpectrumCache::clear()
{
    QMutexLocker lock(&m_mutex);
    m_cache.clear();
    m_removals.removeAll();
}

quint64 SpectrumCache::generation() const
{
    QMutexLocker lock(&m_mutex);
    return m_removals.count();
}

void SpectrumCache::reserveFor(qsizetype trackCount)
{
    QMutexLocker lock(&m_mutex);
    // 50,000 tracks need 4,000,000, which fits the default 4,194,304; 60,000 need 4,800,000 and
    // raise it.
    const qsizetype wanted = trackCount * kEntryCost;
    if (wanted > m_cache.maxCost()) {
        m_cache.setMaxCost(wanted);
    }
}

qsizetype SpectrumCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.size();
}

qsizetype SpectrumCache::totalCost() const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.totalCost();
}

qsizetype SpectrumCache::costLimit() const
{
    QMutexLocker lock(&m_mutex);
    return m_cache.maxCost();
}

}  // namespace quelto::labels
