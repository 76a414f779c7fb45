#include "platform/heap_release.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <algorithm>
#include <atomic>

#include "platform/logger.h"
#include "platform/process_status.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quelto {

void tuneAllocator()
{
#ifdef __GLIBC__
    constexpr int kOwnMappingBytes = 1 << 20;
    constexpr int kPoolsPerCore = 8;
    constexpr int kLeastCores = 8;
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_ARENA_MAX, kPoolsPerCore * std::max(kLeastCores, QThread::idealThreadCount()));
#endif
}

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

void trimEveryPool()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The process's anonymous resident memory less what malloc has handed out (its pools' chunks
// in use and the blocks it mapped on their own): the pools' free memory still resident, plus
// the stacks and other anonymous mappings, which change little.
std::optional<qint64> poolsHeldFree()
{
#ifdef __GLIBC__
    const std::optional<qint64> anonymousKiB = processStatusKiB("RssAnon");
    if (!anonymousKiB) {
        return std::nullopt;
    }
    const struct mallinfo2 heap = mallinfo2();
    return *anonymousKiB * 1024 - qint64(heap.uordblks) - qint64(heap.hblkhd);
#else
    return std::nullopt;
#endif
}

// The releaser of the process. Read on any thread, but used only on the GUI thread.
std::atomic<HeapReleaser*> g_releaser{nullptr};

}  // namespace

void releaseFreedHeapSoon()
{
    if (!g_releaser.load()) {
        trimEveryPool();
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (HeapReleaser* releaser = g_releaser.load()) {
                releaser->releaseWhenQuiet();
            }
        },
        Qt::QueuedConnection);
}

HeapReleaser::HeapReleaser(Timing timing, std::function<void()> work, HeldFree heldFree,
                           QObject* parent)
    : QObject(parent),
      m_timing(timing),
      m_work(work ? std::move(work) : trimEveryPool),
      m_heldFree(heldFree ? std::move(heldFree) : poolsHeldFree)
{
    m_thread.setMaxThreadCount(1);
    m_thread.setObjectName(QStringLiteral("quelto-heap-release"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HeapReleaser::due);
    m_sinceInput.start();
    m_sinceEvent.start();
    m_sinceRelease.start();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
    m_timer.start(m_timing.interval);
    g_releaser = this;
}

HeapReleaser::~HeapReleaser()
{
    HeapReleaser* self = this;
    g_releaser.compare_exchange_strong(self, nullptr);
    m_timer.stop();
    m_thread.waitForDone();
}

bool HeapReleaser::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (isInput(type)) {
        m_sinceInput.start();
    }
    if (type == QEvent::UpdateRequest) {
        // The window is about to draw: the walk starts once it has, with a whole frame ahead.
        if (m_afterPaint) {
            m_afterPaint = false;
            QMetaObject::invokeMethod(this, &HeapReleaser::releaseNow, Qt::QueuedConnection);
        }
    } else if (type != QEvent::Timer && type != QEvent::Paint && type != QEvent::UpdateLater) {
        // A timer alone is not the window's work: what it changes is drawn, and the drawing
        // (a frame, the widgets' paint events within it) is waited for anyway. (This
        // releaser's own timer is one, and a probe's that ticks every few milliseconds must
        // not hold the walk off until the bound.)
        m_sinceEvent.start();
        if (m_afterPaint) {
            m_afterPaint = false;
            m_timer.start(m_timing.idleBefore);
        }
    }
    return QObject::eventFilter(watched, event);
}

void HeapReleaser::due()
{
    const std::chrono::milliseconds sinceInput{m_sinceInput.elapsed()};
    const std::chrono::milliseconds sinceEvent{m_sinceEvent.elapsed()};
    const std::chrono::milliseconds sinceRelease{m_sinceRelease.elapsed()};
    if (sinceRelease < m_timing.longestWait) {
        std::chrono::milliseconds wait{0};
        if (sinceInput < m_timing.quietBefore) {
            wait = m_timing.quietBefore - sinceInput;
        } else if (sinceEvent < m_timing.idleBefore) {
            wait = m_timing.idleBefore - sinceEvent;
        }
        if (wait > std::chrono::milliseconds{0}) {
            m_afterPaint = false;
            m_timer.start(std::min(wait, m_timing.longestWait - sinceRelease));
            return;
        }
        if (!m_afterPaint) {
            // Quiet: the walk waits for the window's next frame (a spinner turns while the
            // analysis runs), or starts when none comes.
            m_afterPaint = true;
            m_timer.start(std::min(m_timing.idleBefore, m_timing.longestWait - sinceRelease));
            return;
        }
    }
    releaseNow();
}

void HeapReleaser::releaseNow()
{
    // Also when the timer fell due between a frame and the release that frame queued: the
    // wait for a frame ends with this release, not with the next frame's.
    m_afterPaint = false;
    release();
    m_timer.start(m_timing.interval);
}

void HeapReleaser::release()
{
    if (m_thread.activeThreadCount() == 0) {
        m_sinceRelease.start();
        m_thread.start([this] { walkIfWorthIt(); });
    }
}

void HeapReleaser::releaseWhenQuiet()
{
    m_timer.start(m_timing.idleBefore);
}

void HeapReleaser::walkIfWorthIt()
{
    const std::optional<qint64> held = m_heldFree();
    if (held && m_heldAfterWalk && *held - *m_heldAfterWalk < kWorthWalking) {
        // What was freed since has mostly been taken again: growth is counted from the least.
        m_heldAfterWalk = std::min(*m_heldAfterWalk, *held);
        return;
    }
    QElapsedTimer walk;
    walk.start();
    m_work();
    m_heldAfterWalk = m_heldFree();
    Logger::app().debug(QStringLiteral("Freed memory handed back: the pools' walk took %1 ms")
                            .arg(walk.elapsed()));
}

}  // namespace quelto
