#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include "import/artwork_encoder.h"
#include "import/ffmpeg_tag_reader.h"
#include "import/media_file_info.h"
#include "import/metadata_reader.h"
#include "import/partial_hash.h"
#include "import/taglib_reader.h"
#include "support/bench_library.h"
#include "support/bench_process.h"

// Reading tags is what an import spends its time on per file; the partial hash comes first for
// every file (the duplicate test needs it).
//
//   bench_metadata [benchmark flags]
//
// The files are made once with the ffmpeg executable in a temporary folder, outside the timed
// loops: 500 MP3s and 100 FLACs of 20 s, each with its own tags (title, artist, album, label,
// genre, year, BPM, key, track number) and a 600x600 JPEG cover, as a download store delivers
// them. Every file is read once before timing, so the figures are for a warm page cache. The
// reader is the one the app's import uses (TagLib and libavformat for MP3, two runs of the
// ffmpeg executable for FLAC).
namespace {

using quelto::import::MetadataReader;

constexpr int kMp3Count = 500;
constexpr int kFlacCount = 100;
// Outputs written by one ffmpeg run: each file costs a process start otherwise.
constexpr int kFilesPerFfmpegRun = 50;
constexpr qint64 kLargeFileBytes = 500LL * 1000 * 1000;

struct Fixture {
    QTemporaryDir dir;
    QStringList mp3s;
    QStringList flacs;
    QString error;
};

// One batch of `count` files named "<stem>NNN.<extension>" from `source` (an encoded file)
// and the cover, the audio copied, each with tags of its own.
QString writeTaggedCopies(const QString& dir, const QString& source, const QString& cover,
                          const QString& extension, int first, int count, QStringList& paths)
{
    QStringList arguments{QStringLiteral("-i"), source, QStringLiteral("-i"), cover};
    for (int i = first; i < first + count; ++i) {
        const QString path =
            QDir(dir).filePath(QStringLiteral("track%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(extension));
        arguments << QStringLiteral("-map") << QStringLiteral("0:a") << QStringLiteral("-map")
                  << QStringLiteral("1:v") << QStringLiteral("-c") << QStringLiteral("copy")
                  << QStringLiteral("-disposition:v") << QStringLiteral("attached_pic")
                  << QStringLiteral("-metadata:s:v") << QStringLiteral("comment=Cover (front)");
        const auto tag = [&](const char* key, const QString& value) {
            arguments << QStringLiteral("-metadata")
                      << QStringLiteral("%1=%2").arg(QLatin1String(key), value);
        };
        tag("title", QStringLiteral("Midnight Drive %1 (Extended Mix)").arg(i));
        tag("artist", QStringLiteral("Artist %1").arg(i % 37));
        tag("album", QStringLiteral("Album %1").arg(i / 12));
        tag(extension == QLatin1String("mp3") ? "publisher" : "label",
            QStringLiteral("Label %1").arg(i % 11));
        tag("genre", i % 2 ? QStringLiteral("Deep House") : QStringLiteral("Techno"));
        tag("date", QString::number(2000 + i % 25));
        tag(extension == QLatin1String("mp3") ? "TBPM" : "BPM", QString::number(118 + i % 12));
        tag(extension == QLatin1String("mp3") ? "TKEY" : "INITIALKEY",
            QStringLiteral("%1A").arg(1 + i % 12));
        tag("track", QString::number(1 + i % 12));
        if (extension == QLatin1String("mp3")) {
            arguments << QStringLiteral("-id3v2_version") << QStringLiteral("3");
        }
        arguments << path;
        paths << path;
    }
    return quelto::bench::runFfmpeg(arguments);
}

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        if (!made.dir.isValid()) {
            made.error = QStringLiteral("cannot make a temporary folder");
            return made;
        }
        const QString dir = made.dir.path();
        const QString cover = made.dir.filePath(QStringLiteral("cover.jpg"));
        const QString mp3 = made.dir.filePath(QStringLiteral("source.mp3"));
        const QString flac = made.dir.filePath(QStringLiteral("source.flac"));
        const QString lavfiAudio = QStringLiteral("sine=frequency=220:sample_rate=44100:duration=20");
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=600x600"), QStringLiteral("-frames:v"),
                          QStringLiteral("1"), cover},
              QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          lavfiAudio, QStringLiteral("-ac"), QStringLiteral("2"),
                          QStringLiteral("-b:a"), QStringLiteral("320k"), mp3},
              QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          lavfiAudio, QStringLiteral("-ac"), QStringLiteral("2"), flac}}) {
            if (QString error = quelto::bench::runFfmpeg(arguments); !error.isEmpty()) {
                made.error = error;
                return made;
            }
        }
        const struct {
            QString source;
            QString extension;
            int count;
            QStringList* paths;
        } kinds[] = {{mp3, QStringLiteral("mp3"), kMp3Count, &made.mp3s},
                     {flac, QStringLiteral("flac"), kFlacCount, &made.flacs}};
        for (const auto& kind : kinds) {
            for (int first = 0; first < kind.count; first += kFilesPerFfmpegRun) {
                if (QString error = writeTaggedCopies(dir, kind.source, cover, kind.extension, first,
                                                      kFilesPerFfmpegRun, *kind.paths);
                    !error.isEmpty()) {
                    made.error = error;
                    return made;
                }
            }
        }
        return made;
    }();
    return f;
}

