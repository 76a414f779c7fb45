// The player on a real sound server: a private PulseAudio server with a null sink (as the
// RealAudio tests use), the app's PlaybackService over FfmpegAudioBackend and a real library,
// and what reaches the sink recorded from its monitor. Every time is counted in recorded frames
// from the frame count at the request, so the recorder's own delay adds to it: an upper bound.
//
//   BM_FirstSound/wav, BM_FirstSound/flac: first_sound_ms, from the play request to the playback
//     service to the first frame that is not silent on the sink's monitor (goal: at most 150);
//     the median of ten starts, and first_sound_max_ms.
//   BM_FirstSound/flac_cover: the same for a FLAC carrying a 3000×3000 PNG cover, as
//     first_sound_cover_ms and first_sound_cover_max_ms (goal: at most 150).
//   BM_FirstSoundCold: first_sound_cold_ms, the same for the first play of a fresh player made
//     just after the sound server came up, with no connection to it left from before: the
//     server is restarted before each of five starts; the median, and first_sound_cold_max_ms
//     (goal: at most 150).
//   BM_PlayWhileAnalysing: 30 s of a tone played through the playback service, with a band
//     soloed so that the tap filters every frame, while the app's analysis queue analyses a
//     batch of generated files, the library model takes in their results and a table of its rows
//     is read again at each change, as the Library view repaints them, and two busy loops per
//     core run at the app's own priority, each a process of its own, as another program's load
//     would; gaps (silent stretches of 10 ms or more inside the tone), gap_ms,
//     longest_gap_ms and first_gap_at_ms (from the first sound; -1 without a gap) (goal: no
//     gap).
//   BM_SeekHeard: heard_ms, from the seek request to the playback service to the first 5 ms of
//     the recording that carry the new position's tone (a file of 440 Hz, then 1000 Hz; each
//     window weighed by a Goertzel filter per tone); seeks back and forth between the sections,
//     the median of ten and heard_max_ms (goal: at most 150).
//   BM_BandChangeHeard: heard_ms, from the band-solo request (toggleSoloBand) to the first 5 ms
//     of the recording that carry the soloed band alone: a file of 440 Hz and 8000 Hz, the band
//     that holds 440 Hz soloed, the 8000 Hz tone 30 dB down or more while 440 Hz still sounds;
//     the median of ten and heard_max_ms (goal: at most 150); unsolo_heard_ms, until the high
//     tone is back, for information.
//   BM_PlayUnderOverload: 60 s of music through the app's playback path and, at the same time on
//     a null sink of its own, the same 60 s through a plain client (a libpulse playback stream of
//     its own with the app's buffer attributes, fed the same decoded frames from memory on its
//     own thread), while four busy loops per core of another program run at this process's
//     priority and the app imports and analyses files in this process; each client's dropouts
//     (stretches of 1 ms or more of digital zero on its sink's monitor inside the music, which
//     has none) as app_gaps and plain_gaps, their longest as app_gap_ms and plain_gap_ms,
//     busy_loops, and the machine's load average when the clients start (load_at_start) (goal:
//     no more app gaps than plain gaps, and none when the plain client has none).
//     QUELTO_BENCH_OVERLOAD_SECONDS plays less, for trying it out. It overloads the machine for
//     about two minutes, so bench/run_all.sh leaves it out unless QUELTO_BENCH_OVERLOAD=1.
//
// Without the server (pulseaudio, parec) the benchmark fails: it reports an error and the
// program exits with status 1. Run it at the normal priority (nice 0, as `make bench` does), and
// note the machine's load average with the figures.

// Before anything that includes analysis/decode_pass.h: that header's analysis::CancelToken
// would otherwise take the place of quelto::CancelToken in the library model's interface.
#include "library/library_view_model.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include <pulse/pulseaudio.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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
#include "library/library_table_model.h"
#include "library/track_list.h"
#include "platform/ffmpeg_locator.h"
#include "platform/preferences.h"
#include "playback/eq_tap_state.h"
#include "playback/ffmpeg_audio_backend.h"
#include "playback/playback_decoder.h"
#include "playback/playback_library.h"
#include "playback/playback_service.h"
#include "playback/pulse_audio_output.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"
#include "support/bench_library.h"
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

using testing_support::MonitorRecording;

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

// Makes `files` (name, ffmpeg arguments after -i ... before the output) in `folder`; empty when
// every one was made, else what went wrong.
QString generateFiles(const QString& folder,
                      const std::vector<std::pair<QString, QStringList>>& files)
{
    QDir().mkpath(folder);
    for (const auto& [name, arguments] : files) {
        if (QString error = runFfmpeg(arguments + QStringList{QDir(folder).filePath(name)});
            !error.isEmpty()) {
            return error;
        }
    }
    return {};
}

// One run of the app's import service over the files of `music` into a new library made in the
// folder of `library`, on the service's own thread, from construction until finished(); a run
// destroyed before that is stopped where it is.
class ImportRun {
public:
    ImportRun(AudioLibrary& library, const QString& music)
    {
        library.database =
            std::make_unique<storage::DatabaseManager>(library.dir.filePath(u"library"_s));
        if (Result<void> opened = library.database->setup(); !opened) {
            library.error = opened.error().message;
            m_finished = true;
            return;
        }
        library.preferences =
            std::make_unique<Preferences>(library.dir.filePath(u"settings.json"_s));
        library.preferences->setValue(import::kMinimumDurationKey.toString(), u"off"_s);
        m_reader = std::make_unique<import::MetadataReader>(import::systemFfmpegLookup(),
                                                            library.preferences.get());
        m_service =
            new import::ImportService(*library.database, *m_reader, *library.preferences, &m_store);
        m_service->moveToThread(&m_worker);
        QObject::connect(&m_worker, &QThread::finished, m_service, &QObject::deleteLater);
        m_worker.start();
        QObject::connect(m_service, &import::ImportService::importFinished, &m_context,
                         [this](const import::ImportProgress&, bool) { m_finished = true; });
        m_store.followImportRun(
            m_service->requestImport({music}, library.database->artworkFolder()),
            import::ImportProgress{});
    }
    ~ImportRun()
    {
        if (m_service) {
            if (!m_finished) {
                m_service->stopImport();
            }
            m_worker.quit();
            m_worker.wait();
        }
    }
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    bool finished() const { return m_finished; }

private:
    QObject m_context;  // where the service's reports arrive; none arrives once the run is gone
    import::ImportSessionStore m_store;
    std::unique_ptr<import::MetadataReader> m_reader;
    QThread m_worker;
    import::ImportService* m_service = nullptr;  // lives on m_worker
    bool m_finished = false;
};

