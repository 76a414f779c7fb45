/*
 * Runs imports: gathers candidate files from the chosen roots, probes them one at a time and sorts
 * each into failed, skipped, duplicate or imported. requestImport() lists a run under m_runsMutex
 * and queues it onto the service's thread, where runImport() does the work and importFinished
 * reports the end; importFiles() enters the same code directly with run id 0. cancelImport() and
 * stopImport() reach runs through the tokens kept in that list. Progress goes to the session store
 * as queued copies.
 */
#include "import/import_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include "platform/logger.h"
#include "import/audio_file_collector.h"
#include "import/import_minimum_duration.h"
#include "import/import_texts.h"
#include "import/track_importer.h"
#include "platform/mount_table.h"
#include "platform/posix_error.h"
#include "storage/database_manager.h"

namespace quelto::import {
namespace {

// Why a file that the probe could not open as media cannot be opened at all (permissions, a
// vanished file), or nothing when it opens: such files are failures, not "not audio".
std::optional<QString> openFailure(const QString& path)
{
    // Opened just to see whether it can be; O_CLOEXEC keeps a child process started meanwhile from
    // inheriting the descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return posixError(errno, QStringLiteral("Could not open ") + QFileInfo(path).fileName())
            .message;
    }
    ::close(fd);
    return std::nullopt;
}

// One mount-table snapshot serves the whole run: collection, cloud checks and bookmarks.
MountTable currentMounts()
{
    // An unreadable mount table is logged and replaced by an empty one, so the run goes on without
    // mount information instead of failing.
    Result<MountTable> mounts = MountTable::readCurrent();
    if (!mounts) {
        Logger::imports().logError(QStringLiteral("import_mounts"), mounts.error());
        return {};
    }
    return *mounts;
}

}  // namespace

ImportService::ImportService(storage::DatabaseManager& database, const MetadataReader& reader,
                             const Preferences& preferences, ImportSessionStore* store,
                             QObject* parent)
    : QObject(parent),
      m_database(database),
      m_reader(reader),
      m_preferences(preferences),
      m_store(store),
      m_probe([](const QString& path, const CancelToken& cancel) {
          return probeAudioFile(path, kProbeDeadline, cancel);
      }),
      m_mounts(&currentMounts)
{
    qRegisterMetaType<quelto::import::ImportProgress>();
}

ImportService::~ImportService() = default;

void ImportService::setProbe(Probe probe) { m_probe = std::move(probe); }

void ImportService::setMountTableSource(std::function<MountTable()> mounts)
{
    m_mounts = std::move(mounts);
}

quint64 ImportService::requestImport(const QStringList& roots, const QString& artworkFolder)
{
    const CancelToken token;
    const CancelToken stop;
    quint64 runId = 0;
    {
        // The run is listed before it is queued, so a cancel that arrives while it still waits
        // finds its tokens. Ids start at 1, which leaves 0 to mean an untagged run.
        std::lock_guard lock(m_runsMutex);
        runId = m_nextRunId++;
        m_runs.push_back({runId, token, stop});
    }
    QMetaObject::invokeMethod(
        this,
        [this, roots, artworkFolder, token, stop, runId] {
            Q_ASSERT(QThread::currentThread() == thread());
            bool cancelled = false;
            const ImportProgress last =
                runImport(runId, roots, artworkFolder, token, stop, &cancelled);
            {
                // The run leaves the list before importFinished is emitted, and the lock is
                // released by then: a directly connected slot may call requestImport() or
                // cancelImport() without deadlocking on this non-recursive mutex.
                std::lock_guard lock(m_runsMutex);
                std::erase_if(m_runs, [&](const Run& run) { return run.id == runId; });
            }
            Q_EMIT importFinished(last, cancelled);
        },
        Qt::QueuedConnection);
    return runId;
}

void ImportService::cancelImport()
{
    std::lock_guard lock(m_runsMutex);
    for (const Run& run : m_runs) {
        run.cancel.cancel();
    }
}

void ImportService::stopImport()
{
    std::lock_guard lock(m_runsMutex);
    for (const Run& run : m_runs) {
        // Both tokens are needed: `stop` is the one handed to the probe and the importer, while
        // `cancel` alone would let the file under way finish.
        run.stop.cancel();
        run.cancel.cancel();
    }
}

void ImportService::publish(quint64 runId, const ImportProgress& progress) const
{
    if (m_store == nullptr) {
        return;
    }
    ImportSessionStore* store = m_store;
    // The store is the context object, so the call runs on the store's thread and is dropped if
    // the store is destroyed first. The lambda holds its own copy of the progress, which the run
    // keeps changing.
    QMetaObject::invokeMethod(
        store,
        [store, runId, progress] {
            if (runId == 0) {
                store->setImportProgress(progress);
            } else {
                store->publishImportProgress(runId, progress);
            }
        },
        Qt::QueuedConnection);
}

ImportProgress ImportService::importFiles(const QStringList& roots, const QString& artworkFolder,
                                          const CancelToken& cancel, bool* cancelled,
                                          const CancelToken& stop)
{
    return runImport(0, roots, artworkFolder, cancel, stop, cancelled);
}

