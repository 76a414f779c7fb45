/*
 * Fills in missing waveform peaks, frequency bands and durations in the background, and derives
 * mix types and label fields from the tracks. start() marks a run as running and hands it to a
 * thread pool, where perform() fetches the database pool and calls the function for that run.
 * Per-track runs read their selection first, then analyse and write one track at a time; the mix
 * type and label runs read and write inside a single write call. Status texts return as queued
 * calls, so the workers don't touch m_states themselves. The runs share one cancel token, which
 * shutDown() sets before it waits.
 */
#include "settings/maintenance_runs.h"

#include <cmath>
#include <vector>

#include <QDateTime>
#include <QMetaObject>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "analysis/frequency_service.h"
#include "analysis/waveform_service.h"
#include "import/metadata_reader.h"
#include "import/mix_type.h"
#include "import/staged_analysis.h"
#include "platform/deadline.h"
#include "labels/label_enrichment.h"
#include "platform/logger.h"
#include "storage/database_pool.h"

namespace quelto::settings {

namespace {

const QString kErrorStatus = QStringLiteral("Error – see the log for details.");
// Used when a per-track run can't read its selection; kErrorStatus covers the runs that do
// everything in one write.
const QString kLoadErrorStatus = QStringLiteral("Error loading tracks – see the log for details.");

// Zero takes the plural too: 0 gives "0 tracks", 1 gives "1 track", 2 gives "2 tracks".
QString plural(int count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Keeps NULL apart from an empty string: NULL becomes nullopt, while a stored "" comes back as an
// empty QString. The index counts from 0 in the order of the SELECT list.
std::optional<QString> textColumn(SQLite::Statement& row, int index)
{
    if (row.isColumnNull(index)) {
        return std::nullopt;
    }
    return QString::fromStdString(row.getColumn(index).getString());
}

// A failed repair run is the user's to retry from its status line, not a fault of the program:
// one error line in the log, and nothing for crash reporting.
void logRunFailure(const char* stage, const Error& error)
{
    Logger::database().error(QStringLiteral("%1: %2").arg(QString::fromLatin1(stage), error.description()));
}

// The live tracks' label, genre and BPM, inside the caller's transaction.
std::vector<labels::TrackLabelFields> labelRunTracks(SQLite::Database& db)
{
    // The column order is relied on by index below: 0 label, 1 genre, 2 bpm.
    SQLite::Statement row(db, "SELECT label, genre, bpm FROM tracks WHERE deleted_at IS NULL");
    std::vector<labels::TrackLabelFields> tracks;
    while (row.executeStep()) {
        // The BPM starts as nullopt and is filled in below only when the column holds a value,
        // because getDouble() on NULL would give 0 and look like a real tempo.
        labels::TrackLabelFields track{textColumn(row, 0), textColumn(row, 1), std::nullopt};
        if (!row.isColumnNull(2)) {
            track.bpm = row.getColumn(2).getDouble();
        }
        tracks.push_back(std::move(track));
    }
    return tracks;
}

// Shared body of the two label runs, which differ in `update`, the log stage and the closing text.
// The outcome's flag is true only after a successful write; start() reads it as postsReset and
// then announces the change.
MaintenanceOutcome syncLabels(storage::DatabasePool& pool, const char* stage,
                              Result<void> (*update)(const std::vector<labels::TrackLabelFields>&,
                                                     SQLite::Database&),
                              const QString& done)
{
    // The tracks are read inside the write call, so `update` works on the same state of the
    // library that it changes. An error it returns becomes the result of the write and ends up in
    // the log line below.
    const Result<void> written =
        pool.write([&](SQLite::Database& db) -> Result<void> { return update(labelRunTracks(db), db); });
    if (!written) {
        logRunFailure(stage, written.error());
        return {kErrorStatus, false};
    }
    return {done, true};
}

// One selected track of a per-track run: only the columns the runs read.
struct RunTrack {
    std::string id;
    std::optional<QString> title;
    // Can be empty only in the durations run; the other two selections require file_bookmark to be
    // non-NULL and dereference it without a check.
    std::optional<QByteArray> bookmark;
};

// The selection of a per-track run, in one read. `where` selects among the live tracks.
Result<std::vector<RunTrack>> selectRunTracks(storage::DatabasePool& pool, const char* where)
{
    // The parentheses keep an OR inside `where` from bypassing the deleted_at test, since AND
    // binds tighter than OR. The condition is pasted in as SQL text, so it has to be a fixed
    // string such as the literals the callers pass, not a value from outside.
    const std::string sql = std::string("SELECT id, title, file_bookmark FROM tracks WHERE deleted_at IS NULL AND (")
                            + where + ")";
    return pool.read([&sql](SQLite::Database& db) {
        SQLite::Statement row(db, sql);
        std::vector<RunTrack> tracks;
        // The rows are copied out before any analysis starts, so no read stays open during the
        // slow work on the audio files. A track deleted or changed in the meantime is still worked
        // on from this copy.
        while (row.executeStep()) {
            RunTrack track;
            track.id = row.getColumn(0).getString();
            track.title = textColumn(row, 1);
            if (!row.isColumnNull(2)) {
                const SQLite::Column blob = row.getColumn(2);
                // The bytes have to be copied here: SQLite's blob pointer is valid only until the
                // statement steps again or is finalized.
                track.bookmark = QByteArray(static_cast<const char*>(blob.getBlob()), blob.getBytes());
            }
            tracks.push_back(std::move(track));
        }
        return tracks;
    });
}

struct Tally {
    int succeeded = 0;
    int failed = 0;
    // The first failure that came with a reason; failures without one raise `failed` but leave
    // this empty.
    std::optional<QString> firstError;
};

// Works through the selection one track at a time: the progress text ("<verb> i<between>N…"),
// then `work`, which fails with the reason (nothing when it should go unlogged). `logTag` names
// the run in the log ("bulkWaveform"): each failure and the counts at the end; an empty tag logs
// nothing.
template <class Work>
Tally workThrough(const std::vector<RunTrack>& tracks, const QString& verb, const QString& between,
                  const QString& logTag, const MaintenanceProgress& progress, const CancelToken& cancel,
                  Work work)
{
    Tally tally;
    const int count = static_cast<int>(tracks.size());
    // Cancellation is checked between tracks, and `work` gets the token from its caller for
    // stopping inside one. Tracks not reached count neither as succeeded nor as failed, so the two
    // counts can add up to less than the selection.
    for (int i = 0; i < count && !cancel.isCancelled(); ++i) {
        const RunTrack& track = tracks[static_cast<std::size_t>(i)];
        if (progress) {
            // With verb "Computing", between " of " and 12 tracks, i = 2 gives "Computing 3 of
            // 12…"; the durations run passes " / " and shows "Processing 3 / 12…".
            progress(QStringLiteral("%1 %2%3%4…").arg(verb).arg(i + 1).arg(between).arg(count));
        }
        // There are three outcomes: success, failure with an Error, and failure with an empty
        // optional. The last one is counted but leaves no reason behind.
        const Result<void, std::optional<Error>> done = work(track);
        if (done) {
            ++tally.succeeded;
            continue;
        }
        ++tally.failed;
        // This tests whether the failure carries a reason, not whether there was a failure; that
        // is already settled by the `continue` above.
        if (const std::optional<Error>& error = done.error()) {
            if (!tally.firstError) {
                tally.firstError = error->description();
            }
            if (!logTag.isEmpty()) {
                // The four texts go into one arg() call, which replaces the markers in a single
                // pass. With chained calls, a title containing "%4" would be taken for a marker
                // and swallow the error text.
                Logger::analysis().error(QStringLiteral("[%1] FAILED for %2 (%3): %4")
                                             .arg(logTag, QString::fromStdString(track.id),
                                                  track.title.value_or(QStringLiteral("?")),
                                                  error->description()));
            }
        }
    }
    if (!logTag.isEmpty()) {
        Logger::analysis().info(QStringLiteral("[%1] done: %2 succeeded, %3 failed")
                                    .arg(logTag)
                                    .arg(tally.succeeded)
                                    .arg(tally.failed));
    }
    return tally;
}

// One short write of a per-track run; a database failure becomes the track's failure.
template <class Bind>
Result<void, std::optional<Error>> writeOne(storage::DatabasePool& pool, const char* sql, Bind bind)
{
    // Each track gets its own write call, so tracks already finished stay stored when a later one
    // fails or the run is cancelled, and other writers aren't held up during the analysis. An
    // UPDATE that matches no row still counts as a success here.
    const Result<void> written = pool.write([&](SQLite::Database& db) {
        SQLite::Statement update(db, sql);
        bind(update);
        update.exec();
    });
    if (!written) {
        // The error is wrapped so that it counts as a failure with a reason, which workThrough
        // records and, given a log tag, logs.
        return fail(std::optional<Error>(written.error()));
    }
    return {};
}

Error missingBookmark()
{
    return Error{QStringLiteral("bookmark"), 2, QStringLiteral("The track has no bookmark.")};
}

}  // namespace

// Builds the services that work on real files. The closures copy the folder and the limit, because
// they are called from worker threads long after this function has returned. The two
// cache-clearing functions aren't set here; the runs test them before calling, so leaving them
// empty skips that step.
MaintenanceServices MaintenanceServices::system(const QString& stagingFolder,
                                                std::chrono::milliseconds durationLimit)
{
    MaintenanceServices services;
    services.waveformPeaks = [stagingFolder](const QByteArray& bookmark,
                                             const CancelToken& cancel) -> Result<QByteArray> {
        // Each call makes its own service, staging and resolver objects, so runs on different
        // threads share none of them through this closure.
        const analysis::WaveformService service;
        auto peaks = import::stagedWaveformPeaks(import::StagingCopies(stagingFolder), import::BookmarkResolver(),
                                                 bookmark, service, analysis::WaveformService::kPeakCount,
                                                 cancel);
        if (!peaks) {
            // The staging step has its own error type; it is converted here so that a run sees one
            // Error type whether the file or the database failed.
            return fail(import::toError(peaks.error(), QStringLiteral("waveform")));
        }
        return *std::move(peaks);
    };
    services.bandAnalysis = [stagingFolder](const QByteArray& bookmark,
                                            const CancelToken& cancel) -> Result<analysis::BandResult> {
        const analysis::FrequencyService service;
        auto bands = import::stagedBandAnalysis(import::StagingCopies(stagingFolder), import::BookmarkResolver(),
                                                bookmark, service, cancel);
        if (!bands) {
            return fail(import::toError(bands.error(), QStringLiteral("spectrum")));
        }
        return *std::move(bands);
    };
    services.duration = [durationLimit](const QByteArray& bookmark,
                                        const CancelToken& cancel) -> std::optional<double> {
        // A bookmark that doesn't resolve gives no value rather than an error, so the durations
        // run counts the track as failed without a reason.
        const Result<QString, import::BookmarkError> path = import::BookmarkResolver().resolveOnce(bookmark);
        if (!path) {
            return std::nullopt;
        }
        // A file on a volume that does not answer is given up at the limit. The length is the
        // one the import would store for the file.
        const Result<std::optional<double>> seconds = import::Deadline::run<std::optional<double>>(
            durationLimit,
            [file = *path](const CancelToken& token) -> Result<std::optional<double>> {
                return import::importedLength(file, token);
            },
            cancel);
        // Flattens two layers: an error from the deadline or the reading, and a reading that found
        // no length, both come out as nullopt.
        return seconds ? *seconds : std::nullopt;
    };
    return services;
}

// Works on live tracks that have a bookmark but no peaks. A failed or unreached track keeps its
// NULL peaks, so running this again picks up just what is left.
MaintenanceOutcome computeMissingWaveforms(storage::DatabasePool& pool, const MaintenanceServices& services,
                                           const QString& now, const MaintenanceProgress& progress,
                                           const CancelToken& cancel)
{
    const Result<std::vector<RunTrack>> tracks =
        selectRunTracks(pool, "file_bookmark IS NOT NULL AND waveform_peaks IS NULL");
    if (!tracks) {
        Logger::analysis().error(QStringLiteral("[bulkWaveform] failed to load tracks: %1")
                                     .arg(tracks.error().description()));
        return {kLoadErrorStatus, false};
    }
    Logger::analysis().info(QStringLiteral("[bulkWaveform] starting on %1 tracks").arg(tracks->size()));
    if (tracks->empty()) {
        return {QStringLiteral("All tracks already have waveforms – nothing to compute."), false};
    }
    // One timestamp serves the whole run, so the rows it updates share the same updated_at however
    // long the run takes.
    const std::string stamp = now.toStdString();
    const Tally tally = workThrough(
        *tracks, QStringLiteral("Computing"), QStringLiteral(" of "), QStringLiteral("bulkWaveform"), progress,
        cancel, [&](const RunTrack& track) -> Result<void, std::optional<Error>> {
            // The bookmark can be dereferenced without a check because the selection requires
            // file_bookmark IS NOT NULL. Relaxing that condition would need a check here, as in
            // the durations run.
            const Result<QByteArray> peaks = services.waveformPeaks(*track.bookmark, cancel);
            if (!peaks) {
                return fail(std::optional<Error>(peaks.error()));
            }
            return writeOne(pool, "UPDATE tracks SET waveform_peaks = ?, updated_at = ? WHERE id = ?",
                            [&](SQLite::Statement& update) {
                                update.bind(1, peaks->constData(), static_cast<int>(peaks->size()));
                                update.bind(2, stamp);
                                update.bind(3, track.id);
                            });
        });
    // Done once after the loop, and also after failures or a cancellation, because some rows may
    // have new peaks by then.
    if (services.clearWaveformCache) {
        services.clearWaveformCache();
    }
    // Five stored and none failed reads "Computed waveforms for 5 tracks."; five stored and two
    // failed reads "Computed 5, failed 2." plus the pointer to the log. Both report true, as rows
    // may have changed.
    if (tally.failed == 0) {
        return {QStringLiteral("Computed waveforms for %1 track%2.").arg(tally.succeeded).arg(plural(tally.succeeded)),
                true};
    }
    return {QStringLiteral("Computed %1, failed %2. See the log for details.").arg(tally.succeeded).arg(tally.failed),
            true};
}

MaintenanceOutcome computeMissingFrequencyCurves(storage::DatabasePool& pool,
                                                 const MaintenanceServices& services, const QString& now,
                                                 const MaintenanceProgress& progress, const CancelToken& cancel)
{
    // One missing value out of the four is enough to select a track, and the update then rewrites
    // all four together, so they come from the same analysis.
    const Result<std::vector<RunTrack>> tracks = selectRunTracks(
        pool, "file_bookmark IS NOT NULL AND (band_spectrum IS NULL OR band_low IS NULL OR band_mid IS NULL "
              "OR band_high IS NULL)");
    if (!tracks) {
        Logger::analysis().error(
            QStringLiteral("[bulkFreq] failed to load tracks: %1").arg(tracks.error().description()));
        return {kLoadErrorStatus, false};
    }
    if (tracks->empty()) {
        return {QStringLiteral("All analyzed tracks already have a frequency curve."), false};
    }
    Logger::analysis().info(QStringLiteral("[bulkFreq] starting on %1 tracks").arg(tracks->size()));
    const std::string stamp = now.toStdString();
    const Tally tally = workThrough(
        *tracks, QStringLiteral("Computing"), QStringLiteral(" of "), QStringLiteral("bulkFreq"), progress, cancel,
        [&](const RunTrack& track) -> Result<void, std::optional<Error>> {
            const Result<analysis::BandResult> bands = services.bandAnalysis(*track.bookmark, cancel);
            if (!bands) {
                return fail(std::optional<Error>(bands.error()));
            }
            // A share that is not a finite number is stored as no value.
            const std::optional<QString> spectrum = analysis::bandSpectrumText(*bands);
            return writeOne(pool,
                            "UPDATE tracks SET band_low = ?, band_mid = ?, band_high = ?, band_spectrum = ?, "
                            "updated_at = ? WHERE id = ?",
                            [&](SQLite::Statement& update) {
                                // The order must match the first three markers of the UPDATE:
                                // index 0 binds to marker 1 (band_low), 1 to 2 (band_mid), 2 to 3
                                // (band_high).
                                const double shares[] = {bands->low, bands->mid, bands->high};
                                for (int i = 0; i < 3; ++i) {
                                    if (std::isfinite(shares[i])) {
                                        update.bind(i + 1, shares[i]);
                                    } else {
                                        // bind() with only an index stores NULL. The selection
                                        // looks for NULL bands, so such a track is picked again by
                                        // the next run.
                                        update.bind(i + 1);
                                    }
                                }
                                if (spectrum) {
                                    update.bind(4, spectrum->toStdString());
                                } else {
                                    update.bind(4);
                                }
                                update.bind(5, stamp);
                                update.bind(6, track.id);
                            });
        });
    if (services.clearSpectrumCache) {
        services.clearSpectrumCache();
    }
    // Every failure in this run carries a reason, so firstError is set exactly when `failed` is
    // above zero. Only the first reason fits the status line: four stored and one failed reads
    // "Error (4 ok, 1 failed): " and that reason.
    if (tally.firstError) {
        return {QStringLiteral("Error (%1 ok, %2 failed): %3")
                    .arg(tally.succeeded)
                    .arg(tally.failed)
                    .arg(*tally.firstError),
                true};
    }
    return {QStringLiteral("%1 succeeded, %2 failed.").arg(tally.succeeded).arg(tally.failed), true};
}

MaintenanceOutcome recomputeMissingDurations(storage::DatabasePool& pool, const MaintenanceServices& services,
                                             const QString& now, const MaintenanceProgress& progress,
                                             const CancelToken& cancel)
{
    // Tracks without a bookmark are selected as well, unlike in the other two per-track runs, so
    // they show up in the failed count instead of being passed over silently.
    const Result<std::vector<RunTrack>> tracks = selectRunTracks(pool, "duration_seconds IS NULL");
    if (!tracks) {
        // Shown rather than passed off as a library with nothing to do.
        Logger::database().error(
            QStringLiteral("[bulkDuration] failed to load tracks: %1").arg(tracks.error().description()));
        return {kLoadErrorStatus, false};
    }
    if (tracks->empty()) {
        return {QStringLiteral("No tracks need recomputing."), false};
    }
    const std::string stamp = now.toStdString();
    // Failures here are counted, not logged: a track without a file is common in old libraries.
    const Tally tally = workThrough(
        *tracks, QStringLiteral("Processing"), QStringLiteral(" / "), QString(), progress, cancel,
        [&](const RunTrack& track) -> Result<void, std::optional<Error>> {
            if (!track.bookmark) {
                return fail(std::optional<Error>(missingBookmark()));
            }
            const std::optional<double> seconds = services.duration(*track.bookmark, cancel);
            // Written as !(x > 0) so that NaN is refused along with zero and negative lengths,
            // since every comparison with NaN is false; isfinite() then refuses infinity. A length
            // of 0 or -1 fails here, 183.5 passes.
            if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds)) {
                return fail(std::optional<Error>());
            }
            // The NULL test is repeated in the UPDATE because time passes between the selection
            // and this write: a duration stored meanwhile by something else is kept.
            return writeOne(pool,
                            "UPDATE tracks SET duration_seconds = ?, updated_at = ? "
                            "WHERE id = ? AND duration_seconds IS NULL",
                            [&](SQLite::Statement& update) {
                                update.bind(1, *seconds);
                                update.bind(2, stamp);
                                update.bind(3, track.id);
                            });
        });
    return {QStringLiteral("Done – updated %1, failed %2.").arg(tally.succeeded).arg(tally.failed), true};
}