// Imports the `expected` files of `music` into a new library in the folder of `library`, as the
// app does, and waits for it; `library.error` says what went wrong, if anything.
void importInto(AudioLibrary& library, const QString& music, std::size_t expected)
{
    {
        const ImportRun run(library, music);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (run.finished()) {
                loop.quit();
            }
        });
        poll.start(10);
        loop.exec();
        QCoreApplication::processEvents();
    }
    if (!library.error.isEmpty()) {
        return;
    }
    auto tracks = library.database->pool()->read(
        [](SQLite::Database& db) { return storage::Track::fetchAllLight(db); });
    if (!tracks || tracks->size() != expected) {
        library.error = u"the import did not bring in every file"_s;
        return;
    }
    library.tracks = std::move(*tracks);
}

// Makes `files` in a folder and imports that folder into a new library.
std::unique_ptr<AudioLibrary> makeLibrary(const std::vector<std::pair<QString, QStringList>>& files)
{
    auto library = std::make_unique<AudioLibrary>();
    const QString music = library->dir.filePath(u"music"_s);
    library->error = generateFiles(music, files);
    if (library->error.isEmpty()) {
        importInto(*library, music, files.size());
    }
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
        recording = std::make_unique<MonitorRecording>(daemon.monitorSource(),
                                                       library.dir.filePath(u"monitor.raw"_s));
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

// ffmpeg arguments for `seconds` of `expression` of t at the sink's rate, in both channels.
QStringList toneArguments(double seconds, const QStringList& codec,
                          const QString& expression = kToneExpression)
{
    return QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s,
                       u"aevalsrc=exprs='%1':s=%2:d=%3"_s.arg(expression).arg(kRate).arg(seconds),
                       u"-ac"_s, u"2"_s} +
           codec;
}

// The median (the upper one of an even count) and the largest of `figures` as two counters.
void reportFigures(benchmark::State& state, std::vector<double> figures, const char* median,
                   const char* largest)
{
    if (figures.empty()) {
        return;
    }
    std::sort(figures.begin(), figures.end());
    state.counters[median] = figures[figures.size() / 2];
    state.counters[largest] = figures.back();
}

double framesToMs(qint64 frames) { return double(frames) * 1000.0 / kRate; }

// A FLAC file carrying a 3000×3000 PNG of noise as its attached picture (a cover as large as
// producers' downloads carry; noise, so that it does not compress to nothing).
const QString kCoveredFlac = u"covered.flac"_s;

// ffmpeg arguments for the file of BM_FirstSound's `file`: a tone of 20 s as a WAV, a FLAC or a
// covered FLAC (whose picture is made in `pictureFolder` first); empty, with `error` set, when
// the picture could not be made.
QStringList firstSoundArguments(const QString& file, const QString& pictureFolder, QString* error)
{
    if (file == kCoveredFlac) {
        const QString picture = QDir(pictureFolder).filePath(u"cover.png"_s);
        *error = runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s,
                            u"nullsrc=size=3000x3000,geq=lum='random(1)*255':cb=128:cr=128"_s,
                            u"-frames:v"_s, u"1"_s, picture});
        if (!error->isEmpty()) {
            return {};
        }
        return toneArguments(20, {u"-i"_s, picture, u"-map"_s, u"0:a"_s, u"-map"_s, u"1:v"_s,
                                  u"-c:a"_s, u"flac"_s, u"-c:v"_s, u"copy"_s,
                                  u"-disposition:v"_s, u"attached_pic"_s});
    }
    return toneArguments(20, file.endsWith(u".flac"_s) ? QStringList{u"-c:a"_s, u"flac"_s}
                                                       : QStringList{});
}

// Frames from the request at `requestFrame` to the first sound on the sink, or -1 (and the
// benchmark failed) when none came within 8 s.
qint64 framesToFirstSound(benchmark::State& state, const MonitorRecording& recording,
                          qint64 requestFrame)
{
    qint64 first = -1;
    if (!waitFor([&] { return (first = firstAudible(recording, requestFrame)) >= 0; }, 8000)) {
        fail(state, u"no sound reached the sink within 8 s"_s);
        return -1;
    }
    return first - requestFrame;
}

// From the play request to the first sound on the sink, for a local file (`file`: its name,
// whose suffix names its format): the median of the starts as `median` and the largest as
// `largest`.
void BM_FirstSound(benchmark::State& state, const QString& file, const char* median,
                   const char* largest)
{
    PulseDaemon* daemon = startServer(state);
    if (daemon == nullptr) {
        return;
    }
    auto library = std::make_unique<AudioLibrary>();
    const QString music = library->dir.filePath(u"music"_s);
    const QStringList arguments = firstSoundArguments(file, library->dir.path(), &library->error);
    if (library->error.isEmpty()) {
        library->error = generateFiles(music, {{file, arguments}});
    }
    if (library->error.isEmpty()) {
        importInto(*library, music, 1);
    }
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
        const qint64 frames = framesToFirstSound(state, recording, requestFrame);
        if (frames < 0) {
            return;
        }
        figures.push_back(framesToMs(frames));
        state.SetIterationTime(figures.back() / 1000.0);
    }
    player->stop();
    reportFigures(state, figures, median, largest);
}

