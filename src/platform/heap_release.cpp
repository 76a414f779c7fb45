#include "platform/heap_release.h"

#include <QThread>
#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quelto {

void tuneAllocator()
{
#ifdef __GLIBC__
    constexpr int kOwnMappingBytes = 1 << 20;
    constexpr int kMostPools = 8;
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_ARENA_MAX, std::max(kMostPools, QThread::idealThreadCount()));
#endif
}

HeapReleaser::HeapReleaser(std::chrono::milliseconds interval, QObject* parent) : QObject(parent)
{
    m_thread.setMaxThreadCount(1);
    m_thread.setObjectName(QStringLiteral("quelto-heap-release"));
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &HeapReleaser::release);
    m_timer.start();
}

HeapReleaser::~HeapReleaser()
{
    m_timer.stop();
    m_thread.waitForDone();
}

void HeapReleaser::release()
{
#ifdef __GLIBC__
    if (m_thread.activeThreadCount() == 0) {
        m_thread.start([] { malloc_trim(0); });
    }
#endif
}

}  // namespace quelto
