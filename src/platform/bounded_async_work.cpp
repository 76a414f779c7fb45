#include "platform/bounded_async_work.h"

#include <QThreadPool>

#include "platform/logger.h"

namespace quelto::import {

namespace {

const QString kTimeoutDomain = QStringLiteral("timeout");

QString seconds(std::chrono::milliseconds value)
{
    return QString::number(static_cast<double>(value.count()) / 1000.0);
}

QString fixedSeconds(std::chrono::milliseconds value)
{
    return QString::number(static_cast<double>(value.count()) / 1000.0, 'f', 6);
}

// Enough for many reads stuck on dead volumes at once; beyond it new work queues, and its
// callers see their own deadlines pass.
constexpr int kMaxWorkerThreads = 256;
constexpr int kIdleThreadExpiryMs = 30'000;

QThreadPool& workerPool()
{
    // Never destroyed: work abandoned past its limit must not hold up the process's exit.
    static QThreadPool* const workers = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(kMaxWorkerThreads);
        pool->setExpiryTimeout(kIdleThreadExpiryMs);
        return pool;
    }();
    return *workers;
}

}  // namespace

void runOnWorkerThread(std::function<void()> job) { workerPool().start(std::move(job)); }

bool retireWorkerThreads(std::chrono::milliseconds wait)
{
    return workerPool().waitForDone(static_cast<int>(wait.count()));
}

Error timeoutError(std::chrono::milliseconds limit)
{
    return Error{kTimeoutDomain, 1, QStringLiteral("Timed out after %1 s").arg(seconds(limit)),
                 false};
}

bool isTimeout(const Error& error) { return error.domain == kTimeoutDomain; }

void BoundedAsyncWork::logBudgetExceeded(std::chrono::milliseconds budget,
                                         std::chrono::milliseconds grace)
{
    Logger::analysis().error(
        QStringLiteral("BoundedAsyncWork: exceeded %1s budget — signalling cancel, grace %2s")
            .arg(seconds(budget), fixedSeconds(grace)));
}

void BoundedAsyncWork::logAbandoned(std::chrono::milliseconds grace)
{
    Logger::analysis().error(
        QStringLiteral("BoundedAsyncWork: cancel ignored after %1s grace — abandoning")
            .arg(fixedSeconds(grace)));
}

}  // namespace quelto::import