ImportProgress ImportService::runImport(quint64 runId, const QStringList& roots,
                                        const QString& artworkFolder,
                                        const CancelToken& cancelAfterFile,
                                        const CancelToken& stop, bool* cancelled)
{
    if (cancelled != nullptr) {
        *cancelled = false;
    }
    // A stop also ends the run; a cancel only at the next file.
    const CancelToken cancel;
    // Both sources feed a token local to this run, which collection and the checks between files
    // watch. A plain cancel therefore never touches `stop`, and the file under way is not
    // interrupted.
    const CancelRegistration cancelledLink =
        cancelAfterFile.onCancel([cancel] { cancel.cancel(); });
    const CancelRegistration stoppedLink = stop.onCancel([cancel] { cancel.cancel(); });
    const MountTable mounts = m_mounts();
    CollectedFiles collected;
    for (const QString& root : roots) {
        collectAudioFiles(root, mounts, collected, cancel);
    }

    ImportProgress progress;
    // Files whose names are not UTF-8 cannot be opened: they are done, as failures, at once.
    progress.failed = collected.undecodableNames;
    progress.processed = static_cast<int>(collected.undecodableNames.size());
    // With 10 candidates and 2 undecodable names, processed starts at 2 and total is 12, so a run
    // that goes through ends at 12 of 12. Cloud-hosted files are listed but not part of the total.
    progress.total = static_cast<int>(collected.candidates.size()) + progress.processed;
    progress.skippedCloudHosted = collected.cloudHosted;
    // On a cancelled run this logs and sets the caller's flag, and the caller must return right
    // after a true result. isDone stays false, which marks the progress as cut short.
    const auto stopIfCancelled = [&] {
        if (!cancel.isCancelled()) {
            return false;
        }
        Logger::imports().info(
            texts::kLogCancelled.toString().arg(progress.processed).arg(progress.total));
        if (cancelled != nullptr) {
            *cancelled = true;
        }
        return true;
    };
    // A run cancelled while it collected ends here: what it found is not all there is.
    if (stopIfCancelled()) {
        return progress;
    }
    // Nothing to probe still counts as a finished run, and any undecodable names are published
    // with it as failures.
    if (collected.candidates.empty()) {
        progress.isDone = true;
        publish(runId, progress);
        return progress;
    }

    // Stays empty when the database has no pool. Files are still probed then, and audio that is
    // long enough is recorded as failed because the library is not open.
    std::optional<TrackImporter> importer;
    if (const std::shared_ptr<storage::DatabasePool> pool = m_database.pool()) {
        FileSystemAccess fileSystem = FileSystemAccess::system();
        // The importer's bookmark resolver gets the snapshot that collection used, so a mount that
        // changes during the run cannot make the two disagree.
        fileSystem.mounts = [mounts] { return mounts; };
        importer.emplace(pool, artworkFolder, m_reader, m_preferences,
                         BookmarkResolver(std::move(fileSystem)));
    }

    for (const ImportCandidate& candidate : collected.candidates) {
        if (stopIfCancelled()) {
            return progress;
        }
        const QString& path = candidate.filePath;
        progress.currentFileName = QFileInfo(path).fileName();
        publish(runId, progress);

        // The file under way finishes unless the run is stopped.
        const ProbeOutcome probe = m_probe(path, stop);
        // Each case leaves by break to reach the processed count and the publish below the switch;
        // a return here skips both.
        switch (probe.kind) {
            case ProbeOutcome::Kind::TimedOut:
                progress.failed.append({path, texts::kProbeTimedOut});
                break;
            case ProbeOutcome::Kind::Failed:
                progress.failed.append({path, probe.failure});
                break;
            case ProbeOutcome::Kind::NotAudio:
                // The probe's "not audio" also covers files that could not be read, so opening the
                // file decides between a failure and a skip.
                if (std::optional<QString> failure = openFailure(path)) {
                    progress.failed.append({path, *failure});
                } else if (!stop.isCancelled()) {
                    // A probe cut short by the stop says nothing about the file.
                    progress.skippedNonAudio << path;
                }
                break;
            case ProbeOutcome::Kind::Audio: {
                // Looked up again for each audio file, so a setting changed during a run applies
                // to the files after it.
                const std::optional<double> minimum =
                    minimumSeconds(currentMinimumDuration(m_preferences));
                // With a minimum of 60, a file of 59.9 seconds is passed over and one of exactly
                // 60 goes on. A file of unknown length is never taken for a sample.
                if (minimum && probe.durationSeconds && *probe.durationSeconds < *minimum) {
                    progress.skippedLikelySamples << path;
                    break;
                }
                if (!importer) {
                    progress.failed.append({path, texts::kLibraryNotOpen});
                    break;
                }
                const Result<FileImportOutcome> outcome =
                    importer->importFile(path, probe.durationSeconds, stop);
                // stopIfCancelled() comes last because it logs and sets the flag. A cancellation
                // error in a run that was not cancelled falls through and is recorded as a
                // failure.
                if (!outcome && outcome.error().cancellation && stopIfCancelled()) {
                    // Cut short by the stop: the file was left as it is and is not counted.
                    return progress;
                }
                if (!outcome) {
                    progress.failed.append({path, outcome.error().description()});
                    break;
                }
                if (*outcome == FileImportOutcome::Duplicate) {
                    ++progress.duplicates;
                    break;
                }
                // Revived and updated files are counted within imported: one new, one revived and
                // one updated file give imported 3, revived 1, updated 1.
                ++progress.imported;
                progress.revived += *outcome == FileImportOutcome::Revived ? 1 : 0;
                progress.updated += *outcome == FileImportOutcome::Updated ? 1 : 0;
                break;
            }
        }
        ++progress.processed;
        publish(runId, progress);
    }

    // Reached when the loop has gone through the whole list; the name is cleared because no file
    // is under way any more.
    progress.isDone = true;
    progress.currentFileName.clear();
    publish(runId, progress);
    return progress;
}

}  // namespace quelto::import