// Sets the mix type of every live track again, not just the missing ones. A track with no title,
// or whose title matches no pattern, ends up with NULL even if it had a mix type before. All of it
// happens in one write call, unlike the per-track runs.
MaintenanceOutcome applyMixTypesFromTitles(storage::DatabasePool& pool, const QString& now)
{
    const Result<int> written = pool.write([&now](SQLite::Database& db) {
        // The results are collected before the first UPDATE, so the SELECT isn't still stepping
        // through the table while its rows change.
        std::vector<std::pair<std::string, std::optional<QString>>> rows;
        SQLite::Statement select(db, "SELECT id, title FROM tracks WHERE deleted_at IS NULL");
        while (select.executeStep()) {
            const std::optional<QString> title = textColumn(select, 1);
            std::optional<QString> mixType;
            if (title) {
                for (const import::MixTypePattern& pattern : import::mixTypePatterns()) {
                    if (pattern.expression.match(*title).hasMatch()) {
                        mixType = pattern.mixType;
                        // The first matching pattern wins, so the order of mixTypePatterns()
                        // decides for a title that fits several.
                        break;
                    }
                }
            }
            rows.emplace_back(select.getColumn(0).getString(), mixType);
        }
        SQLite::Statement update(db, "UPDATE tracks SET mix_type = ?, updated_at = ? WHERE id = ?");
        const std::string stamp = now.toStdString();
        for (const auto& [id, mixType] : rows) {
            if (mixType) {
                update.bind(1, mixType->toStdString());
            } else {
                // NULL has to be bound explicitly: reset() keeps old bindings, so without this the
                // row would receive the mix type of the row before it.
                update.bind(1);
            }
            update.bind(2, stamp);
            update.bind(3, id);
            update.exec();
            // A statement that has run must be reset before new values can be bound and it can run
            // again.
            update.reset();
        }
        // Counts the tracks written, including those set to NULL, so the status tells how many
        // were processed and not how many matched a pattern.
        return static_cast<int>(rows.size());
    });
    if (!written) {
        logRunFailure("bulk_mix_types", written.error());
        return {kErrorStatus, false};
    }
    if (*written == 0) {
        return {QStringLiteral("No tracks to process."), false};
    }
    return {QStringLiteral("Done – mix types applied to %1 track%2.")
                .arg(*written)
                .arg(plural(*written)),
            true};
}

