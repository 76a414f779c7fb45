// The analysis of one track: the guard, the running mark, the staged run of the analysers and
// the stored outcome.
#include <SQLiteCpp/Database.h>

#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "analysis/analysis_worker.h"
#include "platform/thread_priority.h"
#include "platform/letter_case.h"
#include "platform/logger.h"
#include "import/bookmark_store.h"
#include "library/library_queries.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "storage/row_writers.h"
#include "platform/context_await.h"
#include "platform/values.h"
#include "storage/storage_error.h"

namespace quelto::library {

using analysis::AnalysisStatus;
using import::BookmarkError;
using storage::Track;

namespace {

// Only the file the run measured: a row that names another waits for that file's analysis.
constexpr const char* kPersistFailedSql =
    "UPDATE tracks\nSET analysis_status = 'failed',\n    analysis_failure_reason = ?,\n    "
    "analysis_failed_at = ?,\n"
    "    updated_at = ?\nWHERE id = ? AND analysis_status IN ('pending', 'running')\n"
    "  AND file_hash IS ? AND (? IS NULL OR file_size = ?)";

BookmarkError unresolvedBookmark()
{
    BookmarkError error;
    error.kind = BookmarkError::Kind::ResolutionFailed;
    return error;
}

// The extras every analysis report carries about the file.
Extras fileExtras(const Track& track)
{
    Extras extras;
    extras.insert(QStringLiteral("file_ext"), lowerCased(QFileInfo(track.filePath).suffix()));
    if (track.durationSeconds && std::isfinite(*track.durationSeconds)) {
        extras.insert(QStringLiteral("duration_seconds"),
                      QString::number(static_cast<qint64>(std::round(*track.durationSeconds))));
    }
    return extras;
}

// How the row stood when a state write of the run looked at it.
enum class RowState { Written, Missing, Superseded };

// The run read a file that changed meanwhile: what it measured is no one version of the file.
bool isFileChange(const AnalysisRunError& error)
{
    const auto* plain = std::get_if<Error>(&error);
    return plain && import::isChangedWhileStaged(*plain);
}

}  // namespace

MeasuredFile MeasuredFile::of(const Track& track)
{
    return MeasuredFile{track.fileHash, track.fileSize, false};
}

MeasuredFile MeasuredFile::running() const
{
    MeasuredFile measured = *this;
    measured.whileRunning = true;
    return measured;
}

bool MeasuredFile::isNamedBy(const Track& row) const
{
    if (row.fileHash != hash || (size && row.fileSize != size)) {
        return false;
    }
    return !whileRunning || row.analysisStatus == AnalysisStatus::Running;
}

QCoro::Task<> LibraryViewModel::analyzeTrack(storage::TrackId id, CancelToken cancel)
{
    OperationScope scope(*this);
    const QString trackId = id.value;

    // The guard: the row must exist and its file must be reachable.
    auto read = readDb([trackId](SQLite::Database& db) { return fetchTrack(db, trackId); });
    auto stored = co_await read;
    if (!stored || !stored->has_value()) {
        co_return;
    }
    const Track track = std::move(**stored);
    const MeasuredFile measured = MeasuredFile::of(track);
    std::optional<QByteArray> bookmark = track.fileBookmark;
    std::shared_ptr<storage::DatabasePool> pool = m_environment.pool;
    const AnalysisServices services = m_environment.analysisServices;

    // Following a bookmark touches the file system, which may hang on a dead volume: never on
    // the GUI thread.
    auto resolve = awaitOn(this, QtConcurrent::run(&m_analysisThread, [services, bookmark, track] {
                               return services.resolveBookmark(bookmark, track.filePath);
                           }));
    auto resolved = co_await resolve;
    if (!resolved) {
        co_await finishGuardFailure(trackId, measured, resolved.error());
        co_return;
    }
    if (resolved->refreshedBookmark) {
        const QByteArray refreshed = *resolved->refreshedBookmark;
        auto store = awaitOn(this, QtConcurrent::run(&m_analysisThread, [pool, trackId, refreshed] {
                                 import::BookmarkStore::persistRefreshedBookmark(*pool, trackId,
                                                                                 refreshed);
                                 import::BookmarkStore::clearUnreachableStatus(*pool, trackId);
                             }));
        co_await store;
        bookmark = refreshed;
    }
    if (!bookmark) {
        const BookmarkError unresolved = unresolvedBookmark();
        co_await finishGuardFailure(trackId, measured, unresolved);
        co_return;
    }

    // Running.
    const std::function<void(Track&)> markRunning = [](Track& row) {
        row.analysisStatus = AnalysisStatus::Running;
        row.updatedAt = isoNow();
    };
    const AnalysisWriteOutcome running =
        co_await writeAnalysisState(texts::kStageStatusRunning, trackId, measured, markRunning);
    co_await requestAnalysisRefresh(trackId);
    if (running != AnalysisWriteOutcome::Written) {
        co_return;
    }

    // The staged run, off the GUI thread.
    auto persist = [pool, trackId](const QByteArray& refreshed) {
        import::BookmarkStore::persistRefreshedBookmark(*pool, trackId, refreshed);
    };
    auto run = awaitOn(
        this, QtConcurrent::run(&m_analysisThread, [services, track, bookmark, persist, cancel] {
            // Below playback and the GUI, with the decode pass it starts.
            lowerCurrentThreadPriority();
            return runStagedAnalysis(services, track, bookmark, persist, cancel);
        }));
    AnalysisRunResult result = co_await run;
    if (result) {
        co_await completeAnalysis(track, std::move(*result));
    } else if (isFileChange(result.error())) {
        co_await dropChangedRun(track);
    } else {
        co_await runAnalysisFailure(trackId, std::move(result.error()), track);
    }
}

QCoro::Task<> LibraryViewModel::dropChangedRun(Track track)
{
    const QString trackId = track.id.value;
    // Held back before the row is pending again, so the queue does not take it at once.
    holdBackChangingFile(trackId, std::nullopt);
    const std::function<void(Track&)> backToPending = [](Track& row) {
        row.analysisStatus = AnalysisStatus::Pending;
        row.updatedAt = isoNow();
    };
    const AnalysisWriteOutcome written = co_await writeAnalysisState(
        texts::kStageFileChanged, trackId, MeasuredFile::of(track).running(), backToPending);
    co_await requestAnalysisRefresh(trackId);
    if (written == AnalysisWriteOutcome::Written) {
        Logger::analysis().notice(texts::kLogChangedWhileRead.arg(displayName(trackId)));
    }
}

void LibraryViewModel::holdBackChangingFile(const QString& trackId,
                                            std::optional<import::FileVersion> seen)
{
    const std::chrono::milliseconds quiet = m_environment.analysisServices.quietTime;
    m_changingFiles.insert(trackId, ChangingFile{seen, QDeadlineTimer(quiet)});
    QTimer::singleShot(quiet, this, [this] {
        if (m_worker) {
            m_worker->wake();
        }
    });
}

QCoro::Task<> LibraryViewModel::finishGuardFailure(QString trackId, MeasuredFile measured,
                                                   BookmarkError error)
{
    QString stage = texts::kStageBookmarkUnavailable;
    AnalysisStatus status = AnalysisStatus::Unreachable;
    QString reason = texts::kReasonBookmarkUnavailable;
    if (error.kind == BookmarkError::Kind::ResolutionFailed) {
        stage = texts::kStageStatusUnreachable;
        reason = texts::kReasonNotLocated;
    } else if (error.kind == BookmarkError::Kind::AccessDenied) {
        stage = texts::kStageStatusDenied;
        status = AnalysisStatus::Failed;
        reason = texts::kReasonPermissionDenied;
    }
    const std::function<void(Track&)> markFailure = [status, reason](Track& row) {
        const QString now = isoNow();
        row.analysisStatus = status;
        row.analysisFailureReason = reason;
        row.analysisFailedAt = now;
        row.updatedAt = now;
    };
    const AnalysisWriteOutcome written =
        co_await writeAnalysisState(stage, trackId, measured, markFailure);
    co_await requestAnalysisRefresh(trackId);

    if (written == AnalysisWriteOutcome::Superseded) {
        co_return;
    }
    const QString name = displayName(trackId);
    switch (error.kind) {
        case BookmarkError::Kind::ResolutionFailed:
            Logger::analysis().error(texts::kLogUnreachable.arg(name));
            break;
        case BookmarkError::Kind::AccessDenied:
            Logger::analysis().error(texts::kLogDenied.arg(name));
            break;
        case BookmarkError::Kind::CreationFailed:
            Logger::analysis().error(texts::kLogBookmarkUnavailable.arg(name, error.description()));
            break;
    }
}

QCoro::Task<> LibraryViewModel::completeAnalysis(Track track, AnalysisPipelineResult result)
{
    const QString trackId = track.id.value;
    const std::optional<analysis::BandResult> bands = result.bands;
    const std::optional<QString> spectrum = bands ? bandSpectrumText(*bands) : std::nullopt;
    const std::optional<double> bpm = storedBpm(result.detectedBpm);
    const analysis::AnalysisResult figures = result.outcome.result;
    const std::optional<QByteArray> peaks = result.peaks;
    const std::optional<import::FileFacts> file = result.file;

    // Every measure is stored only as a finite number: digital silence gives a true peak and
    // an RMS level of -inf and a crest factor of NaN, which are stored as no value. The row
    // describes the file measured: a file replaced since the row last named it brings its
    // size, hash and length (title, tags and the user's edits stay).
    const std::function<void(Track&)> storeResults = [figures, peaks, bands, spectrum, bpm,
                                                      file](Track& row) {
        const QString now = isoNow();
        if (file) {
            describeFile(row, *file);
        }
        row.lufsIntegrated = finiteOrAbsent(figures.lufsIntegrated);
        row.lufsRange = finiteOrAbsent(figures.lufsRange);
        row.truePeak = finiteOrAbsent(figures.truePeak);
        row.rmsLevel = finiteOrAbsent(figures.rmsLevel);
        row.crestFactor = finiteOrAbsent(figures.crestFactor);
        row.waveformPeaks = peaks;
        row.bandLow = bands ? finiteOrAbsent(bands->low) : std::nullopt;
        row.bandMid = bands ? finiteOrAbsent(bands->mid) : std::nullopt;
        row.bandHigh = bands ? finiteOrAbsent(bands->high) : std::nullopt;
        row.bandSpectrum = spectrum;  // none when a share is not finite
        if (!row.bpm && bpm) {
            row.bpm = bpm;  // a BPM the user entered meanwhile stays
        }
        row.analysisStatus = AnalysisStatus::Completed;
        row.analysisAttempts = 0;
        row.analysisFailureReason.reset();
        row.analysisFailedAt.reset();
        row.updatedAt = now;
    };
    const AnalysisWriteOutcome written = co_await writeAnalysisState(
        texts::kStageResultCompleted, trackId, MeasuredFile::of(track).running(), storeResults);
    co_await requestAnalysisRefresh(trackId);

    switch (written) {
        case AnalysisWriteOutcome::RowMissing:
            Logger::analysis().error(texts::kLogRemovedDuringAnalysis.arg(trackId));
            co_return;
        case AnalysisWriteOutcome::Superseded:
        case AnalysisWriteOutcome::WriteFailed:
            co_return;
        case AnalysisWriteOutcome::Written:
            break;
    }
    const QString name = displayName(trackId);
    Logger::analysis().info(texts::kLogComplete.arg(name));

    const QStringList& missing = result.outcome.missingFields;
    if (missing.isEmpty()) {
        co_return;
    }
    Extras extras = fileExtras(track);
    extras.insert(QStringLiteral("stage"), texts::kStageTrackAnalysisPartial);
    extras.insert(QStringLiteral("missing_fields"), missing.join(QLatin1Char(',')));
    extras.insert(QStringLiteral("missing_count"), QString::number(missing.size()));
    if (result.outcome.redactedStderrTail) {
        extras.insert(QStringLiteral("ffmpeg_stderr_tail"), *result.outcome.redactedStderrTail);
    }
    m_environment.reporting.sendMessage(texts::partialParseMessage(missing.size()),
                                        Severity::Warning, extras);
    Logger::analysis().error(texts::kLogPartialParse.arg(name, missing.join(QLatin1Char(','))));
}

QCoro::Task<> LibraryViewModel::runAnalysisFailure(QString trackId, AnalysisRunError error,
                                                   Track track)
{
    const FailureDecision decision = classifyAnalysisFailure(error);
    const std::function<void(Track&)> markFailure = [decision](Track& row) {
        applyFailureDecision(decision, row, isoNow());
    };
    const AnalysisWriteOutcome written = co_await writeAnalysisState(
        decision.stage, trackId, MeasuredFile::of(track).running(), markFailure);
    co_await requestAnalysisRefresh(trackId);

    if (written == AnalysisWriteOutcome::Superseded) {
        co_return;
    }
    Logger::analysis().log(decision.logLevel, decision.logLine(displayName(trackId)));
    if (decision.kind != FailureDecision::Kind::CountedFailure || !decision.reported) {
        co_return;
    }
    Extras extras = fileExtras(track);
    extras.insert(QStringLiteral("stage"), texts::kStageTrackAnalysis);
    extras.insert(QStringLiteral("error_subtype"), failureReasonCode(error));
    extras.insert(QStringLiteral("attempt"), QString::number(track.analysisAttempts + 1));
    if (const auto* analysisError = std::get_if<analysis::AnalysisError>(&error);
        analysisError && analysisError->kind == analysis::AnalysisError::Kind::ParseFailure) {
        extras.insert(QStringLiteral("missing_field"), analysisError->missing);
    }
    m_environment.reporting.sendCapture(toError(error), extras);
}

QCoro::Task<AnalysisWriteOutcome> LibraryViewModel::writeAnalysisState(
    QString stage, QString trackId, MeasuredFile measured, std::function<void(Track&)> mutation)
{
    OperationScope scope(*this);
    // The row is looked at and written in one transaction: no other writer comes between.
    const auto store = [trackId, measured, mutation](SQLite::Database& db) -> Result<RowState> {
        auto row = fetchTrack(db, trackId);
        if (!row) {
            return fail(row.error());
        }
        if (!*row) {
            return RowState::Missing;
        }
        Track& track = **row;
        const bool named = measured.isNamedBy(track);
        if (named) {
            mutation(track);
        } else if (track.analysisStatus == AnalysisStatus::Running) {
            // Its file changed while this run held it: the queue takes it again.
            track.analysisStatus = AnalysisStatus::Pending;
            track.updatedAt = isoNow();
        } else {
            return RowState::Superseded;  // already back in the queue, or settled
        }
        const Result<void> saved = persistExistingColumns(db, track);
        if (!saved) {
            return fail(saved.error());
        }
        return named ? RowState::Written : RowState::Superseded;
    };
    auto write = writeDb(store);
    Result<RowState> found = co_await write;
    // Another process holding the lock past the writer's wait: the outcome (minutes of work,
    // for a long track) is tried again a little later before it is given up.
    for (const std::chrono::milliseconds delay : kAnalysisLockRetryDelays) {
        if (found || !storage::isLockError(found.error())) {
            break;
        }
        auto pause = sleepOn(this, delay);
        co_await pause;
        auto again = writeDb(store);
        found = co_await again;
    }
    if (!found) {
        Logger::database().logError(stage, found.error());
        if (storage::isLockError(found.error())) {
            // Any write now would meet the same lock: the row stays as it was (pending, or
            // running) and the queue puts it back to pending once a write gets through.
            m_unsettledAnalyses.insert(trackId);
        } else {
            co_await markAnalysisPersistFailed(trackId, stage, measured);
        }
        co_return AnalysisWriteOutcome::WriteFailed;
    }
    switch (*found) {
        case RowState::Written:
            break;
        case RowState::Missing:
            co_return AnalysisWriteOutcome::RowMissing;
        case RowState::Superseded:
            // The run's one line about it: what it measured is gone, the file is queued again.
            Logger::analysis().notice(texts::kLogSuperseded.arg(displayName(trackId)));
            co_return AnalysisWriteOutcome::Superseded;
    }
    co_return AnalysisWriteOutcome::Written;
}

QCoro::Task<> LibraryViewModel::markAnalysisPersistFailed(QString trackId, QString stage,
                                                          MeasuredFile measured)
{
    OperationScope scope(*this);
    const QString now = isoNow();
    const storage::DbValue hash = storage::toDbValue(measured.hash);
    const storage::DbValue size = storage::toDbValue(measured.size);
    auto mark = writeDb([trackId, now, hash, size](SQLite::Database& db) {
        execute(db, kPersistFailedSql,
                {texts::kReasonSaveFailed, now, now, trackId, hash, size, size});
    });
    const Result<void> marked = co_await mark;
    if (!marked) {
        Logger::database().logError(texts::kStagePersistFallback, marked.error());
    }
    setStatusOverride(texts::kStatusSaveFailed);
    QTimer::singleShot(kStatusOverrideLifetime, this, [this] {
        if (m_statusOverride == texts::kStatusSaveFailed) {
            setStatusOverride(std::nullopt);
        }
    });
    Logger::analysis().error(texts::kLogPersistFailed.arg(stage, trackId));
}

}  // namespace quelto::library
