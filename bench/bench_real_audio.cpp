// The player on a real sound server: a private PulseAudio server with a null sink (as the
// RealAudio tests use), the app's PlaybackService over FfmpegAudioBackend and a real library,
// and what reaches the sink recorded from its monitor.
//
//   BM_FirstSound/wav, BM_FirstSound/flac: first_sound_ms, from the play request to the playback
//     service to the first frame that is not silent on the sink's monitor (goal: at most 150);
//     the median of ten starts, and first_sound_max_ms. It is counted in recorded frames from the
//     frame count at the request, so the recorder's own delay adds to it: an upper bound.
//   BM_PlayWhileAnalysing: 30 s of a tone played while the app's analysis queue analyses a batch
//     of generated files and every core is busy (one busy thread per core beside it, at the
//     analysis's priority); gaps (silent stretches of 10 ms or more inside the tone) and gap_ms
//     (goal: no gap).
//
// Without the server (pulseaudio, parec) the benchmark fails: it reports an error and the
// program exits with status 1. Note the machine's load average with the figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "analysis_queue_run.h"
#include "import/import_service.h"
#include "import/import_session_store.h"
#include "import/metadata_reader.h"
#include "import/import_minimum_duration.h"
#include "platform/ffmpeg_locator.h"
#include "platform/preferences.h"
#include "platform/thread_priority.h"
#include "playback/eq_tap_state.h"
#include "playback/ffmpeg_audio_backend.h"
#include "playback/playback_library.h"
#include "playback/playback_service.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "support/bench_process.h"
#include "support/pulse_daemon.h"

namespace quelto::bench {
namespace {

using testing_support::PulseDaemon;
using namespace Qt::StringLiterals;

constexpr int kRate = PulseDaemon::kSampleRate;
constexpr float kSilence = 1e-4f;
bool g_failed = false;

void fail(benchmark::State& state, const QString& message)
{
    g_failed = true;
    state.SkipWithError(message.toStdString().c_str());
}

// parec on the null sink's monitor for as long as the object lives, into a file read while it
// grows: interleaved float stereo at kRate.
class MonitorRecording {
public:
    explicit MonitorRecording(const PulseDaemon& daemon, const QString& path) : m_path(path)
    {
        QFile::remove(path);
        m_parec.setStandardInputFile(QProcess::nullDevice());
        m_parec.setStandardOutputFile(path);
        // Apart from the player in the scheduler, as the server is: the recorder is no part of
        // what is measured.
        m_parec.setChildProcessModifier([] { ::setsid(); });
        m_parec.start(u"parec"_s, {u"--device="_s + daemon.monitorSource(), u"--raw"_s,
                                   u"--format=float32le"_s, u"--rate=%1"_s.arg(kRate),
                                   u"--channels=2"_s, u"--latency-msec=5"_s});
        m_started = m_parec.waitForStarted(5000);
    }
    ~MonitorRecording()
    {
        m_parec.terminate();
        if (!m_parec.waitForFinished(3000)) {
            m_parec.kill();
            m_parec.waitForFinished(1000);
        }
    }

    bool started() const { return m_started && m_parec.state() == QProcess::Running; }
    // Frames recorded so far.
    qint64 frames() const { return QFileInfo(m_path).size() / qint64(2 * sizeof(float)); }
    // Frames [from, to) as left/right pairs.
    std::vector<float> read(qint64 from, qint64 to) const
    {
        QFile file(m_path);
        std::vector<float> samples;
        if (!file.open(QIODevice::ReadOnly) || to <= from ||
            !file.seek(from * qint64(2 * sizeof(float)))) {
            return samples;
        }
        const QByteArray bytes = file.read((to - from) * qint64(2 * sizeof(float)));
        samples.resize(static_cast<std::size_t>(bytes.size()) / sizeof(float));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
        return samples;
    }

private:
    QString m_path;
    QProcess m_parec;
    bool m_started = false;
};

bool audible(const float* frame) { return std::abs(frame[0]) > kSilence || std::abs(frame[1]) > kSilence; }

// The first audible frame at or after `from`, or -1.
qint64 firstAudible(const MonitorRecording& recording, qint64 from)
{
    const std::vector<float> samples = recording.read(from, recording.frames());
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        if (audible(&samples[i])) {
            return from + qint64(i / 2);
        }
    }
    return -1;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(500);
    }
    return true;
}

