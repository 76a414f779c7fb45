#pragma once

#include <cstddef>
#include <functional>

// Work over a long list cut into chunks that run on the machine's cores. The calling thread
// always works too and waits only for chunks that another thread is already running, so a
// call never waits on a queued task: it is safe from a pool thread, nested, and on a machine
// whose pool is busy (the caller then does every chunk itself).
namespace quelto {

// Rows [begin(i), end(i)) of `total` rows form chunk i; the chunks cover every row once, in
// order.
struct ChunkPlan {
    std::size_t total = 0;
    std::size_t rowsPerChunk = 0;
    int count = 0;

    std::size_t begin(int chunk) const;
    std::size_t end(int chunk) const;
};

// Below twice this many rows a list stays one chunk: threads would cost more than they save.
inline constexpr std::size_t kMinChunkRows = 1024;

// `rowsPerChunk` 0 cuts one chunk per core (QThread::idealThreadCount()), none smaller than
// kMinChunkRows; another value cuts chunks of that many rows (tests cut small ones).
ChunkPlan planChunks(std::size_t total, std::size_t rowsPerChunk = 0);

// Calls work(i) once for each i in [0, count) and returns when every call has returned: on the
// calling thread and on at most QThread::idealThreadCount() - 1 threads of the global pool,
// each taking the next chunk until none is left. One chunk asks no thread. `work` must not
// throw; calls for different chunks run at the same time, so each writes only its own data.
void runChunks(int count, const std::function<void(int)>& work);

}  // namespace quelto