// The first play of a fresh player, made just after the sound server came up: the server is
// stopped and started again before each start, as a desktop's sound server comes back (and as
// it first comes at login), so no connection to it is left from before; the player is made at
// once and asked to play at once. first_sound_cold_ms, from the request to the first sound on
// the sink: the median of the starts, and first_sound_cold_max_ms.
void BM_FirstSoundCold(benchmark::State& state)
{
    PulseDaemon* daemon = startServer(state);
    if (daemon == nullptr) {
        return;
    }
    const std::unique_ptr<AudioLibrary> library =
        makeLibrary({{u"tone.flac"_s, toneArguments(20, {u"-c:a"_s, u"flac"_s})}});
    if (!library->error.isEmpty()) {
        fail(state, library->error);
        return;
    }
    const playback::PlaybackQueue queue = playback::makeQueue(library->tracks);
    std::vector<double> figures;
    for (auto _ : state) {
        daemon->stopServer();
        QString error;
        if (!daemon->startServer(&error)) {
            fail(state, u"the private server did not come back: "_s + error);
            return;
        }
        MonitorRecording recording(daemon->monitorSource(),
                                   library->dir.filePath(u"monitor.raw"_s));
        // The recording runs before the request (its frames are the clock), and the request
        // comes as a user's would, a moment after the server came up.
        if (!recording.started() || !waitFor([&] { return recording.frames() > kRate; }, 5000)) {
            fail(state, u"parec did not record the restarted server's sink"_s);
            return;
        }
        auto tap = std::make_shared<playback::EqTapState>();
        const std::unique_ptr<playback::PlaybackService> player = makePlayer(*library, tap);
        const qint64 requestFrame = recording.frames();
        player->play(queue->front(), queue);
        const qint64 frames = framesToFirstSound(state, recording, requestFrame);
        player->stop();
        if (frames < 0) {
            return;
        }
        figures.push_back(framesToMs(frames));
        state.SetIterationTime(figures.back() / 1000.0);
    }
    reportFigures(state, figures, "first_sound_cold_ms", "first_sound_cold_max_ms");
    // Qt's own connection to the server, which the benchmarks after this one check, comes back
    // a few seconds after the server.
    if (!waitFor([] { return QMediaDevices::defaultAudioOutput().id() == QByteArray(PulseDaemon::kSinkName); },
                 15000)) {
        fail(state, u"Qt's audio devices did not come back with the server"_s);
    }
}

// --- what the recording carries, 5 ms at a time ---

constexpr qint64 kWindow = kRate / 200;  // 5 ms
// A change counts as heard once this many windows in a row carry it.
constexpr int kSteadyWindows = 3;

// The amplitude of a tone of `frequency` in one window of stereo frames (both channels
// mixed), Hann-windowed, by a Goertzel filter.
double toneAmplitude(const float* frames, double frequency)
{
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / kRate);
    double s1 = 0;
    double s2 = 0;
    double windowSum = 0;
    for (qint64 n = 0; n < kWindow; ++n) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(n) / double(kWindow - 1));
        windowSum += hann;
        const double x = 0.5 * (double(frames[2 * n]) + double(frames[2 * n + 1])) * hann;
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / windowSum;
}

// The end of the first 5 ms window from `from` on that `carries` (the first of kSteadyWindows
// in a row that do), as the recording grows; -1 when none comes within `timeoutMs`.
qint64 heardFrom(const MonitorRecording& recording, qint64 from,
                 const std::function<bool(const float*)>& carries, int timeoutMs)
{
    qint64 next = from;  // the first window not weighed yet
    qint64 runStart = -1;
    int run = 0;
    qint64 heard = -1;
    waitFor(
        [&] {
            const qint64 windows = (recording.frames() - next) / kWindow;
            if (windows <= 0) {
                return false;
            }
            const std::vector<float> samples = recording.read(next, next + windows * kWindow);
            for (qint64 i = 0; i < windows; ++i) {
                if (!carries(samples.data() + 2 * i * kWindow)) {
                    run = 0;
                    continue;
                }
                if (run++ == 0) {
                    runStart = next + i * kWindow;
                }
                if (run == kSteadyWindows) {
                    heard = runStart + kWindow;
                    return true;
                }
            }
            next += windows * kWindow;
            return false;
        },
        timeoutMs);
    return heard;
}

// Makes `request` and returns the time from it until the recording carries what `carries` looks
// for, in ms; -1 when that does not come within 5 s.
double timeToHear(const MonitorRecording& recording, const std::function<void()>& request,
                  const std::function<bool(const float*)>& carries)
{
    const qint64 from = recording.frames();
    request();
    const qint64 heard = heardFrom(recording, from, carries, 5000);
    return heard < 0 ? -1.0 : framesToMs(heard - from);
}

// One generated file in a library of its own, played through the app's player until the sink
// has carried it for half a second.
struct PlayingFile {
    std::unique_ptr<AudioLibrary> library;
    Listening session;

    // False, the failure reported, when a step fails.
    bool start(benchmark::State& state, const QString& name, const QStringList& arguments)
    {
        PulseDaemon* daemon = startServer(state);
        if (daemon == nullptr) {
            return false;
        }
        library = makeLibrary({{name, arguments}});
        if (!library->error.isEmpty()) {
            fail(state, library->error);
            return false;
        }
        if (!session.start(state, *daemon, *library)) {
            return false;
        }
        const playback::PlaybackQueue queue = playback::makeQueue(library->tracks);
        const MonitorRecording& recording = *session.recording;
        const qint64 requestFrame = recording.frames();
        session.player->play(queue->front(), queue);
        if (!waitFor([&] { return firstAudible(recording, requestFrame) >= 0; }, 8000)) {
            fail(state, u"no sound reached the sink within 8 s"_s);
            return false;
        }
        waitFor([] { return false; }, 500);
        return true;
    }
};

// A file of 440 Hz for 10 s, then 1000 Hz.
const QString kSectionsExpression =
    u"if(lt(t,10),0.5*sin(2*PI*440*t),0.5*sin(2*PI*1000*t))"_s;

