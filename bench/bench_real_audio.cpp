// The player on a real sound server: a private PulseAudio server with a null sink (as the
// RealAudio tests use), the app's PlaybackService over FfmpegAudioBackend and a real library,
// and what reaches the sink recorded from its monitor. Every time is counted in recorded frames
// from the frame count at the request, so the recorder's own delay adds to it: an upper bound.
//
//   BM_FirstSound/wav, BM_FirstSound/flac: first_sound_ms, from the play request to the playback
//     service to the first frame that is not silent on the sink's monitor (goal: at most 150);
//     the median of ten starts, and first_sound_max_ms.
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
//
// Without the server (pulseaudio, parec) the benchmark fails: it reports an error and the
// program exits with status 1. Run it at the normal priority (nice 0, as `make bench` does), and
// note the machine's load average with the figures.

// Before anything that includes analysis/decode_pass.h: that header's analysis::CancelToken
// would otherwise take the place of quelto::CancelToken in the library model's interface.
#include "library/library_view_model.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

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
#include "playback/playback_library.h"
#include "playback/playback_service.h"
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
        figures.push_back(framesToMs(first - requestFrame));
        state.SetIterationTime(figures.back() / 1000.0);
    }
    player->stop();
    reportFigures(state, figures, "first_sound_ms", "first_sound_max_ms");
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
        for (unsigned i = 0; i < cores * perCore; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only what is safe after fork() in a process with threads: a system call, then
                // a loop that touches nothing shared.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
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

// 30 s of a tone through the app's playback path while the analysis queue works through
// generated files, the library's rows are republished as results come in, and two busy loops
// per core of another program run beside them.
void BM_PlayWhileAnalysing(benchmark::State& state)
{
    constexpr int kPlaySeconds = 30;
    constexpr int kAnalysedFiles = 38;
    constexpr int kStoredTracks = 2000;
    constexpr unsigned kBusyLoopsPerCore = 2;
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
        options.ffmpegPath = *ffmpeg;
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

BENCHMARK_CAPTURE(BM_FirstSound, wav, u"wav"_s)
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstSound, flac, u"flac"_s)
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayWhileAnalysing)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SeekHeard)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandChangeHeard)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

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
