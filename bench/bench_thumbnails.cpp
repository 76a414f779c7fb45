#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>

#include "storage/artwork_cache.h"
#include "support/bench_library.h"
#include "support/bench_process.h"

// The library table shows a thumbnail per row, decoded from the artwork file the import wrote
// (a JPEG at the cover's own size, often 3000x3000 from a download store). Scrolling through a
// large library must neither stall nor grow the process.
//
//   bench_thumbnails [benchmark flags]
//
// 1,000 covers of 3000x3000 pixels, made once with the ffmpeg executable (eight different
// pictures, hard-linked under 1,000 names, so every load reads and decodes a file), are loaded at
// the size of a table thumbnail (28 points at twice the pixel density) through the artwork
// loader and cache the views use. The figures: time per image, the peak resident memory of the
// process while the covers load, and the largest image a decode produced.
namespace {

using quelto::library::ArtworkCache;
using quelto::library::ArtworkLoader;

constexpr int kCoverCount = 1'000;
constexpr int kDistinctCovers = 8;
constexpr int kCoverSide = 3000;
const QSize kThumbnailPixels(56, 56);

struct Fixture {
    QTemporaryDir dir;
    QStringList relativePaths;  // to the library folder, as tracks store them
    QString error;
};

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        const QString artwork = made.dir.filePath(QStringLiteral("Artwork"));
        if (!made.dir.isValid() || !QDir().mkpath(artwork)) {
            made.error = QStringLiteral("cannot make a temporary folder");
            return made;
        }
        QStringList sources;
        for (int i = 0; i < kDistinctCovers; ++i) {
            // Noise makes the files as dense as photographed covers (a few MB each).
            const QString source = made.dir.filePath(QStringLiteral("cover%1.jpg").arg(i));
            const QString error = quelto::bench::runFfmpeg(
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=size=%1x%1").arg(kCoverSide), QStringLiteral("-vf"),
                 QStringLiteral("hue=h=%1,noise=alls=12:all_seed=%2").arg(i * 45).arg(i + 1),
                 QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"),
                 QStringLiteral("2"), source});
            if (!error.isEmpty()) {
                made.error = error;
                return made;
            }
            sources << source;
        }
        for (int i = 0; i < kCoverCount; ++i) {
            const QString relative = QStringLiteral("Artwork/T%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
            if (::link(QFile::encodeName(sources[i % kDistinctCovers]).constData(),
                       QFile::encodeName(made.dir.filePath(relative)).constData()) != 0) {
                made.error = QStringLiteral("cannot link %1").arg(relative);
                return made;
            }
            made.relativePaths << relative;
        }
        return made;
    }();
    return f;
}

bool ready(benchmark::State& state)
{
    if (!fixture().error.isEmpty()) {
        state.SkipWithError(fixture().error.toStdString().c_str());
        return false;
    }
    return true;
}

double mebibytes(qint64 kib) { return static_cast<double>(kib) / 1024.0; }

// The decoder the loader uses, noting the largest image it returned.
struct MeasuredDecoder {
    std::shared_ptr<std::atomic<qint64>> largestPixels = std::make_shared<std::atomic<qint64>>(0);

    QImage operator()(const QString& path, const QSize& target) const
    {
        QImage image = quelto::library::decodeArtworkFile(path, target);
        const qint64 pixels = qint64(image.width()) * image.height();
        qint64 seen = largestPixels->load();
        while (pixels > seen && !largestPixels->compare_exchange_weak(seen, pixels)) {
        }
        return image;
    }
};

// One decode after another on this thread: the cost of a single thumbnail.
void BM_DecodeCoverAtThumbnailSize(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    const QDir library(fixture().dir.path());
    int next = 0;
    for (auto _ : state) {
        const QImage image = quelto::library::decodeArtworkFile(
            library.filePath(fixture().relativePaths[next++ % kCoverCount]), kThumbnailPixels);
        if (image.isNull()) {
            state.SkipWithError("a cover did not decode");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeCoverAtThumbnailSize)->Unit(benchmark::kMillisecond)->Iterations(100);

// All 1,000 covers asked for at once, as a fast scroll does, through the loader and its cache;
// the time ends when the last image is in the cache.
void BM_LoadThousandThumbnails(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    qint64 peakKiB = 0;
    qint64 startKiB = 0;
    qint64 largestPixels = 0;
    int cached = 0;
    qint64 loadingMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ArtworkCache cache;
        MeasuredDecoder decoder;
        ArtworkLoader loader(cache, fixture().dir.path(), decoder);
        int arrived = 0;
        QObject::connect(&loader, &ArtworkLoader::imageReady, [&arrived] { ++arrived; });
        quelto::bench::resetPeakResident();
        startKiB = quelto::bench::peakResidentKiB().value_or(0);
        state.ResumeTiming();

        QElapsedTimer waited;
        waited.start();
        for (int i = 0; i < kCoverCount; ++i) {
            (void)loader.request(QStringLiteral("T%1").arg(i), fixture().relativePaths[i],
                                 kThumbnailPixels);
        }
        while (arrived < kCoverCount && waited.elapsed() < 600'000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }

        state.PauseTiming();
        loadingMs += waited.elapsed();
        loader.waitForIdle();
        QCoreApplication::processEvents();
        peakKiB = std::max(peakKiB, quelto::bench::peakResidentKiB().value_or(0));
        largestPixels = std::max(largestPixels, decoder.largestPixels->load());
        cached = cache.count();
        if (arrived != kCoverCount) {
            state.SkipWithError("not every cover arrived");
            return;
        }
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.SetItemsProcessed(state.iterations() * kCoverCount);
    state.counters["ms_per_image"] =
        static_cast<double>(loadingMs) / (static_cast<double>(kCoverCount) * state.iterations());
    state.counters["resident_before_MB"] = mebibytes(startKiB);
    state.counters["peak_MB"] = mebibytes(peakKiB);
    state.counters["maxrss_MB"] = mebibytes(usage.ru_maxrss);
    state.counters["largest_decode_px"] = static_cast<double>(largestPixels);
    state.counters["cached_images"] = cached;
}
BENCHMARK(BM_LoadThousandThumbnails)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runBenchmarksWithApplication(argc, argv); }
