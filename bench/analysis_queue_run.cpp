/*
 * Runs the analysis queue over a library's pending tracks and turns the timings into a JSON
 * report. Two wrappers do the measuring: one times the services the model calls, the other times
 * the calls the worker makes to the model. Each time a track finishes, the totals of both are
 * taken and reset, so they form one QueueRun. The runs are then summed into figures for the whole
 * queue and for each file format. A second, optional phase watches the worker with nothing being
 * timed per track, and the teardown at the end follows a fixed order because the objects point at
 * each other.
 */
#include "analysis_queue_run.h"

#include <qcoro/qcorotask.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <vector>

#include "analysis/analysis_worker.h"
#include "library/analysis_pipeline.h"
#include "library/library_view_model.h"

namespace quelto::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Reads a steady clock, so a change of the system time during a run cannot distort a span.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Adds the time of its own life to a total.
class Stopwatch {
public:
    explicit Stopwatch(double& total) : m_total(total) {}
    ~Stopwatch() { m_total += secondsSince(m_start); }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    double& m_total;
    Clock::time_point m_start = Clock::now();
};

// Time spent inside the analysis services of the current track. The services run on the
// model's analysis thread; the totals are taken on the main thread once the track has ended.
class ServiceClock {
public:
    struct Spent {
        double resolve = 0;  // both bookmark resolutions of a track
        double staging = 0;  // the staging copy, the analysis on it and its removal
        double analyse = 0;  // the analysis alone (inside `staging`)

        // Leaves out `analyse`, which already lies inside `staging`. With resolve 0.1, staging 5
        // and analyse 4 the sum is 5.1, not 9.1.
        double services() const { return resolve + staging; }
    };

    // `real` with each service timed; the clock must outlive the services returned.
    library::AnalysisServices wrap(library::AnalysisServices real)
    {
        library::AnalysisServices timed;
        // The lambda owns the real service but only points at this clock. The time is added after
        // the inner call returns, so a call still under way is missing from the totals.
        timed.resolveBookmark = [this, inner = std::move(real.resolveBookmark)](
                                    const std::optional<QByteArray>& bookmark,
                                    const QString& storedPath) {
            const Clock::time_point start = Clock::now();
            auto result = inner(bookmark, storedPath);
            add(&Spent::resolve, secondsSince(start));
            return result;
        };
        timed.withStagingCopy = [this, inner = std::move(real.withStagingCopy)](
                                    const QString& source,
                                    const std::function<void(const QString&)>& use) {
            const Clock::time_point start = Clock::now();
            auto result = inner(source, use);
            add(&Spent::staging, secondsSince(start));
            return result;
        };
        timed.analyseFile = [this, inner = std::move(real.analyseFile)](
                                const analysis::TrackAnalysisRequest& request,
                                const CancelToken& cancel) {
            const Clock::time_point start = Clock::now();
            auto result = inner(request, cancel);
            add(&Spent::analyse, secondsSince(start));
            return result;
        };
        return timed;
    }

    Spent take()
    {
        // Reads and zeroes the totals under one lock, so a service ending at the same moment lands
        // wholly in this result or wholly in the next.
        std::lock_guard lock(m_mutex);
        return std::exchange(m_spent, {});
    }

private:
    // The member pointer picks the total to raise, so the three wrappers share one locked path.
    void add(double Spent::*field, double seconds)
    {
        std::lock_guard lock(m_mutex);
        m_spent.*field += seconds;
    }

    std::mutex m_mutex;
    Spent m_spent;
};

// The library model as the queue's track source, with the time of each call noted. Only
// forwards: the queue sees the model's answers unchanged.
class TimedTrackSource : public QObject, public analysis::AnalysisTrackSource {
public:
    struct Spent {
        double queueQueries = 0;  // next pending track, pending count, status of the ended one
        double analyzeTrack = 0;  // the model's whole run of one track
        int nextTrackLookups = 0;
        QString format;  // the file extension of the last track handed out
    };

    explicit TimedTrackSource(analysis::AnalysisTrackSource& model) : m_model(model) {}

