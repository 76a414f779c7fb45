#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include <cstdio>
#include <ctime>

#include <malloc.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>

#include <qcoro/qcorotask.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "analysis/views/analysis_panel.h"
#include "app/app_context.h"
#include "app/app_tab.h"
#include "app/launch_sequence.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "app/views/app_shell.h"
#include "app/views/content_view.h"
#include "app/views/header_buttons.h"
#include "app/views/library_inspector_slot.h"
#include "app/views/library_tab.h"
#include "app/views/main_window.h"
#include "app/views/root_view.h"
#include "playback/playback_service.h"
#include "import/bookmark_resolver.h"
#include "import/import_minimum_duration.h"
#include "import/import_session_store.h"
#include "labels/label_rows.h"
#include "labels/views/labels_table.h"
#include "labels/views/labels_tab.h"
#include "library/batch_edit_logic.h"
#include "library/library_browser_engine.h"
#include "library/library_table_columns.h"
#include "library/library_table_model.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "library/views/batch_edit_sheet.h"
#include "library/views/library_header.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/logger.h"
#include "platform/values.h"
#include "stats/views/library_stats_view.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/sql_helpers.h"
#include "support/bench_library.h"
#include "support/bench_process.h"
#include "support/bench_widgets.h"
#include "ui/filter_dropdown.h"

// The real main window, built by the composition root over a library of a big collection
// (50,000 tracks, 2,000 labels of skewed sizes, about 10,500 artists, 30 tags, 4,000
// submissions), used as a producer would. Each case reports `max_stall_ms`: the longest
// lateness of a 10 ms timer on the GUI thread while the step runs, which is how long the
// window stops answering. Goals: launch to the painted table <= 2 s with no stall over 100 ms
// in the first 60 s while the analysis queue takes up the pending tracks; a search keystroke
// 16 ms and the list's update after the pause 50 ms; a batch edit of 2,504 rows on screen in
// 300 ms, stalling 100 ms at most; one analysis result 16 ms; rating 500 rows 100 ms; the
// Artist menu 100 ms; entering the Labels tab 100 ms at any moment in the 2 s after the click;
// a sort by BPM or Title 100 ms; with "Show all" (every row in the table)
// each analysis result while an import runs 100 ms and a sort 100 ms; the Statistics window's
// first paint 100 ms; the label inspector of the largest label 100 ms; an import while
// results arrive, stalls of 100 ms at most; 500 MB resident after the batch edits, the
// ratings, "Show all", the Statistics window and the import. `rss_mb` and `peak_rss_mb` are the process's resident
// memory after the step and its peak so far. QUELTO_BENCH_STALL_LOG set: every stall over
// 40 ms (or over the number of ms it holds) is written to stderr with its end on the monotonic clock, to cut a profile to it,
// and so are the launch's start, the tick by which the returning tracks had left the list and
// the click into the Labels tab.
//
// The library is the one a producer brings to the window, not only the one that has settled:
// 500 tracks wait for analysis over real audio files, so the app's own analysis queue starts
// a few seconds after launch and keeps working through the cases that follow (as it does for
// the user), 2,528 tracks sit on a drive that is not connected, and a dozen tracks marked
// unreachable have their files back, which the launch's rescan finds and queues. Every other
// track's file is where its row says. The app logs to a file as
// it does when launched from the desktop.
//
// The cases share one window, launched by BM_WindowLaunch (or by the first case that runs),
// and run in the order below. QUELTO_SHOTS_DIR set: the open Artist menu is saved there. The
// platform is the caller's (QT_QPA_PLATFORM); offscreen when none is named. On a real display
// run under `xvfb-run -a -s "-screen 0 1600x1000x24"` with QT_QPA_PLATFORM=xcb.
namespace {

using namespace quelto;
using namespace std::chrono_literals;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;
constexpr int kArtists = 10'541;
constexpr int kTags = 30;
constexpr int kSubmissions = 4'000;
// Tracks kPendingFirst .. + kPendingTracks wait for analysis over real audio files; tracks
// kOfflineFirst .. + kOfflineTracks are on a drive that is not connected.
constexpr int kPendingTracks = 500;
constexpr int kPendingFirst = 44'000;
constexpr int kOfflineTracks = 2'528;
constexpr int kOfflineFirst = 46'000;
// A dozen tracks spread through the list were marked unreachable before they were ever
// analysed, and their files are back (on a drive plugged in again, say): the launch's rescan
// finds them, takes them out of the list and queues them. Track returningTrack(i) for i below
// kReturningTracks, none of them pending or offline.
constexpr int kReturningTracks = 12;
constexpr int returningTrack(int i) { return 1'000 + i * 3'600; }
// Seconds of audio in each pending track's file: a short file makes results come often.
constexpr int kPendingSeconds = 60;
constexpr int kImportFiles = 39;
// How long after the launch the window is watched while the analysis queue ramps up.
constexpr int kLaunchWatchMs = 60'000;
constexpr int kProbeMs = 10;
constexpr int kWaitLimitMs = 600'000;

// The lateness from which a stall is logged; none without QUELTO_BENCH_STALL_LOG.
qint64 loggedStallNs()
{
    static const qint64 bound = [] {
        if (!qEnvironmentVariableIsSet("QUELTO_BENCH_STALL_LOG")) {
            return std::numeric_limits<qint64>::max();
        }
        bool given = false;
        const int ms = qEnvironmentVariableIntValue("QUELTO_BENCH_STALL_LOG", &given);
        return qint64(given && ms > 0 ? ms : 40) * 1'000'000;
    }();
    return bound;
}

// Now on the monotonic clock (which `perf record -k CLOCK_MONOTONIC` stamps its samples with),
// as "<seconds>.<nanoseconds>".
QByteArray monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return QByteArray::number(qint64(now.tv_sec)) + '.' +
           QByteArray::number(qint64(now.tv_nsec)).rightJustified(9, '0');
}

// Now on the monotonic clock, in nanoseconds: the clock of the ping probe's lines.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// With the stall log on: writes when `what` happened, so that the stalls can be placed after it.
void logMoment(const char* what)
{
    if (loggedStallNs() != std::numeric_limits<qint64>::max()) {
        fprintf(stderr, "%s at %s\n", what, monotonicNow().constData());
    }
}

// The longest lateness of a 10 ms timer on the GUI thread between start() and stop().
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kProbeMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // In milliseconds.
    double stop()
    {
        tick();
        m_timer.stop();
        return double(m_longestNs) / 1e6;
    }
    // Called at each tick with how late it came, in ns, and when (monotonicNs()): what ran in
    // the turns since the tick before delayed it that much.
    void onTick(std::function<void(qint64 lateNs, qint64 atNs)> watch) { m_watch = std::move(watch); }
    // Around the benchmark's own work (reading the heap's figures walks every arena): that
    // time is not the window's.
    void pause()
    {
        tick();
        m_timer.stop();
    }
    void resume()
    {
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 late = now - m_last - qint64(kProbeMs) * 1'000'000;
        m_longestNs = std::max(m_longestNs, late);
        m_last = now;
        if (m_watch) {
            m_watch(late, monotonicNs());
        }
        if (late > loggedStallNs()) {
            // The stall's end, so that a profile can be cut to the stalls.
            fprintf(stderr, "stall %lld ms ending at %s\n",
                    static_cast<long long>(late / 1'000'000), monotonicNow().constData());
        }
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestNs = 0;
    std::function<void(qint64, qint64)> m_watch;
};

// The window manager's ping, timed by quelto-bench-ping (built beside this program): on an X
// display (QT_QPA_PLATFORM=xcb) it pings the main window every 10 ms from the window's first
// show on, and a step reads the round trips of the pings that fell in it. A round trip is what
// a user waits for before the window shows a key or a click: the window's event loop, and the
// X server drawing what the window sent it, which the 10 ms timer on the GUI thread does not
// see.
class PingProbe {
public:
    // Null when the platform is not xcb or the probe did not start.
    static std::unique_ptr<PingProbe> start(WId window, const QString& folder)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            return nullptr;
        }
        auto probe = std::unique_ptr<PingProbe>(new PingProbe);
        probe->m_file = QDir(folder).filePath(QStringLiteral("pings.txt"));
        probe->m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe->m_process.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/quelto-bench-ping"),
            {QStringLiteral("--window"), QString::number(window), QStringLiteral("--interval-ms"),
             QString::number(kProbeMs), QStringLiteral("--out"), probe->m_file});
        if (!probe->m_process.waitForStarted(5'000)) {
            fprintf(stderr, "the ping probe did not start: %s\n",
                    qPrintable(probe->m_process.errorString()));
            return nullptr;
        }
        return probe;
    }
    ~PingProbe()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5'000)) {
            m_process.kill();
            m_process.waitForFinished(5'000);
        }
    }
    // The longest round trip, in ms, of the pings sent from `fromNs` until `toNs`
    // (monotonicNs()); 0 when none was answered. The probe writes a ping when it comes back:
    // read it a few frames after `toNs`.
    double longestSentIn(qint64 fromNs, qint64 toNs) const
    {
        qint64 longest = 0;
        for (const auto& [sent, answered] : trips()) {
            if (sent >= fromNs && sent < toNs) {
                longest = std::max(longest, answered - sent);
            }
        }
        return double(longest) / 1e6;
    }
    // The longest round trip, in ms, of the pings on their way at any moment of one of the
    // `spans` (from, to): those the turns of these spans held up.
    double longestAcross(const std::vector<std::pair<qint64, qint64>>& spans) const
    {
        qint64 longest = 0;
        for (const auto& [sent, answered] : trips()) {
            for (const auto& [from, to] : spans) {
                if (sent < to && answered > from) {
                    longest = std::max(longest, answered - sent);
                }
            }
        }
        return double(longest) / 1e6;
    }

private:
    PingProbe() = default;
    // (sent, answered) of every ping answered so far.
    std::vector<std::pair<qint64, qint64>> trips() const
    {
        std::vector<std::pair<qint64, qint64>> trips;
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly)) {
            return trips;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            bool sentRead = false;
            bool answeredRead = false;
            const qint64 sent = fields.value(0).toLongLong(&sentRead);
            const qint64 answered = fields.value(1).toLongLong(&answeredRead);
            if (sentRead && answeredRead) {
                trips.emplace_back(sent, answered);
            }
        }
        return trips;
    }
    QProcess m_process;
    QString m_file;
};

// Turns the event loop until `done` holds (checked every millisecond); false at the limit.
bool waitUntil(const std::function<bool()>& done, int limitMs = kWaitLimitMs)
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// Turns the event loop for `ms`, so that work a step leaves for later turns is measured too.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Notes the first paint of a widget that `matches` picks, anywhere in the application.
class PaintWatch : public QObject {
public:
    // With a clock: also notes when the paint came, in ms on that clock.
    explicit PaintWatch(std::function<bool(QObject*)> matches,
                        const QElapsedTimer* clock = nullptr)
        : m_matches(std::move(matches)), m_clock(clock)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted() const { return m_painted; }
    double paintedMs() const { return m_paintedMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_painted && event->type() == QEvent::Paint && m_matches(watched)) {
            m_painted = true;
            m_paintedMs = m_clock ? double(m_clock->nsecsElapsed()) / 1e6 : 0;
        }
        return false;
    }

private:
    std::function<bool(QObject*)> m_matches;
    const QElapsedTimer* m_clock = nullptr;
    bool m_painted = false;
    double m_paintedMs = 0;
};

struct Session {
    QTemporaryDir home;
    QTemporaryDir audio;  // the pending tracks' files and the files an import brings
    // From the start of the launch: its clock, and the probe that watches the window until
    // BM_WindowLaunchPending has read it.
    QElapsedTimer launchClock;
    std::unique_ptr<StallProbe> launchProbe;
    std::unique_ptr<bench::BenchLibrary> library;
    std::unique_ptr<app::AppContext> context;
    std::unique_ptr<app::AppShell> shell;
    // On an X display: the main window's pings from its first show on.
    std::unique_ptr<PingProbe> ping;
    // The launch probe's ticks at which returning tracks had left the list since the tick
    // before: the longest lateness of such a tick, the span of that tick's turns on the
    // monotonic clock, and when it came after the launch's start (ms, negative while none).
    struct Returning {
        int listed = 0;
        qint64 stallNs = 0;
        qint64 fromNs = 0;
        qint64 toNs = 0;
        double leftMs = -1;
    } returning;

    app::LibraryTab* tab() const
    {
        return qobject_cast<app::LibraryTab*>(
            shell->mainWindow().rootView()->content()->tabView(app::AppTab::Library));
    }
    library::LibraryViewModel& model() const { return *context->library().library(); }
    // The tracks the batch edit through the sheet changed: a user who has just edited them
    // still has them selected when sorting or cancelling.
    QSet<QString> batchEdited;
};

// Selects the tracks of the batch edit (the first 2,800 displayed when it did not run), as the
// user who made it has them; how many.
int selectBatchEdited(Session& s)
{
    QSet<QString> ids = s.batchEdited;
    if (ids.isEmpty()) {
        const QStringList& displayed = s.tab()->engine().displayedTrackIds();
        ids = QSet<QString>(displayed.cbegin(), displayed.cbegin() + std::min<qsizetype>(displayed.size(), 2'800));
    }
    s.shell->mainWindow().rootView()->content()->state().setLibrarySelection(ids);
    return static_cast<int>(ids.size());
}

Session& session()
{
    static Session s;
    return s;
}

// One file of `seconds` of pink noise under a tone of `hertz`, written by ffmpeg; empty when
// it was written, else what went wrong.
QString writeAudio(const QString& path, int seconds, int hertz)
{
    return bench::runFfmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=%1").arg(seconds),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(hertz).arg(seconds),
         QStringLiteral("-filter_complex"), QStringLiteral("amix=inputs=2,aformat=channel_layouts=stereo"),
         QStringLiteral("-c:a"), QStringLiteral("flac"), path});
}

