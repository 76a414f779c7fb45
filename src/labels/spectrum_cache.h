#pragma once

#include <QCache>
#include <QMutex>
#include <QString>
#include <optional>

#include "platform/removal_ledger.h"
#include "values/analysis_bands.h"

namespace quelto::labels {

// The decoded band spectra of tracks, by track id, kept in memory so that moving between
// tracks and labels does not decode the same JSON again. A hint, not a store: it evicts the
// least recently used entries when its cost limit is reached, and every reader treats a miss as
// a cue to read the database. Safe to use from any thread.
//
// The library model removes a track's entry whenever it republishes the track's row after a
// change of its sound; a spectrum read from the database before that removal may be the one it
// replaced, so a reader takes generation() before its read and inserts with it: what it read
// is kept only when the track was not removed since.
//
// Cost of an entry: its value count × 8 (80 for a spectrum). The limit has no entry count: a
// library of 50,000 analysed tracks would thrash a fixed count of a few thousand on every
// ranking. The composition root owns the one cache of the process and raises its limit with
// the library's size (reserveFor).
class SpectrumCache {
public:
    static constexpr qsizetype kCostPerValue = 8;
    static constexpr qsizetype kEntryCost = qsizetype(kBandCount) * kCostPerValue;
    static constexpr qsizetype kMinimumCostLimit = 4 * 1024 * 1024;

    explicit SpectrumCache(qsizetype costLimit = kMinimumCostLimit);
    SpectrumCache(const SpectrumCache&) = delete;
    SpectrumCache& operator=(const SpectrumCache&) = delete;

    std::optional<BandSpectrum> find(const QString& trackId) const;
    // `readFrom`: generation() as the read of `spectrum` began. Nothing is kept when the track
    // was removed since (its row changed while it was read).
    void insert(const QString& trackId, const BandSpectrum& spectrum, quint64 readFrom);
    // Forgets one track's spectrum (its row changed) or all of them.
    void remove(const QString& trackId);
    void clear();

    // Raises the cost limit so that `trackCount` spectra fit; never lowers it.
    void reserveFor(qsizetype trackCount);

    qsizetype size() const;
    qsizetype totalCost() const;
    qsizetype costLimit() const;
    // Raised by every remove() and clear(): whatever was derived from cached spectra before a
    // change of generation may be stale.
    quint64 generation() const;

private:
    struct SpectrumBox {
        BandSpectrum values;
    };

    mutable QMutex m_mutex;
    mutable QCache<QString, SpectrumBox> m_cache;  // lookups reorder it
    RemovalLedger m_removals;
};

}  // namespace quelto::labels
