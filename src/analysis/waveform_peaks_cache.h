#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QThreadPool>

#include "platform/removal_ledger.h"
#include "platform/result.h"

class QObject;

namespace quelto::storage {
class DatabaseManager;
}

namespace quelto::analysis {

// The process-wide cache through which views read stored waveform peaks (tracks.waveform_peaks).
// At most kCountLimit entries and kCostLimit bytes; the least recently used go first, and an
// entry larger than the cost limit is never kept. A miss reads the database; nothing is kept
// for a track without peaks, so the next load reads again. Safe to use from any thread; two
// loads that miss on one id at once both read and both store the same bytes.
//
// The library model removes a track's entry whenever it republishes the track's row after a
// change of its sound (an analysis, a retry, a relink), and that raises the track's
// generation: a view that shows peaks keeps the generation they were read at and reads them
// again when it differs, so no view keeps a waveform the model has replaced. A read that
// started before a removal does not store what it read.
class WaveformPeaksCache {
public:
    static constexpr qsizetype kCountLimit = 1000;
    static constexpr qsizetype kCostLimit = 16 * 1024 * 1024;

    // Reads one track's stored peaks: none for no row or NULL, an error when the read failed.
    using Loader = std::function<Result<std::optional<QByteArray>>(const QString& trackId)>;

    // Reads "SELECT waveform_peaks FROM tracks WHERE id = ?" through a reader of the manager's
    // pool; with no database open it finds nothing. The manager must outlive the cache.
    static Loader databaseLoader(const storage::DatabaseManager& manager);

    explicit WaveformPeaksCache(Loader loader);
    ~WaveformPeaksCache();
    WaveformPeaksCache(const WaveformPeaksCache&) = delete;
    WaveformPeaksCache& operator=(const WaveformPeaksCache&) = delete;

    // The cached bytes, else the stored ones (then cached); none when the track has no peaks
    // or the read failed (neither logged nor cached). Blocks on a miss: call off the GUI thread.
    std::optional<QByteArray> load(const QString& trackId);
    // load() on the cache's own threads.
    QFuture<std::optional<QByteArray>> loadAsync(const QString& trackId);

    // The cached bytes without reading the database; none on a miss.
    std::optional<QByteArray> cached(const QString& trackId);

    // Raised by remove() for that track and by removeAll() for every track; starts at 0.
    quint64 generation(const QString& trackId) const;

    void remove(const QString& trackId);
    void removeAll();

    // Told after remove() (the track's id) and removeAll() (an empty id), on the thread that
    // removed and under the cache's lock: an observer only posts the news to its own thread.
    // Views that show peaks take theirs again, whether or not the row was republished.
    using RemovalObserver = std::function<void(const QString& trackId)>;
    int addRemovalObserver(RemovalObserver observer);
    // The same, with `dropped` run on `receiver`'s thread, queued there, while it lives; the
    // removals told before the queued call runs come in that one call, in their order.
    int addRemovalObserver(QObject* receiver, RemovalObserver dropped);
    void removeRemovalObserver(int token);

    qsizetype count() const;
    qsizetype totalCost() const;

private:
    struct Entry {
        QString trackId;
        QByteArray peaks;
    };

    // On a miss, `readFrom` takes the removal count a read of the store starts from.
    std::optional<QByteArray> lookup(const QString& trackId, quint64* readFrom);
    // Kept only when the track was not removed since `readFrom`.
    void store(const QString& trackId, const QByteArray& peaks, quint64 readFrom);
    void eraseLocked(std::list<Entry>::iterator it);

    Loader m_loader;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries;  // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    qsizetype m_cost = 0;
    RemovalLedger m_removals;
    std::vector<std::pair<int, RemovalObserver>> m_observers;
    int m_lastObserver = 0;
    QThreadPool m_threads;
};

}  // namespace quelto::analysis