// Whether track `index` is one of the returning tracks.
bool isReturningTrack(int index)
{
    for (int i = 0; i < kReturningTracks; ++i) {
        if (returningTrack(i) == index) {
            return true;
        }
    }
    return false;
}

// The library's files. Tracks kPendingFirst .. wait for analysis: their rows point at real files
// (hard links of one generated file, each with its own bookmark) and carry no results yet. Tracks
// kOfflineFirst .. are on a drive that is not connected: unreachable, under a volume root that is
// not mounted. The returning tracks are unreachable without results, over real files (links of
// the same one). Every other track's file is where its row says (a link of the same file, one
// folder an album), as in a producer's library: the launch's rescan finds them all in a moment.
QString placeTrackFiles(Session& s)
{
    const QString source = s.audio.filePath(QStringLiteral("pending-source.flac"));
    if (const QString error = writeAudio(source, kPendingSeconds, 220); !error.isEmpty()) {
        return error;
    }
    QDir().mkpath(s.audio.filePath(QStringLiteral("pending")));
    const import::BookmarkResolver resolver;
    std::vector<std::pair<QString, QByteArray>> pending;  // path, bookmark
    for (int i = 0; i < kPendingTracks; ++i) {
        const QString path =
            s.audio.filePath(QStringLiteral("pending/track %1.flac").arg(kPendingFirst + i));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0) {
            return QStringLiteral("cannot link %1").arg(path);
        }
        auto bookmark = resolver.makeBookmark(path);
        if (!bookmark) {
            return QStringLiteral("no bookmark for %1").arg(path);
        }
        pending.emplace_back(path, *bookmark);
    }
    QDir().mkpath(s.audio.filePath(QStringLiteral("returning")));
    std::map<int, std::pair<QString, QByteArray>> back;  // track, (path, bookmark)
    for (int i = 0; i < kReturningTracks; ++i) {
        const int index = returningTrack(i);
        const QString path =
            s.audio.filePath(QStringLiteral("returning/track %1.flac").arg(index));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0) {
            return QStringLiteral("cannot link %1").arg(path);
        }
        auto bookmark = resolver.makeBookmark(path);
        if (!bookmark) {
            return QStringLiteral("no bookmark for %1").arg(path);
        }
        back.emplace(index, std::pair{path, *bookmark});
    }
    std::vector<std::pair<int, QString>> settled;  // track, path
    int madeAlbum = -1;
    for (int index = 0; index < kTracks; ++index) {
        if ((index >= kPendingFirst && index < kPendingFirst + kPendingTracks) ||
            (index >= kOfflineFirst && index < kOfflineFirst + kOfflineTracks) ||
            isReturningTrack(index)) {
            continue;
        }
        const QString folder = s.audio.filePath(QStringLiteral("library/album %1").arg(index / 12));
        if (index / 12 != madeAlbum) {
            madeAlbum = index / 12;
            QDir().mkpath(folder);
        }
        const QString path = folder + QStringLiteral("/track %1.flac").arg(index);
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0) {
            return QStringLiteral("cannot link %1").arg(path);
        }
        settled.emplace_back(index, path);
    }
    const auto written = s.library->pool->write([&](SQLite::Database& db) -> Result<void> {
        SQLite::Statement wait(db,
                               "UPDATE tracks SET file_path = ?, file_bookmark = ?, "
                               "analysis_status = 'pending', waveform_peaks = NULL, "
                               "band_spectrum = NULL, band_low = NULL, band_mid = NULL, "
                               "band_high = NULL, lufs_integrated = NULL, lufs_range = NULL, "
                               "true_peak = NULL, crest_factor = NULL, rms_level = NULL "
                               "WHERE id = ?");
        for (int i = 0; i < kPendingTracks; ++i) {
            storage::bindText(wait, 1, pending[std::size_t(i)].first);
            wait.bind(2, pending[std::size_t(i)].second.constData(),
                      int(pending[std::size_t(i)].second.size()));
            storage::bindText(wait, 3, bench::benchTrackId(kPendingFirst + i));
            wait.exec();
            wait.reset();
        }
        SQLite::Statement returning(db,
                                    "UPDATE tracks SET file_path = ?, file_bookmark = ?, "
                                    "analysis_status = 'unreachable', analysis_failure_reason = ?, "
                                    "analysis_failed_at = '2026-01-02T00:00:00Z', waveform_peaks = NULL, "
                                    "band_spectrum = NULL, band_low = NULL, band_mid = NULL, "
                                    "band_high = NULL, lufs_integrated = NULL, lufs_range = NULL, "
                                    "true_peak = NULL, crest_factor = NULL, rms_level = NULL "
                                    "WHERE id = ?");
        for (const auto& [index, file] : back) {
            storage::bindText(returning, 1, file.first);
            returning.bind(2, file.second.constData(), int(file.second.size()));
            storage::bindText(returning, 3, library::texts::kReasonNotLocated);
            storage::bindText(returning, 4, bench::benchTrackId(index));
            returning.exec();
            returning.reset();
        }
        SQLite::Statement moved(db, "UPDATE tracks SET file_path = ? WHERE id = ?");
        for (const auto& [index, path] : settled) {
            storage::bindText(moved, 1, path);
            storage::bindText(moved, 2, bench::benchTrackId(index));
            moved.exec();
            moved.reset();
        }
        SQLite::Statement offline(db,
                                  "UPDATE tracks SET file_path = ?, analysis_status = 'unreachable', "
                                  "analysis_failure_reason = 'File not found' WHERE id = ?");
        for (int i = kOfflineFirst; i < kOfflineFirst + kOfflineTracks; ++i) {
            storage::bindText(offline, 1,
                              QStringLiteral("/media/quelto-bench/Archive Drive/album %1/track %2.flac")
                                  .arg(i / 12)
                                  .arg(i));
            storage::bindText(offline, 2, bench::benchTrackId(i));
            offline.exec();
            offline.reset();
        }
        return {};
    });
    return written ? QString() : written.error().message;
}

// The library file, made once: the launch opens it where the generator wrote it.
QString prepareLibrary(Session& s)
{
    bench::BenchTrackShape shape;
    shape.labelCount = kLabels;
    shape.skewedLabels = true;
    shape.artistCount = kArtists;
    shape.variedSpectra = true;
    shape.spectrumPercent = 80;
    s.library = bench::openBenchLibrary();
    if (!bench::insertBenchTracks(*s.library, kTracks, shape) ||
        !bench::insertBenchLabels(*s.library, kLabels) ||
        !bench::insertBenchSubmissions(*s.library, kSubmissions, kTracks) ||
        !bench::insertBenchTags(*s.library, kTags, kTracks)) {
        return s.library->error;
    }
    if (const QString error = placeTrackFiles(s); !error.isEmpty()) {
        return error;
    }
    // Tracks imported one second apart, in their order, as a library grows: the list's order
    // stays, and a later import can sit between two of them.
    const auto stamped = s.library->pool->write([](SQLite::Database& db) -> Result<void> {
        db.exec("UPDATE tracks SET created_at = strftime('%Y-%m-%dT%H:%M:%SZ', '2026-01-01', "
                "'+' || rowid || ' seconds')");
        return {};
    });
    if (!stamped) {
        return stamped.error().message;
    }
    s.library->pool.reset();  // the app opens the file itself
    // The generator's own memory is not the app's: what it freed goes back, its peak is forgotten.
    malloc_trim(0);
    bench::resetPeakResident();
    return {};
}

// Besides the resident set and its peak: `heap_mb`, what malloc holds for live allocations
// (all arenas), and `rss_file_mb`, the resident pages that map files (libraries, and database
// pages if a connection maps the file), so a step's growth can be told apart.
void reportMemory(benchmark::State& state)
{
    const struct mallinfo2 heap = mallinfo2();
    state.counters["heap_mb"] = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    state.counters["rss_mb"] = double(bench::residentKiB().value_or(0)) / 1024.0;
    state.counters["rss_file_mb"] = double(bench::residentFileKiB().value_or(0)) / 1024.0;
    state.counters["peak_rss_mb"] = double(bench::peakResidentKiB().value_or(0)) / 1024.0;
}

// Builds the window as main() does and shows it; true once the launch has finished.
// What the window showed on its way to the table: times since the launch began, in ms.
struct LaunchFrames {
    double firstPaintMs = 0;    // anything in the main window (the loading screen)
    double contentPaintMs = 0;  // the tabs' content
};

bool launch(Session& s, StallProbe* probe, double* tableMs, double* tableStallMs,
            LaunchFrames* frames = nullptr)
{
    app::CrashReporterOptions crash;
    crash.underTestRunner = true;
    crash.installCrashHandler = false;
    crash.crashDirectory = s.home.filePath(QStringLiteral("crashes"));
    QDir().mkpath(s.home.filePath(QStringLiteral("tmp")));
    PaintWatch table([](QObject* watched) {
        auto* view = qobject_cast<library::LibraryTrackTable*>(watched->parent());
        return view && view->viewport() == watched && view->model() &&
               view->model()->rowCount() > 0;
    });
    QElapsedTimer clock;
    std::optional<PaintWatch> anyPaint;
    std::optional<PaintWatch> contentPaint;
    if (frames) {
        const auto inWindow = [&s](QObject* watched) {
            auto* widget = qobject_cast<QWidget*>(watched);
            return widget && s.shell && widget->window() == &s.shell->mainWindow();
        };
        anyPaint.emplace(inWindow, &clock);
        contentPaint.emplace(
            [inWindow](QObject* watched) {
                if (!inWindow(watched)) {
                    return false;
                }
                for (QObject* o = watched; o; o = o->parent()) {
                    if (qobject_cast<app::ContentView*>(o)) {
                        return true;
                    }
                }
                return false;
            },
            &clock);
    }
    // The log goes to a file, as the app's does.
    (void)Logger::configure(s.home.filePath(QStringLiteral("logs")));
    logMoment("launch started");
    clock.start();
    s.launchClock.start();
    s.launchProbe = std::make_unique<StallProbe>();
    s.launchProbe->onTick([&s](qint64 lateNs, qint64 atNs) {
        int listed = 0;
        // The library model is made once the library file has opened.
        if (s.context && s.context->library().library()) {
            for (int i = 0; i < kReturningTracks; ++i) {
                listed += s.model().tracks().contains(bench::benchTrackId(returningTrack(i))) ? 1 : 0;
            }
        }
        if (listed < s.returning.listed) {
            logMoment("returning tracks left the list by");
            if (s.returning.leftMs < 0) {
                s.returning.leftMs = double(s.launchClock.nsecsElapsed()) / 1e6;
            }
            if (lateNs >= s.returning.stallNs) {
                s.returning.stallNs = lateNs;
                s.returning.fromNs = atNs - lateNs - qint64(kProbeMs) * 1'000'000;
                s.returning.toNs = atNs;
            }
        }
        s.returning.listed = listed;
    });
    s.launchProbe->start();
    if (probe) {
        probe->start();
    }
    s.context = std::make_unique<app::AppContext>(app::AppContext::Options{
        s.home.filePath(QStringLiteral("settings.json")), s.library->dir.path(),
        s.home.filePath(QStringLiteral("tmp")), crash, app::UpdaterController::Options{}});
    s.shell = std::make_unique<app::AppShell>(*s.context);
    s.context->start();
    s.shell->mainWindow().resize(1440, 900);
    s.shell->show();
    s.ping = PingProbe::start(s.shell->mainWindow().winId(), s.home.path());
    if (!waitUntil([&] { return table.painted(); })) {
        return false;
    }
    if (tableMs) {
        *tableMs = double(clock.nsecsElapsed()) / 1e6;
    }
    if (frames) {
        frames->firstPaintMs = anyPaint->paintedMs();
        frames->contentPaintMs = contentPaint->paintedMs();
    }
    if (probe && tableStallMs) {
        *tableStallMs = probe->stop();
        probe->start();
    }
    return waitUntil([&] { return s.context->launch().isFinished(); });
}

Session* launched(benchmark::State& state)
{
    Session& s = session();
    if (!s.library) {
        if (const QString error = prepareLibrary(s); !error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return nullptr;
        }
    }
    if (!s.context && !launch(s, nullptr, nullptr, nullptr)) {
        state.SkipWithError("the window did not finish its launch");
        return nullptr;
    }
    settle(500);
    return &s;
}

// Runs `step` once per iteration under the probe; `step` returns when its work is done.
template <class Step>
void measure(benchmark::State& state, Step step, int settleMs = 500)
{
    StallProbe probe;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        probe.start();
        step();
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        settle(settleMs);
        longest = std::max(longest, probe.stop());
        state.SetIterationTime(elapsed);
    }
    state.counters["max_stall_ms"] = longest;
    reportMemory(state);
}

// How many of the tracks that waited for analysis at launch are in the library list now (a
// pending track enters it when its analysis ends).
int analysedPendingTracks(const Session& s)
{
    int count = 0;
    for (int i = kPendingFirst; i < kPendingFirst + kPendingTracks; ++i) {
        count += s.model().tracks().rowOf(bench::benchTrackId(i)) >= 0 ? 1 : 0;
    }
    return count;
}

