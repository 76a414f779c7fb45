/*
 * Runs the launch work on the shell's models as a chain of callbacks. start() wraps each piece of
 * work so that it announces itself through stepStarted, and hands the list to runInOrder. A step
 * passes control on by calling `next`: the awaited ones when their future ends, the immediate ones
 * straight after their call. If a step never calls it, the later steps and finished() do not come.
 */
#include "app/launch_sequence.h"

#include <vector>

#include "platform/logger.h"
#include "app/shell_models.h"
#include "app/step_chain.h"

namespace quelto::app {

QString prunedOrphanLabelsMessage(int count)
{
    return QStringLiteral("Pruned %1 orphan label(s) at launch").arg(count);
}

LaunchSequence::LaunchSequence(ShellModels& models, QObject* parent)
    : QObject(parent), m_models(models)
{
}

bool LaunchSequence::start()
{
    if (m_started) {
        return false;
    }
    // Set before any step runs, so a start() made from a stepStarted handler is refused as well.
    m_started = true;
    Logger::app().debug(QStringLiteral("Launch sequence started"));

    // Names the step, then runs it.
    const auto step = [this](LaunchStep which, ChainStep body) -> ChainStep {
        // Captures `which` and `body` by value, because a step may run after start() has returned.
        // The stop flag is read when the step's turn comes; returning without calling `next`
        // breaks the chain, so finished() is not emitted either.
        return [this, which, body = std::move(body)](std::function<void()> next) {
            if (m_stopped) {
                return;  // the run ends here
            }
            Logger::app().debug(QStringLiteral("Launch step %1 started").arg(int(which)));
            Q_EMIT stepStarted(which);
            body(std::move(next));
        };
    };
    const auto awaiting = [this, &step](LaunchStep which, auto start) {
        return step(which, awaitStep(this, std::move(start)));
    };
    const auto immediate = [&step](LaunchStep which, auto call) {
        return step(which, [call = std::move(call)](std::function<void()> next) {
            call();
            next();
        });
    };

    // Keep this order in line with LaunchStep. Orphan labels are pruned before LoadLabels, so that
    // the labels are loaded after the removal.
    std::vector<ChainStep> steps{
        awaiting(LaunchStep::RecoverInterruptedAnalyses,
                 [this] { return m_models.recoverInterruptedAnalyses(); }),
        awaiting(LaunchStep::ReloadTracks, [this] { return m_models.reloadTracks(); }),
        awaiting(LaunchStep::BackfillMetadata, [this] { return m_models.backfillMetadata(); }),
        awaiting(LaunchStep::ReloadTags, [this] { return m_models.reloadTags(); }),
        awaiting(LaunchStep::ReloadPlaylists, [this] { return m_models.reloadPlaylists(); }),
        step(LaunchStep::PruneOrphanLabels,
             [this](std::function<void()> next) {
                 whenFinished(m_models.pruneOrphanLabels(), this,
                              [next = std::move(next)](const QFuture<int>& pruned) {
                                  // A future without a result counts as 0 and writes no message,
                                  // while 3 logs "Pruned 3 orphan label(s) at launch". The chain
                                  // goes on in both cases.
                                  const int count = resultOr(pruned, 0);
                                  if (count > 0) {
                                      Logger::database().info(prunedOrphanLabelsMessage(count));
                                  }
                                  next();
                              });
             }),
        awaiting(LaunchStep::LoadLabels, [this] { return m_models.loadLabels(); }),
        awaiting(LaunchStep::BackfillLabels,
                 [this] { return m_models.backfillLabelsFromTracks(); }),
        awaiting(LaunchStep::LoadSubmissions, [this] { return m_models.loadSubmissions(); }),
        immediate(LaunchStep::StartAnalysisWorker, [this] { m_models.startAnalysisWorker(); }),
        immediate(LaunchStep::StartFileAccessObservers,
                  [this] { m_models.startFileAccessObservers(); }),
        awaiting(LaunchStep::LoadWatchedFolders, [this] { return m_models.loadWatchedFolders(); }),
        awaiting(LaunchStep::RescanWatchedFolders,
                 [this] { return m_models.rescanWatchedFolders(false); }),
    };
    runInOrder(std::move(steps), [this] {
        m_finished = true;
        Logger::app().debug(QStringLiteral("Launch sequence finished"));
        Q_EMIT finished();
    });
    return true;
}

}  // namespace quelto::app
