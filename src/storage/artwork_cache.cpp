/*
 * Keeps decoded cover images in memory and fills that store from image files on background
 * threads. A request answers at once with what the cache holds and, if that is missing or older
 * than the row, starts a decode whose result is inserted and then announced by a signal. Two
 * numbers guard against late results: the row's version orders images of one track, and the
 * cache's generation tells a running decode that the artwork was removed meanwhile. The cache
 * locks its own state; the loader's sets have no lock.
 */
#include "storage/artwork_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QMutexLocker>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/context_await.h"
#include "platform/thread_priority.h"

namespace quelto::library {

namespace {

// Compared with "greater than", so a file of exactly this size is still decoded.
constexpr qint64 kMaxArtworkFileBytes = 50 * 1000 * 1000;
// Applies to each pool separately: the shared one and the one in every loader.
constexpr int kDecodeThreads = 2;

// A decode runs at the background work's priority: below the sound and the GUI, beside the
// analysis. The system's idle class would have starved every cover while an import's analysis
// kept the processors busy.
QImage decodeInBackground(const ArtworkDecoder& decoder, const QString& path,
                          const QSize& target)
{
    // Must run inside the job, as it acts on the calling thread; called from the starter it would
    // lower that one instead.
    lowerCurrentThreadPriority();
    return decoder(path, target);
}

}  // namespace

ArtworkCache::ArtworkCache(int countLimit, qint64 costLimit)
    : m_countLimit(countLimit), m_costLimit(costLimit)
{
}

// Counts four bytes a pixel whatever the image's format: 200 by 100 costs 80,000. Widening to 64
// bits before multiplying avoids int overflow, and a null image still costs 1.
qint64 ArtworkCache::costOf(const QImage& image)
{
    return std::max<qint64>(1, qint64(image.width()) * image.height() * 4);
}

std::optional<QImage> ArtworkCache::find(const QString& trackId)
{
    std::optional<Found> found = findVersioned(trackId);
    return found ? std::optional<QImage>(std::move(found->image)) : std::nullopt;
}

std::optional<ArtworkCache::Found> ArtworkCache::findVersioned(const QString& trackId)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(trackId);
    if (it == m_entries.end()) {
        return std::nullopt;
    }
    // A lookup also reorders the list, so reading needs the lock too. Splicing moves the node
    // without invalidating the iterator stored in the entry.
    m_lru.splice(m_lru.begin(), m_lru, it->lru);
    return Found{it->image, it->version};
}

// An equal version replaces the entry; only a newer one is kept.
void ArtworkCache::insert(const QString& trackId, const QImage& image, quint64 version)
{
    const qint64 cost = costOf(image);
    QMutexLocker lock(&m_mutex);
    if (auto it = m_entries.find(trackId); it != m_entries.end()) {
        if (it->version > version) {
            return;  // a decode for a later row finished first
        }
        m_totalCost -= it->cost;
        m_lru.erase(it->lru);
        m_entries.erase(it);
    }
    // Checked after the old entry is gone: an image too big for the whole cache leaves the track
    // with none, rather than with its former image.
    if (cost > m_costLimit) {
        return;
    }
    m_lru.push_front(trackId);
    m_entries.insert(trackId, Entry{image, cost, version, m_lru.begin()});
    m_totalCost += cost;
    evictLocked();
}

// The caller must hold the mutex. The newest entry sits at the front and goes last: with a cost
// limit of 100, entries of 60 and then 50 total 110, so the 60 is dropped and 50 remains.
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
    // Raised even when nothing is cached, so that a first decode still running is discarded as
    // well.
    ++m_generations[trackId];
    if (auto it = m_entries.find(trackId); it != m_entries.end()) {
        m_totalCost -= it->cost;
        m_lru.erase(it->lru);
        m_entries.erase(it);
    }
}

// Returns true only if an entry was removed: one of version 3 goes for version 5, but stays for
// version 3. The generation is left as it is.
bool ArtworkCache::dropOlderThan(const QString& trackId, quint64 version)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_entries.find(trackId);
    if (it == m_entries.end() || it->version >= version) {
        return false;
    }
    m_totalCost -= it->cost;
    m_lru.erase(it->lru);
    m_entries.erase(it);
    return true;
}