// A library in a temporary folder holding generated files, imported as the app imports them.
struct AudioLibrary {
    QTemporaryDir dir;
    std::unique_ptr<storage::DatabaseManager> database;
    std::unique_ptr<Preferences> preferences;
    std::vector<storage::Track> tracks;  // by file name
    QString error;

    const storage::Track* byName(const QString& name) const
    {
        for (const storage::Track& track : tracks) {
            if (QFileInfo(track.filePath).fileName() == name) {
                return &track;
            }
        }
        return nullptr;
    }
};

// Makes `files` (name, ffmpeg arguments after -i ... before the output) in a folder and imports
// that folder into a new library.
std::unique_ptr<AudioLibrary> makeLibrary(const std::vector<std::pair<QString, QStringList>>& files)
{
    auto library = std::make_unique<AudioLibrary>();
    const QString music = library->dir.filePath(u"music"_s);
    QDir().mkpath(music);
    for (const auto& [name, arguments] : files) {
        if (const QString error = runFfmpeg(arguments + QStringList{QDir(music).filePath(name)});
            !error.isEmpty()) {
            library->error = error;
            return library;
        }
    }
    library->database = std::make_unique<storage::DatabaseManager>(library->dir.filePath(u"library"_s));
    if (Result<void> opened = library->database->setup(); !opened) {
        library->error = opened.error().message;
        return library;
    }
    library->preferences = std::make_unique<Preferences>(library->dir.filePath(u"settings.json"_s));
    library->preferences->setValue(import::kMinimumDurationKey.toString(), u"off"_s);
    const import::MetadataReader reader(import::systemFfmpegLookup(), library->preferences.get());
    import::ImportSessionStore store;
    QThread worker;
    auto* service = new import::ImportService(*library->database, reader, *library->preferences, &store);
    service->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, service, &QObject::deleteLater);
    worker.start();
    QEventLoop loop;
    QObject::connect(service, &import::ImportService::importFinished, &loop,
                     [&](const import::ImportProgress&, bool) { loop.quit(); });
    store.followImportRun(service->requestImport({music}, library->database->artworkFolder()),
                          import::ImportProgress{});
    loop.exec();
    QCoreApplication::processEvents();
    worker.quit();
    worker.wait();
    auto tracks = library->database->pool()->read(
        [](SQLite::Database& db) { return storage::Track::fetchAllLight(db); });
    if (!tracks || tracks->size() != files.size()) {
        library->error = u"the import did not bring in every file"_s;
        return library;
    }
    library->tracks = std::move(*tracks);
    return library;
}

// The app's player over the library's database, on the system's default output (the private
// server's null sink).
std::unique_ptr<playback::PlaybackService> makePlayer(AudioLibrary& library,
                                                      std::shared_ptr<playback::EqTapState> tap)
{
    storage::DatabaseManager* database = library.database.get();
    return std::make_unique<playback::PlaybackService>(
        std::make_unique<playback::FfmpegAudioBackend>(tap), tap, *library.preferences,
        playback::makeDatabasePlaybackLibrary([database] { return database->pool(); }),
        playback::PlaybackService::Hooks{});
}

// The app's player and a recording of what it plays.
struct Listening {
    std::shared_ptr<playback::EqTapState> tap = std::make_shared<playback::EqTapState>();
    std::unique_ptr<playback::PlaybackService> player;
    std::unique_ptr<MonitorRecording> recording;

    bool start(benchmark::State& state, const PulseDaemon& daemon, AudioLibrary& library)
    {
        player = makePlayer(library, tap);
        recording = std::make_unique<MonitorRecording>(daemon, library.dir.filePath(u"monitor.raw"_s));
        if (!recording->started()) {
            fail(state, u"parec did not start"_s);
            return false;
        }
        return true;
    }
};

PulseDaemon* startServer(benchmark::State& state)
{
    QString error;
    PulseDaemon* daemon = PulseDaemon::shared(&error);
    if (daemon == nullptr) {
        fail(state, u"no private PulseAudio server: "_s + error);
        return nullptr;
    }
    if (QMediaDevices::defaultAudioOutput().id() != QByteArray(PulseDaemon::kSinkName)) {
        fail(state, u"the default output is not the private server's null sink"_s);
        return nullptr;
    }
    return daemon;
}