// From the seek request to the new position's tone on the sink, back and forth between the
// sections of a file whose sections differ in pitch.
void BM_SeekHeard(benchmark::State& state)
{
    PlayingFile playing;
    if (!playing.start(state, u"sections.wav"_s, toneArguments(20, {}, kSectionsExpression))) {
        return;
    }
    playback::PlaybackService* player = playing.session.player.get();
    const MonitorRecording& recording = *playing.session.recording;
    struct Section {
        double at;
        double tone;
        double other;
    };
    const Section sections[] = {{12, 1000, 440}, {2, 440, 1000}};
    std::vector<double> figures;
    std::size_t seeks = 0;
    for (auto _ : state) {
        const Section& to = sections[seeks++ % 2];
        const double heard = timeToHear(
            recording, [player, &to] { player->seek(to.at); },
            [&to](const float* window) {
                const double tone = toneAmplitude(window, to.tone);
                return tone > 0.1 && toneAmplitude(window, to.other) < tone / 4;
            });
        if (heard < 0) {
            fail(state, u"the new position's tone was not heard within 5 s of the seek"_s);
            return;
        }
        figures.push_back(heard);
        state.SetIterationTime(heard / 1000.0);
        waitFor([] { return false; }, 400);  // the section plays on before the next seek
    }
    player->stop();
    reportFigures(state, figures, "heard_ms", "heard_max_ms");
}

// A file of a low and a high tone.
constexpr double kLowTone = 440;
constexpr double kHighTone = 8000;
constexpr double kToneLevel = 0.25;
const QString kTwoTonesExpression = u"%1*sin(2*PI*%2*t)+%1*sin(2*PI*%3*t)"_s.arg(kToneLevel)
                                         .arg(kLowTone)
                                         .arg(kHighTone);

// The stored band that holds `frequency`, or -1.
int bandHolding(const Preferences& preferences, double frequency)
{
    const QList<playback::PlaybackBand> bands = playback::loadSoloBands(preferences);
    for (int i = 0; i < bands.size(); ++i) {
        if (bands[i].low <= frequency && frequency < bands[i].high) {
            return i;
        }
    }
    return -1;
}

// From the band-solo request to the soloed band alone on the sink: the band of the low tone
// soloed, the high tone gone; then the band let go again, until the high tone is back.
void BM_BandChangeHeard(benchmark::State& state)
{
    PlayingFile playing;
    if (!playing.start(state, u"two-tones.wav"_s, toneArguments(60, {}, kTwoTonesExpression))) {
        return;
    }
    const Preferences& preferences = *playing.library->preferences;
    const int band = bandHolding(preferences, kLowTone);
    if (band < 0 || bandHolding(preferences, kHighTone) == band) {
        fail(state, u"no band holds the low tone without the high one"_s);
        return;
    }
    playback::PlaybackService* player = playing.session.player.get();
    const MonitorRecording& recording = *playing.session.recording;
    // The low tone sounds in both; the high one is 30 dB down or more under the solo.
    const auto lowBandAlone = [](const float* window) {
        return toneAmplitude(window, kLowTone) > 0.4 * kToneLevel &&
               toneAmplitude(window, kHighTone) < kToneLevel / 31.6;
    };
    const auto bothTones = [](const float* window) {
        return toneAmplitude(window, kLowTone) > 0.4 * kToneLevel &&
               toneAmplitude(window, kHighTone) > 0.4 * kToneLevel;
    };
    std::vector<double> figures;
    std::vector<double> unsoloFigures;
    for (auto _ : state) {
        const auto toggle = [player, band] { player->toggleSoloBand(band); };
        const double heard = timeToHear(recording, toggle, lowBandAlone);
        if (heard < 0) {
            fail(state, u"the soloed band was not heard alone within 5 s of the request"_s);
            return;
        }
        figures.push_back(heard);
        state.SetIterationTime(heard / 1000.0);
        waitFor([] { return false; }, 300);
        const double back = timeToHear(recording, toggle, bothTones);
        if (back < 0) {
            fail(state, u"the whole signal did not come back within 5 s of letting the band go"_s);
            return;
        }
        unsoloFigures.push_back(back);
        waitFor([] { return false; }, 300);
    }
    player->stop();
    reportFigures(state, figures, "heard_ms", "heard_max_ms");
    reportFigures(state, unsoloFigures, "unsolo_heard_ms", "unsolo_heard_max_ms");
}

// Busy loops of another program: `perCore` per core, each a process of its own at this
// process's priority (nice 0 when the benchmark runs at it), spinning until the object goes;
// they are stopped by their ids, and end with this process should it end first.
class BusyLoops {
public:
    explicit BusyLoops(unsigned perCore)
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const pid_t parent = ::getpid();
        for (unsigned i = 0; i < cores * perCore; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only what is safe after fork() in a process with threads: system calls, then
                // a loop that touches nothing shared. A parent that ended before the first call
                // sends no signal: the loop then does not start.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) {
                    ::_exit(0);
                }
                volatile std::uint64_t spin = 0;
                while (true) {
                    spin = spin + 1;
                }
            }
            if (pid > 0) {
                m_pids.push_back(pid);
            }
        }
    }
    ~BusyLoops()
    {
        for (const pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
        }
        for (const pid_t pid : m_pids) {
            ::waitpid(pid, nullptr, 0);
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;
    std::size_t count() const { return m_pids.size(); }

private:
    std::vector<pid_t> m_pids;
};

// The Library view over the model, as the app shows it: a table model of the track list, whose
// rows on screen are read again, every column, whenever they change (as the view repaints
// them), and whose playing row follows the player. `first` are displayed at the top.
class LibraryOnScreen : public QObject {
public:
    static constexpr int kRowsOnScreen = 40;

    // Each row read adds one to `rowsPainted`.
    LibraryOnScreen(library::LibraryViewModel& model, playback::PlaybackService& player,
                    const QStringList& first, int& rowsPainted)
        : m_table(model.tracks()), m_rowsPainted(rowsPainted)
    {
        QStringList ids = first;
        for (const storage::Track& track : model.tracks().tracks()) {
            if (!first.contains(track.id.value)) {
                ids.append(track.id.value);
            }
        }
        m_table.setDisplayedIds(ids);
        connect(&m_table, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    paint(topLeft.row(), bottomRight.row());
                });
        connect(&m_table, &QAbstractItemModel::modelReset, this, &LibraryOnScreen::paintAll);
        connect(&m_table, &QAbstractItemModel::rowsInserted, this, &LibraryOnScreen::paintAll);
        connect(&m_table, &QAbstractItemModel::rowsRemoved, this, &LibraryOnScreen::paintAll);
        connect(&m_table, &QAbstractItemModel::layoutChanged, this, &LibraryOnScreen::paintAll);
        connect(&player, &playback::PlaybackControls::currentTrackIdChanged, this,
                [this](const QString& id) {
                    m_table.setCurrentTrackId(id.isEmpty() ? std::nullopt : std::optional(id));
                });
        connect(&player, &playback::PlaybackControls::playingChanged, this,
                [this](bool playing) { m_table.setPlaying(playing); });
        paintAll();
    }

private:
    void paintAll() { paint(0, kRowsOnScreen - 1); }
    void paint(int first, int last)
    {
        static constexpr int kRoles[] = {Qt::DisplayRole, Qt::ToolTipRole,
                                         library::LibraryTableModel::MissingRole,
                                         library::LibraryTableModel::StatusIconRole,
                                         library::LibraryTableModel::IsCurrentRole};
        last = std::min({last, kRowsOnScreen - 1, m_table.rowCount() - 1});
        for (int row = std::max(first, 0); row <= last; ++row) {
            for (int column = 0; column < m_table.columnCount(); ++column) {
                const QModelIndex index = m_table.index(row, column);
                for (const int role : kRoles) {
                    QVariant value = m_table.data(index, role);
                    benchmark::DoNotOptimize(value);
                }
            }
            ++m_rowsPainted;
        }
    }

    library::LibraryTableModel m_table;
    int& m_rowsPainted;
};

