/*
 * Checks how planChunks cuts a number of rows into consecutive half-open ranges, and how runChunks
 * runs numbered chunks on several threads and returns when all are done. The plan tests rebuild
 * the rows from the begin and end of each chunk; the run tests count how often chunks were
 * executed. The last test occupies the global thread pool, which the whole process shares.
 */
#include "platform/parallel_chunks.h"

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

namespace quelto {
namespace {

using namespace std::chrono_literals;

// The rows of every chunk, in chunk order.
std::vector<std::size_t> rowsOf(const ChunkPlan& plan)
{
    std::vector<std::size_t> rows;
    for (int c = 0; c < plan.count; ++c) {
        // The joined rows would look right even with an empty chunk among them, so that is checked
        // here.
        EXPECT_LT(plan.begin(c), plan.end(c)) << "chunk " << c << " is empty";
        for (std::size_t row = plan.begin(c); row < plan.end(c); ++row) {
            rows.push_back(row);
        }
    }
    return rows;
}

TEST(ParallelChunks, PlansCoverEveryRowOnceInOrder)
{
    struct Case {
        std::size_t total;
        std::size_t rowsPerChunk;
        int count;
    };
    // The count is the total divided by the chunk size, rounded up: 3001 rows by 97 give 30 full
    // chunks (2910 rows) and one of 91. No rows give no chunks, even for a chunk size of 0.
    const Case cases[] = {
        {0, 0, 0},   {0, 7, 0},      {1, 1, 1},       {10, 3, 4},      {9, 3, 3},
        {5, 100, 1}, {3001, 97, 31}, {3001, 3001, 1}, {3001, 1, 3001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " rows by " << c.rowsPerChunk);
        const ChunkPlan plan = planChunks(c.total, c.rowsPerChunk);
        EXPECT_EQ(plan.count, c.count);
        std::vector<std::size_t> expected(c.total);
        for (std::size_t i = 0; i < c.total; ++i) {
            expected[i] = i;
        }
        EXPECT_EQ(rowsOf(plan), expected);
    }
}

TEST(ParallelChunks, DefaultPlanKeepsSmallListsWholeAndCutsLongOnesByCore)
{
    const int cores = std::max(1, QThread::idealThreadCount());
    // One row short of two minimum chunks, so a split would leave one below the minimum.
    EXPECT_EQ(planChunks(2 * kMinChunkRows - 1).count, 1) << "no threads for a small list";
    for (const std::size_t total : {2 * kMinChunkRows, std::size_t{50'000}, std::size_t{50'001}}) {
        SCOPED_TRACE(total);
        const ChunkPlan plan = planChunks(total);
        EXPECT_GE(plan.count, 1);
        EXPECT_LE(plan.count, cores);
        EXPECT_EQ(rowsOf(plan).size(), total);
        // Leaves out the last chunk, which may be shorter.
        for (int c = 0; c + 1 < plan.count; ++c) {
            EXPECT_GE(plan.end(c) - plan.begin(c), kMinChunkRows);
        }
    }
}

TEST(ParallelChunks, RunsEachChunkOnceAndReturnsWhenAllAreDone)
{
    for (const int count : {0, 1, 2, 3, 64}) {
        SCOPED_TRACE(count);
        // Atomics cannot be copied or moved, so the vector gets its full size at once.
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        std::vector<int> written(static_cast<std::size_t>(count), 0);
        runChunks(count, [&](int chunk) {
            QThread::usleep(chunk % 3 == 0 ? 500 : 0);  // uneven chunks
            runs[static_cast<std::size_t>(chunk)].fetch_add(1);
            // Each chunk writes its own plain int; reading them afterwards relies on runChunks
            // having waited for its helpers.
            written[static_cast<std::size_t>(chunk)] = chunk + 1;
        });
        for (int chunk = 0; chunk < count; ++chunk) {
            EXPECT_EQ(runs[static_cast<std::size_t>(chunk)].load(), 1) << "chunk " << chunk;
            EXPECT_EQ(written[static_cast<std::size_t>(chunk)], chunk + 1) << "chunk " << chunk;
        }
    }
}

// Every thread of the global pool waits in a call of its own, with nested calls inside: a call
// that waited for helpers queued behind the busy threads would never return.
TEST(ParallelChunks, FinishesWhenCalledFromEveryThreadOfTheBusyPool)
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int callers = pool.maxThreadCount();
    std::atomic<int> chunksRun{0};
    std::atomic<int> callersDone{0};
    // Waits on a separate thread, so this one can report a failure after 60 seconds.
    auto all = std::async(std::launch::async, [&] {
        for (int i = 0; i < callers; ++i) {
            pool.start([&] {
                runChunks(8, [&](int) { runChunks(4, [&](int) { chunksRun.fetch_add(1); }); });
                callersDone.fetch_add(1);
            });
        }
        pool.waitForDone();
    });
    ASSERT_EQ(all.wait_for(60s), std::future_status::ready) << "the calls never returned";
    EXPECT_EQ(callersDone.load(), callers);
    EXPECT_EQ(chunksRun.load(), callers * 8 * 4);
}

}  // namespace
}  // namespace quelto