MaintenanceOutcome syncLabelGenresFromTracks(storage::DatabasePool& pool)
{
    // The function passed here reads the label fields of all live tracks and changes labels, not
    // tracks; no timestamp is handed over.
    return syncLabels(pool, "bulk_label_genres", &labels::mergeTrackGenresIntoLabels,
                      QStringLiteral("Done – label genres synced."));
}

MaintenanceOutcome syncLabelTempoRangesFromTracks(storage::DatabasePool& pool)
{
    return syncLabels(pool, "bulk_label_tempos", &labels::widenLabelTempoRanges,
                      QStringLiteral("Done – tempo ranges synced."));
}

// The text start() shows at once, before the worker has reported anything. Runs without per-track
// progress keep it until they end.
QString maintenanceFirstStatus(MaintenanceRun run)
{
    switch (run) {
    case MaintenanceRun::Waveforms:
    case MaintenanceRun::FrequencyCurves:
        return QStringLiteral("Loading tracks…");
    case MaintenanceRun::Durations:
        return QStringLiteral("Scanning library…");
    case MaintenanceRun::MixTypes:
        return QStringLiteral("Applying…");
    case MaintenanceRun::LabelGenres:
    case MaintenanceRun::LabelTempos:
        // The label runs leave the switch for the shared return below, which also gives the
        // function a value on every path.
        break;
    }
    return QStringLiteral("Syncing…");
}

