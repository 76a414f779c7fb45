#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quelto::app {

// Calls `onFinished(future)` on `context`'s thread once `future` has finished, also when it
// finished cancelled or had already finished. Nothing is called when `context` dies first.
template <class T, class F>
void whenFinished(const QFuture<T>& future, QObject* context, F onFinished)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, onFinished = std::move(onFinished)]() mutable {
                         onFinished(watcher->future());
                         watcher->deleteLater();
                     });
    watcher->setFuture(future);
}

// The value of a finished future, or `fallback` when it was cancelled or holds no result.
template <class T>
T resultOr(const QFuture<T>& future, T fallback)
{
    if (future.isCanceled() || future.resultCount() < 1) {
        return fallback;
    }
    return future.result();
}

// One awaited step: starts its work and calls `next` once it is over.
using ChainStep = std::function<void(std::function<void()> next)>;

// A step that awaits the future `start` returns, whatever its outcome.
template <class Start>
ChainStep awaitStep(QObject* context, Start start)
{
    return [context, start = std::move(start)](std::function<void()> next) {
        whenFinished(start(), context, [next = std::move(next)](const auto&) { next(); });
    };
}

// Runs `steps` one after another, each started once the one before it called `next`, then
// calls `done`. When a step never calls `next` (its context died), the run ends there and is
// freed with that step.
inline void runInOrder(std::vector<ChainStep> steps, std::function<void()> done = {})
{
    struct Run {
        std::vector<ChainStep> steps;
        std::function<void()> done;
        std::size_t next = 0;
    };
    auto run = std::make_shared<Run>(Run{std::move(steps), std::move(done)});
    auto advance = std::make_shared<std::function<void()>>();
    // The step's `next` holds only a weak reference: the chain dies with its last step.
    *advance = [run, weak = std::weak_ptr<std::function<void()>>(advance)] {
        if (run->next == run->steps.size()) {
            if (run->done) {
                run->done();
            }
            return;
        }
        const ChainStep& step = run->steps[run->next++];
        step([keep = weak.lock()] {
            if (keep) {
                (*keep)();
            }
        });
    };
    (*advance)();
}

}  // namespace quelto::app
