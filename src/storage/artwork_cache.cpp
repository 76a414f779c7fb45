#include "storage/artwork_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QMutexLocker>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace quelto::library {

namespace {
constexpr qint64 kMaxArtworkFileBytes = 50 * 1000 * 1000;
}

ArtworkCache::ArtworkCache(int countLimit, qint64 costLimit)
    : m_countLimit(countLimit), m_costLimit(costLimit)
{
}

qint64 ArtworkCache::costOf(const QImage& image)
{
    return std::max<qint64>(1, qint64(image.width()) * image.height() * 4);
}

std::optional<QImage> ArtworkCache::find(const QString& trackId)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(trackId);
    if (it == m_entries.end()) {
        return std::nullopt;
    }
    m_lru.splice(m_lru.begin(), m_lru, it->lru);
    return it->image;
}

void ArtworkCache::insert(const QString& trackId, const QImage& image)
{
    const qint64 cost = costOf(image);
    QMutexLocker lock(&m_mutex);
    if (auto it = m_entries.find(trackId); it != m_entries.end()) {
        m_totalCost -= it->cost;
        m_lru.erase(it->lru);
        m_entries.erase(it);
    }
    if (cost > m_costLimit) {
        return;
    }
    m_lru.push_front(trackId);
    m_entries.insert(trackId, Entry{image, cost, m_lru.begin()});
    m_totalCost += cost;
    evictLocked();
}

void ArtworkCache::evictLocked()
{
    while (!m_lru.empty() && (m_entries.size() > m_countLimit || m_totalCost > m_costLimit)) {
        const QString oldest = m_lru.back();
        m_lru.pop_back();
        m_totalCost -= m_entries.value(oldest).cost;
        m_entries.remove(oldest);
    }
}

void ArtworkCache::remove(const QString& trackId)
{
    QMutexLocker lock(&m_mutex);
    ++m_generations[trackId];
    if (auto it = m_entries.find(trackId); it != m_entries.end()) {
        m_totalCost -= it->cost;
        m_lru.erase(it->lru);
        m_entries.erase(it);
    }
}

void ArtworkCache::clear()
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        ++m_generations[it.key()];
    }
    m_entries.clear();
    m_lru.clear();
    m_totalCost = 0;
}

int ArtworkCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

qint64 ArtworkCache::totalCost() const
{
    QMutexLocker lock(&m_mutex);
    return m_totalCost;
}

quint64 ArtworkCache::generation(const QString& trackId) const
{
    QMutexLocker lock(&m_mutex);
    return m_generations.value(trackId);
}

QImage decodeArtworkFile(const QString& absolutePath, const QSize& target)
{
    const QFileInfo info(absolutePath);
    if (!info.isFile() || info.size() > kMaxArtworkFileBytes) {
        return {};
    }
    QImageReader reader(absolutePath);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && target.isValid() && !target.isEmpty() &&
        (full.width() > target.width() || full.height() > target.height())) {
        // Scaled so the image still covers the target: the thumbnail fills its square.
        reader.setScaledSize(full.scaled(target, Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    return image.isNull() ? QImage() : image;
}

ArtworkLoader::ArtworkLoader(ArtworkCache& cache, QString libraryFolder, Decoder decoder,
                             QObject* parent)
    : QObject(parent),
      m_cache(cache),
      m_libraryFolder(std::move(libraryFolder)),
      m_decoder(std::move(decoder))
{
    m_pool.setMaxThreadCount(2);
}

ArtworkLoader::~ArtworkLoader()
{
    m_pool.waitForDone();
}

void ArtworkLoader::setLibraryFolder(const QString& folder)
{
    m_libraryFolder = folder;
    m_failed.clear();
}

QString ArtworkLoader::keyOf(const QString& trackId, const QString& artworkPath,
                             quint64 generation)
{
    return trackId + u'|' + artworkPath + u'|' + QString::number(generation);
}

std::optional<QImage> ArtworkLoader::request(const QString& trackId, const QString& artworkPath,
                                             const QSize& targetPixels, bool retry)
{
    if (artworkPath.isEmpty()) {
        return std::nullopt;
    }
    if (std::optional<QImage> cached = m_cache.find(trackId)) {
        return cached;
    }
    // Keyed by the cache's generation too: once the artwork was replaced (the same path, a new
    // file), neither a decode of the old file still running nor an old failure holds it back.
    const quint64 generation = m_cache.generation(trackId);
    const QString key = keyOf(trackId, artworkPath, generation);
    if (retry) {
        m_failed.remove(key);
    }
    if (m_libraryFolder.isEmpty() || m_inFlight.contains(key) || m_failed.contains(key)) {
        return std::nullopt;
    }
    m_inFlight.insert(key);
    const QString path = QDir(m_libraryFolder).filePath(artworkPath);
    const Decoder decoder = m_decoder;
    QFuture<QImage> decoded =
        QtConcurrent::run(&m_pool, [decoder, path, targetPixels] { return decoder(path, targetPixels); });
    decoded.then(this, [this, trackId, artworkPath, key, generation](const QImage& image) {
        m_inFlight.remove(key);
        if (image.isNull()) {
            m_failed.insert(key);
            return;
        }
        // The artwork was replaced or cleared while this decode ran: its image is stale.
        if (m_cache.generation(trackId) != generation) {
            return;
        }
        m_cache.insert(trackId, image);
        Q_EMIT imageReady(trackId, artworkPath);
    });
    return std::nullopt;
}

void ArtworkLoader::waitForIdle()
{
    m_pool.waitForDone();
}

}  // namespace quelto::library