    QCoro::Task<Result<std::optional<storage::Track>>> fetchNextPendingTrack() override
    {
        ++m_spent.nextTrackLookups;
        // The stopwatch lives in the coroutine's frame, so it also covers the time the call is
        // suspended and adds its span when the coroutine ends. It refers to the field itself;
        // take() resets the fields in place, which keeps that reference valid.
        Stopwatch watch(m_spent.queueQueries);
        Result<std::optional<storage::Track>> next = co_await m_model.fetchNextPendingTrack();
        // A lookup that fails or finds nothing leaves the format alone, so the run keeps the one
        // of its own track.
        if (next && next->has_value()) {
            m_spent.format = QFileInfo((*next)->filePath).suffix().toLower();
        }
        co_return next;
    }
    QCoro::Task<Result<qint64>> countPendingTracks() override
    {
        Stopwatch watch(m_spent.queueQueries);
        co_return co_await m_model.countPendingTracks();
    }
    QCoro::Task<Result<std::optional<QString>>> fetchAnalysisStatus(storage::TrackId id) override
    {
        Stopwatch watch(m_spent.queueQueries);
        co_return co_await m_model.fetchAnalysisStatus(std::move(id));
    }
    QCoro::Task<> analyzeTrack(storage::TrackId id, CancelToken cancel) override
    {
        Stopwatch watch(m_spent.analyzeTrack);
        co_await m_model.analyzeTrack(std::move(id), std::move(cancel));
    }
    bool hasUnstoredOutcomes() const override { return m_model.hasUnstoredOutcomes(); }

    Spent take() { return std::exchange(m_spent, {}); }

private:
    analysis::AnalysisTrackSource& m_model;
    Spent m_spent;
};

// One run of the queue over one track: from the end of the previous run (or the start of the
// queue) to the end of this one.
struct QueueRun {
    // Wall seconds include the gap before the track starts, not just the model's work on it.
    double wall = 0;
    ServiceClock::Spent services;
    TimedTrackSource::Spent source;
    bool completed = false;
};

