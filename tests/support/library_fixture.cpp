/*
 * Runs a real library view model and analysis worker on a test database, with the analysis itself
 * replaced by preset results. FakeAnalysis supplies the services, and CapturedReports collects
 * what would be reported. The fixture builds the model at once and the worker on first use, and
 * each holds a plain pointer to the other, so teardown and replacement follow a fixed order. Work
 * finishes through the event loop, so tests wait with waitUntil() and its relatives, which keep
 * processing events.
 */
#include "support/library_fixture.h"

#include <SQLiteCpp/Database.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "platform/values.h"
#include "support/log_capture.h"

namespace quelto::library::test {

using analysis::AnalysisStatus;
using storage::Track;

// The readings used when a test sets no loudness function; being fixed, they can be compared
// exactly with what was stored.
analysis::AnalysisOutcome FakeAnalysis::fullOutcome()
{
    analysis::AnalysisOutcome outcome;
    outcome.result.lufsIntegrated = -9.5;
    outcome.result.lufsRange = 6.25;
    outcome.result.truePeak = -0.5;
    outcome.result.rmsLevel = -12.0;
    outcome.result.crestFactor = 3.5;
    return outcome;
}

// The three bands add up to 1, and so do the ten spectrum values, as shares of a whole would.
analysis::BandResult FakeAnalysis::bands()
{
    analysis::BandResult result;
    result.low = 0.5;
    result.mid = 0.3;
    result.high = 0.2;
    result.spectrum = {0.05, 0.1, 0.15, 0.2, 0.1, 0.1, 0.1, 0.1, 0.05, 0.05};
    return result;
}

QByteArray FakeAnalysis::peaks() { return QByteArray(1000, char(7)); }

// Each function holds the shared pointer, so the fake lives as long as the services do. Its
// replaceable parts are looked up at every call, so a test can set them after the model was made.
AnalysisServices FakeAnalysis::services(std::shared_ptr<FakeAnalysis> self)
{
    AnalysisServices services;
    services.resolveBookmark =
        [self](const std::optional<QByteArray>& bookmark,
               const QString& path) -> Result<import::ResolveResult, import::BookmarkError> {
        if (self->resolve) {
            return self->resolve(bookmark, path);
        }
        import::ResolveResult result;
        result.path = path;
        // Only a track without a bookmark gets a new one, made from its path: "/music/a.wav" gives
        // "bookmark:/music/a.wav".
        if (!bookmark) {
            result.refreshedBookmark = QByteArray("bookmark:") + path.toUtf8();
        }
        return result;
    };
    services.withStagingCopy =
        [self](const QString& source,
               const std::function<void(const QString&)>& use) -> std::optional<Error> {
        // When an error is returned, `use` is not called, just as when a real copy could not be
        // made.
        if (self->copyError) {
            if (auto error = self->copyError(source)) {
                return error;
            }
        }
        // Nothing is copied: the source path itself is handed on, so the later steps see the
        // track's own path.
        use(source);
        return std::nullopt;
    };
    services.analyseFile = [self](const analysis::TrackAnalysisRequest& request,
                                  const CancelToken& cancel) {
        analysis::TrackAnalysisResult result;
        // Counted before the outcome is known, so failed and cancelled runs count too.
        ++self->loudnessCalls;
        result.loudness = self->loudness ? self->loudness(request.path, cancel) : fullOutcome();
        if (!result.loudness) {
            return result;  // a failed loudness run stops the decode pass
        }
        // Reached only after loudness succeeded, so this stays behind loudnessCalls by the number
        // of failed loudness runs.
        ++self->soundCalls;
        self->lastTempoAsked = request.detectTempoKey;
        SoundReadings readings;
        if (self->sound) {
            readings = self->sound(request.path, request.detectTempoKey, cancel);
        } else {
            readings.waveform = peaks();
            readings.spectrum = bands();
            // Tempo is filled in only on request; otherwise the result keeps its default, and a
            // test can see that none was asked for.
            if (request.detectTempoKey) {
                analysis::TempoKeyResult tempo;
                tempo.bpm = 127.5;
                tempo.bpmConfidence = 0.8;
                readings.tempo = analysis::TempoKeyOutcome(tempo);
            }
        }
        result.waveform = readings.waveform;
        result.spectrum = readings.spectrum;
        result.tempoKey = readings.tempo;
        return result;
    };
    return services;
}

// The hooks point back to this object, so it must outlive everything they are given to. Severity
// and the breadcrumb's category are dropped; tests can compare only messages and extras.
ReportingHooks CapturedReports::hooks()
{
    ReportingHooks hooks;
    hooks.capture = [this](const Error& error, const Extras& extras) {
        captures.push_back({error.message, extras});
    };
    hooks.captureMessage = [this](const QString& message, Severity,
                                  const Extras& extras) {
        messages.push_back({message, extras});
    };
    hooks.breadcrumb = [this](const QString&, const QString& message, Severity,
                              const Extras& data) {
        breadcrumbs.push_back({message, data});
    };
    return hooks;
}

LibraryModelTest::LibraryModelTest()
{
    preferences = std::make_unique<Preferences>(scratch.filePath(QStringLiteral("settings.json")));
    makeModel(fake->services(fake));
}

LibraryModelTest::~LibraryModelTest()
{
    // The worker is stopped first so that it starts no new work, then running operations end, and
    // only then do the objects go. The worker goes before the model because it holds a plain
    // pointer to it.
    stopWorker();
    drain();
    analysisWorker.reset();
    model.reset();
}

void LibraryModelTest::makeModel(AnalysisServices services)
{
    // Skipped on the first call, from the constructor. Later the old worker must go before its
    // model is replaced; the next worker() call makes one for the new model.
    if (model) {
        stopWorker();
        drain();
        analysisWorker.reset();
    }
    LibraryEnvironment environment;
    // The same pool serves each model, so rows written earlier are still there after a change of
    // model, as after a restart.
    environment.pool = library.sharedPool();
    environment.analysisServices = std::move(services);
    environment.reporting = reports.hooks();
    environment.forgetCachedSound = [this](const QString& id) { forgottenSound << id; };
    model = std::make_unique<LibraryViewModel>(std::move(environment));
}

analysis::AnalysisWorker& LibraryModelTest::worker()
{
    if (!analysisWorker) {
        analysisWorker = std::make_unique<analysis::AnalysisWorker>(*preferences, reports.hooks());
        // Both directions are connected here, so a test that never calls worker() has a model
        // without one.
        analysisWorker->setLibrary(model.get());
        model->setAnalysisWorker(analysisWorker.get());
    }
    return *analysisWorker;
}

void LibraryModelTest::stopWorker()
{
    // Tests the member instead of calling worker(), which would create a worker just to stop it.
    if (analysisWorker && analysisWorker->isRunning()) {
        QCoro::waitFor(analysisWorker->stop());
    }
}

bool LibraryModelTest::waitForQueueToEnd(std::chrono::milliseconds timeout)
{
    return waitUntil(
        [this] {
            // All three must hold together: a row can already be finished while the worker is
            // active or the model still has an operation running. Calling worker() here creates it
            // if needed.
            return queryInt("SELECT COUNT(*) FROM tracks WHERE analysis_status IN ('pending', "
                            "'running')") == 0 &&
                   !worker().isActive() && model->operationsInFlight() == 0;
        },
        timeout);
}

bool LibraryModelTest::waitUntil(const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        // The condition is tested before the deadline, so one that came true in the last pass
        // still counts, and one already true succeeds even with a timeout of zero.
        if (deadline.hasExpired()) {
            return false;
        }
        // Events are processed in short turns on this thread, because a plain sleep would hold
        // back the very results being waited for.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void LibraryModelTest::settle(std::chrono::milliseconds time)
{
    // The condition is never true, so events run for the whole time; this gives something unwanted
    // the chance to happen before a test checks that it did not.
    waitUntil([] { return false; }, time);
}

void LibraryModelTest::drain()
{
    if (model) {
        EXPECT_TRUE(waitUntil([this] { return model->operationsInFlight() == 0; }))
            << model->operationsInFlight() << " operations still running";
        // Deferred deletions and queued resumptions of what just ended.
        QCoreApplication::processEvents();
    }
}

Track LibraryModelTest::insertTrack(const QString& id, AnalysisStatus status,
                                    const std::function<void(Track&)>& adjust)
{
    Track track;
    track.id = storage::TrackId{id};
    track.filePath = QStringLiteral("/music/%1.wav").arg(id);
    track.analysisStatus = status;
    // Each track is created one second after the one before, the first at 00:00:01, so sorting by
    // creation time has no ties and follows the order of insertion.
    const QDateTime created =
        QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(++m_inserted);
    track.createdAt = isoTimestamp(created);
    track.updatedAt = track.createdAt;
    if (adjust) {
        // Runs after the defaults are set, so it can override any of them. A changed createdAt
        // does not carry over to updatedAt, which was copied before.
        adjust(track);
    }
    const Result<void> inserted =
        library.pool().write([&](SQLite::Database& db) { return track.insert(db); });
    EXPECT_TRUE(inserted) << (inserted ? std::string() : inserted.error().message.toStdString());
    return track;
}

std::optional<Track> LibraryModelTest::readTrack(const QString& id)
{
    auto row = library.pool().read(
        [&](SQLite::Database& db) { return LibraryViewModel::fetchTrack(db, id); });
    EXPECT_TRUE(row);
    // A missing row gives an empty optional without failing the test; a failed read gives the same
    // but is reported by the check above.
    return row ? *row : std::nullopt;
}

void LibraryModelTest::expectOneDroppedRunThenOneResult(const testing_support::LogCapture& log)
{
    const QString analysis = QStringLiteral("analysis");
    // The counts cover the whole capture, so `log` must span just the one track's two runs: the
    // first dropped because the track changed, the second completed.
    EXPECT_EQ(log.messages(analysis, QStringLiteral("changed during analysis")).size(), 1)
        << log.rawText().toStdString();
    EXPECT_TRUE(log.messages(analysis, QStringLiteral("Analysis failed")).isEmpty());
    EXPECT_TRUE(reports.captures.empty());
    EXPECT_EQ(log.messages(analysis, QStringLiteral("Analysis complete")).size(), 1);
}

QStringList LibraryModelTest::ids(const TrackList& list)
{
    // Keeps the order of the list, so tests can check sorting as well as content.
    QStringList result;
    for (const Track& track : list.tracks()) {
        result << track.id.value;
    }
    return result;
}

}  // namespace quelto::library::test