void BM_WindowLaunch(benchmark::State& state)
{
    Session& s = session();
    if (const QString error = prepareLibrary(s); !error.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (s.context) {
            state.SkipWithError("the window is launched once per process");
            return;
        }
        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        double tableMs = 0;
        double tableStall = 0;
        LaunchFrames frames;
        if (!launch(s, &probe, &tableMs, &tableStall, &frames)) {
            state.SkipWithError("the window did not finish its launch");
            return;
        }
        const double rest = probe.stop();
        state.SetIterationTime(tableMs / 1000.0);
        state.counters["table_ms"] = tableMs;
        state.counters["painted_ms"] = tableMs;
        state.counters["first_paint_ms"] = frames.firstPaintMs;
        state.counters["content_paint_ms"] = frames.contentPaintMs;
        state.counters["launch_done_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["table_stall_ms"] = tableStall;
        state.counters["library_file_mb"] =
            double(QFileInfo(s.library->dir.filePath(QStringLiteral("library.sqlite"))).size()) /
            (1024.0 * 1024.0);
        state.counters["max_stall_ms"] = std::max(tableStall, rest);
    }
    s.launchProbe->pause();
    reportMemory(state);
    s.launchProbe->resume();
}
BENCHMARK(BM_WindowLaunch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first minute after the launch, while the analysis queue takes up the pending tracks and
// the launch's rescan brings the returning tracks back: `launch_minute_stall_ms` (and
// `max_stall_ms`) is the longest stall from the launch's start until 60 s after it; `analysed`
// how many pending tracks were done by then. `returning_stall_ms` is the stall of the turns in
// which the returning tracks left the list to be analysed, `returning_left_ms` when that was
// after the launch's start, `returning_queued` how many of them are out of the list or done
// at the end (goal: all). On an X display also `launch_minute_ping_ms`, the longest round trip
// of the window manager's ping from the window's first show until then, and
// `returning_ping_ms`, the longest of the pings those turns held up. The window is left alone
// meanwhile.
void BM_WindowLaunchPending(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    for (auto _ : state) {
        if (!s->launchProbe) {
            state.SkipWithError("the launch was watched by an earlier case");
            return;
        }
        const qint64 left = kLaunchWatchMs - s->launchClock.elapsed();
        if (left > 0) {
            settle(int(left));
        }
        const double longest = s->launchProbe->stop();
        s->launchProbe.reset();
        state.SetIterationTime(double(s->launchClock.nsecsElapsed()) / 1e9);
        state.counters["max_stall_ms"] = longest;
        state.counters["launch_minute_stall_ms"] = longest;
        state.counters["analysed"] = analysedPendingTracks(*s);
        state.counters["returning_stall_ms"] = double(s->returning.stallNs) / 1e6;
        state.counters["returning_left_ms"] = s->returning.leftMs;
        int queued = 0;
        for (int i = 0; i < kReturningTracks; ++i) {
            const storage::Track* track =
                s->model().tracks().find(bench::benchTrackId(returningTrack(i)));
            queued += !track || track->analysisStatus == analysis::AnalysisStatus::Completed ? 1 : 0;
        }
        state.counters["returning_queued"] = queued;
        if (s->ping) {
            state.counters["launch_minute_ping_ms"] = s->ping->longestSentIn(0, monotonicNs());
            if (s->returning.leftMs >= 0) {
                state.counters["returning_ping_ms"] =
                    s->ping->longestAcross({{s->returning.fromNs, s->returning.toNs}});
            }
        }
    }
    reportMemory(state);
}
BENCHMARK(BM_WindowLaunchPending)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// How long the window is left alone while analysis results come in.
constexpr int kUntouchedMs = 20'000;

app::ContentView* showLibraryTab(Session& s, int ms);

// The window left alone for 20 s with the Library in front, while the analysis queue goes on
// with the pending tracks and each result reaches the list (the row, the strips' counts, the
// Statistics facts and the Labels figures follow it): `untouched_stall_ms` (and
// `max_stall_ms`) is the longest stall of the 20 s, goal 16 ms; `result_turn_ms` the longest
// stall over the turns in which rows reached the list; `results` how many rows did. On an X
// display also `untouched_ping_ms`, the longest round trip of the window manager's ping
// meanwhile (goal 16 ms), and `result_ping_ms` the longest of the pings the results' turns
// held up.
void BM_WindowResultsUntouched(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    showLibraryTab(*s, 1'000);
    const library::TrackList& tracks = s->model().tracks();
    for (auto _ : state) {
        int results = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &tracks, &QAbstractItemModel::rowsInserted,
            [&results](const QModelIndex&, int first, int last) { results += last - first + 1; });
        qint64 resultTurnNs = 0;
        std::vector<std::pair<qint64, qint64>> resultTurns;  // on the monotonic clock
        quint64 changes = tracks.changeCount();
        StallProbe probe;
        probe.onTick([&](qint64 lateNs, qint64 atNs) {
            if (tracks.changeCount() != changes) {
                changes = tracks.changeCount();
                resultTurnNs = std::max(resultTurnNs, lateNs);
                resultTurns.emplace_back(atNs - lateNs - qint64(kProbeMs) * 1'000'000, atNs);
            }
        });
        const qint64 fromNs = monotonicNs();
        probe.start();
        settle(kUntouchedMs);
        const double longest = probe.stop();
        const qint64 toNs = monotonicNs();
        QObject::disconnect(counting);
        state.SetIterationTime(double(kUntouchedMs) / 1000.0);
        state.counters["max_stall_ms"] = longest;
        state.counters["untouched_stall_ms"] = longest;
        state.counters["result_turn_ms"] = double(resultTurnNs) / 1e6;
        state.counters["results"] = results;
        if (s->ping) {
            settle(100);  // the last pings come back
            state.counters["untouched_ping_ms"] = s->ping->longestSentIn(fromNs, toNs);
            state.counters["result_ping_ms"] = s->ping->longestAcross(resultTurns);
        }
    }
    reportMemory(state);
}
BENCHMARK(BM_WindowResultsUntouched)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The longest figure (a stall, a ping's round trip) of each kind of frame over the searches
// typed: the first keys', the keys' between, the last keys' and the results'.
struct SearchFrames {
    double firstKey = 0;
    double middleKeys = 0;
    double lastKey = 0;
    double results = 0;

    // One search's figures: one a key, then the results'.
    void take(const std::vector<double>& frames)
    {
        firstKey = std::max(firstKey, frames.front());
        middleKeys = std::max(middleKeys, *std::max_element(frames.cbegin() + 1, frames.cend() - 2));
        lastKey = std::max(lastKey, frames[frames.size() - 2]);
        results = std::max(results, frames.back());
    }
    // As `first_key_<kind>_ms`, `middle_key_<kind>_ms`, `last_key_<kind>_ms`,
    // `results_<kind>_ms` and the longest of them, `search_key_<kind>_ms`.
    void report(benchmark::State& state, const std::string& kind) const
    {
        state.counters["first_key_" + kind + "_ms"] = firstKey;
        state.counters["middle_key_" + kind + "_ms"] = middleKeys;
        state.counters["last_key_" + kind + "_ms"] = lastKey;
        state.counters["results_" + kind + "_ms"] = results;
        state.counters["search_key_" + kind + "_ms"] = std::max({firstKey, middleKeys, lastKey, results});
    }
};

// Typing a search into the empty search field of the Library tab, a key every 150 ms as a
// person types, and the list following; three searches, the field emptied between them:
// "shadow", which finds no track, "label 20" (about 680 tracks) and "label 6" (about 3,100).
// Each key owns a frame: until the next key, and for the last key until the table has painted
// the rows its text finds (the search's pause ends 200 ms after it), since those rows are what
// the last key brings. `search_key_stall_ms` is the longest stall over all frames of the three
// searches, the first keys' and the results' included (goal 16 ms); `first_key_stall_ms` the
// longest of the first keys' 150 ms, `middle_key_stall_ms` of the keys between,
// `last_key_stall_ms` of the last keys' 150 ms, `results_stall_ms` from then until the rows
// are painted; `search_results_ms` the longest from a last key until that paint (goal 400 ms).
// Per search (none, few, many): `stall_<search>_ms`, its longest stall, and `found_<search>`,
// how many tracks it found. Emptying the field is not typing a search: `clear_stall_ms` is its
// longest stall, counted apart. Runs before the other searches, so that its first key is the
// session's first. Analysis results that come meanwhile count, as they do for the user. On an X
// display the same frames are timed by the window manager's ping too, which also waits for the
// X server to draw what a key changed: `first_key_ping_ms`, `middle_key_ping_ms`,
// `last_key_ping_ms`, `results_ping_ms` (each the longest round trip of a ping sent in such a
// frame) and `search_key_ping_ms`, the longest of them (goal 16 ms).
void BM_WindowSearchKeys(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    s->shell->mainWindow().rootView()->content()->state().setSelectedTab(app::AppTab::Library);
    app::LibraryTab* tab = s->tab();
    QLineEdit* field = tab->header()->searchField();
    const library::LibraryBrowserEngine& engine = tab->engine();
    library::LibraryTrackTable* table = tab->pane()->table();
    const auto* pages = qobject_cast<const QStackedWidget*>(table->parentWidget());
    struct Search {
        QString text;
        const char* name;
    };
    const std::vector<Search> searches{{QStringLiteral("shadow"), "none"},
                                       {QStringLiteral("label 20"), "few"},
                                       {QStringLiteral("label 6"), "many"}};
    field->setFocus();
    settle(1000);
    StallProbe probe;
    SearchFrames stalls;
    SearchFrames pings;  // the same frames timed by the window manager's ping, on an X display
    double resultsMs = 0;
    double clearStall = 0;
    for (auto _ : state) {
        for (const Search& search : searches) {
            const QString& text = search.text;
            QElapsedTimer clock;
            // The table holds the list the engine made for the whole text, and the page in
            // front paints it: the table's rows, or the no-match state when the text finds
            // nothing.
            PaintWatch results(
                [&](QObject* watched) {
                    if (engine.filterState().debouncedSearchQuery != text ||
                        table->tableModel().displayedIds() != engine.displayedTrackIds()) {
                        return false;
                    }
                    QWidget* page = pages ? pages->currentWidget() : table;
                    auto* widget = qobject_cast<QWidget*>(watched);
                    return page == table ? watched == table->viewport()
                                         : widget && (widget == page || page->isAncestorOf(widget));
                },
                &clock);
            std::vector<double> frameStalls;
            std::vector<std::pair<qint64, qint64>> frames;  // each key's, then the results'
            for (const QChar c : text) {
                probe.start();
                clock.start();
                const qint64 keyNs = monotonicNs();
                logMoment("search key");
                QTest::keyClicks(field, QString(c));
                settle(150);
                frameStalls.push_back(probe.stop());
                frames.emplace_back(keyNs, monotonicNs());
            }
            probe.start();
            const qint64 resultsNs = monotonicNs();
            if (!waitUntil([&] { return results.painted(); }, 60'000)) {
                state.SkipWithError("the table never painted the search's rows");
                return;
            }
            frameStalls.push_back(probe.stop());
            frames.emplace_back(resultsNs, monotonicNs());
            resultsMs = std::max(resultsMs, results.paintedMs());
            stalls.take(frameStalls);
            state.counters[std::string("stall_") + search.name + "_ms"] =
                *std::max_element(frameStalls.cbegin(), frameStalls.cend());
            state.counters[std::string("found_") + search.name] = engine.displayedCount();
            // The field emptied again, every track back, before the next search.
            probe.start();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
            waitUntil([&] {
                return engine.filterState().debouncedSearchQuery.isEmpty() &&
                       table->tableModel().displayedIds() == engine.displayedTrackIds();
            }, 60'000);
            settle(1500);
            clearStall = std::max(clearStall, probe.stop());
            if (s->ping) {
                std::vector<double> framePings;
                for (const auto& [from, to] : frames) {
                    framePings.push_back(s->ping->longestSentIn(from, to));
                }
                pings.take(framePings);
            }
        }
        state.SetIterationTime(resultsMs / 1000.0);
    }
    stalls.report(state, "stall");
    if (s->ping) {
        pings.report(state, "ping");
    }
    state.counters["search_results_ms"] = resultsMs;
    state.counters["clear_stall_ms"] = clearStall;
}
BENCHMARK(BM_WindowSearchKeys)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Typing "mid" into the search field, a key every 150 ms, and the list following.
// `key_stall_ms` is the longest stall while the keys are typed, before the pause after which
// the list follows; `update_stall_ms` the longest from the pause's end until the new list has
// been painted; `max_stall_ms` covers both. Analysis results that come
// meanwhile count, as they do for the user.
void BM_WindowSearchKeystroke(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    library::LibraryHeader* header = s->tab()->header();
    QLineEdit* field = header->searchField();
    StallProbe typing;
    StallProbe update;
    double keyStall = 0;
    double updateStall = 0;
    measure(state, [&] {
        typing.start();
        for (const char key : {'m', 'i', 'd'}) {
            QTest::keyClick(field, key);
            // The last key until its text is painted, well before the pause ends.
            settle(key != 'd' ? 150 : 50);
        }
        keyStall = std::max(keyStall, typing.stop());
        // The pause ends and the list follows: the table gets its new rows and paints them.
        update.start();
        settle(100);
        waitUntil([&] { return !header->isSearchPending(); });
        settle(500);
        updateStall = std::max(updateStall, update.stop());
    }, 1000);
    state.counters["key_stall_ms"] = keyStall;
    state.counters["update_stall_ms"] = updateStall;
    field->clear();
    settle(1500);
}
BENCHMARK(BM_WindowSearchKeystroke)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

QStringList firstTrackIds(int count, int offset = 0)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        ids.append(bench::benchTrackId(offset + i));
    }
    return ids;
}

// Notes, from a click on, the first paint of `table` at which `ready` holds (the sheet gone and
// the new values in the table's rows, say), when the sheet over the window went, and when the
// rows first held the new values (`haveValues`), whether the sheet was still up then or not.
class BatchEditWatch : public QObject {
public:
    BatchEditWatch(library::LibraryTrackTable* table, QWidget* sheet,
                   std::function<bool()> haveValues)
        : m_table(table), m_sheet(sheet), m_haveValues(std::move(haveValues))
    {
        qApp->installEventFilter(this);
        m_clock.start();
    }
    ~BatchEditWatch() override { qApp->removeEventFilter(this); }
    void restart() { m_clock.start(); }
    bool sheetGone() const { return !m_sheet || !m_sheet->isVisible(); }
    // From the click: until the sheet went, until the rows held the new values, and until both
    // were on screen; negative while not yet.
    double sheetGoneMs() const { return m_sheetGoneMs; }
    double valuesMs() const { return m_valuesMs; }
    double shownMs() const { return m_shownMs; }
    // The rows held the new values while the sheet was still up over them.
    bool valuesUnderSheet() const { return m_valuesUnderSheet; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        if (m_sheetGoneMs < 0 && watched == m_sheet && event->type() == QEvent::Hide) {
            m_sheetGoneMs = now;
        }
        if (m_shownMs < 0 && event->type() == QEvent::Paint && watched == m_table->viewport() &&
            m_haveValues()) {
            if (m_valuesMs < 0) {
                m_valuesMs = now;
                m_valuesUnderSheet = !sheetGone();
            }
            if (sheetGone()) {
                if (m_sheetGoneMs < 0) {
                    m_sheetGoneMs = now;
                }
                m_shownMs = now;
            }
        }
        return false;
    }

private:
    library::LibraryTrackTable* m_table;
    QPointer<QWidget> m_sheet;
    std::function<bool()> m_haveValues;
    QElapsedTimer m_clock;
    double m_sheetGoneMs = -1;
    double m_valuesMs = -1;
    double m_shownMs = -1;
    bool m_valuesUnderSheet = false;
};

// The button of `box` whose text is `text`; null when none.
QAbstractButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

constexpr int kBatchRounds = 3;

double showAllRows(Session& s);

// The batch edit as the user makes it: the tracks of the largest label ("Label 0", about 2,800
// of its tracks are listed) filtered, every row shown and selected, "Edit Metadata…" on them,
// Genre set, "Apply…" and "Update" in the confirmation, three times with a new genre each.
// `batch_shown_ms` (goal 300 ms) from the click on "Update" until the table has painted the new
// genre with the sheet gone; `sheet_gone_ms` until the sheet went, `batch_values_ms` until the
// table's rows first held the new genre, `values_under_sheet` how many rounds showed the new
// values while the sheet was still up (goal 0); `batch_rows` the tracks edited, `batch_stall_ms`
// the longest stall from the click until 1 s after the paint. Each the worst of its rounds. The
// filter, the row limit and the selection are cleared again after it; the sort and the cancel
// with every row shown select the edited tracks again.
void batchEditThroughSheet(benchmark::State& state, Session& s)
{
    app::ContentView* content = s.shell->mainWindow().rootView()->content();
    app::LibraryTab* tab = s.tab();
    library::LibraryTrackTable* table = tab->pane()->table();
    const library::LibraryTableModel& rows = table->tableModel();
    content->state().setSelectedTab(app::AppTab::Library);
    content->state().setLibraryLabelFilters({bench::benchLabelName(0)});
    settle(1000);
    if (showAllRows(s) < 0) {
        state.SkipWithError("no \"Show all\" in the paging bar over the label's tracks");
        return;
    }
    settle(500);
    const QStringList ids = rows.displayedIds();
    content->state().setLibrarySelection(QSet<QString>(ids.cbegin(), ids.cend()));
    settle(500);
    StallProbe probe;
    double shown = 0;
    double gone = 0;
    double values = 0;
    double stall = 0;
    int underSheet = 0;
    for (int round = 1; round <= kBatchRounds; ++round) {
        const QString genre = QStringLiteral("Sheet Genre %1").arg(round);
        library::BatchEditSheet* sheet = tab->openBatchEdit(ids);
        if (!sheet || !waitUntil([sheet] { return sheet->isVisible(); }, 10'000)) {
            state.SkipWithError("the batch edit sheet did not open");
            return;
        }
        settle(300);
        QTest::mouseClick(sheet->actionButton(QStringLiteral("genre"), library::batch_edit::FieldAction::Set),
                          Qt::LeftButton);
        QTest::keyClicks(sheet->genreField(), genre);
        QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
        QMessageBox* confirmation = nullptr;
        waitUntil([&] {
            confirmation = sheet->findChild<QMessageBox*>();
            return confirmation && confirmation->isVisible();
        }, 10'000);
        QAbstractButton* update = confirmation ? buttonNamed(confirmation, QStringLiteral("Update")) : nullptr;
        if (!update) {
            state.SkipWithError("the batch edit's confirmation offered no \"Update\"");
            return;
        }
        settle(300);
        BatchEditWatch watch(table, sheet, [&rows, genre] {
            const storage::Track* first = rows.trackAt(0);
            return first && first->genre == genre;
        });
        probe.start();
        watch.restart();
        logMoment("batch update");
        QTest::mouseClick(update, Qt::LeftButton);
        if (!waitUntil([&] { return watch.shownMs() >= 0; }, 60'000)) {
            state.SkipWithError("the table never painted the batch edit's values with the sheet gone");
            return;
        }
        settle(1000);
        stall = std::max(stall, probe.stop());
        shown = std::max(shown, watch.shownMs());
        gone = std::max(gone, watch.sheetGoneMs());
        values = std::max(values, watch.valuesMs());
        underSheet += watch.valuesUnderSheet() ? 1 : 0;
    }
    state.counters["batch_shown_ms"] = shown;
    state.counters["sheet_gone_ms"] = gone;
    state.counters["batch_values_ms"] = values;
    state.counters["values_under_sheet"] = underSheet;
    state.counters["batch_rows"] = ids.size();
    state.counters["batch_stall_ms"] = stall;
    s.batchEdited = QSet<QString>(ids.cbegin(), ids.cend());
    content->state().setLibrarySelection({});
    content->state().setLibraryLabelFilters({});
    settle(1500);
}

// Label and genre of 2,504 tracks, as the batch edit sheet stores them: the rows on screen and
// more. The step ends when the edit returns; `shown_ms` when the table has painted the new values.
// Then the edit made through the sheet (batchEditThroughSheet).
void BM_WindowBatchEdit2504(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    library::LibraryTrackTable* table = s->tab()->pane()->table();
    const library::LibraryTableModel& rows = table->tableModel();
    QStringList ids;
    QSet<QString> taken;
    for (int row = 0; row < rows.rowCount() && ids.size() < 2'504; ++row) {
        const QString id = rows.trackIdAt(row);
        ids.append(id);
        taken.insert(id);
    }
    for (int i = 0; ids.size() < 2'504; ++i) {
        if (const QString id = bench::benchTrackId(i); !taken.contains(id)) {
            ids.append(id);
        }
    }
    int round = 0;
    double shown = 0;
    measure(state, [&] {
        ++round;
        QElapsedTimer clock;
        clock.start();
        (void)QCoro::waitFor(s->model().applyBatchMetadata(
            ids, library::BatchFieldDecision<QString>::set(bench::benchLabelName(round)),
            library::BatchFieldDecision<QString>::set(QStringLiteral("Techno %1").arg(round)),
            library::BatchFieldDecision<qint64>::keep(), library::BatchFieldDecision<QString>::keep(),
            {}, {}));
        PaintWatch paint([table](QObject* watched) { return watched == table->viewport(); }, &clock);
        waitUntil([&] { return paint.painted(); }, 60'000);
        shown = std::max(shown, paint.paintedMs());
    }, 1000);
    state.counters["shown_ms"] = shown;
    batchEditThroughSheet(state, *s);
}
BENCHMARK(BM_WindowBatchEdit2504)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Fifty analysis results, one every 20 ms, each stored off the GUI thread and then announced
// as the analysis worker's run announces it.
void BM_WindowAnalysisResults50(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    const QStringList ids = firstTrackIds(50, 10'000);
    int round = 0;
    measure(state, [&] {
        ++round;
        for (const QString& id : ids) {
            // Stored on the writer's thread, as the worker stores a result.
            auto stored = s->context->database().pool()->writeAsync([id, bpm = 100.0 + round](
                                                                        SQLite::Database& db) {
                SQLite::Statement update(db, "UPDATE tracks SET bpm = ? WHERE id = ?");
                update.bind(1, bpm);
                storage::bindText(update, 2, id);
                update.exec();
            });
            waitUntil([&] { return stored.isFinished(); });
            (void)s->model().requestAnalysisRefresh(id);
            settle(20);
        }
    }, 1000);
}
BENCHMARK(BM_WindowAnalysisResults50)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Five hundred selected rows rated at once.
void BM_WindowRate500(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    const QStringList ids = firstTrackIds(500, 20'000);
    int round = 0;
    measure(state, [&] {
        QCoro::waitFor(s->model().setStarRatings(ids, ++round % 5 + 1));
    });
}
BENCHMARK(BM_WindowRate500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Artist filter menu, from the press on its button to the menu on screen; closed again.
void BM_WindowArtistMenu(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    ui::FilterDropdownBase* artist = s->tab()->header()->dropdown(QStringLiteral("Artist"));
    if (!artist) {
        state.SkipWithError("no Artist filter");
        return;
    }
    StallProbe probe;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        bool shown = false;
        double openMs = 0;
        PaintWatch menuPaint([](QObject* watched) { return qobject_cast<QMenu*>(watched) != nullptr; },
                             &clock);
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QMenu* menu = artist->menu();
            if (shown || !menuPaint.painted() || !menu || !menu->isVisible()) {
                return;
            }
            shown = true;
            openMs = menuPaint.paintedMs();
            if (const QString shots = qEnvironmentVariable("QUELTO_SHOTS_DIR"); !shots.isEmpty()) {
                // The pictures are the bench's own work: not measured.
                longest = std::max(longest, probe.stop());
                QDir().mkpath(shots);
                menu->grab().save(shots + QStringLiteral("/artist-menu-50000-tracks.png"));
                s->shell->mainWindow().grab().save(shots + QStringLiteral("/window-50000-tracks.png"));
                probe.start();
            }
            menu->close();
        });
        probe.start();
        clock.start();
        poll.start();
        artist->showMenu();  // returns when the menu closes
        waitUntil([&] { return shown; }, 60'000);
        poll.stop();
        settle(300);
        longest = std::max(longest, probe.stop());
        state.SetIterationTime(openMs / 1000.0);
        state.counters["open_ms"] = openMs;
    }
    state.counters["max_stall_ms"] = longest;
    reportMemory(state);
}
BENCHMARK(BM_WindowArtistMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Brings the Library tab to the front of the launched window and lets it settle for `ms`.
app::ContentView* showLibraryTab(Session& s, int ms)
{
    app::ContentView* content = s.shell->mainWindow().rootView()->content();
    content->state().setSelectedTab(app::AppTab::Library);
    settle(ms);
    return content;
}

// How long the window is watched after the Labels tab is entered.
constexpr int kLabelsEnterWatchMs = 2'000;

// Entering the Labels tab by a click on its button in the header, from the Library tab, and the
// pointer going on to the table as the user's does, to rest on the first row's artists (whose
// tooltip shows after the usual pause): `painted_ms` is the time to the first paint of the
// table with rows, `labels_enter_stall_ms` the longest stall in the 2 s after the click, and
// `tooltip_shown` 1 when the tooltip was up by then. The Library tab is shown again after it.
void BM_WindowLabelsEnter(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    app::ContentView* content = showLibraryTab(*s, 500);
    QAbstractButton* button = content->tabButton(app::AppTab::Labels);
    if (!button) {
        state.SkipWithError("no Labels button in the header");
        return;
    }
    // The user's window is the active one (tooltips show only in an active window).
    QWidget& window = s->shell->mainWindow();
    window.activateWindow();
    waitUntil([&] { return window.isActiveWindow(); }, 2'000);
    StallProbe probe;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        PaintWatch paint(
            [](QObject* watched) {
                auto* table = qobject_cast<labels::LabelsTable*>(watched->parent());
                return table && table->viewport() == watched && table->model() &&
                       table->model()->rowCount() > 0;
            },
            &clock);
        logMoment("Labels entered");
        probe.start();
        clock.start();
        QTest::mouseClick(button, Qt::LeftButton);
        if (!waitUntil([&] { return paint.painted(); }, 60'000)) {
            state.SkipWithError("the Labels table did not paint");
            return;
        }
        const double painted = paint.paintedMs();
        auto* tab = qobject_cast<labels::LabelsTab*>(content->tabView(app::AppTab::Labels));
        if (!tab || !tab->table()) {
            state.SkipWithError("no Labels table");
            return;
        }
        labels::LabelsTable* table = tab->table();
        const QModelIndex artists =
            table->model()->index(0, static_cast<int>(labels::LabelColumn::Artists));
        QTest::mouseMove(table->viewport(), table->visualRect(artists).center());
        settle(int(std::max<qint64>(0, kLabelsEnterWatchMs - clock.elapsed())));
        longest = std::max(longest, probe.stop());
        state.SetIterationTime(painted / 1000.0);
        state.counters["painted_ms"] = painted;
        state.counters["tooltip_shown"] = QToolTip::isVisible() ? 1 : 0;
    }
    state.counters["labels_enter_stall_ms"] = longest;
    reportMemory(state);
    QToolTip::hideText();
    content->state().setSelectedTab(app::AppTab::Library);
    settle(1000);
}
BENCHMARK(BM_WindowLabelsEnter)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Clicks on the headers of BPM and then Title, each of which sorts the whole list by its
// column; `bpm_ms` and `title_ms` until each click's sort has been painted, `bpm_stall_ms` and
// `title_stall_ms` the longest stall of each, `max_stall_ms` the longer of the two.
int headerSection(QHeaderView* header, const QString& title)
{
    for (int section = 0; section < header->count(); ++section) {
        if (header->model()->headerData(section, Qt::Horizontal).toString() == title) {
            return section;
        }
    }
    return -1;
}

// Clicks the headers of BPM and then Title `rounds` times under the probe, each click's sort
// until painted; false (the case skipped) when a column is not on screen.
bool sortByHeaders(benchmark::State& state, Session& s, int rounds)
{
    library::LibraryTrackTable* table = s.tab()->pane()->table();
    const library::LibraryTableModel& rows = table->tableModel();
    const library::LibraryBrowserEngine& engine = s.tab()->engine();
    QHeaderView* header = table->horizontalHeader();
    const int bpm = headerSection(header, QStringLiteral("BPM"));
    const int title = headerSection(header, QStringLiteral("Title"));
    if (bpm < 0 || title < 0 || header->isSectionHidden(bpm) || header->isSectionHidden(title)) {
        state.SkipWithError("no BPM or Title column on screen");
        return false;
    }
    StallProbe probe;
    std::map<std::string, double> stalls;
    std::map<std::string, double> painted;
    for (auto _ : state) {
        double total = 0;
        for (int round = 0; round < rounds; ++round) {
            for (const auto& [name, section] : {std::pair{std::string("bpm"), bpm},
                                                std::pair{std::string("title"), title}}) {
                settle(300);
                QElapsedTimer clock;
                // The paint of the new order: the engine sorts by the column now and the table
                // holds its list (a paint of the old rows before the sort took effect is not it).
                const library::TrackSortKey key =
                    name == "bpm" ? library::TrackSortKey::Bpm : library::TrackSortKey::Title;
                const library::TrackSortOrder before = engine.sortOrder();
                PaintWatch paint(
                    [&, key, before](QObject* watched) {
                        if (watched != table->viewport() || engine.sortOrder() == before ||
                            engine.sortOrder().empty() || engine.sortOrder().front().key != key) {
                            return false;
                        }
                        const QStringList& shown = rows.displayedIds();
                        const QStringList& made = engine.displayedTrackIds();
                        return shown.size() == made.size() &&
                               (made.isEmpty() ||
                                (shown.front() == made.front() && shown.back() == made.back()));
                    },
                    &clock);
                const QPoint at(header->sectionViewportPosition(section) +
                                    header->sectionSize(section) / 2,
                                header->height() / 2);
                probe.start();
                clock.start();
                logMoment(name == "bpm" ? "sort bpm" : "sort title");
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
                waitUntil([&] { return paint.painted(); }, 60'000);
                painted[name] = std::max(painted[name], paint.paintedMs());
                settle(500);
                stalls[name] = std::max(stalls[name], probe.stop());
                total += paint.paintedMs();
            }
        }
        state.SetIterationTime(total / 1000.0);
    }
    for (const std::string name : {"bpm", "title"}) {
        state.counters[name + "_ms"] = painted[name];
        state.counters[name + "_stall_ms"] = stalls[name];
    }
    state.counters["max_stall_ms"] = std::max(stalls["bpm"], stalls["title"]);
    reportMemory(state);
    return true;
}

void BM_WindowSort(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    sortByHeaders(state, *s, 1);
}
BENCHMARK(BM_WindowSort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// "Show all" in the Library's paging bar ("Show remaining" when less than a page is left),
// clicked: the time until the table holds every displayed row and has painted;
// negative when the bar offered no such button. With every row shown already, 0.
double showAllRows(Session& s)
{
    library::LibraryTablePane* pane = s.tab()->pane();
    library::LibraryTrackTable* table = pane->table();
    if (table->tableModel().rowLimit() >= table->tableModel().displayedCount()) {
        return 0;
    }
    QPushButton* showAll = nullptr;
    for (QPushButton* button : pane->pagingBar()->findChildren<QPushButton*>()) {
        if (button->isVisible() && (button->text().startsWith(QStringLiteral("Show all")) ||
                                    button->text().startsWith(QStringLiteral("Show remaining")))) {
            showAll = button;
        }
    }
    if (!showAll) {
        return -1;
    }
    QElapsedTimer clock;
    PaintWatch paint([table](QObject* watched) { return watched == table->viewport(); }, &clock);
    const int limit = table->tableModel().displayedCount();
    clock.start();
    QTest::mouseClick(showAll, Qt::LeftButton);
    waitUntil([&] { return table->tableModel().rowCount() >= limit; }, 60'000);
    // The paint of the rows that came, not one before the click took effect.
    PaintWatch rows([table](QObject* watched) { return watched == table->viewport(); }, &clock);
    table->viewport()->update();
    waitUntil([&] { return rows.painted(); }, 60'000);
    return rows.paintedMs();
}

// Counts the analysis results that reach the library list: each pending track that finishes
// enters it as a new row.
class ResultCount {
public:
    explicit ResultCount(const library::TrackList& tracks)
    {
        m_connection = QObject::connect(&tracks, &QAbstractItemModel::rowsInserted,
                                        [this](const QModelIndex&, int first, int last) {
                                            m_count += last - first + 1;
                                        });
    }
    ~ResultCount() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

// Writes `count` files of `seconds` each into `folder` (made), each its own tone from
// `firstHertz` on; empty when written, else what went wrong.
QString writeImportFiles(const QString& folder, int count, int seconds, int firstHertz)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/new tune %2.flac").arg(folder).arg(i);
        if (const QString error = writeAudio(path, seconds, firstHertz + 25 * i); !error.isEmpty()) {
            return error;
        }
    }
    return {};
}

// Seconds of audio in each file an import brings: the import skips files shorter than the
// session's minimum duration (60 s unless the user changed it) as likely samples, so each file
// is a few seconds longer, as the shortest track a producer imports.
int importableSeconds(Session& s)
{
    const std::optional<double> minimum =
        import::minimumSeconds(import::currentMinimumDuration(s.context->preferences()));
    return static_cast<int>(minimum.value_or(60.0)) + 5;
}

// Empty when the import that ended brought all `expected` files, else what it left out.
QString importShortfall(const std::optional<import::ImportProgress>& progress, int expected)
{
    if (!progress) {
        return QStringLiteral("the import reported nothing");
    }
    if (progress->imported >= expected) {
        return {};
    }
    return QStringLiteral("the import brought %1 of %2 files (%3 skipped as likely samples, %4 "
                          "duplicates, %5 failed)")
        .arg(progress->imported)
        .arg(expected)
        .arg(progress->skippedLikelySamples.size())
        .arg(progress->duplicates)
        .arg(progress->failed.size());
}

// The tracks of files under `folder` in the library list, followed as they arrive (a row
// appended, or a list read again) and as their analysis ends.
class FolderTracks {
public:
    FolderTracks(const library::TrackList& tracks, QString folder)
        : m_tracks(tracks), m_prefix(std::move(folder) + u'/')
    {
        m_inserted = QObject::connect(&tracks, &QAbstractItemModel::rowsInserted,
                                      [this](const QModelIndex&, int first, int last) {
                                          take(first, last);
                                      });
        m_reset = QObject::connect(&tracks, &QAbstractItemModel::modelReset,
                                   [this] { take(0, m_tracks.size() - 1); });
        take(0, m_tracks.size() - 1);
    }
    ~FolderTracks()
    {
        QObject::disconnect(m_inserted);
        QObject::disconnect(m_reset);
    }
    // How many of them are listed with their analysis over (completed or failed).
    int analysed() const
    {
        int count = 0;
        for (const QString& id : m_ids) {
            const storage::Track* track = m_tracks.find(id);
            count += track && track->analysisStatus != analysis::AnalysisStatus::Pending &&
                             track->analysisStatus != analysis::AnalysisStatus::Running
                         ? 1
                         : 0;
        }
        return count;
    }

private:
    void take(int first, int last)
    {
        for (int row = std::max(first, 0); row <= last && row < m_tracks.size(); ++row) {
            if (m_tracks.at(row).filePath.startsWith(m_prefix)) {
                m_ids.insert(m_tracks.at(row).id.value);
            }
        }
    }
    const library::TrackList& m_tracks;
    QString m_prefix;
    QSet<QString> m_ids;
    QMetaObject::Connection m_inserted;
    QMetaObject::Connection m_reset;
};

constexpr int kBrowsingImportFiles = 40;
// Analysis results watched after the import has finished. The new tracks queue behind those
// still pending from the launch (oldest first, a second or two each), so the watch ends after
// these many results unless every new track's result has come first.
constexpr int kBrowsingResultsAfter = 10;

// File › Import Folder… on a folder of 40 real files (written before the step, each its own
// tone), handed to the app as the menu hands it the chosen folder, with the Library in front
// and the analysis queue still working through the tracks that waited at launch.
// `import_stall_ms` (and `max_stall_ms`) is the longest stall from the import's start until
// the last result watched has been painted: the import's end and ten analysis results after
// it, or every new track's result when they come sooner. `import_ms` until the import finished,
// `results_ms` until that last result, `results` how many results reached the list in the
// watch, `analysed` how many of the new tracks were among them, `imported` how many files the
// import brought. The step fails unless the import brought all 40 and the watch saw its
// results.
void BM_WindowImportWhileBrowsing(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    const QString folder = s->audio.filePath(QStringLiteral("import-browsing"));
    if (const QString error =
            writeImportFiles(folder, kBrowsingImportFiles, importableSeconds(*s), 2200);
        !error.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    showLibraryTab(*s, 500);
    for (auto _ : state) {
        FolderTracks imported(s->model().tracks(), folder);
        ResultCount results(s->model().tracks());
        QElapsedTimer clock;
        StallProbe probe;
        probe.start();
        clock.start();
        logMoment("import started");
        s->context->models().importPaths({folder});
        waitUntil([&] { return !s->model().isImportRunning(); });
        state.counters["import_ms"] = double(clock.nsecsElapsed()) / 1e6;
        const std::optional<import::ImportProgress> progress =
            s->context->importSession().importProgress();
        const int before = results.count();
        const bool watched = waitUntil([&] {
            return imported.analysed() >= kBrowsingImportFiles ||
                   results.count() >= before + kBrowsingResultsAfter;
        });
        const double shown = double(clock.nsecsElapsed()) / 1e6;
        s->tab()->pane()->table()->viewport()->update();
        settle(300);  // the paint of the last result
        const double longest = probe.stop();
        state.SetIterationTime(shown / 1000.0);
        state.counters["results_ms"] = shown;
        state.counters["results"] = results.count();
        state.counters["analysed"] = imported.analysed();
        state.counters["imported"] = progress ? progress->imported : -1;
        state.counters["import_stall_ms"] = longest;
        state.counters["max_stall_ms"] = longest;
        if (const QString shortfall = importShortfall(progress, kBrowsingImportFiles);
            !shortfall.isEmpty()) {
            state.SkipWithError(shortfall.toStdString().c_str());
        } else if (!watched) {
            state.SkipWithError("the analysis results after the import never came");
        }
    }
    reportMemory(state);
}
BENCHMARK(BM_WindowImportWhileBrowsing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kShowAllImportFiles = 20;
constexpr int kShowAllWatchMs = 20'000;

// "Show all" clicked (`show_all_ms` until every row is painted, `show_all_stall_ms` its
// longest stall), then the window with all 50,000 rows watched for 20 s while the app's own
// analysis queue delivers results and an import of 20 real files runs (the files are written
// before the step). `results` how many analysis results reached the list meanwhile, `imported`
// how many files the import brought; the step fails without any result or with a file left
// out. `max_stall_ms` is the longest stall of the 20 s. All rows stay shown for the cases after
// it, as they do for the user.
void BM_WindowShowAllAnalysis(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    s->shell->mainWindow().rootView()->content()->state().setSelectedTab(app::AppTab::Library);
    const QString folder = s->audio.filePath(QStringLiteral("import-show-all"));
    if (const QString error =
            writeImportFiles(folder, kShowAllImportFiles, importableSeconds(*s), 1200);
        !error.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    settle(500);
    StallProbe showProbe;
    showProbe.start();
    const double shown = showAllRows(*s);
    settle(500);
    state.counters["show_all_stall_ms"] = showProbe.stop();
    if (shown < 0) {
        state.SkipWithError("no \"Show all\" in the paging bar");
        return;
    }
    state.counters["show_all_ms"] = shown;
    state.counters["rows"] = s->tab()->pane()->table()->tableModel().rowCount();
    int results = 0;
    bool imported = false;
    std::optional<import::ImportProgress> progress;
    measure(state, [&] {
        ResultCount count(s->model().tracks());
        QCoro::Task<std::optional<import::ImportProgress>> import =
            s->model().importURLs({folder});
        settle(kShowAllWatchMs);
        imported = import.isReady();
        waitUntil([&] { return import.isReady(); });
        if (import.isReady()) {
            progress = QCoro::waitFor(import);
        }
        results = count.count();
    }, 500);
    state.counters["results"] = results;
    state.counters["imported"] = progress ? progress->imported : -1;
    state.counters["import_done_in_window"] = imported ? 1 : 0;
    if (results == 0) {
        state.SkipWithError("no analysis result came while the window was watched");
    } else if (const QString shortfall = importShortfall(progress, kShowAllImportFiles);
               !shortfall.isEmpty()) {
        state.SkipWithError(shortfall.toStdString().c_str());
    }
}
BENCHMARK(BM_WindowShowAllAnalysis)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// With all rows shown (after BM_WindowShowAllAnalysis, or shown here), the analysis queue
// still delivering results and the batch edit's tracks selected (`selected`): the headers of BPM
// and Title clicked three times each. The same counters as BM_WindowSort, each the longest of
// its clicks, and `full_sort_shown_ms` the longest of all from a click to the paint of the new
// order (goal 100 ms, as for the stalls). The selection is cleared after it.
void BM_WindowShowAllSort(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    if (showAllRows(*s) < 0) {
        state.SkipWithError("no \"Show all\" in the paging bar");
        return;
    }
    state.counters["selected"] = selectBatchEdited(*s);
    settle(500);
    ResultCount count(s->model().tracks());
    if (sortByHeaders(state, *s, 3)) {
        state.counters["full_sort_shown_ms"] =
            std::max(state.counters["bpm_ms"].value, state.counters["title_ms"].value);
        state.counters["results"] = count.count();
        state.counters["rows"] = s->tab()->pane()->table()->tableModel().rowCount();
    }
    s->shell->mainWindow().rootView()->content()->state().setLibrarySelection({});
    settle(500);
}
BENCHMARK(BM_WindowShowAllSort)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The Statistics window, from the request to its first paint; `figures_ms` when its figures
// of the whole library show.
stats::LibraryStatsView* statisticsView(Session& s)
{
    QWidget* window = s.shell->statisticsWindow();
    return window ? window->findChild<stats::LibraryStatsView*>() : nullptr;
}

bool statisticsShowFigures(Session& s)
{
    stats::LibraryStatsView* view = statisticsView(s);
    return view && view->scrollArea()->widget()->isVisible();
}

void BM_WindowStatistics(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    StallProbe probe;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        PaintWatch paint(
            [s](QObject* watched) {
                auto* widget = qobject_cast<QWidget*>(watched);
                return widget && s->shell->statisticsWindow() &&
                       widget->window() == s->shell->statisticsWindow();
            },
            &clock);
        probe.start();
        clock.start();
        s->shell->openStatistics();
        waitUntil([&] { return paint.painted(); }, 60'000);
        // When the paint came, not when the wait noticed it: work queued behind the paint
        // (the figures) is not the window's first paint.
        const double firstPaint = paint.paintedMs();
        waitUntil([&] { return statisticsShowFigures(*s); }, 60'000);
        state.counters["figures_ms"] = double(clock.nsecsElapsed()) / 1e6;
        settle(1000);
        longest = std::max(longest, probe.stop());
        state.SetIterationTime(firstPaint / 1000.0);
        state.counters["first_paint_ms"] = firstPaint;
        if (s->shell->statisticsWindow()) {
            s->shell->statisticsWindow()->close();
        }
    }
    state.counters["max_stall_ms"] = longest;
    reportMemory(state);
}
BENCHMARK(BM_WindowStatistics)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// With the Statistics window open and its figures shown: a batch edit of 2,000 rows (label and
// genre), then 500 rows rated, the window following each; `edit_stall_ms` and `rate_stall_ms`
// beside the cases without the window.
void BM_WindowStatisticsFollowsEdits(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    s->shell->openStatistics();
    if (!waitUntil([&] { return statisticsShowFigures(*s); }, 60'000)) {
        state.SkipWithError("the Statistics window showed no figures");
        return;
    }
    settle(1000);
    const QStringList editIds = firstTrackIds(2'000);
    const QStringList rateIds = firstTrackIds(500, 20'000);
    StallProbe probe;
    double editStall = 0;
    double rateStall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        probe.start();
        (void)QCoro::waitFor(s->model().applyBatchMetadata(
            editIds, library::BatchFieldDecision<QString>::set(bench::benchLabelName(7)),
            library::BatchFieldDecision<QString>::set(QStringLiteral("Statistics Techno")),
            library::BatchFieldDecision<qint64>::keep(), library::BatchFieldDecision<QString>::keep(), {}, {}));
        settle(1000);
        editStall = probe.stop();
        probe.start();
        QCoro::waitFor(s->model().setStarRatings(rateIds, 4));
        settle(1000);
        rateStall = probe.stop();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["edit_stall_ms"] = editStall;
    state.counters["rate_stall_ms"] = rateStall;
    state.counters["max_stall_ms"] = std::max(editStall, rateStall);
    s->shell->statisticsWindow()->close();
    reportMemory(state);
}
BENCHMARK(BM_WindowStatisticsFollowsEdits)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Shows the Labels tab of the launched window; null (the case skipped) when it has no labels.
labels::LabelsTab* showLabelsTab(benchmark::State& state, Session& s)
{
    app::ContentView* content = s.shell->mainWindow().rootView()->content();
    content->state().setSelectedTab(app::AppTab::Labels);
    settle(1000);
    auto* tab = qobject_cast<labels::LabelsTab*>(content->tabView(app::AppTab::Labels));
    if (!tab || !tab->table() || tab->rows().allRows().empty()) {
        state.SkipWithError("no Labels tab with labels");
        return nullptr;
    }
    return tab;
}

// The label inspector of the label with the most tracks, from the click on its row in the
// Labels tab to the inspector's first paint; the step runs until its spectra have come in.
// The Labels tab is opened (and its row scrolled into view) before the step, and the Library
// tab is shown again after it.
void BM_WindowLabelInspector(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    labels::LabelsTab* tab = showLabelsTab(state, *s);
    if (!tab || tab->rows().displayedCount() == 0) {
        return;
    }
    app::ContentView* content = s->shell->mainWindow().rootView()->content();
    const labels::LabelRows& rows = tab->rows();
    int largest = 0;
    for (int row = 1; row < rows.displayedCount(); ++row) {
        if (rows.displayedRow(row).trackCount > rows.displayedRow(largest).trackCount) {
            largest = row;
        }
    }
    labels::LabelsTable* table = tab->table();
    const QModelIndex index = table->model()->index(largest, 0);
    table->scrollTo(index);
    settle(300);
    const QRect cell = table->visualRect(index);
    const QPoint at(cell.left() + 8, cell.center().y());
    if (table->viewTracksButtonRect(largest).contains(at)) {
        state.SkipWithError("the click would land on the View Tracks button");
        return;
    }
    state.counters["label_tracks"] = rows.displayedRow(largest).trackCount;
    StallProbe probe;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        PaintWatch paint(
            [tab](QObject* watched) {
                auto* widget = qobject_cast<QWidget*>(watched);
                QWidget* inspector = tab->inspector();
                return widget && inspector &&
                       (widget == inspector || inspector->isAncestorOf(widget));
            },
            &clock);
        probe.start();
        clock.start();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        waitUntil([&] { return paint.painted(); }, 60'000);
        const double firstPaint = paint.paintedMs();
        settle(1000);
        longest = std::max(longest, probe.stop());
        state.SetIterationTime(firstPaint / 1000.0);
        state.counters["first_paint_ms"] = firstPaint;
    }
    state.counters["max_stall_ms"] = longest;
    reportMemory(state);
    content->state().setLabelsSelection({});
    content->state().setSelectedTab(app::AppTab::Library);
    settle(1000);
}
BENCHMARK(BM_WindowLabelInspector)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opens the filter menu of `dropdown` as a press on its button does and closes it once it is
// on screen; the time to the painted menu in milliseconds, or a negative value when it never
// showed.
double openAndCloseFilterMenu(ui::FilterDropdownBase* dropdown)
{
    bool shown = false;
    QElapsedTimer clock;
    PaintWatch menuPaint([](QObject* watched) { return qobject_cast<QMenu*>(watched) != nullptr; });
    double openMs = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu* menu = dropdown->menu();
        if (shown || !menuPaint.painted() || !menu || !menu->isVisible()) {
            return;
        }
        shown = true;
        openMs = double(clock.nsecsElapsed()) / 1e6;
        menu->close();
    });
    clock.start();
    poll.start();
    dropdown->showMenu();  // returns when the menu closes
    waitUntil([&] { return shown; }, 60'000);
    return openMs;
}

// Every filter menu of the Library header but Artist's, one after the other.
void BM_WindowOtherFilterMenus(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    library::LibraryHeader* header = s->tab()->header();
    const QStringList titles{QStringLiteral("Genre"), QStringLiteral("Key"),
                             QStringLiteral("Label"), QStringLiteral("Origin"),
                             QStringLiteral("Rating")};
    measure(state, [&] {
        for (const QString& title : titles) {
            ui::FilterDropdownBase* dropdown = header->dropdown(title);
            if (!dropdown || openAndCloseFilterMenu(dropdown) < 0) {
                state.SkipWithError(QStringLiteral("the %1 menu did not open").arg(title).toStdString().c_str());
                return;
            }
            settle(100);
        }
    }, 300);
}
BENCHMARK(BM_WindowOtherFilterMenus)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Waits for the first paint of `inspector` (or a widget inside it) after `open`; the time in
// milliseconds, or a negative value when it never painted.
double timeToInspectorPaint(const std::function<QWidget*()>& inspector, const std::function<void()>& open)
{
    PaintWatch paint([&inspector](QObject* watched) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* shown = inspector();
        return widget && shown && shown->isVisible() &&
               (widget == shown || shown->isAncestorOf(widget));
    });
    QElapsedTimer clock;
    clock.start();
    open();
    if (!waitUntil([&] { return paint.painted(); }, 60'000)) {
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// Under the probe: selects each of `ids` in turn and waits for `inspector` to paint (marks the
// case skipped with `failure` when one never painted), then selects nothing.
void measureInspectorsInTurn(benchmark::State& state, const QStringList& ids,
                             const std::function<QWidget*()>& inspector,
                             const std::function<void(const QSet<QString>&)>& select, int settleMs,
                             const char* failure)
{
    measure(state, [&] {
        for (const QString& id : ids) {
            if (timeToInspectorPaint(inspector, [&] { select({id}); }) < 0) {
                state.SkipWithError(failure);
                return;
            }
            settle(settleMs);
        }
    }, 1000);
    select({});
    settle(300);
}

// The track inspector of the Library tab: one row selected after another, ten in all.
void BM_WindowTrackInspector(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    app::ContentView* content = showLibraryTab(*s, 300);
    app::LibraryInspectorSlot* slot = s->tab()->inspectorSlot();
    if (!slot) {
        state.SkipWithError("no track inspector in the Library tab");
        return;
    }
    QStringList ids;
    for (int i = 0; i < 10; ++i) {
        ids.append(bench::benchTrackId(30'000 + i * 1'000));
    }
    measureInspectorsInTurn(
        state, ids, [slot] { return slot->inspector(); },
        [content](const QSet<QString>& selected) {
            content->state().setLibrarySelection(selected);
        },
        100, "the track inspector did not paint");
}
BENCHMARK(BM_WindowTrackInspector)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// My Tracks with 500 tracks marked as the producer's own, and its track inspector on one row
// after another, ten in all.
void BM_WindowMyTracksInspector(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    const QStringList own = firstTrackIds(500, 40'000);
    QCoro::waitFor(s->model().setOwnWorks(own, true));
    app::ContentView* content = s->shell->mainWindow().rootView()->content();
    content->state().setSelectedTab(app::AppTab::MyTracks);
    settle(1000);
    auto* view = content->tabView(app::AppTab::MyTracks)->findChild<mytracks::MyTracksView*>();
    if (!view) {
        view = qobject_cast<mytracks::MyTracksView*>(content->tabView(app::AppTab::MyTracks));
    }
    if (!view || !view->inspector()) {
        state.SkipWithError("no track inspector in My Tracks");
        return;
    }
    QStringList ids;
    for (int i = 0; i < 10; ++i) {
        ids.append(own.at(i * 50));
    }
    measureInspectorsInTurn(
        state, ids, [view] { return view->inspector(); },
        [content](const QSet<QString>& selected) {
            content->state().setMyTracksSelection(selected);
        },
        100, "the My Tracks inspector did not paint");
}
BENCHMARK(BM_WindowMyTracksInspector)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The label inspector of each of the ten largest labels in the Labels tab.
void BM_WindowLabelInspectors(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    labels::LabelsTab* tab = showLabelsTab(state, *s);
    if (!tab) {
        return;
    }
    app::ContentView* content = s->shell->mainWindow().rootView()->content();
    std::vector<const labels::LabelRow*> largest;
    for (const labels::LabelRow& row : tab->rows().allRows()) {
        largest.push_back(&row);
    }
    std::sort(largest.begin(), largest.end(),
              [](const auto* a, const auto* b) { return a->trackCount > b->trackCount; });
    QStringList ids;
    for (std::size_t i = 0; i < std::min<std::size_t>(10, largest.size()); ++i) {
        ids.append(largest[i]->label.id.value);
    }
    measureInspectorsInTurn(
        state, ids, [tab] { return tab->inspector(); },
        [content](const QSet<QString>& selected) {
            content->state().setLabelsSelection(selected);
        },
        200, "the label inspector did not paint");
    content->state().setSelectedTab(app::AppTab::Library);
    settle(300);
}
BENCHMARK(BM_WindowLabelInspectors)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A track of a real file played from the Library table for `ms` (a double click on its row),
// then stopped, as the user plays one between edits: the player bar, the decoder and the
// sound output (a stream on the sound server when one answers) hold their memory meanwhile.
// `played` is 1 when the player had the track.
void playFromTable(benchmark::State& state, Session& s, const QString& trackId, int ms)
{
    s.shell->mainWindow().rootView()->content()->state().setSelectedTab(app::AppTab::Library);
    settle(300);
    library::LibraryTrackTable* table = s.tab()->pane()->table();
    const int row = table->tableModel().rowOf(trackId);
    playback::PlaybackService& player = s.context->playback();
    if (row >= 0) {
        const QModelIndex cell = table->model()->index(row, 0);
        table->scrollTo(cell);
        settle(100);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                           table->visualRect(cell).center());
        waitUntil([&] { return player.currentTrackId() == trackId; }, 5'000);
    }
    state.counters["played"] = player.currentTrackId() == trackId ? 1 : 0;
    settle(ms);
    player.stop();
    settle(300);
}

// The process's resident anonymous memory (heap, stacks), in MB; nullopt when unreadable.
std::optional<double> residentAnonymousMb()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "Anonymous:") {
            return fields[1].toDouble() / 1024.0;
        }
    }
    return std::nullopt;
}

// What the heap holds beside the resident set: `heap_free_mb` freed memory malloc keeps in its
// pools (resident unless handed back), `heap_system_mb` all it has from the system, `arenas`
// how many pools it made; and the anonymous and file-mapped resident memory of smaps_rollup.
// QUELTO_BENCH_MALLOC_STATS set: malloc_stats() of every pool goes to stderr.
void reportHeapDetail(benchmark::State& state)
{
    const struct mallinfo2 heap = mallinfo2();
    state.counters["heap_free_mb"] = double(heap.fordblks) / (1024.0 * 1024.0);
    state.counters["heap_system_mb"] = double(heap.arena + heap.hblkhd) / (1024.0 * 1024.0);
    if (const std::optional<double> anon = residentAnonymousMb()) {
        state.counters["rss_anon_mb"] = *anon;
    }
    if (qEnvironmentVariableIsSet("QUELTO_BENCH_MALLOC_STATS")) {
        malloc_stats();
    }
}

// Last, after the batch edits and ratings of the cases before: a track played for 5 s, an
// import of 39 new files (made before the step, each its own tone) while the analysis queue
// still works, then the process's memory. `import_ms` until the import has finished and the
// list holds the new tracks' rows; `imported` how many it brought (the step fails with a file
// left out); `rss_mb` and `peak_rss_mb` what the session holds and held (with
// reportHeapDetail's figures). A user's window then
// sits idle while the heap releaser hands freed pages back: `rss_settled_mb` and
// `rss_anon_settled_mb` are the figures one release interval later, the ones to compare with
// the running app's VmRSS after use.
void BM_WindowImportMemory(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    playFromTable(state, *s, bench::benchTrackId(kPendingFirst), 5'000);
    const QString folder = s->audio.filePath(QStringLiteral("import"));
    if (const QString error = writeImportFiles(folder, kImportFiles, 90, 300); !error.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    std::optional<import::ImportProgress> progress;
    measure(state, [&] {
        QElapsedTimer clock;
        clock.start();
        progress = QCoro::waitFor(s->model().importURLs({folder}));
        state.counters["import_ms"] = double(clock.nsecsElapsed()) / 1e6;
        state.counters["imported"] = progress ? progress->imported : -1;
    }, 3000);
    state.counters["analysed"] = analysedPendingTracks(*s);
    if (const QString shortfall = importShortfall(progress, kImportFiles); !shortfall.isEmpty()) {
        state.SkipWithError(shortfall.toStdString().c_str());
        return;
    }
    reportHeapDetail(state);
    settle(static_cast<int>(app::AppContext::kHeapReleaseInterval.count()) + 2'000);
    state.counters["rss_settled_mb"] = double(bench::residentKiB().value_or(0)) / 1024.0;
    if (const std::optional<double> anon = residentAnonymousMb()) {
        state.counters["rss_anon_settled_mb"] = *anon;
    }
}
BENCHMARK(BM_WindowImportMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// How the list followed one search: the keys typed, a key every 150 ms as a person types.
struct SearchTiming {
    double resultsMs = -1;    // the last key until the table painted the rows of the text
    double keyStallMs = 0;    // the longest stall within 150 ms of a key
    double applyStallMs = 0;  // the longest from then until the rows are painted and 500 ms on
};

// Types `text` into the empty search field of the launched window with real key events, a key
// every 150 ms; an empty `text` empties the field instead (Ctrl+A, Backspace). Then waits for
// the table to paint the rows of the field's new text. `resultsMs` stays negative when they
// never came.
SearchTiming typeSearch(Session& s, const QString& text)
{
    app::LibraryTab* tab = s.tab();
    QLineEdit* field = tab->header()->searchField();
    const library::LibraryBrowserEngine& engine = tab->engine();
    library::LibraryTrackTable* table = tab->pane()->table();
    const library::LibraryTableModel& rows = table->tableModel();
    std::vector<std::function<void()>> keys;
    if (text.isEmpty()) {
        keys.emplace_back([field] { QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); });
        keys.emplace_back([field] { QTest::keyClick(field, Qt::Key_Backspace); });
    } else {
        for (const QChar c : text) {
            keys.emplace_back([field, c] { QTest::keyClicks(field, QString(c)); });
        }
    }
    SearchTiming timing;
    StallProbe probe;
    QElapsedTimer clock;
    // The rows of the text: the table holds the list the engine made for the debounced text.
    PaintWatch paint(
        [&](QObject* watched) {
            if (watched != table->viewport() || field->text() != text ||
                engine.filterState().debouncedSearchQuery != text) {
                return false;
            }
            const QStringList& shown = rows.displayedIds();
            const QStringList& made = engine.displayedTrackIds();
            return shown.size() == made.size() &&
                   (made.isEmpty() || (shown.front() == made.front() && shown.back() == made.back()));
        },
        &clock);
    for (const std::function<void()>& key : keys) {
        probe.start();
        clock.start();  // so the paint is timed from the last key
        logMoment("search key");
        key();
        settle(150);
        timing.keyStallMs = std::max(timing.keyStallMs, probe.stop());
    }
    // The search's pause ends 200 ms after the last key and the list follows.
    probe.start();
    if (waitUntil([&] { return paint.painted(); }, 60'000)) {
        timing.resultsMs = paint.paintedMs();
    }
    settle(500);
    timing.applyStallMs = probe.stop();
    return timing;
}

// The search's results on screen: a query typed into the search field of the Library tab, a key
// every 150 ms, until the table has painted the tracks it finds; then the field emptied again
// (Ctrl+A, Backspace) until every track is back; two queries, twice each. `results_ms` is the
// longest time from a query's last key to the paint of its rows (the search's 200 ms pause
// included), `clear_ms` the same for the emptied field; `key_stall_ms` the longest stall within
// 150 ms of a key, `apply_stall_ms` the longest from then until the rows are painted and 500 ms
// on; `found` how many tracks each query found (the last one's). Analysis results that come
// meanwhile count, as they do for the user. Goals: `results_ms` and `clear_ms` 400 ms,
// `key_stall_ms` 16 ms, `apply_stall_ms` 50 ms.
void BM_WindowSearchResults(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    s->shell->mainWindow().rootView()->content()->state().setSelectedTab(app::AppTab::Library);
    QLineEdit* field = s->tab()->header()->searchField();
    if (!field->text().isEmpty()) {
        (void)typeSearch(*s, QString());
    }
    field->setFocus();
    settle(1000);
    // An artist's number and an EP's: a few hundred tracks and about a thousand of 50,000.
    const QStringList queries{QStringLiteral("artist 12"), QStringLiteral("night drive ep 41")};
    constexpr int kRounds = 2;
    SearchTiming found{0, 0, 0};
    SearchTiming cleared{0, 0, 0};
    const auto keepWorst = [](SearchTiming& worst, const SearchTiming& t) {
        worst.resultsMs = std::max(worst.resultsMs, t.resultsMs);
        worst.keyStallMs = std::max(worst.keyStallMs, t.keyStallMs);
        worst.applyStallMs = std::max(worst.applyStallMs, t.applyStallMs);
    };
    for (auto _ : state) {
        double total = 0;
        for (int round = 0; round < kRounds; ++round) {
            for (const QString& query : queries) {
                const SearchTiming narrowed = typeSearch(*s, query);
                state.counters["found"] = s->tab()->engine().displayedCount();
                const SearchTiming widened = typeSearch(*s, QString());
                if (narrowed.resultsMs < 0 || widened.resultsMs < 0) {
                    state.SkipWithError("the table never painted the search's rows");
                    return;
                }
                keepWorst(found, narrowed);
                keepWorst(cleared, widened);
                total += narrowed.resultsMs;
            }
        }
        state.SetIterationTime(total / (1000.0 * kRounds * double(queries.size())));
    }
    state.counters["results_ms"] = found.resultsMs;
    state.counters["clear_ms"] = cleared.resultsMs;
    state.counters["key_stall_ms"] = std::max(found.keyStallMs, cleared.keyStallMs);
    state.counters["apply_stall_ms"] = std::max(found.applyStallMs, cleared.applyStallMs);
    state.counters["max_stall_ms"] =
        std::max(state.counters["key_stall_ms"].value, state.counters["apply_stall_ms"].value);
    reportMemory(state);
}
BENCHMARK(BM_WindowSearchResults)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// How many live tracks a cancel of the analysis would settle now.
int tracksInFlight(Session& s)
{
    return int(QCoro::waitFor(s.model().fetchCancelAnalysisImpact()).total());
}

constexpr int kCancelFewestInFlight = 100;
constexpr int kCancelInFlight = 200;

// What one Cancel Analysis through the panel cost: the resident memory before the click on the
// panel's Cancel and its peak from then until 3 s after no analysis is in flight, the time from
// the confirming click until then, and the longest stall of it all.
struct CancelFigures {
    double beforeMb = 0;
    double peakMb = 0;
    double cancelMs = 0;
    double stallMs = 0;
};

// Cancel Analysis as the user cancels a run: the Cancel of the analysis panel, the confirmation
// with its counts, its "Cancel Analysis"; none (and the state skipped) when the confirmation
// offered no such button.
std::optional<CancelFigures> cancelThroughPanel(benchmark::State& state, Session& s,
                                                QPointer<analysis::AnalysisPanel> panel, StallProbe& probe)
{
    CancelFigures figures;
    figures.beforeMb = double(bench::residentKiB().value_or(0)) / 1024.0;
    bench::resetPeakResident();
    // An earlier case's confirmation closed with a deferred delete, which this program's own
    // event loops (it never enters the application's) leave pending; while it lives the panel
    // takes it for an open confirmation and ignores its Cancel. Gone now, as in the app.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    probe.start();
    logMoment("cancel panel");
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    QMessageBox* confirmation = nullptr;
    waitUntil([&] {
        confirmation = panel ? panel->cancelConfirmation() : nullptr;
        return confirmation && confirmation->isVisible();
    }, 30'000);
    QAbstractButton* confirm = confirmation && confirmation->isVisible()
                                   ? buttonNamed(confirmation, QStringLiteral("Cancel Analysis"))
                                   : nullptr;
    if (!confirm) {
        state.SkipWithError("the cancel's confirmation offered no \"Cancel Analysis\"");
        return std::nullopt;
    }
    settle(500);
    QElapsedTimer clock;
    clock.start();
    logMoment("cancel confirm");
    QTest::mouseClick(confirm, Qt::LeftButton);
    waitUntil([&] { return !s.model().isAnalysisInFlight(); }, 120'000);
    figures.cancelMs = double(clock.nsecsElapsed()) / 1e6;
    settle(3000);
    figures.stallMs = probe.stop();
    figures.peakMb = double(bench::peakResidentKiB().value_or(0)) / 1024.0;
    return figures;
}

// Cancels once per iteration through the panel; `max_stall_ms` and `rss_before_mb` of the
// cancel, and `report` for the case's own counters.
void measureCancels(benchmark::State& state, Session& s, analysis::AnalysisPanel* panel,
                    const std::function<void(const CancelFigures&)>& report)
{
    StallProbe probe;
    for (auto _ : state) {
        const std::optional<CancelFigures> figures = cancelThroughPanel(state, s, panel, probe);
        if (!figures) {
            return;
        }
        state.SetIterationTime(figures->cancelMs / 1000.0);
        state.counters["max_stall_ms"] = figures->stallMs;
        state.counters["rss_before_mb"] = figures->beforeMb;
        report(*figures);
    }
}

// The analysis panel once it is on screen; null after 30 s without it.
analysis::AnalysisPanel* shownAnalysisPanel(app::ContentView* content)
{
    analysis::AnalysisPanel* panel = nullptr;
    waitUntil([&] {
        panel = qobject_cast<analysis::AnalysisPanel*>(content->analysisPanel());
        return panel && panel->isVisible();
    }, 30'000);
    return panel && panel->isVisible() ? panel : nullptr;
}

// Cancel Analysis as the user cancels a run, at 50,000 tracks with about 100–260 tracks still to
// analyse (when fewer are left, analysed ones are queued again, as "Retry Analysis" queues them),
// with the batch edit's tracks selected (`selected`): the Cancel of the analysis panel, the
// confirmation with its counts, its "Cancel Analysis". `max_stall_ms` the longest stall from
// that click until 3 s after the run has ended (goal 100, as for every step).
// `cancel_peak_rise_mb` (goal 50) is the peak resident memory from the click on the panel's
// Cancel until 3 s after the run has ended, less the resident memory before the click;
// `cancel_ms` from the confirming click until no analysis is in flight; `in_flight` the tracks
// the cancel settled. Late in the order: it ends the analysis the cases before rely on (the Quit
// case after it queues tracks again).
void BM_WindowCancelAnalysis(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    app::ContentView* content = s->shell->mainWindow().rootView()->content();
    content->state().setSelectedTab(app::AppTab::Library);
    if (const int inFlight = tracksInFlight(*s); inFlight < kCancelFewestInFlight) {
        QStringList ids;
        for (int i = kPendingFirst; i < kPendingFirst + kPendingTracks && ids.size() < kCancelInFlight - inFlight; ++i) {
            if (const QString id = bench::benchTrackId(i); s->model().tracks().rowOf(id) >= 0) {
                ids.append(id);
            }
        }
        QCoro::waitFor(s->model().retryAnalyses(ids));
    }
    analysis::AnalysisPanel* panel = shownAnalysisPanel(content);
    if (!panel) {
        state.SkipWithError("no analysis panel on screen");
        return;
    }
    state.counters["selected"] = selectBatchEdited(*s);
    settle(3000);
    state.counters["in_flight"] = tracksInFlight(*s);
    measureCancels(state, *s, panel, [&state](const CancelFigures& figures) {
        state.counters["cancel_ms"] = figures.cancelMs;
        state.counters["cancel_peak_rss_mb"] = figures.peakMb;
        state.counters["cancel_peak_rise_mb"] = figures.peakMb - figures.beforeMb;
    });
    state.counters["in_flight_after"] = tracksInFlight(*s);
    reportMemory(state);
}
BENCHMARK(BM_WindowCancelAnalysis)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Writes `count` never-analysed imports into the launched window's library as an import writes
// them: new rows waiting for their first analysis, never tried, carrying nothing the user made,
// each over a real file (a hard link of the pending tracks' file, with its bookmark). `fresh`:
// marked as fresh by the library's own trigger, so that a cancel removes them; else without the
// mark, as the rows of a library imported before the mark existed (and the bench's own pending
// tracks), which a cancel keeps and settles as failed, so they enter the list. The n-th takes
// the import time of track `besideTrack(n)`, so that it sits right after that track in the
// library's order, or the time now when none is given. Then the model takes the rows written
// since, as at the end of an import. Empty when done, else what went wrong.
QString writeNeverAnalysedImports(Session& s, const QString& name, int count, bool fresh,
                                  const std::function<int(int)>& besideTrack)
{
    const QString source = s.audio.filePath(QStringLiteral("pending-source.flac"));
    const QString folder = s.audio.filePath(name);
    QDir().mkpath(folder);
    const import::BookmarkResolver resolver;
    const QString since = isoNow();
    try {
        SQLite::Database db(QFile::encodeName(s.library->dir.filePath(QStringLiteral("library.sqlite"))).toStdString(),
                            SQLite::OPEN_READWRITE);
        db.setBusyTimeout(30'000);
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        db.exec("DROP TABLE IF EXISTS temp.fresh_seed");
        db.exec("CREATE TEMP TABLE fresh_seed AS SELECT * FROM tracks WHERE id = 'T00000'");
        SQLite::Statement placed(db, "SELECT created_at FROM tracks WHERE id = ?");
        SQLite::Statement seed(
            db,
            "UPDATE temp.fresh_seed SET id = ?, file_path = ?, file_bookmark = ?, file_hash = ?, "
            "created_at = ?, updated_at = ?, analysis_status = 'pending', analysis_attempts = 0, "
            "analysis_failure_reason = NULL, analysis_failed_at = NULL, deleted_at = NULL, "
            "star_rating = 0, notes = NULL, waveform_peaks = NULL, band_spectrum = NULL, "
            "band_low = NULL, band_mid = NULL, band_high = NULL, lufs_integrated = NULL, "
            "lufs_range = NULL, true_peak = NULL, crest_factor = NULL, rms_level = NULL");
        SQLite::Statement insert(db, "INSERT INTO tracks SELECT * FROM temp.fresh_seed");
        SQLite::Statement unmark(db, "DELETE FROM fresh_imports WHERE track_id = ?");
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("%1/fresh %2.flac").arg(folder).arg(i);
            if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0) {
                return QStringLiteral("cannot link %1").arg(path);
            }
            const auto bookmark = resolver.makeBookmark(path);
            if (!bookmark) {
                return QStringLiteral("no bookmark for %1").arg(path);
            }
            QString createdAt = since;
            if (besideTrack) {
                storage::bindText(placed, 1, bench::benchTrackId(besideTrack(i)));
                if (placed.executeStep()) {
                    createdAt = storage::text(placed.getColumn(0));
                }
                placed.reset();
            }
            storage::bindText(seed, 1, QStringLiteral("%1-%2").arg(name).arg(i));
            storage::bindText(seed, 2, path);
            seed.bind(3, bookmark->constData(), int(bookmark->size()));
            storage::bindText(seed, 4, QStringLiteral("%1-%2").arg(name).arg(i, 12, 10, QLatin1Char('0')));
            storage::bindText(seed, 5, createdAt);
            storage::bindText(seed, 6, since);
            seed.exec();
            seed.reset();
            insert.exec();
            insert.reset();
            if (!fresh) {
                storage::bindText(unmark, 1, QStringLiteral("%1-%2").arg(name).arg(i));
                unmark.exec();
                unmark.reset();
            }
        }
        db.exec("DROP TABLE temp.fresh_seed");
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        return QString::fromUtf8(e.what());
    }
    QCoro::waitFor(s.model().mergeTracksChangedSince(since));
    return {};
}

// A cancel of many never-analysed imports, through the analysis panel as BM_WindowCancelAnalysis
// runs it, after `count` such imports were written (see writeNeverAnalysedImports) and the
// analysis queue has worked on them for 3 s. `<prefix>_rise_mb` (goal 50) is the peak resident
// memory from the click on the panel's Cancel until 3 s after no analysis is in flight, less
// the resident memory before the click; `<prefix>_stall_ms` (goal 100) the longest stall of
// that time; `<prefix>_ms` from the confirming click until no analysis is in flight;
// `in_flight` what the cancel settled, `listed_after` how many of the imports the library
// lists afterwards.
void cancelImports(benchmark::State& state, const QString& name, int count, bool fresh,
                   const std::function<int(int)>& besideTrack, const std::string& prefix)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    app::ContentView* content = s->shell->mainWindow().rootView()->content();
    content->state().setSelectedTab(app::AppTab::Library);
    if (const QString error = writeNeverAnalysedImports(*s, name, count, fresh, besideTrack); !error.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    analysis::AnalysisPanel* panel = shownAnalysisPanel(content);
    if (!panel) {
        state.SkipWithError("no analysis panel on screen");
        return;
    }
    settle(3000);
    state.counters["in_flight"] = tracksInFlight(*s);
    measureCancels(state, *s, panel, [&state, &prefix](const CancelFigures& figures) {
        state.counters[prefix + "_rise_mb"] = figures.peakMb - figures.beforeMb;
        state.counters[prefix + "_stall_ms"] = figures.stallMs;
        state.counters[prefix + "_ms"] = figures.cancelMs;
    });
    int listed = 0;
    for (int i = 0; i < count; ++i) {
        listed += s->model().tracks().contains(QStringLiteral("%1-%2").arg(name).arg(i)) ? 1 : 0;
    }
    state.counters["listed_after"] = listed;
    state.counters["in_flight_after"] = tracksInFlight(*s);
    reportMemory(state);
}

constexpr int kCancelSpreadImports = 500;
constexpr int kCancelBigImports = 3'000;

// 500 imports never analysed, spread evenly through the 50,000 tracks (one after every 100th
// track, by import time) and kept by the cancel, which settles them as failed at 500 places of
// the list: `cancel_spread_rise_mb`, `cancel_spread_stall_ms`.
void BM_WindowCancelSpreadImports(benchmark::State& state)
{
    cancelImports(state, QStringLiteral("spread"), kCancelSpreadImports, false,
                  [](int i) { return i * (kTracks / kCancelSpreadImports) + kTracks / kCancelSpreadImports / 2; },
                  "cancel_spread");
}
BENCHMARK(BM_WindowCancelSpreadImports)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 3,000 imports of one folder never analysed (the producer who imports too much and cancels),
// kept by the cancel as failed: more rows than a reload compares before it reads the library
// whole. `cancel_big_rise_mb`, `cancel_big_stall_ms`.
void BM_WindowCancelBigImport(benchmark::State& state)
{
    cancelImports(state, QStringLiteral("big"), kCancelBigImports, false, {}, "cancel_big");
}
BENCHMARK(BM_WindowCancelBigImport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same 3,000 as fresh imports, which the cancel removes: `cancel_fresh_rise_mb`,
// `cancel_fresh_stall_ms`.
void BM_WindowCancelFreshImport(benchmark::State& state)
{
    cancelImports(state, QStringLiteral("fresh"), kCancelBigImports, true, {}, "cancel_fresh");
}
BENCHMARK(BM_WindowCancelFreshImport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// This process's child processes, from /proc.
QList<int> childProcesses()
{
    QList<int> pids;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& pid : children.readAll().split(' ')) {
            bool ok = false;
            const int value = pid.trimmed().toInt(&ok);
            if (ok) {
                pids.append(value);
            }
        }
    }
    return pids;
}

QString processName(int pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : QString();
}

// This process's threads: id and name.
std::map<int, QString> processThreads()
{
    std::map<int, QString> threads;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly)) {
            threads[task.toInt()] = QString::fromUtf8(comm.readAll().trimmed());
        }
    }
    return threads;
}

// The threads of `threads` that the application started (not this one, nor the display
// connection's and the session bus's that Qt itself keeps for the process), as "name (id)".
QStringList applicationThreads(const std::map<int, QString>& threads)
{
    static const QSet<QString> platform{QStringLiteral("QXcbEventQueue"),
                                        QStringLiteral("QDBusConnection"),
                                        QStringLiteral("gmain"), QStringLiteral("gdbus"),
                                        QStringLiteral("dconf worker")};
    QStringList names;
    for (const auto& [id, name] : threads) {
        if (id != getpid() && !platform.contains(name)) {
            names.append(QStringLiteral("%1 (%2)").arg(name).arg(id));
        }
    }
    return names;
}

// Quit (Ctrl+Q on X11) while the analysis queue works and a measurement is under way (the
// queue's ffmpeg child running), as the user quits: `quit_ms` from the key until the process
// can end as main() ends it — the window closed, the composition root shut down (every write
// ended, the measurement abandoned) and no child process left; the process then ends with
// its threads, which are idle (`threads_idle`). `close_ms` until the window closed,
// `shutdown_ms` until the shutdown returned; `teardown_ms` how long freeing the window and the
// composition root object by object takes (which the app leaves to the system), after which
// no thread the application started may be left (`threads_left`). Goal: `quit_ms` 1 s. Last,
// since the window is gone after it.
void BM_WindowQuit(benchmark::State& state)
{
    Session* s = launched(state);
    if (!s) {
        return;
    }
    const auto measuring = [] {
        for (const int pid : childProcesses()) {
            if (processName(pid) == QStringLiteral("ffmpeg")) {
                return true;
            }
        }
        return false;
    };
    if (!waitUntil(measuring, 20'000)) {
        // Every pending track is done: some go back to the queue, as "Retry" puts them.
        QStringList ids;
        for (int i = kPendingFirst; i < kPendingFirst + kPendingTracks; i += 10) {
            ids.append(bench::benchTrackId(i));
        }
        QCoro::waitFor(s->model().retryAnalyses(ids));
        if (!waitUntil(measuring, 60'000)) {
            state.SkipWithError("no measurement of the analysis queue came under way");
            return;
        }
    }
    // Into the measurement, past its start.
    settle(300);
    if (!measuring()) {
        waitUntil(measuring, 30'000);
    }
    state.counters["children"] = childProcesses().size();
    QStringList left;
    for (auto _ : state) {
        QWidget& window = s->shell->mainWindow();
        // The keys go to the window in front: the main window, or the sheet over it (the
        // import's progress sheet that an earlier case left up).
        QWidget* front = QApplication::activeModalWidget();
        if (front == nullptr) {
            front = &window;
        }
        state.counters["sheet_up"] = front != &window ? 1 : 0;
        front->activateWindow();
        if (!QTest::qWaitForWindowActive(front)) {
            state.SkipWithError("the window did not become active");
            return;
        }
        // The File menu's Quit. Its keys are the platform's: Ctrl+Q on X11; the offscreen
        // platform's key scheme has none, and there the item is chosen instead.
        QAction* quit = nullptr;
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("Quit")) {
                quit = action;
            }
        }
        if (!quit) {
            state.SkipWithError("no Quit in the File menu");
            return;
        }
        const bool byKeys = quit->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q);
        state.counters["by_keys"] = byKeys ? 1 : 0;
        QElapsedTimer clock;
        clock.start();
        if (byKeys) {
            // Through the window system's queue, as a key pressed on the keyboard: the
            // shortcut map sees it.
            QTest::keyClick(front->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            quit->trigger();
        }
        if (!waitUntil([&window] { return !window.isVisible(); }, 10'000)) {
            state.SkipWithError("Ctrl+Q did not close the window");
            return;
        }
        state.counters["close_ms"] = double(clock.nsecsElapsed()) / 1e6;
        // What main() does once the window has closed: the composition root shuts down, and
        // the process ends with its memory and its threads, idle now.
        s->context->shutDown();
        state.counters["shutdown_ms"] = double(clock.nsecsElapsed()) / 1e6;
        waitUntil([] { return childProcesses().isEmpty(); }, 30'000);
        const double quitMs = double(clock.nsecsElapsed()) / 1e6;
        state.counters["threads_idle"] = applicationThreads(processThreads()).size();
        // The process's end, here object by object (which the app leaves to the system): then
        // no thread the application started is left.
        QElapsedTimer teardown;
        teardown.start();
        s->shell.reset();
        s->context.reset();
        QThreadPool::globalInstance()->waitForDone();
        waitUntil([] { return applicationThreads(processThreads()).isEmpty(); }, 30'000);
        state.counters["teardown_ms"] = double(teardown.nsecsElapsed()) / 1e6;
        left = applicationThreads(processThreads());
        for (const int pid : childProcesses()) {
            left.append(QStringLiteral("child %1 (%2)").arg(processName(pid)).arg(pid));
        }
        state.SetIterationTime(quitMs / 1000.0);
        state.counters["quit_ms"] = quitMs;
    }
    state.counters["threads_left"] = left.size();
    if (!left.isEmpty()) {
        state.SkipWithError(
            (QStringLiteral("still running: ") + left.join(QStringLiteral(", "))).toStdString().c_str());
    }
}
BENCHMARK(BM_WindowQuit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// `--write-library=FOLDER`: instead of running the cases, writes the library they launch on to
// FOLDER/library.sqlite (FOLDER must not hold a library yet), for the real app to open with
// XDG_DATA_HOME set to FOLDER's parent when FOLDER ends in "quelto". The tracks' audio files
// stay in the temporary folder the generator wrote them to (named on stdout).
int writeLibrary(int argc, char** argv, const QString& folder)
{
    QCoreApplication app(argc, argv);
    Session& s = session();
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("library.sqlite"))) ||
        !QDir().mkpath(folder)) {
        fprintf(stderr, "cannot write a fresh library into %s\n", qPrintable(folder));
        return 1;
    }
    // The tracks' files outlive this run: they are what the app's rescan finds and its analysis
    // reads.
    s.audio.setAutoRemove(false);
    if (const QString error = prepareLibrary(s); !error.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString written = s.library->dir.filePath(QStringLiteral("library.sqlite"));
    if (!QFile::copy(written, QDir(folder).filePath(QStringLiteral("library.sqlite")))) {
        fprintf(stderr, "cannot copy %s into %s\n", qPrintable(written), qPrintable(folder));
        return 1;
    }
    printf("library: %s\ntracks' audio: %s\n", qPrintable(QDir(folder).absolutePath()),
           qPrintable(s.audio.path()));
    s.library.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray writeFlag = QByteArrayLiteral("--write-library=");
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith(writeFlag)) {
            return writeLibrary(argc, argv, QFile::decodeName(argv[i] + writeFlag.size()));
        }
    }
    return quelto::bench::runWidgetBenchmarks(argc, argv, [] {
        Session& s = session();
        s.ping.reset();
        s.shell.reset();
        s.context.reset();
        s.library.reset();
    });
}