// Analysed tracks of files that are not there, so that the library holds as many tracks as a
// producer's does; false (and `error` set) when they could not be stored.
bool addStoredTracks(AudioLibrary& library, int count)
{
    BenchTrackShape shape;
    shape.heavyColumns = false;
    auto written = library.database->pool()->write([count, &shape](SQLite::Database& db) -> Result<void> {
        for (int i = 0; i < count; ++i) {
            if (Result<void> row = benchTrack(i, shape).insert(db); !row) {
                return row;
            }
        }
        return {};
    });
    if (!written) {
        library.error = written.error().message;
        return false;
    }
    return true;
}

struct Gaps {
    int count = 0;
    double totalMs = 0;
    double longestMs = 0;
    double firstAtMs = -1;  // the first gap's start, from the first audible frame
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
            if (gaps.count++ == 0) {
                gaps.firstAtMs = double(i - run - first) * 1000.0 / kRate;
            }
            gaps.totalMs += ms;
            gaps.longestMs = std::max(gaps.longestMs, ms);
        }
        run = 0;
    }
    return gaps;
}

// Files for the analysis queue: noise and a pulsing tone, so every analysis stage has work; a
// third of them FLAC.
std::vector<std::pair<QString, QStringList>> filesToAnalyse(int count, double seconds)
{
    std::vector<std::pair<QString, QStringList>> files;
    for (int i = 0; i < count; ++i) {
        const QString expression =
            u"(0.3*random(%1)-0.15)+0.4*sin(2*PI*%2*t)*(0.5+0.5*sin(4*PI*t))"_s.arg(i).arg(
                60 + i * 7);
        const QString name = u"analysed-%1.%2"_s.arg(i, 2, 10, QLatin1Char('0'))
                                 .arg(i % 3 == 0 ? u"flac"_s : u"wav"_s);
        files.push_back({name,
                         {u"-f"_s, u"lavfi"_s, u"-i"_s,
                          u"aevalsrc=%1:s=44100:d=%2"_s.arg(expression).arg(seconds), u"-ac"_s,
                          u"2"_s}});
    }
    return files;
}

// The private server and the ffmpeg executable, which the cases with an analysis load need;
// false, the failure reported, without either.
bool startServerWithFfmpeg(benchmark::State& state, PulseDaemon** daemon, QString* ffmpeg)
{
    *daemon = startServer(state);
    if (*daemon == nullptr) {
        return false;
    }
    const Result<QString> located = FfmpegLocator::locate();
    if (!located) {
        fail(state, located.error().message);
        return false;
    }
    *ffmpeg = *located;
    return true;
}

// 30 s of a tone through the app's playback path while the analysis queue works through
// generated files, the library's rows are republished as results come in, and two busy loops
// per core of another program run beside them.
void BM_PlayWhileAnalysing(benchmark::State& state)
{
    constexpr int kPlaySeconds = 30;
    constexpr int kAnalysedFiles = 38;
    constexpr int kStoredTracks = 2000;
    constexpr unsigned kBusyLoopsPerCore = 2;
    PulseDaemon* daemon = nullptr;
    QString ffmpeg;
    if (!startServerWithFfmpeg(state, &daemon, &ffmpeg)) {
        return;
    }
    std::vector<std::pair<QString, QStringList>> files = filesToAnalyse(kAnalysedFiles, 150);
    files.insert(files.begin(), {u"played.wav"_s, toneArguments(kPlaySeconds + 15, {})});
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
        if (!addStoredTracks(*library, kStoredTracks)) {
            fail(state, library->error);
            return;
        }
        const int band = bandHolding(*library->preferences, 440);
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
        options.ffmpegPath = ffmpeg;
        options.stagingFolder = staging;
        options.idleWatch = std::chrono::milliseconds(0);
        // The generated files at the top of the table, where the analysis results show.
        QStringList shownFirst;
        for (const storage::Track& track : library->tracks) {
            shownFirst.append(track.id.value);
        }
        int rowsPainted = 0;
        options.showLibrary = [&](auto& model) {
            return std::shared_ptr<void>(
                std::make_shared<LibraryOnScreen>(model, *player, shownFirst, rowsPainted));
        };
        // Once the track is loaded, the band of the tone is soloed: the tap filters every frame.
        bool soloed = false;
        QObject soloing;  // goes before what the connection uses
        QObject::connect(player, &playback::PlaybackControls::currentTrackIdChanged, &soloing,
                         [&](const QString& id) {
                             if (!soloed && !id.isEmpty() && band >= 0) {
                                 soloed = true;
                                 player->toggleSoloBand(band);
                             }
                         });

        // Playback starts once the queue is under way and the cores are busy; the recording of
        // the played stretch is taken while the queue still runs.
        std::unique_ptr<BusyLoops> busy;
        std::size_t busyLoops = 0;
        qint64 playFrom = -1;
        qint64 playTo = -1;
        bool queueRunning = true;
        QElapsedTimer clock;
        clock.start();
        QTimer starter;
        starter.setSingleShot(true);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            busy = std::make_unique<BusyLoops>(kBusyLoopsPerCore);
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
        state.counters["first_gap_at_ms"] = gaps.firstAtMs;
        state.counters["busy_loops"] = double(busyLoops);
        state.counters["band_soloed"] = soloed ? 1 : 0;
        state.counters["rows_painted"] = rowsPainted;
        state.counters["tracks_analysed"] = figures.value(u"completed"_s).toDouble();
        state.counters["analysis_seconds"] = figures.value(u"seconds"_s).toDouble();
    }
}

