#pragma once

#include <functional>
#include <list>
#include <optional>

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace quelto::library {

// Decoded track artwork by track id, bounded to 500 images and 32 MiB of pixels (4 bytes a
// pixel), least recently used first out. Safe to use from any thread. Each image carries the
// version of the stored row it was decoded for (TrackList::rowVersion), so a view can tell an
// image of an older row from the current one whichever path rewrote the artwork; the library
// model also removes a track's entry when it replaces or clears that track's artwork itself.
class ArtworkCache {
public:
    static constexpr int kCountLimit = 500;
    static constexpr qint64 kCostLimit = 32 * 1024 * 1024;

    explicit ArtworkCache(int countLimit = kCountLimit, qint64 costLimit = kCostLimit);

    std::optional<QImage> find(const QString& trackId);
    struct Found {
        QImage image;
        quint64 version = 0;
    };
    // The image with the row version it was decoded for.
    std::optional<Found> findVersioned(const QString& trackId);
    // Stores with the image's cost (at least 1) and the row version it was decoded for. An
    // image costing more than the limit is not kept; an entry of a later version stays.
    void insert(const QString& trackId, const QImage& image, quint64 version = 0);
    // Forgets the entry when it was decoded for a version before `version`; the generation
    // stays. True when an entry went.
    bool dropOlderThan(const QString& trackId, quint64 version);
    // Forgets the entry; a decode started before this never stores its result.
    void remove(const QString& trackId);
    void clear();

    int count() const;
    qint64 totalCost() const;
    // Bumped by every remove of the id; loads compare it before storing.
    quint64 generation(const QString& trackId) const;

    // 4 bytes per pixel of the decoded image, at least 1.
    static qint64 costOf(const QImage& image);

private:
    struct Entry {
        QImage image;
        qint64 cost;
        quint64 version;
        std::list<QString>::iterator lru;
    };
    void evictLocked();

    mutable QMutex m_mutex;
    const int m_countLimit;
    const qint64 m_costLimit;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_lru;  // most recently used at the front
    QHash<QString, quint64> m_generations;
    qint64 m_totalCost = 0;
};

// Reads an artwork file into an image no larger than needed to fill `target` pixels (aspect
// kept, never enlarged). A null image when the file is missing, larger than 50 MB, or not an
// image. Runs on any thread; the loader never calls it on the GUI thread.
QImage decodeArtworkFile(const QString& absolutePath, const QSize& target);

// The pool of the artwork decodes that views start one at a time (the player bar's, the
// inspector's, their previews'). Like the loader's, its two threads decode at the background
// work's priority (kBackgroundNice), below the sound, the audio threads and the GUI thread, so
// that a cover decoded as a track starts never slows the sound. Lives as long as the process.
QThreadPool& artworkDecodePool();

using ArtworkDecoder = std::function<QImage(const QString& absolutePath, const QSize& target)>;

// `decoder` (decodeArtworkFile unless given) on artworkDecodePool(), at that priority.
QFuture<QImage> decodeArtworkFileAsync(const QString& absolutePath, const QSize& target,
                                       ArtworkDecoder decoder = {});

// Loads thumbnails for the views: a cache hit is answered at once, a miss starts one decode on
// the loader's own worker threads (at the background priority) and imageReady follows on the loader's
// thread. Paths are relative to the library folder (the folder that holds the database).
class ArtworkLoader final : public QObject {
    Q_OBJECT
public:
    using Decoder = ArtworkDecoder;

    ArtworkLoader(ArtworkCache& cache, QString libraryFolder, Decoder decoder = decodeArtworkFile,
                  QObject* parent = nullptr);
    ~ArtworkLoader() override;

    ArtworkCache& cache() { return m_cache; }
    QString libraryFolder() const { return m_libraryFolder; }
    void setLibraryFolder(const QString& folder);

    // The cached image for the track, if any; otherwise a decode starts (once per track and
    // path while it runs) and none is returned. An absent or empty path never touches the
    // cache or the disk. A load that found nothing is not tried again for the same track and
    // path until retry is asked for, so a view repainting a row does not read the disk again.
    //
    // With `rowVersion` (the row's TrackList::rowVersion) an image decoded for an earlier version
    // is stale: it is returned (and stays painted) while a decode for this version runs, which
    // then replaces it, or drops it when the file no longer gives an image.
    std::optional<QImage> request(const QString& trackId, const QString& artworkPath,
                                  const QSize& targetPixels, bool retry = false,
                                  std::optional<quint64> rowVersion = std::nullopt);

    // Waits for running decodes (for shutdown and tests).
    void waitForIdle();

Q_SIGNALS:
    // The cache's image of the track changed: a decode finished with an image, now in the
    // cache, or a stale image went because the file no longer gives one.
    void imageReady(const QString& trackId, const QString& artworkPath);

private:
    static QString keyOf(const QString& trackId, const QString& artworkPath, quint64 generation,
                         quint64 version);

    ArtworkCache& m_cache;
    QString m_libraryFolder;
    Decoder m_decoder;
    QThreadPool m_pool;
    QSet<QString> m_inFlight;
    QSet<QString> m_failed;
};

}  // namespace quelto::library
