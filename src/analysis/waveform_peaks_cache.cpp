#include "analysis/waveform_peaks_cache.h"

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
    return [&manager](const QString& trackId) -> Result<std::optional<QByteArray>> {
        const std::shared_ptr<storage::DatabasePool> pool = manager.pool();
        if (!pool) {
            return std::optional<QByteArray>();
        }
        return pool->read([&trackId](SQLite::Database& db) -> std::optional<QByteArray> {
            SQLite::Statement query(db, kSelectPeaks);
            storage::bindText(query, 1, trackId);
            if (!query.executeStep() || query.getColumn(0).isNull()) {
                return std::nullopt;
            }
            const SQLite::Column column = query.getColumn(0);
            return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
        });
    };
}

WaveformPeaksCache::WaveformPeaksCache(Loader loader) : m_loader(std::move(loader))
{
    m_threads.setMaxThreadCount(2);
}

WaveformPeaksCache::~WaveformPeaksCache() { m_threads.waitForDone(); }

std::optional<QByteArray> WaveformPeaksCache::load(const QString& trackId)
{
    if (auto cached = lookup(trackId)) {
        return cached;
    }
    Result<std::optional<QByteArray>> stored = m_loader(trackId);
    if (!stored || !*stored) {
        return std::nullopt;
    }
    store(trackId, **stored);
    return *stored;
}

QFuture<std::optional<QByteArray>> WaveformPeaksCache::loadAsync(const QString& trackId)
{
    return QtConcurrent::run(&m_threads, [this, trackId] { return load(trackId); });
}

std::optional<QByteArray> WaveformPeaksCache::lookup(const QString& trackId)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_index.constFind(trackId);
    if (found == m_index.constEnd()) {
        return std::nullopt;
    }
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return (*found)->peaks;
}

void WaveformPeaksCache::store(const QString& trackId, const QByteArray& peaks)
{
    std::lock_guard lock(m_mutex);
    if (const auto found = m_index.constFind(trackId); found != m_index.constEnd()) {
        eraseLocked(*found);
    }
    if (peaks.size() > kCostLimit) {
        return;
    }
    m_entries.push_front(Entry{trackId, peaks});
    m_index.insert(trackId, m_entries.begin());
    m_cost += peaks.size();
    while (m_index.size() > kCountLimit || m_cost > kCostLimit) {
        eraseLocked(std::prev(m_entries.end()));
    }
}

void WaveformPeaksCache::eraseLocked(std::list<Entry>::iterator it)
{
    m_cost -= it->peaks.size();
    m_index.remove(it->trackId);
    m_entries.erase(it);
}

void WaveformPeaksCache::remove(const QString& trackId)
{
    std::lock_guard lock(m_mutex);
    if (const auto found = m_index.constFind(trackId); found != m_index.constEnd()) {
        eraseLocked(*found);
    }
}

void WaveformPeaksCache::removeAll()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_index.clear();
    m_cost = 0;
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