// --- playback on an overloaded machine, against a plain client ---

// Seconds each client plays in BM_PlayUnderOverload; 60 unless this variable says otherwise
// (shorter, for trying the case out: the figures to report are those of 60 s).
constexpr const char* kOverloadSecondsVariable = "QUELTO_BENCH_OVERLOAD_SECONDS";

int overloadPlaySeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(kOverloadSecondsVariable, &ok);
    return ok && seconds > 0 ? seconds : 60;
}

// The machine's load average over the last minute; -1 when the system does not say.
double loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    bool ok = false;
    const double load = file.readLine().split(' ').value(0).toDouble(&ok);
    return ok ? load : -1;
}

// ffmpeg arguments for `seconds` of music at the sink's rate: a bass and two chord tones that
// move every two seconds and a melody of plucked eighth notes over them, the channels mixed
// differently. Every frame sounds: it has no silence, not even a digital zero of a millisecond.
QStringList musicArguments(double seconds)
{
    const QString step = u"pow(2,mod(floor(t/2)*5+%1,12)/12)"_s;
    const QString bass = u"0.22*sin(2*PI*55*%1*t)"_s.arg(step.arg(0));
    const QString chord =
        u"(0.12*sin(2*PI*220*%1*t)+0.1*sin(2*PI*220*%2*t))"_s.arg(step.arg(4), step.arg(7));
    const QString melody =
        u"0.15*sin(2*PI*440*pow(2,mod(floor(t*4)*7,12)/12)*t)*(0.4+0.6*exp(-6*mod(t,0.25)))"_s;
    const QString left = bass + u"+"_s + chord + u"+"_s + melody;
    const QString right = bass + u"+0.8*"_s + chord + u"+0.6*"_s + melody;
    return {u"-f"_s, u"lavfi"_s, u"-i"_s,
            u"aevalsrc=exprs='%1|%2':s=%3:d=%4"_s.arg(left, right).arg(kRate).arg(seconds)};
}

// Stretches of digital zero (every channel exactly 0) in interleaved stereo.
struct ZeroRuns {
    static constexpr std::size_t kShortest = kRate / 1000;  // 1 ms: a music signal has none

    int count = 0;
    double longestMs = 0;
    double totalMs = 0;
};

// The zero runs of kShortest frames or more between the first and the last frame that sounds.
ZeroRuns zeroRunsIn(const float* samples, std::size_t frames)
{
    const auto zero = [samples](std::size_t frame) {
        return samples[2 * frame] == 0.0f && samples[2 * frame + 1] == 0.0f;
    };
    std::size_t first = 0;
    while (first < frames && zero(first)) {
        ++first;
    }
    std::size_t last = frames;
    while (last > first && zero(last - 1)) {
        --last;
    }
    ZeroRuns runs;
    std::size_t run = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (i < last && zero(i)) {
            ++run;
            continue;
        }
        if (run >= ZeroRuns::kShortest) {
            const double ms = framesToMs(qint64(run));
            ++runs.count;
            runs.totalMs += ms;
            runs.longestMs = std::max(runs.longestMs, ms);
        }
        run = 0;
    }
    return runs;
}

// A plain client of the sound server, as a simple player is: a playback stream on a connection
// of its own, with the buffer attributes and latency mode of the app's stream, fed from memory
// on a thread of its own (libpulse's threaded main loop), in order, as much as the server asks
// for whenever it asks. Nothing else runs on that thread.
class PlainClient {
public:
    PlainClient(const std::vector<float>& pcm, int rate, int channels)
        : m_pcm(pcm), m_rate(rate), m_channels(channels)
    {
    }
    ~PlainClient() { stop(); }
    PlainClient(const PlainClient&) = delete;
    PlainClient& operator=(const PlainClient&) = delete;

    // Connects and starts playing from the first frame on the sink named `sink`; false, with
    // `error`, when the server refuses or does not answer within 5 s.
    bool start(const QString& sink, QString* error)
    {
        m_mainloop = pa_threaded_mainloop_new();
        if (!m_mainloop) {
            *error = u"no main loop"_s;
            return false;
        }
        pa_threaded_mainloop_set_name(m_mainloop, "plain-client");
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_mainloop), "plain client");
        pa_context_set_state_callback(m_context, &PlainClient::signal, this);
        if (pa_threaded_mainloop_start(m_mainloop) < 0) {
            *error = u"the main loop did not start"_s;
            return false;
        }
        pa_threaded_mainloop_lock(m_mainloop);
        const bool ready = connect(sink.toUtf8(), error);
        pa_threaded_mainloop_unlock(m_mainloop);
        return ready;
    }

    void stop()
    {
        if (!m_mainloop) {
            return;
        }
        pa_threaded_mainloop_lock(m_mainloop);
        if (m_stream) {
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_mainloop);
        pa_threaded_mainloop_stop(m_mainloop);
        pa_threaded_mainloop_free(m_mainloop);
        m_mainloop = nullptr;
    }

    // How often the server said the stream ran dry.
    int underflows() const { return m_underflows.load(); }