MaintenanceRunner::MaintenanceRunner(Links links, QObject* parent) : QObject(parent), m_links(std::move(links))
{
    // A thread for each kind of run, so a long waveform run never holds back a label sync
    // started after it; start() keeps each kind to one run at a time.
    m_worker.setMaxThreadCount(kMaintenanceRunCount);
    // A negative timeout keeps idle threads alive, so they are reused by later runs instead of
    // ending and being created again.
    m_worker.setExpiryTimeout(-1);
}

MaintenanceRunner::~MaintenanceRunner()
{
    // Must happen before the members go away, because running tasks still use m_links and
    // m_cancel.
    shutDown();
}

// Blocks the calling thread until the running tasks have returned. Calling it again, as the
// destructor does after an explicit call, finds nothing left to wait for.
void MaintenanceRunner::shutDown()
{
    // The order matters: cancelling first makes running work stop early and start() refuse new
    // runs, clear() then drops tasks that haven't begun, and only what is already running is
    // waited for. Nothing here resets the token, so the runner can't be used again afterwards.
    m_cancel.cancel();
    m_worker.clear();
    m_worker.waitForDone();
}

void MaintenanceRunner::forgetResults()
{
    for (int i = 0; i < kMaintenanceRunCount; ++i) {
        // Relies on the MaintenanceRun values being 0 to kMaintenanceRunCount - 1 without gaps;
        // setState() indexes m_states by the same numbers.
        const auto run = static_cast<MaintenanceRun>(i);
        // A running entry keeps its progress text, and an entry that is already empty is skipped
        // so that stateChanged isn't sent without a change.
        if (!state(run).running && !state(run).status.isEmpty()) {
            setState(run, false, QString());
        }
    }
}

