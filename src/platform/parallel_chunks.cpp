/*
 * Splits a number of rows into chunks and runs a function once for each chunk, on pool threads and
 * the calling thread. Threads draw chunk numbers from a shared counter, and runChunks() returns
 * when all chunks are finished.
 */
#include "platform/parallel_chunks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QThread>
#include <QThreadPool>

namespace quelto {

std::size_t ChunkPlan::begin(int chunk) const
{
    return std::min(total, static_cast<std::size_t>(chunk) * rowsPerChunk);
}

std::size_t ChunkPlan::end(int chunk) const
{
    return chunk + 1 >= count ? total : begin(chunk + 1);
}

ChunkPlan planChunks(std::size_t total, std::size_t rowsPerChunk)
{
    ChunkPlan plan;
    plan.total = total;
    if (total == 0) {
        return plan;
    }
    if (rowsPerChunk == 0) {
        const auto cores = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
        // Too few rows for two minimum chunks stay in one; otherwise there is at most one chunk
        // per core.
        rowsPerChunk = total < 2 * kMinChunkRows
                           ? total
                           : std::max(kMinChunkRows, (total + cores - 1) / cores);
    }
    plan.rowsPerChunk = std::min(rowsPerChunk, total);
    // Rounds up: 10 rows by 4 give 13 / 4 = 3 chunks, 0-4, 4-8 and 8-10, each end exclusive.
    plan.count = static_cast<int>((total + plan.rowsPerChunk - 1) / plan.rowsPerChunk);
    return plan;
}

namespace {

// Shared by the caller and its helpers; a helper that starts after the last chunk was taken
// finds nothing to do and touches neither `work` nor the caller's data.
struct ChunkRun {
    std::atomic<int> next{0};
    int count = 0;
    // Points at the caller's function, which lives until runChunks() has seen every chunk finish.
    const std::function<void(int)>* work = nullptr;
    std::mutex mutex;
    std::condition_variable allDone;
    int finished = 0;  // guarded by mutex
};

void takeChunks(ChunkRun& run)
{
    int ran = 0;
    for (int chunk = run.next.fetch_add(1); chunk < run.count; chunk = run.next.fetch_add(1)) {
        (*run.work)(chunk);
        ++ran;
    }
    if (ran == 0) {
        return;
    }
    // The lock also makes the chunks' results visible to the waiting caller.
    std::lock_guard lock(run.mutex);
    run.finished += ran;
    if (run.finished == run.count) {
        run.allDone.notify_all();
    }
}

}  // namespace

void runChunks(int count, const std::function<void(int)>& work)
{
    if (count <= 0) {
        return;
    }
    if (count == 1) {
        work(0);
        return;
    }
    // Shared, because a queued helper may start after runChunks() has returned.
    auto run = std::make_shared<ChunkRun>();
    run->count = count;
    run->work = &work;
    const int helpers = std::min(count, std::max(1, QThread::idealThreadCount())) - 1;
    for (int i = 0; i < helpers; ++i) {
        QThreadPool::globalInstance()->start([run] { takeChunks(*run); });
    }
    // The caller works too, so the run completes even when no pool thread is free.
    takeChunks(*run);
    std::unique_lock lock(run->mutex);
    run->allDone.wait(lock, [&run] { return run->finished == run->count; });
}

}  // namespace quelto
