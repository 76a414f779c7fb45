#include <gtest/gtest.h>

#include <atomic>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "storage/artwork_cache.h"

#include "platform/thread_priority.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

QImage solid(int w, int h, QColor c = Qt::red)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

TEST(ArtworkCache, KeepsWithinCountAndCostDroppingTheLeastRecentlyUsed)
{
    ArtworkCache cache(3, 4 * 100 * 3);  // three 10x10 images by cost and by count
    cache.insert(u"a"_s, solid(10, 10));
    cache.insert(u"b"_s, solid(10, 10));
    cache.insert(u"c"_s, solid(10, 10));
    ASSERT_TRUE(cache.find(u"a"_s));  // a is now the most recent
    cache.insert(u"d"_s, solid(10, 10));
    EXPECT_FALSE(cache.find(u"b"_s));
    EXPECT_TRUE(cache.find(u"a"_s));
    EXPECT_EQ(cache.count(), 3);
    cache.insert(u"big"_s, solid(10, 20));  // cost 800: two others must go
    EXPECT_LE(cache.totalCost(), 1200);
    EXPECT_TRUE(cache.find(u"big"_s));
    cache.insert(u"huge"_s, solid(40, 40));
    EXPECT_FALSE(cache.find(u"huge"_s)) << "larger than the whole budget";
}

TEST(ArtworkCache, CostIsFourBytesAPixelAndRemoveBumpsTheGeneration)
{
    EXPECT_EQ(ArtworkCache::costOf(solid(1000, 1000)), 4000000);
    EXPECT_EQ(ArtworkCache::costOf(QImage()), 1);
    ArtworkCache cache;
    EXPECT_EQ(cache.generation(u"t"_s), 0u);
    cache.remove(u"t"_s);  // absent: no error
    EXPECT_EQ(cache.generation(u"t"_s), 1u);
}

class ArtworkLoaderTest : public testing::Test {
protected:
    QTemporaryDir library;
    ArtworkCache cache;
    std::atomic<int> decodes{0};
    std::atomic<int> decodesOnGuiThread{0};
    std::atomic<int> decodesAboveBackground{0};
    QThread* gui = QThread::currentThread();

