#include "platform/thread_priority.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quelto {

namespace {

// On Linux a nice value belongs to a thread: PRIO_PROCESS with a thread id sets that thread's.
id_t currentThreadId() { return static_cast<id_t>(::syscall(SYS_gettid)); }

}  // namespace

int currentThreadNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThreadId());
    return errno == 0 ? nice : 0;
}

void lowerCurrentThreadPriority()
{
    if (currentThreadNice() < kBackgroundNice) {
        ::setpriority(PRIO_PROCESS, currentThreadId(), kBackgroundNice);
    }
}

}  // namespace quelto