const MetadataReader& reader()
{
    static const MetadataReader r(quelto::import::systemFfmpegLookup(), nullptr);
    return r;
}

// Reads every file once: warms the page cache and checks that the tags come back whole.
bool readAllChecked(benchmark::State& state, const QStringList& paths)
{
    for (const QString& path : paths) {
        const auto metadata = reader().extract(path);
        if (!metadata) {
            state.SkipWithError(
                QStringLiteral("%1: %2").arg(path, metadata.error().message).toStdString().c_str());
            return false;
        }
        if (!metadata->title || !metadata->artist || !metadata->bpm || !metadata->durationSeconds ||
            !metadata->artworkJPEGData) {
            state.SkipWithError(
                QStringLiteral("%1: tags, duration or cover missing").arg(path).toStdString().c_str());
            return false;
        }
    }
    return true;
}

void readFiles(benchmark::State& state, const QStringList& paths)
{
    if (!fixture().error.isEmpty()) {
        state.SkipWithError(fixture().error.toStdString().c_str());
        return;
    }
    if (!readAllChecked(state, paths)) {
        return;
    }
    for (auto _ : state) {
        for (const QString& path : paths) {
            auto metadata = reader().extract(path);
            benchmark::DoNotOptimize(metadata);
        }
    }
    // items_per_second is the figure: files read per second.
    state.SetItemsProcessed(state.iterations() * paths.size());
    state.counters["files"] = static_cast<double>(paths.size());
}

void BM_ReadMp3Tags(benchmark::State& state) { readFiles(state, fixture().mp3s); }
BENCHMARK(BM_ReadMp3Tags)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadFlacTags(benchmark::State& state) { readFiles(state, fixture().flacs); }
BENCHMARK(BM_ReadFlacTags)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The MP3 read by stage, over the same 500 files: where a slower read spends its time.
enum class Mp3Stage { ContainerDuration, TagLayer, ArtworkToJpeg, WholeReadOnThisThread };

void BM_Mp3ReadStage(benchmark::State& state)
{
    if (!fixture().error.isEmpty()) {
        state.SkipWithError(fixture().error.toStdString().c_str());
        return;
    }
    const auto stage = static_cast<Mp3Stage>(state.range(0));
    const QStringList& paths = fixture().mp3s;
    std::optional<QByteArray> cover;
    if (auto tags = quelto::import::readMediaTags(paths.front())) {
        for (const auto& item : tags->common) {
            if (item.data) {
                cover = item.data;
            }
        }
    }
    if (stage == Mp3Stage::ArtworkToJpeg && !cover) {
        state.SkipWithError("the MP3s carry no cover");
        return;
    }
    for (auto _ : state) {
        for (const QString& path : paths) {
            switch (stage) {
            case Mp3Stage::ContainerDuration:
                benchmark::DoNotOptimize(quelto::import::containerDuration(path));
                break;
            case Mp3Stage::TagLayer:
                benchmark::DoNotOptimize(quelto::import::readMediaTags(path));
                break;
            case Mp3Stage::ArtworkToJpeg:
                benchmark::DoNotOptimize(quelto::import::jpegData(*cover));
                break;
            case Mp3Stage::WholeReadOnThisThread:
                benchmark::DoNotOptimize(reader().readWithMediaLayer(path));
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
    constexpr const char* kLabels[] = {"container duration (libavformat)",
                                       "tags and cover bytes (TagLib)", "cover to JPEG",
                                       "whole read on the calling thread, no deadline"};
    state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_Mp3ReadStage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A 500 MB file: its two hashed windows hold real bytes, the rest is left sparse (the hash
// never reads it). Removed when the benchmark ends.
void BM_PartialHashOf500MBFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.wav"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot make the large file");
        return;
    }
    QByteArray window(static_cast<qsizetype>(quelto::import::kHashWindow), Qt::Uninitialized);
    QRandomGenerator random(42);
    random.fillRange(reinterpret_cast<quint32*>(window.data()), window.size() / 4);
    const bool written = file.write(window) == window.size() &&
                         file.seek(kLargeFileBytes - window.size()) &&
                         file.write(window) == window.size();
    file.close();
    if (!written) {
        state.SkipWithError("cannot write the large file");
        return;
    }
    std::optional<QString> first;
    for (auto _ : state) {
        auto hash = quelto::import::partialFileHash(path);
        if (!hash || hash->size != kLargeFileBytes || (first && hash->hash != *first)) {
            state.SkipWithError("the partial hash failed or changed");
            return;
        }
        first = hash->hash;
    }
    state.SetBytesProcessed(state.iterations() * 2 * quelto::import::kHashWindow);
    state.counters["file_MB"] = static_cast<double>(kLargeFileBytes) / 1e6;
}
BENCHMARK(BM_PartialHashOf500MBFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runBenchmarksWithApplication(argc, argv); }