const QString kToneExpression = u"0.5*sin(2*PI*440*t)"_s;

QStringList toneArguments(double seconds, const QStringList& codec)
{
    return QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s,
                       u"aevalsrc=%1:s=%2:d=%3"_s.arg(kToneExpression).arg(kRate).arg(seconds),
                       u"-ac"_s, u"2"_s} +
           codec;
}

// From the play request to the first sound on the sink, for a local file of each format.
void BM_FirstSound(benchmark::State& state, const QString& format)
{
    PulseDaemon* daemon = startServer(state);
    if (daemon == nullptr) {
        return;
    }
    const QString name = u"tone."_s + format;
    const std::unique_ptr<AudioLibrary> library = makeLibrary(
        {{name, toneArguments(20, format == u"flac"_s ? QStringList{u"-c:a"_s, u"flac"_s}
                                                       : QStringList{})}});
    if (!library->error.isEmpty()) {
        fail(state, library->error);
        return;
    }
    const playback::PlaybackQueue queue = playback::makeQueue(library->tracks);
    Listening session;
    if (!session.start(state, *daemon, *library)) {
        return;
    }
    playback::PlaybackService* player = session.player.get();
    const MonitorRecording& recording = *session.recording;
    std::vector<double> figures;
    for (auto _ : state) {
        player->stop();
        // The sink is silent before each request.
        waitFor([] { return false; }, 400);
        const qint64 requestFrame = recording.frames();
        player->play(queue->front(), queue);
        qint64 first = -1;
        const bool heard = waitFor([&] { return (first = firstAudible(recording, requestFrame)) >= 0; },
                                   8000);
        if (!heard) {
            fail(state, u"no sound reached the sink within 8 s"_s);
            return;
        }
        figures.push_back(double(first - requestFrame) * 1000.0 / kRate);
        state.SetIterationTime(figures.back() / 1000.0);
    }
    player->stop();
    std::sort(figures.begin(), figures.end());
    state.counters["first_sound_ms"] = figures[figures.size() / 2];
    state.counters["first_sound_max_ms"] = figures.back();
}

// Keeps every core busy until stopped, as an analysis that used every core would: one busy
// thread per core in this process, each at the priority the app's analysis workers take.
class BusyCores {
public:
    BusyCores()
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            m_threads.emplace_back([this] {
                lowerCurrentThreadPriority();
                volatile std::uint64_t spin = 0;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    spin = spin + 1;
                }
            });
        }
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    std::size_t count() const { return m_threads.size(); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

struct Gaps {
    int count = 0;
    double totalMs = 0;
    double longestMs = 0;
};

// Silent stretches of 10 ms or more between the first and the last audible frame.
Gaps gapsIn(const std::vector<float>& samples)
{
    const std::size_t frames = samples.size() / 2;
    std::size_t first = 0;
    while (first < frames && !audible(&samples[2 * first])) {
        ++first;
    }
    std::size_t last = frames;
    while (last > first && !audible(&samples[2 * (last - 1)])) {
        --last;
    }
    Gaps gaps;
    constexpr std::size_t kShortest = kRate / 100;
    std::size_t run = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (i < last && !audible(&samples[2 * i])) {
            ++run;
            continue;
        }
        if (run >= kShortest) {
            const double ms = double(run) * 1000.0 / kRate;
            ++gaps.count;
            gaps.totalMs += ms;
            gaps.longestMs = std::max(gaps.longestMs, ms);
        }
        run = 0;
    }
    return gaps;
}