private:
    // Under the main loop's lock: waits until `ready` or `failed` says so, 5 s at most.
    bool waitFor(const std::function<bool()>& ready, const std::function<bool()>& failed)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ready()) {
            if (failed() || clock.elapsed() > 5000) {
                return false;
            }
            pa_threaded_mainloop_unlock(m_mainloop);
            QThread::msleep(2);
            pa_threaded_mainloop_lock(m_mainloop);
        }
        return true;
    }

    bool connect(const QByteArray& sink, QString* error)
    {
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            !waitFor([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; },
                     [this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)); })) {
            *error = u"no connection: "_s +
                     QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
            return false;
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(m_rate),
                                  static_cast<std::uint8_t>(m_channels)};
        m_stream = pa_stream_new(m_context, "plain client", &spec, nullptr);
        pa_stream_set_state_callback(m_stream, &PlainClient::signalStream, this);
        pa_stream_set_write_callback(m_stream, &PlainClient::writeRequested, this);
        pa_stream_set_underflow_callback(m_stream, &PlainClient::underflow, this);
        const pa_buffer_attr attributes =
            playback::pulseBufferAttributes(m_rate, frameBytes());
        if (pa_stream_connect_playback(m_stream, sink.constData(), &attributes,
                                       PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0 ||
            !waitFor([this] { return pa_stream_get_state(m_stream) == PA_STREAM_READY; },
                     [this] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)); })) {
            *error = u"no stream: "_s + QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
            return false;
        }
        return true;
    }

    std::size_t frameBytes() const { return sizeof(float) * static_cast<std::size_t>(m_channels); }

    static void signal(pa_context*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<PlainClient*>(self)->m_mainloop, 0);
    }
    static void signalStream(pa_stream*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<PlainClient*>(self)->m_mainloop, 0);
    }
    static void underflow(pa_stream*, void* self)
    {
        ++static_cast<PlainClient*>(self)->m_underflows;
    }

    static void writeRequested(pa_stream* stream, std::size_t bytes, void* self)
    {
        auto* client = static_cast<PlainClient*>(self);
        const std::size_t total = client->m_pcm.size() * sizeof(float);
        const std::size_t frame = client->frameBytes();
        const std::size_t count = std::min(bytes, total - client->m_written) / frame * frame;
        if (count == 0) {
            return;
        }
        const auto* from = reinterpret_cast<const char*>(client->m_pcm.data()) + client->m_written;
        if (pa_stream_write(stream, from, count, nullptr, 0, PA_SEEK_RELATIVE) == 0) {
            client->m_written += count;
        }
    }

    const std::vector<float>& m_pcm;
    const int m_rate;
    const int m_channels;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::size_t m_written = 0;  // bytes of m_pcm
    std::atomic<int> m_underflows{0};
};

// Every frame of `path` as the app's decoder gives it, interleaved; empty when it cannot be
// decoded at the sink's rate in stereo.
std::vector<float> decodeAll(const QString& path)
{
    auto decoder = playback::PlaybackDecoder::open(path);
    if (!decoder || (*decoder)->format().sampleRate != kRate ||
        (*decoder)->format().channels != 2) {
        return {};
    }
    std::vector<float> pcm;
    std::vector<float> block(2 * 4096);
    while (true) {
        auto read = (*decoder)->read(block.data(), 4096);
        if (!read) {
            return {};
        }
        if (*read == 0) {
            return pcm;
        }
        pcm.insert(pcm.end(), block.begin(),
                   block.begin() + static_cast<std::ptrdiff_t>(*read * 2));
    }
}

// The app importing the files of `folder` again and again, each time into a new library, on the
// import service's own thread, for as long as the object lives (the run under way is stopped
// then). The main thread's event loop must run meanwhile.
class ImportLoop {
public:
    explicit ImportLoop(QString folder) : m_folder(std::move(folder))
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] {
            if (!m_run->finished()) {
                return;
            }
            if (!m_library->error.isEmpty()) {
                m_error = m_library->error;
                m_poll.stop();
                return;
            }
            ++m_rounds;
            next();
        });
        next();
        m_poll.start(50);
    }

    // Imports that ran to their end.
    int rounds() const { return m_rounds; }
    QString error() const { return m_error; }

private:
    void next()
    {
        m_run.reset();
        m_library = std::make_unique<AudioLibrary>();
        m_run = std::make_unique<ImportRun>(*m_library, m_folder);
    }

    QString m_folder;
    std::unique_ptr<AudioLibrary> m_library;  // outlives the run
    std::unique_ptr<ImportRun> m_run;
    QTimer m_poll;
    int m_rounds = 0;
    QString m_error;
};

// Marks every track of `library` pending, so that the analysis queue takes them again; empty
// when it did, else what went wrong.
QString markPending(AudioLibrary& library)
{
    auto marked = library.database->pool()->write([](SQLite::Database& db) -> Result<void> {
        SQLite::Statement update(db, "UPDATE tracks SET analysis_status = 'pending'");
        update.exec();
        return {};
    });
    return marked ? QString() : marked.error().message;
}

