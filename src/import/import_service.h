#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "import/audio_probe.h"
#include "import/import_session_store.h"
#include "platform/cancel_token.h"
#include "platform/mount_table.h"

namespace quelto {
class Preferences;
}

namespace quelto::storage {
class DatabaseManager;
}

namespace quelto::import {

class MetadataReader;

// Imports the audio files under the files and folders a user chose (or a watched-folder scan
// found): collects them, leaves out cloud-hosted files, probes each for audio and length,
// passes over files that are not audio or shorter than the minimum duration
// ("quelto.import.minimumDuration"), and imports the rest one at a time (TrackImporter).
//
// Threading: the composition root moves the service to a worker thread of its own. The
// request and cancel calls may come from any thread; runs are queued onto the worker and run
// one after another. A run publishes its progress into the session store with queued calls,
// before each file (naming it) and after each file (with its outcome), and a last time when it
// is done. importFiles() is the plain, blocking run behind requestImport(); tests and the
// benchmark may call it directly.
class ImportService : public QObject {
    Q_OBJECT
public:
    using Probe = std::function<ProbeOutcome(const QString& path, const CancelToken& cancel)>;

    // `reader` and `preferences` must outlive the service, and so must `store` when given
    // (null: nothing is published).
    ImportService(storage::DatabaseManager& database, const MetadataReader& reader,
                  const Preferences& preferences, ImportSessionStore* store,
                  QObject* parent = nullptr);
    ~ImportService() override;

    // Replace the audio probe (probeAudioFile with its 15 s deadline) and the mount table read
    // at the start of each run; for tests.
    void setProbe(Probe probe);
    void setMountTableSource(std::function<MountTable()> mounts);

    // Queues a run over `roots` (in the user's order) writing artwork into `artworkFolder`, the
    // folder "artwork" beside the database. importFinished follows when it ends. Returns the
    // run's id (never 0): its progress reaches the store tagged with it, and the store shows
    // it only while it follows that run (ImportSessionStore::followImportRun).
    quint64 requestImport(const QStringList& roots, const QString& artworkFolder);
    // Cancels every run queued or running now (the user's cancel). A running run lets the file
    // under way finish, records it like any other file and ends before the next one, keeping
    // what it wrote; a queued one ends at once. Later requests are not affected.
    void cancelImport();
    // As cancelImport(), but a running run also stops reading the file it is on (probe, hash,
    // metadata, ffmpeg runs) and writes nothing of it: for quitting and the library reset.
    void stopImport();

    // The run itself, on the calling thread. Returns the last progress it made; `cancelled`
    // tells a run stopped by `cancel` or `stop` from a finished one. `cancel` ends the run
    // after the file under way; `stop` ends it at once, leaving that file unwritten and
    // uncounted. Its progress belongs to no run (ImportSessionStore::setImportProgress).
    ImportProgress importFiles(const QStringList& roots, const QString& artworkFolder,
                               const CancelToken& cancel, bool* cancelled = nullptr,
                               const CancelToken& stop = CancelToken());

Q_SIGNALS:
    // A run of requestImport() ended; `progress` is its last progress (isDone false when it was
    // cancelled).
    void importFinished(const quelto::import::ImportProgress& progress, bool cancelled);

private:
    // The run of importFiles(), publishing tagged with `runId` (0: untagged).
    ImportProgress runImport(quint64 runId, const QStringList& roots,
                             const QString& artworkFolder, const CancelToken& cancel,
                             const CancelToken& stop, bool* cancelled);
    void publish(quint64 runId, const ImportProgress& progress) const;

    storage::DatabaseManager& m_database;
    const MetadataReader& m_reader;
    const Preferences& m_preferences;
    ImportSessionStore* m_store;
    Probe m_probe;
    std::function<MountTable()> m_mounts;

    struct Run {
        quint64 id;
        CancelToken cancel;  // after the file under way
        CancelToken stop;    // at once
    };
    std::mutex m_runsMutex;
    std::vector<Run> m_runs;  // queued or running
    quint64 m_nextRunId = 1;
};

}  // namespace quelto::import
