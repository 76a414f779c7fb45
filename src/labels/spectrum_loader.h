#pragma once

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "labels/label_profile.h"
#include "platform/result.h"

namespace SQLite {
class Database;
}

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::labels {

class SpectrumCache;

using SpectrumRow = std::pair<QString, BandSpectrum>;

// Ids per statement of the batch read.
inline constexpr int kSpectrumBatchSize = 500;

// The stored spectra of `ids` in one statement, run inside the caller's read: `placeholders`
// holds one "?" per id joined by ",". Rows whose band_spectrum is not a JSON array of exactly
// ten numbers are skipped, as are ids without a row or a spectrum. Throws the database's
// errors (SQLite::Exception).
std::vector<SpectrumRow> fetchBandSpectra(SQLite::Database& db, const QString& placeholders,
                                          const QStringList& ids);
// The spectrum stored text holds: a JSON array of exactly ten numbers, else none. Reads the
// usual form directly and leaves anything else to the JSON parser.
std::optional<BandSpectrum> decodeStoredSpectrum(const char* text, std::size_t size);
// "?,?,?" for three ids.
QString spectrumPlaceholders(qsizetype count);

// Reads one batch of ids; an error leaves the batch out. A reader made with `concurrentReads`
// above one may be called from that many threads at once (its function must allow that);
// otherwise it is called for one batch at a time, on the loader's thread.
class SpectrumBatchReader {
public:
    using Read = std::function<Result<std::vector<SpectrumRow>>(const QStringList& ids)>;

    SpectrumBatchReader() = default;
    template <class F>
        requires(std::is_constructible_v<Read, F> &&
                 !std::is_same_v<std::remove_cvref_t<F>, SpectrumBatchReader>)
    SpectrumBatchReader(F&& read, int concurrentReads = 1)  // NOLINT: converts like a function
        : m_read(std::forward<F>(read)), m_concurrentReads(std::max(1, concurrentReads))
    {
    }

    explicit operator bool() const { return bool(m_read); }
    Result<std::vector<SpectrumRow>> operator()(const QStringList& ids) const { return m_read(ids); }
    int concurrentReads() const { return m_concurrentReads; }

private:
    Read m_read;
    int m_concurrentReads = 1;
};

// Batches a pool reader reads at once: all but one of the pool's readers, so another read
// (the track list, an inspector) still finds a connection while the spectra load.
int poolSpectrumConcurrency();
// One read of `pool` per batch, through fetchBandSpectra, on up to poolSpectrumConcurrency()
// of its readers at once.
SpectrumBatchReader poolSpectrumReader(std::shared_ptr<storage::DatabasePool> pool);

// The spectra of `ids`: cache hits first, then the misses read in batches of at most 500 ids
// (in the set's order); each spectrum read is cached unless the cache dropped that track while
// it was read (SpectrumCache::insert). A batch whose read fails adds nothing and the next batch
// is still read. Batches of a concurrent reader are read on several threads (the calling one
// among them); their rows are then taken in batch order, so the result and the cache's
// contents are those of one batch after another. Never fails. Blocks the calling
// thread: call it off the GUI thread. `cache` may be null (everything is read); `read` may be
// empty (hits only).
SpectrumMap loadBandSpectraBlocking(const QSet<QString>& ids, SpectrumCache* cache,
                                    const SpectrumBatchReader& read);
// The same on the global thread pool. The cache must outlive the future.
QFuture<SpectrumMap> loadBandSpectra(QSet<QString> ids, SpectrumCache* cache,
                                     SpectrumBatchReader read);

}  // namespace quelto::labels
