#pragma once

#include <QObject>
#include <QString>

namespace quelto::app {

class ShellModels;

// The steps of the launch, in the order they run.
enum class LaunchStep {
    RecoverInterruptedAnalyses,
    ReloadTracks,
    BackfillMetadata,
    ReloadTags,
    ReloadPlaylists,
    PruneOrphanLabels,
    LoadLabels,
    BackfillLabels,
    LoadSubmissions,
    StartAnalysisWorker,
    StartFileAccessObservers,
    LoadWatchedFolders,
    RescanWatchedFolders,
};

// Loads the library and starts the background work once the main window's content first
// appears. Each step is awaited before the next starts; a step that fails logs its own failure,
// and the steps after it run all the same.
//
// It runs once per process: the composition root owns the one instance, and every later start()
// (a main window content built again, say after the recovery screen) does nothing.
class LaunchSequence : public QObject {
    Q_OBJECT
public:
    explicit LaunchSequence(ShellModels& models, QObject* parent = nullptr);

    // Starts the sequence; false, doing nothing, when it has started before.
    bool start();
    bool hasStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    // Quitting: no step starts after this one (the one under way ends as it does); the
    // sequence never finishes.
    void stop() { m_stopped = true; }

Q_SIGNALS:
    void stepStarted(quelto::app::LaunchStep step);
    void finished();

private:
    ShellModels& m_models;
    bool m_started = false;
    bool m_finished = false;
    bool m_stopped = false;
};

// "Pruned %ld orphan label(s) at launch", written to the database log when labels were removed.
QString prunedOrphanLabelsMessage(int count);

}  // namespace quelto::app