// The same music through the app's playback path and through a plain client, at the same time,
// while four busy loops per core of another program run at this process's priority and the app
// imports and analyses files, again and again, in the same process.
void BM_PlayUnderOverload(benchmark::State& state)
{
    const int playSeconds = overloadPlaySeconds();
    constexpr unsigned kBusyLoopsPerCore = 4;
    constexpr int kFilesAnalysed = 3;
    // The load runs this long before the clients start, so that the load average shows it.
    constexpr int kWarmUpMs = 30000;
    PulseDaemon* daemon = nullptr;
    QString ffmpeg;
    if (!startServerWithFfmpeg(state, &daemon, &ffmpeg)) {
        return;
    }
    for (auto _ : state) {
        const std::unique_ptr<AudioLibrary> music =
            makeLibrary({{u"music.wav"_s, musicArguments(playSeconds + 10)}});
        QTemporaryDir loadFolder;
        QString error = music->error;
        if (error.isEmpty()) {
            error = generateFiles(loadFolder.path(), filesToAnalyse(kFilesAnalysed, 60));
        }
        if (!error.isEmpty()) {
            fail(state, error);
            return;
        }
        const std::vector<float> pcm = decodeAll(music->tracks.front().filePath);
        if (pcm.empty()) {
            fail(state, u"the music could not be decoded at the sink's rate"_s);
            return;
        }
        if (const ZeroRuns own = zeroRunsIn(pcm.data(), pcm.size() / 2); own.count > 0) {
            fail(state, u"the music itself holds digital silence"_s);
            return;
        }
        // The files the queue analyses, imported while the machine is still quiet.
        AudioLibrary analysedLibrary;
        importInto(analysedLibrary, loadFolder.path(), kFilesAnalysed);
        if (!analysedLibrary.error.isEmpty()) {
            fail(state, analysedLibrary.error);
            return;
        }
        const QString staging = analysedLibrary.dir.filePath(u"staging"_s);
        QDir().mkpath(staging);
        const playback::PlaybackQueue queue = playback::makeQueue(music->tracks);
        Listening session;
        if (!session.start(state, *daemon, *music)) {
            return;
        }
        playback::PlaybackService* player = session.player.get();
        const MonitorRecording& recording = *session.recording;
        // The plain client plays on a null sink of its own, recorded apart, at the same time as
        // the app: both under the same load at every moment. (One after the other, the first
        // fared worse whichever it was: the machine's load is not the same from minute to
        // minute.)
        const testing_support::ExtraNullSink plainSink(*daemon, u"quelto_plain"_s);
        if (!plainSink.loaded()) {
            fail(state, u"no second null sink for the plain client"_s);
            return;
        }
        const MonitorRecording plainRecording(plainSink.monitorSource(),
                                              music->dir.filePath(u"plain.raw"_s));
        if (!plainRecording.started()) {
            fail(state, u"parec did not start on the plain client's sink"_s);
            return;
        }
        PlainClient plain(pcm, kRate, 2);

        enum class Phase { WarmUp, Playing, Done };
        Phase phase = Phase::WarmUp;
        QString failure;
        const qint64 playFrames = qint64(playSeconds + 1) * kRate;
        qint64 appFrom = -1;
        qint64 appTo = -1;
        qint64 plainFrom = -1;
        qint64 plainTo = -1;
        QElapsedTimer clock;
        clock.start();
        // Bounded by its scope: the loops end with the case, whichever way it ends.
        BusyLoops busy(kBusyLoopsPerCore);
        QTimer conductor;
        QObject::connect(&conductor, &QTimer::timeout, [&] {
            switch (phase) {
            case Phase::WarmUp:
                if (clock.elapsed() >= kWarmUpMs) {
                    state.counters["load_at_start"] = loadAverage();
                    appFrom = recording.frames();
                    plainFrom = plainRecording.frames();
                    player->play(queue->front(), queue);
                    QString why;
                    if (!plain.start(plainSink.name(), &why)) {
                        failure = u"the plain client did not start: "_s + why;
                        phase = Phase::Done;
                        return;
                    }
                    phase = Phase::Playing;
                }
                return;
            case Phase::Playing:
                if (!player->failureMessage().isEmpty()) {
                    failure = u"the app's player failed: "_s + player->failureMessage();
                    phase = Phase::Done;
                    return;
                }
                if (appTo < 0 && recording.frames() - appFrom >= playFrames) {
                    appTo = recording.frames();
                    player->stop();
                }
                if (plainTo < 0 && plainRecording.frames() - plainFrom >= playFrames) {
                    plainTo = plainRecording.frames();
                    plain.stop();
                }
                if (appTo >= 0 && plainTo >= 0) {
                    phase = Phase::Done;
                } else if (clock.elapsed() > kWarmUpMs + (playSeconds + 30) * 1000) {
                    failure = u"a recording stopped growing"_s;
                    phase = Phase::Done;
                }
                return;
            case Phase::Done:
                return;
            }
        });
        conductor.start(20);

        // The app's own work meanwhile, until both have played: the files imported into a new
        // library, again and again, and the files imported before analysed, again and again.
        auto app = static_cast<TimerCountingApplication*>(QCoreApplication::instance());
        double analysed = 0;
        const auto done = [&] { return phase == Phase::Done; };
        ImportLoop imports(loadFolder.path());
        while (!done()) {
            AnalysisQueueOptions options;
            options.ffmpegPath = ffmpeg;
            options.stagingFolder = staging;
            options.idleWatch = std::chrono::milliseconds(0);
            options.stopWhen = done;
            const QJsonObject figures =
                runAnalysisQueue(analysedLibrary.database->pool(), *analysedLibrary.preferences,
                                 *app, options);
            analysed += figures.value(u"completed"_s).toDouble();
            if (const QString repended = markPending(analysedLibrary); !repended.isEmpty()) {
                failure = repended;
                break;
            }
        }
        if (failure.isEmpty()) {
            failure = imports.error();
        }
        const int importRounds = imports.rounds();
        conductor.stop();
        plain.stop();
        player->stop();
        if (!failure.isEmpty()) {
            fail(state, failure);
            return;
        }
        const std::vector<float> appSamples = recording.read(appFrom, appTo);
        const std::vector<float> plainSamples = plainRecording.read(plainFrom, plainTo);
        const ZeroRuns appGaps = zeroRunsIn(appSamples.data(), appSamples.size() / 2);
        const ZeroRuns plainGaps = zeroRunsIn(plainSamples.data(), plainSamples.size() / 2);
        state.counters["app_gaps"] = appGaps.count;
        state.counters["app_gap_ms"] = appGaps.longestMs;
        state.counters["plain_gaps"] = plainGaps.count;
        state.counters["plain_gap_ms"] = plainGaps.longestMs;
        state.counters["plain_underflows"] = plain.underflows();
        state.counters["busy_loops"] = double(busy.count());
        state.counters["play_seconds"] = playSeconds;
        state.counters["imports"] = importRounds;
        state.counters["tracks_analysed"] = analysed;
    }
}

BENCHMARK_CAPTURE(BM_FirstSound, wav, u"tone.wav"_s, "first_sound_ms", "first_sound_max_ms")
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstSound, flac, u"tone.flac"_s, "first_sound_ms", "first_sound_max_ms")
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstSound, flac_cover, kCoveredFlac, "first_sound_cover_ms",
                  "first_sound_cover_max_ms")
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSoundCold)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayWhileAnalysing)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SeekHeard)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandChangeHeard)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayUnderOverload)->Iterations(1)->Unit(benchmark::kSecond);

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
