#pragma once

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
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

// Reads one batch of ids; an error leaves the batch out.
using SpectrumBatchReader = std::function<Result<std::vector<SpectrumRow>>(const QStringList& ids)>;
// One read of `pool` per batch, through fetchBandSpectra.
SpectrumBatchReader poolSpectrumReader(std::shared_ptr<storage::DatabasePool> pool);

// The spectra of `ids`: cache hits first, then the misses read in batches of at most 500 ids
// (in the set's order); each spectrum read is cached. A batch whose read fails adds nothing and
// the next batch is still read. Never fails. Blocks the calling thread: call it off the GUI
// thread. `cache` may be null (everything is read); `read` may be empty (hits only).
SpectrumMap loadBandSpectraBlocking(const QSet<QString>& ids, SpectrumCache* cache,
                                    const SpectrumBatchReader& read);
// The same on the global thread pool. The cache must outlive the future.
QFuture<SpectrumMap> loadBandSpectra(QSet<QString> ids, SpectrumCache* cache,
                                     SpectrumBatchReader read);

}  // namespace quelto::labels