    ArtworkLoader::Decoder countingDecoder()
    {
        return [this](const QString& path, const QSize& target) {
            ++decodes;
            if (QThread::currentThread() == gui) ++decodesOnGuiThread;
            if (currentThreadNice() < kBackgroundNice) ++decodesAboveBackground;
            return decodeArtworkFile(path, target);
        };
    }
    void writeJpeg(const QString& relative, int w = 64, int h = 32)
    {
        QDir(library.path()).mkpath(u"artwork"_s);
        ASSERT_TRUE(solid(w, h, Qt::blue).save(library.filePath(relative), "JPG"));
    }
    // Lets finished decodes report back.
    void settle(ArtworkLoader& loader)
    {
        loader.waitForIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(ArtworkLoaderTest, NoPathNeverTouchesCacheOrDisk)
{
    ArtworkLoader loader(cache, library.path(), countingDecoder());
    cache.insert(u"T1"_s, solid(4, 4));
    EXPECT_FALSE(loader.request(u"T1"_s, QString(), {56, 56}));
    settle(loader);
    EXPECT_EQ(decodes, 0);
}

TEST_F(ArtworkLoaderTest, DecodesOffTheGuiThreadOnceAndThenServesTheCache)
{
    writeJpeg(u"artwork/T1.jpg"_s, 400, 200);
    ArtworkLoader loader(cache, library.path(), countingDecoder());
    QSignalSpy ready(&loader, &ArtworkLoader::imageReady);
    EXPECT_FALSE(loader.request(u"T1"_s, u"artwork/T1.jpg"_s, {56, 56}));
    EXPECT_FALSE(loader.request(u"T1"_s, u"artwork/T1.jpg"_s, {56, 56})) << "one decode at a time";
    settle(loader);
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(decodesOnGuiThread, 0);
    EXPECT_EQ(decodesAboveBackground, 0) << "a thumbnail never takes a processor the sound wants";
    const std::optional<QImage> image = loader.request(u"T1"_s, u"artwork/T1.jpg"_s, {56, 56});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(112, 56)) << "scaled to cover the square, aspect kept";
    EXPECT_EQ(decodes, 1);
    QFile::remove(library.filePath(u"artwork/T1.jpg"_s));
    EXPECT_TRUE(loader.request(u"T1"_s, u"artwork/T1.jpg"_s, {56, 56})) << "cache before disk";
}

TEST_F(ArtworkLoaderTest, MissingOrBrokenFilesCacheNothingAndAreCheckedAgainOnRetry)
{
    ArtworkLoader loader(cache, library.path(), countingDecoder());
    loader.request(u"T2"_s, u"artwork/T2.jpg"_s, {56, 56});
    settle(loader);
    loader.request(u"T2"_s, u"artwork/T2.jpg"_s, {56, 56});  // a repaint: no second look
    settle(loader);
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(cache.count(), 0);

    writeJpeg(u"artwork/T2.jpg"_s);
    loader.request(u"T2"_s, u"artwork/T2.jpg"_s, {56, 56}, /*retry=*/true);
    settle(loader);
    EXPECT_TRUE(cache.find(u"T2"_s));

    QDir(library.path()).mkpath(u"artwork"_s);
    QFile text(library.filePath(u"artwork/T3.jpg"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    loader.request(u"T3"_s, u"artwork/T3.jpg"_s, {56, 56});
    settle(loader);
    EXPECT_FALSE(cache.find(u"T3"_s));
}

TEST_F(ArtworkLoaderTest, ADecodeThatOutlivesAnArtworkChangeIsDropped)
{
    writeJpeg(u"artwork/T4.jpg"_s);
    std::atomic<bool> release{false};
    ArtworkLoader loader(cache, library.path(), [&](const QString& path, const QSize& target) {
        while (!release) QThread::msleep(1);
        return decodeArtworkFile(path, target);
    });
    QSignalSpy ready(&loader, &ArtworkLoader::imageReady);
    loader.request(u"T4"_s, u"artwork/T4.jpg"_s, {56, 56});
    cache.remove(u"T4"_s);  // the library model replaced the artwork meanwhile
    release = true;
    settle(loader);
    EXPECT_EQ(ready.count(), 0);
    EXPECT_FALSE(cache.find(u"T4"_s));
}

// An image decoded for an earlier version of the track's row stays shown while the file is
// decoded again for the row's new version, which then replaces it; a later image serves an
// earlier version; a file that no longer gives an image takes the earlier image away.
TEST_F(ArtworkLoaderTest, ANewRowVersionDecodesAgainShowingTheEarlierImageMeanwhile)
{
    const QString path = u"artwork/T5.jpg"_s;
    writeJpeg(path);  // blue
    ArtworkLoader loader(cache, library.path(), countingDecoder());
    QSignalSpy ready(&loader, &ArtworkLoader::imageReady);
    const auto blue = [](const std::optional<QImage>& image) {
        return image && image->pixelColor(image->rect().center()).blue() > 200;
    };
    const auto red = [](const std::optional<QImage>& image) {
        return image && image->pixelColor(image->rect().center()).red() > 200;
    };
    loader.request(u"T5"_s, path, {56, 56}, false, 7);
    settle(loader);
    EXPECT_TRUE(blue(loader.request(u"T5"_s, path, {56, 56}, false, 7)));
    EXPECT_EQ(decodes, 1);

    // Whatever wrote the row rewrote the file at the same path.
    ASSERT_TRUE(solid(64, 32, Qt::red).save(library.filePath(path), "JPG"));
    EXPECT_TRUE(blue(loader.request(u"T5"_s, path, {56, 56}, false, 9))) << "shown meanwhile";
    settle(loader);
    EXPECT_EQ(decodes, 2);
    EXPECT_EQ(ready.count(), 2);
    EXPECT_TRUE(red(cache.find(u"T5"_s)));
    EXPECT_TRUE(red(loader.request(u"T5"_s, path, {56, 56}, false, 8)));
    EXPECT_TRUE(red(loader.request(u"T5"_s, path, {56, 56})));
    EXPECT_EQ(decodes, 2);

    ASSERT_TRUE(QFile::remove(library.filePath(path)));
    loader.request(u"T5"_s, path, {56, 56}, false, 11);
    settle(loader);
    EXPECT_FALSE(cache.find(u"T5"_s));
    EXPECT_EQ(ready.count(), 3) << "the rows of the track are painted again";
}

// The views' one-off decodes (the player bar's, the inspector's, their previews') run off the
// GUI thread at the background work's priority: a cover decoded as a track starts never takes
// a processor from the sound, the audio threads or the GUI thread.
TEST(ArtworkDecode, AsyncDecodesRunOffTheGuiThreadAtTheBackgroundPriority)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"cover.jpg"_s);
    ASSERT_TRUE(solid(400, 200).save(path, "JPG"));
    // Polled: a wait on the future would run a job that has not started on this thread.
    const auto finished = [](const auto& future) {
        for (int i = 0; i < 5000 && !future.isFinished(); ++i) {
            QThread::msleep(1);
        }
        return future.isFinished();
    };
    QFuture<QImage> decoded = decodeArtworkFileAsync(path, {56, 56});
    ASSERT_TRUE(finished(decoded));
    EXPECT_EQ(decoded.result().size(), QSize(112, 56)) << "scaled to cover the square, aspect kept";

    QThread* gui = QThread::currentThread();
    std::atomic<bool> below{false};
    QFuture<QImage> watched = decodeArtworkFileAsync(path, {56, 56}, [&](const QString& file, const QSize& target) {
        below = QThread::currentThread() != gui && currentThreadNice() >= kBackgroundNice;
        return decodeArtworkFile(file, target);
    });
    ASSERT_TRUE(finished(watched));
    EXPECT_TRUE(below);
}

TEST(ArtworkDecode, RefusesFilesOverFiftyMegabytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.jpg"_s);
    ASSERT_TRUE(solid(8, 8).save(path, "JPG"));
    EXPECT_FALSE(decodeArtworkFile(path, {8, 8}).isNull());
    QFile f(path);
    ASSERT_TRUE(f.resize(50 * 1000 * 1000 + 1));
    EXPECT_TRUE(decodeArtworkFile(path, {8, 8}).isNull());
}

}  // namespace
}  // namespace quelto::library
