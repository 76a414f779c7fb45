/*
 * Keeps waveform peak bytes in memory by track id, in front of a loader that can read them from
 * the database. A load looks in the cache, runs the loader on a miss with the lock released, then
 * stores the result unless the track was removed meanwhile. The list holds the entries from most
 * to least recently used and the index points into it, so both change together with the running
 * cost under m_mutex. Removals are also reported to observers.
 */
#include "analysis/waveform_peaks_cache.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/sql_helpers.h"

namespace quelto::analysis {

namespace {

constexpr auto kSelectPeaks = "SELECT waveform_peaks FROM tracks WHERE id = ?";

}  // namespace

WaveformPeaksCache::Loader WaveformPeaksCache::databaseLoader(
    const storage::DatabaseManager& manager)
{
    // The manager is captured by reference, so it must outlive the loader.
    return [&manager](const QString& trackId) -> Result<std::optional<QByteArray>> {
        const std::shared_ptr<storage::DatabasePool> pool = manager.pool();
        if (!pool) {
            return std::optional<QByteArray>();
        }
        return pool->read([&trackId](SQLite::Database& db) -> std::optional<QByteArray> {
            SQLite::Statement query(db, kSelectPeaks);
            storage::bindText(query, 1, trackId);
            // A missing row and a NULL column both mean no peaks, while an empty blob counts as a
            // value.
            if (!query.executeStep() || query.getColumn(0).isNull()) {
                return std::nullopt;
            }
            const SQLite::Column column = query.getColumn(0);
            // The bytes are copied here because the blob's memory goes with the statement.
            return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
        });
    };
}

WaveformPeaksCache::WaveformPeaksCache(Loader loader) : m_loader(std::move(loader))
{
    m_threads.setMaxThreadCount(2);
}

// Tasks on the pool use this object, so they must end before its members are destroyed.
WaveformPeaksCache::~WaveformPeaksCache() { m_threads.waitForDone(); }

std::optional<QByteArray> WaveformPeaksCache::load(const QString& trackId)
{
    quint64 readFrom = 0;
    if (auto cached = lookup(trackId, &readFrom)) {
        return cached;
    }
    Result<std::optional<QByteArray>> stored = m_loader(trackId);
    // Neither an error nor absent peaks are cached, so the next load asks the loader again.
    if (!stored || !*stored) {
        return std::nullopt;
    }
    store(trackId, **stored, readFrom);
    return *stored;
}

std::optional<QByteArray> WaveformPeaksCache::cached(const QString& trackId)
{
    return lookup(trackId, nullptr);
}

quint64 WaveformPeaksCache::generation(const QString& trackId) const
{
    std::lock_guard lock(m_mutex);
    return m_removals.lastRemoval(trackId);
}

QFuture<std::optional<QByteArray>> WaveformPeaksCache::loadAsync(const QString& trackId)
{
    return QtConcurrent::run(&m_threads, [this, trackId] { return load(trackId); });
}

std::optional<QByteArray> WaveformPeaksCache::lookup(const QString& trackId, quint64* readFrom)
{
    std::lock_guard lock(m_mutex);
    // Taken under the same lock as the lookup, so no removal can slip in between the miss and this
    // count.
    if (readFrom) {
        *readFrom = m_removals.count();
    }
    const auto found = m_index.constFind(trackId);
    if (found == m_index.constEnd()) {
        return std::nullopt;
    }
    // Splicing moves the node to the front without invalidating the iterators held in the index.
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return (*found)->peaks;
}

void WaveformPeaksCache::store(const QString& trackId, const QByteArray& peaks, quint64 readFrom)
{
    std::lock_guard lock(m_mutex);
    if (m_removals.removedSince(trackId, readFrom)) {
        return;  // removed while it was read: what was read may be the replaced peaks
    }
    if (const auto found = m_index.constFind(trackId); found != m_index.constEnd()) {
        eraseLocked(*found);
    }
    if (peaks.size() > kCostLimit) {
        return;
    }
    m_entries.push_front(Entry{trackId, peaks});
    m_index.insert(trackId, m_entries.begin());
    m_cost += peaks.size();
    // Eviction goes from the back. With a limit of 100 bytes, say, storing 35 before entries of
    // 40, 30 and 20 gives 125; dropping 20 and then 30 leaves 75.
    while (m_index.size() > kCountLimit || m_cost > kCostLimit) {
        eraseLocked(std::prev(m_entries.end()));
    }
}

void WaveformPeaksCache::eraseLocked(std::list<Entry>::iterator it)
{
    // The caller holds m_mutex. Size and id are read first, since erasing the node frees them.
    m_cost -= it->peaks.size();
    m_index.remove(it->trackId);
    m_entries.erase(it);
}

void WaveformPeaksCache::remove(const QString& trackId)
{
    std::lock_guard lock(m_mutex);
    // Recorded even when nothing is cached, because a load of this track may be under way.
    m_removals.remove(trackId);
    if (const auto found = m_index.constFind(trackId); found != m_index.constEnd()) {
        eraseLocked(*found);
    }
    // Observers run on the removing thread with m_mutex held, so they must not call back into the
    // cache.
    for (const auto& [token, observer] : m_observers) {
        observer(trackId);
    }
}

void WaveformPeaksCache::removeAll()
{
    std::lock_guard lock(m_mutex);
    m_removals.removeAll();
    m_entries.clear();
    m_index.clear();
    m_cost = 0;
    for (const auto& [token, observer] : m_observers) {
        observer(QString());
    }
}

int WaveformPeaksCache::addRemovalObserver(RemovalObserver observer)
{
    std::lock_guard lock(m_mutex);
    m_observers.emplace_back(++m_lastObserver, std::move(observer));
    return m_lastObserver;
}

int WaveformPeaksCache::addRemovalObserver(QObject* receiver, RemovalObserver dropped)
{
    // A burst of removals (a cancelled analysis drops thousands of tracks) reaches the receiver
    // as one queued call that runs `dropped` for each, not as one posted event per track.
    struct Pending {
        std::mutex mutex;
        QStringList trackIds;  // told since the queued call last ran; the first queues it
    };
    auto pending = std::make_shared<Pending>();
    return addRemovalObserver([receiver, pending, dropped = std::move(dropped)](const QString& trackId) {
        std::lock_guard lock(pending->mutex);
        pending->trackIds.append(trackId);
        // A longer list means a call is already queued: three quick removals post one call that
        // handles three ids.
        if (pending->trackIds.size() > 1) {
            return;
        }
        QMetaObject::invokeMethod(
            receiver,
            [pending, dropped] {
                QStringList told;
                {
                    std::lock_guard taken(pending->mutex);
                    // Emptying the list under the lock lets `dropped` run without it; a removal
                    // arriving meanwhile queues a new call.
                    told = std::exchange(pending->trackIds, {});
                }
                for (const QString& id : std::as_const(told)) {
                    dropped(id);
                }
            },
            Qt::QueuedConnection);
    });
}

void WaveformPeaksCache::removeRemovalObserver(int token)
{
    // Once this returns the observer is not running and won't be called again, but a call already
    // queued to a receiver can still arrive.
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

qsizetype WaveformPeaksCache::count() const
{
    std::lock_guard lock(m_mutex);
    return m_index.size();
}

qsizetype WaveformPeaksCache::totalCost() const
{
    std::lock_guard lock(m_mutex);
    return m_cost;
}

}  // namespace quelto::analysis
