#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QThreadPool>

#include "platform/result.h"

namespace quelto::storage {
class DatabaseManager;
}

namespace quelto::analysis {

// The process-wide cache through which views read stored waveform peaks (tracks.waveform_peaks).
// At most kCountLimit entries and kCostLimit bytes; the least recently used go first, and an
// entry larger than the cost limit is never kept. A miss reads the database; nothing is kept
// for a track without peaks, so the next load reads again. Safe to use from any thread; two
// loads that miss on one id at once both read and both store the same bytes.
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

    void remove(const QString& trackId);
    void removeAll();

    qsizetype count() const;
    qsizetype totalCost() const;

private:
    struct Entry {
        QString trackId;
        QByteArray peaks;
    };

    std::optional<QByteArray> lookup(const QString& trackId);
    void store(const QString& trackId, const QByteArray& peaks);
    void eraseLocked(std::list<Entry>::iterator it);

    Loader m_loader;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries;  // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    qsizetype m_cost = 0;
    QThreadPool m_threads;
};

}  // namespace quelto::analysis