// 30 s of a tone while the analysis queue works through generated files and every core is busy.
void BM_PlayWhileAnalysing(benchmark::State& state)
{
    constexpr int kPlaySeconds = 30;
    constexpr int kAnalysedFiles = 38;
    PulseDaemon* daemon = startServer(state);
    if (daemon == nullptr) {
        return;
    }
    const Result<QString> ffmpeg = FfmpegLocator::locate();
    if (!ffmpeg) {
        fail(state, ffmpeg.error().message);
        return;
    }
    std::vector<std::pair<QString, QStringList>> files;
    files.push_back({u"played.wav"_s, toneArguments(kPlaySeconds + 15, {})});
    for (int i = 0; i < kAnalysedFiles; ++i) {
        // Noise and a pulsing tone, so every analysis stage has work; a third of them FLAC.
        const QString expression =
            u"(0.3*random(%1)-0.15)+0.4*sin(2*PI*%2*t)*(0.5+0.5*sin(4*PI*t))"_s.arg(i).arg(60 + i * 7);
        files.push_back({u"analysed-%1.%2"_s.arg(i, 2, 10, QLatin1Char('0')).arg(i % 3 == 0 ? u"flac"_s : u"wav"_s),
                         {u"-f"_s, u"lavfi"_s, u"-i"_s,
                          u"aevalsrc=%1:s=44100:d=150"_s.arg(expression), u"-ac"_s, u"2"_s}});
    }
    for (auto _ : state) {
        const std::unique_ptr<AudioLibrary> library = makeLibrary(files);
        if (!library->error.isEmpty()) {
            fail(state, library->error);
            return;
        }
        const storage::Track* played = library->byName(u"played.wav"_s);
        // Only the played file is kept out of the queue: it counts as analysed.
        auto marked = library->database->pool()->write([played](SQLite::Database& db) -> Result<void> {
            SQLite::Statement update(db, "UPDATE tracks SET analysis_status = 'completed' WHERE id = ?");
            update.bind(1, played->id.value.toStdString());
            update.exec();
            return {};
        });
        if (!marked) {
            fail(state, marked.error().message);
            return;
        }
        const playback::PlaybackQueue queue = playback::makeQueue(std::vector<storage::Track>{*played});
        Listening session;
        if (!session.start(state, *daemon, *library)) {
            return;
        }
        playback::PlaybackService* player = session.player.get();
        const MonitorRecording& recording = *session.recording;

        const QString staging = library->dir.filePath(u"staging"_s);
        QDir().mkpath(staging);
        AnalysisQueueOptions options;
        options.ffmpegPath = *ffmpeg;
        options.stagingFolder = staging;
        options.idleWatch = std::chrono::milliseconds(0);

        // Playback starts once the queue is under way and the cores are busy; the recording of
        // the played stretch is taken while the queue still runs.
        std::unique_ptr<BusyCores> busy;
        std::size_t busyLoops = 0;
        qint64 playFrom = -1;
        qint64 playTo = -1;
        bool queueRunning = true;
        QElapsedTimer clock;
        clock.start();
        QTimer starter;
        starter.setSingleShot(true);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            busy = std::make_unique<BusyCores>();
            busyLoops = busy->count();
            playFrom = recording.frames();
            player->play(queue->front(), queue);
        });
        starter.start(3000);
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (playFrom >= 0 && playTo < 0 &&
                recording.frames() - playFrom >= qint64(kPlaySeconds + 2) * kRate) {
                playTo = recording.frames();
                state.counters["queue_busy_through_playback"] = queueRunning ? 1 : 0;
                busy.reset();
                player->stop();
            }
        });
        watcher.start(50);
        auto app = static_cast<TimerCountingApplication*>(QCoreApplication::instance());
        const QJsonObject figures = runAnalysisQueue(library->database->pool(),
                                                     *library->preferences, *app, options);
        queueRunning = false;
        waitFor([&] { return playTo >= 0; }, 120000);
        busy.reset();
        if (playTo < 0) {
            fail(state, u"playback never reached 30 s"_s);
            return;
        }
        const std::vector<float> samples = recording.read(playFrom, playTo);
        const Gaps gaps = gapsIn(samples);
        const qint64 firstSound = firstAudible(recording, playFrom);
        state.counters["first_sound_under_load_ms"] =
            firstSound < 0 ? -1.0 : double(firstSound - playFrom) * 1000.0 / kRate;
        state.counters["gaps"] = gaps.count;
        state.counters["gap_ms"] = gaps.totalMs;
        state.counters["longest_gap_ms"] = gaps.longestMs;
        state.counters["busy_loops"] = double(busyLoops);
        state.counters["tracks_analysed"] = figures.value(u"completed"_s).toDouble();
        state.counters["analysis_seconds"] = figures.value(u"seconds"_s).toDouble();
    }
}

BENCHMARK_CAPTURE(BM_FirstSound, wav, u"wav"_s)
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstSound, flac, u"flac"_s)
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayWhileAnalysing)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quelto::bench

int main(int argc, char** argv)
{
    quelto::bench::TimerCountingApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quelto::testing_support::PulseDaemon::stopShared();
    return quelto::bench::g_failed ? 1 : 0;
}