void MaintenanceRunner::setState(MaintenanceRun run, bool running, const QString& status)
{
    // Stored before the signal goes out, so a directly connected slot that calls state() already
    // sees the new values.
    m_states[static_cast<int>(run)] = {running, status};
    Q_EMIT stateChanged(run);
}

// Returns false, changing nothing, when this kind of run is still going or after shutDown(). True
// means the run was queued, not that it succeeded; its result arrives later through stateChanged.
bool MaintenanceRunner::start(MaintenanceRun run)
{
    if (state(run).running || m_cancel.isCancelled()) {
        return false;
    }
    // Marked as running before the task is queued, so a second call for the same kind is refused
    // even if no worker has picked up the first one yet.
    setState(run, true, maintenanceFirstStatus(run));
    m_worker.start([this, run] {
        // Progress and the end go back to the GUI thread; the destructor waits for this task,
        // so `this` is alive here, and a queued call dropped with the object is harmless.
        const MaintenanceProgress progress = [this, run](const QString& status) {
            // Queued calls from one thread arrive in the order they were posted, so the progress
            // texts come before the final state. A progress call arriving after it would mark the
            // finished run as running again.
            QMetaObject::invokeMethod(this, [this, run, status] { setState(run, true, status); },
                                      Qt::QueuedConnection);
        };
        const MaintenanceOutcome outcome = perform(run, progress);
        QMetaObject::invokeMethod(
            this,
            [this, run, outcome] {
                // The reset notice goes out while the run still counts as running, so a start() of
                // the same kind from inside it is refused.
                if (outcome.postsReset && m_links.postResetLibrary) {
                    m_links.postResetLibrary();
                }
                setState(run, false, outcome.status);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Runs on a worker thread, so the functions in m_links that it calls are called there too, not on
// the GUI thread.
MaintenanceOutcome MaintenanceRunner::perform(MaintenanceRun run, const MaintenanceProgress& progress)
{
    // The shared pointer is held until the run returns, so the pool stays alive even if the rest
    // of the program lets go of it meanwhile.
    const std::shared_ptr<storage::DatabasePool> pool = m_links.pool ? m_links.pool() : nullptr;
    if (!pool) {
        Logger::database().error(QStringLiteral("A maintenance run was started without an open library"));
        const bool perTrack = run == MaintenanceRun::Waveforms || run == MaintenanceRun::FrequencyCurves ||
                              run == MaintenanceRun::Durations;
        // Matches what each kind of run reports for its own database failure: the per-track runs
        // say that loading failed, the others give the general text.
        return {perTrack ? kLoadErrorStatus : kErrorStatus, false};
    }
    // Taken once per run and passed down as text, so m_links.now can supply a fixed time; without
    // it the current UTC time in ISO format is used.
    const QString now = m_links.now ? m_links.now()
                                    : QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const MaintenanceServices& services = m_links.services;
    switch (run) {
    case MaintenanceRun::Waveforms:
        return computeMissingWaveforms(*pool, services, now, progress, m_cancel);
    case MaintenanceRun::FrequencyCurves:
        return computeMissingFrequencyCurves(*pool, services, now, progress, m_cancel);
    case MaintenanceRun::Durations:
        return recomputeMissingDurations(*pool, services, now, progress, m_cancel);
    case MaintenanceRun::MixTypes:
        return applyMixTypesFromTitles(*pool, now);
    case MaintenanceRun::LabelGenres:
        return syncLabelGenresFromTracks(*pool);
    case MaintenanceRun::LabelTempos:
        break;
    }
    return syncLabelTempoRangesFromTracks(*pool);
}

}  // namespace quelto::settings