// User plus system time of the whole process, all threads together, since it started. Only the
// difference of two readings says something about a span: 2 s and 500,000 µs read as 2.5.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Nearest rank.
double percentile(std::vector<double> values, double share)
{
    // Keeps an empty list away from the clamp below, whose upper bound would be 0 and so under its
    // lower bound of 1.
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Ranks count from 1. For 30 values and a share of 0.95 the product is 28.5, the rank 29 and
    // the index 28; a share of 1.0 gives the largest value. The clamp turns rank 0, from a share
    // of 0, into the smallest value.
    const auto rank = static_cast<std::size_t>(std::ceil(share * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double mean(const std::vector<double>& values)
{
    // An empty list gives 0 instead of a division by zero. The start value has to be 0.0, as an
    // integer 0 would make the sum drop its fractions.
    return values.empty()
               ? 0
               : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

QJsonObject counts(const std::map<QString, int>& byKind)
{
    QJsonObject object;
    for (const auto& [kind, count] : byKind) {
        object.insert(kind, count);
    }
    return object;
}

// The figures of some runs of the queue.
QJsonObject report(const std::vector<QueueRun>& runs)
{
    double wall = 0;
    ServiceClock::Spent services;
    TimedTrackSource::Spent source;
    int completed = 0;
    std::vector<double> walls;
    std::vector<double> outsideShares;
    for (const QueueRun& run : runs) {
        wall += run.wall;
        services.resolve += run.services.resolve;
        services.staging += run.services.staging;
        services.analyse += run.services.analyse;
        source.queueQueries += run.source.queueQueries;
        source.analyzeTrack += run.source.analyzeTrack;
        completed += run.completed ? 1 : 0;
        walls.push_back(run.wall);
        // A run of zero length has no share to speak of and is left out here, though it still
        // counts in `walls`.
        if (run.wall > 0) {
            outsideShares.push_back((run.wall - run.services.services()) / run.wall);
        }
    }
    // The base is the sum of the runs' wall times, so the rate for one format ignores time spent
    // on others. With 30 tracks in 600 s it gives 3 per minute; without any time it gives 0.
    const auto perMinute = [wall](double n) { return wall > 0 ? n * 60 / wall : 0.0; };
    const auto shareOfWall = [wall](double seconds) { return wall > 0 ? seconds / wall : 0.0; };
    // The overall share weighs runs by length, the per-track mean does not. Runs of 10 s and 2 s
    // with 1 s outside the services each give 2/12, about 0.17, overall, but a mean of 0.3. The
    // breakdown subtracts each inner span from the one around it, so a new timed span must be
    // subtracted from its parent as well or the parts no longer add up.
    return QJsonObject{
        {QStringLiteral("runs"), qint64(runs.size())},
        {QStringLiteral("completed"), completed},
        {QStringLiteral("not_completed"), qint64(runs.size()) - completed},
        {QStringLiteral("seconds"), wall},
        {QStringLiteral("tracks_per_minute"), perMinute(double(completed))},
        {QStringLiteral("runs_per_minute"), perMinute(double(runs.size()))},
        {QStringLiteral("per_track_seconds"),
         QJsonObject{{QStringLiteral("mean"), mean(walls)},
                     {QStringLiteral("p95"), percentile(walls, 0.95)},
                     {QStringLiteral("max"), percentile(walls, 1.0)}}},
        {QStringLiteral("inside_services_seconds"), services.services()},
        {QStringLiteral("inside_track_analysis_seconds"), services.analyse},
        // The goal: the queue, the database and the refresh cost little beside the analysis.
        {QStringLiteral("outside_services_share"), shareOfWall(wall - services.services())},
        {QStringLiteral("outside_track_analysis_share"), shareOfWall(wall - services.analyse)},
        {QStringLiteral("per_track_outside_services_share"),
         QJsonObject{{QStringLiteral("mean"), mean(outsideShares)},
                     {QStringLiteral("p95"), percentile(outsideShares, 0.95)}}},
        // Where the wall time went; the parts add up to `seconds`.
        {QStringLiteral("breakdown_seconds"),
         QJsonObject{
             {QStringLiteral("track_analysis"), services.analyse},
             {QStringLiteral("staging_copy"), services.staging - services.analyse},
             {QStringLiteral("bookmark_resolution"), services.resolve},
             {QStringLiteral("model_outside_services"), source.analyzeTrack - services.services()},
             {QStringLiteral("queue_queries"), source.queueQueries},
             {QStringLiteral("between_calls"), wall - source.analyzeTrack - source.queueQueries},
         }},
    };
}

// The figures of all runs, and of the runs of each file format.
QJsonObject reportByFormat(const std::vector<QueueRun>& runs)
{
    QJsonObject figures = report(runs);
    std::map<QString, std::vector<QueueRun>> byFormat;
    for (const QueueRun& run : runs) {
        // Files without an extension, and runs for which no format was noted, share the empty key.
        byFormat[run.source.format].push_back(run);
    }
    QJsonObject formats;
    for (const auto& [format, ofFormat] : byFormat) {
        QJsonObject formatFigures = report(ofFormat);
        formatFigures.remove(QStringLiteral("breakdown_seconds"));
        formats.insert(format, formatFigures);
    }
    figures.insert(QStringLiteral("by_format"), formats);
    return figures;
}

}  // namespace

bool TimerCountingApplication::notify(QObject* receiver, QEvent* event)
{
    // Timers of objects on other threads are passed over, which also keeps the map, which has no
    // lock, on the main thread.
    if (event->type() == QEvent::Timer && receiver->thread() == thread()) {
        // Gives keys such as "QTimer 50 ms repeating". Other objects that receive timer events are
        // counted under their class name instead.
        if (const auto* timer = qobject_cast<QTimer*>(receiver)) {
            const QString kind = QStringLiteral("QTimer %1 ms %2")
                                     .arg(timer->interval())
                                     .arg(timer->isSingleShot() ? QStringLiteral("single shot")
                                                                : QStringLiteral("repeating"));
            ++m_timerEvents[kind];
        } else {
            ++m_timerEvents[QString::fromLatin1(receiver->metaObject()->className())];
        }
    }
    // Delivery comes after the counting because a handler may delete the receiver.
    return QCoreApplication::notify(receiver, event);
}

QJsonObject runAnalysisQueue(std::shared_ptr<storage::DatabasePool> pool, Preferences& preferences,
                             TimerCountingApplication& app, const AnalysisQueueOptions& options)
{
    // Declared first so that it is destroyed last: the services handed to the model keep a pointer
    // to it.
    ServiceClock serviceClock;
    library::LibraryEnvironment environment;
    environment.pool = std::move(pool);
    environment.analysisServices = serviceClock.wrap(
        library::AnalysisServices::system(options.ffmpegPath, options.stagingFolder));
    auto model = std::make_unique<library::LibraryViewModel>(std::move(environment));
    analysis::AnalysisWorker worker(preferences, ReportingHooks{});
    model->setAnalysisWorker(&worker);
    TimedTrackSource source(*model);

    QCoro::waitFor(model->reloadTracks());
    // Asks the model directly, not through the timed source, so this query stays out of the
    // figures. A failed count is treated as 0 and skips the timed phase.
    const qint64 pendingAtStart = QCoro::waitFor(model->countPendingTracks()).value_or(0);
    std::shared_ptr<void> shown = options.showLibrary ? options.showLibrary(*model) : nullptr;

    std::vector<QueueRun> runs;
    int stateChanges = 0;
    // True only during the timed phase. Both handlers that can quit the loop check it and clear
    // it, so neither can cut the idle watch short.
    bool queueRunning = false;
    QEventLoop loop;
    Clock::time_point lastEnd = Clock::now();
    QObject::connect(&worker, &analysis::AnalysisWorker::trackFinished, &loop,
                     [&](const QString&, bool completed) {
                         QueueRun run;
                         // Measured from the previous end, so the runs follow one another without
                         // overlap: a start at 0 s and ends at 4 s and 9 s give walls of 4 s and 5
                         // s.
                         run.wall = secondsSince(lastEnd);
                         lastEnd = Clock::now();
                         run.services = serviceClock.take();
                         run.source = source.take();
                         run.completed = completed;
                         runs.push_back(run);
                     });
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        if (queueRunning && options.stopWhen()) {
            queueRunning = false;
            loop.quit();
        }
    });
    // Started only when there is a function to ask, so the handler never calls an empty one. It
    // runs on through the idle watch, and its own ticks therefore appear in the timer counts of
    // both phases.
    if (options.stopWhen) {
        stopCheck.start(50);
    }
    QObject::connect(&worker, &analysis::AnalysisWorker::stateChanged, &loop, [&] {
        ++stateChanges;
        // At least one run must have ended: a state change that finds the worker inactive before
        // the first track is done does not count as a dry queue.
        if (queueRunning && !runs.empty() && !worker.isActive()) {
            queueRunning = false;
            loop.quit();  // the queue has run dry
        }
    });

    // Throws away the timer events of the loading phase. For the same reason `lastEnd` is set anew
    // below, or the first run would be charged with the time since its declaration.
    app.takeTimerEvents();
    if (pendingAtStart > 0) {
        queueRunning = true;
        lastEnd = Clock::now();
        worker.setLibrary(&source);
        worker.start();
        loop.exec();
    }
    QJsonObject figures = reportByFormat(runs);
    figures.insert(QStringLiteral("pending_at_start"), pendingAtStart);
    figures.insert(QStringLiteral("timer_events_while_running"), counts(app.takeTimerEvents()));

    // The idle queue: what it costs while nothing is pending.
    if (options.idleWatch.count() > 0) {
        // Drops what was noted after the last finished track, such as the lookup that found
        // nothing more, so that the idle figures start from zero.
        source.take();
        stateChanges = 0;
        // Covers a library with nothing pending, where the timed phase was skipped and the worker
        // has not been started yet.
        if (!worker.isRunning()) {
            worker.setLibrary(&source);
            worker.start();
        }
        const double cpuBefore = cpuSeconds();
        const Clock::time_point idleStart = Clock::now();
        // With `queueRunning` false this timer is what ends the loop, so the watch lasts its full
        // length.
        QTimer::singleShot(options.idleWatch, &loop, &QEventLoop::quit);
        loop.exec();
        figures.insert(QStringLiteral("idle"),
                       QJsonObject{
                           {QStringLiteral("seconds"), secondsSince(idleStart)},
                           {QStringLiteral("cpu_seconds"), cpuSeconds() - cpuBefore},
                           {QStringLiteral("next_track_lookups"), source.take().nextTrackLookups},
                           {QStringLiteral("state_changes"), stateChanges},
                           {QStringLiteral("timer_events"), counts(app.takeTimerEvents())},
                       });
    }

    if (worker.isRunning()) {
        QCoro::waitFor(worker.stop());
    }
    // Refreshes still running hold the model: let them end before it goes.
    while (model->operationsInFlight() > 0) {
        // Works in slices of at most 50 ms and looks at the count again after each.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    shown.reset();
    model->cancelAnalysisRefresh();
    // The wrapped services write to `serviceClock`, a local of this function, so nothing may be
    // left running on the analysis thread when it returns.
    model->analysisThread().waitForDone();
    // The worker is declared after the model and so is destroyed before it; without this the model
    // would be left with a dangling pointer.
    model->setAnalysisWorker(nullptr);
    return figures;
}

}  // namespace quelto::bench