void ArtworkCache::clear()
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // Has to come before the entries are cleared, as they supply the keys. The counters are
        // kept, since one starting again from 0 could match an old decode.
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
    // A track never removed reads as 0, without a counter being added.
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
    // A 1000 by 500 image for a 200 by 200 target is read at 400 by 200. One that exceeds the
    // target in neither direction, or whose size the reader can't tell in advance, is read in
    // full.
    if (full.isValid() && target.isValid() && !target.isEmpty() &&
        (full.width() > target.width() || full.height() > target.height())) {
        // Scaled so the image still covers the target: the thumbnail fills its square.
        reader.setScaledSize(full.scaled(target, Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    return image.isNull() ? QImage() : image;
}

QThreadPool& artworkDecodePool()
{
    // Never destroyed: the process may end while a decode runs.
    static QThreadPool* const pool = [] {
        auto* decodes = new QThreadPool;
        decodes->setMaxThreadCount(kDecodeThreads);
        return decodes;
    }();
    return *pool;
}

QFuture<QImage> decodeArtworkFileAsync(const QString& absolutePath, const QSize& target,
                                       ArtworkDecoder decoder)
{
    if (!decoder) {
        decoder = decodeArtworkFile;
    }
    // Captures copies, so the caller's arguments may be gone by the time the job starts.
    return QtConcurrent::run(&artworkDecodePool(), [absolutePath, target, decoder] {
        return decodeInBackground(decoder, absolutePath, target);
    });
}

ArtworkLoader::ArtworkLoader(ArtworkCache& cache, QString libraryFolder, Decoder decoder,
                             QObject* parent)
    : QObject(parent),
      m_cache(cache),
      m_libraryFolder(std::move(libraryFolder)),
      m_decoder(std::move(decoder))
{
    m_pool.setMaxThreadCount(kDecodeThreads);
}

ArtworkLoader::~ArtworkLoader()
{
    // Blocks until queued and running decodes have finished.
    m_pool.waitForDone();
}

void ArtworkLoader::setLibraryFolder(const QString& folder)
{
    m_libraryFolder = folder;
    // The keys hold only the relative path, so a failure in the former folder would block the same
    // path in the new one.
    m_failed.clear();
}

QString ArtworkLoader::keyOf(const QString& trackId, const QString& artworkPath,
                             quint64 generation, quint64 version)
{
    return trackId + u'|' + artworkPath + u'|' + QString::number(generation) + u'|' +
           QString::number(version);
}

// Call it from the thread on which the continuation below runs, as both use m_inFlight and
// m_failed. An empty result means there is nothing to show yet.
std::optional<QImage> ArtworkLoader::request(const QString& trackId, const QString& artworkPath,
                                             const QSize& targetPixels, bool retry,
                                             std::optional<quint64> rowVersion)
{
    if (artworkPath.isEmpty()) {
        return std::nullopt;
    }
    std::optional<QImage> stale;
    if (std::optional<ArtworkCache::Found> cached = m_cache.findVersioned(trackId)) {
        // Without a row version any cached image will do. With a cached version 3 and a row at 5,
        // the old image is returned and a decode starts.
        if (!rowVersion || cached->version >= *rowVersion) {
            return std::move(cached->image);
        }
        stale = std::move(cached->image);  // an older row's: shown until this one is ready
    }
    const quint64 version = rowVersion.value_or(0);
    // Keyed by the cache's generation and the row's version too: once the artwork was
    // replaced (the same path, a new file), neither a decode of the old file still running nor
    // an old failure holds it back.
    const quint64 generation = m_cache.generation(trackId);
    const QString key = keyOf(trackId, artworkPath, generation, version);
    if (retry) {
        m_failed.remove(key);
    }
    if (m_libraryFolder.isEmpty() || m_inFlight.contains(key) || m_failed.contains(key)) {
        return stale;
    }
    m_inFlight.insert(key);
    const QString path = QDir(m_libraryFolder).filePath(artworkPath);
    // Copied so that the job never reaches into the loader from a pool thread.
    const Decoder decoder = m_decoder;
    QFuture<QImage> decoded =
        QtConcurrent::run(&m_pool, [decoder, path, targetPixels] {
            return decodeInBackground(decoder, path, targetPixels);
        });
    thenOn(this, decoded, [this, trackId, artworkPath, key, generation, version](const QImage& image) {
        // Done first, for every outcome: a key left behind would block later requests for it.
        m_inFlight.remove(key);
        if (image.isNull()) {
            // Remembered until a retry, a folder change, or a new generation or version gives
            // another key.
            m_failed.insert(key);
            // The row now names a file that gives no image: an older row's image goes too.
            if (m_cache.dropOlderThan(trackId, version)) {
                Q_EMIT imageReady(trackId, artworkPath);
            }
            return;
        }
        // The artwork was replaced or cleared while this decode ran: its image is stale.
        if (m_cache.generation(trackId) != generation) {
            return;
        }
        // Inserted before the signal, so that a receiver asking again straight away can find it.
        m_cache.insert(trackId, image, version);
        Q_EMIT imageReady(trackId, artworkPath);
    });
    return stale;
}

void ArtworkLoader::waitForIdle()
{
    m_pool.waitForDone();
}

}  // namespace quelto::library
