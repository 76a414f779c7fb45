#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

namespace quelto {

// Hands the memory that the process has freed back to the system from time to time.
//
// glibc's malloc keeps freed memory for later use, in one pool per thread that allocated it
// (the GUI, the database readers and writer, the analysis, the import and the worker pools
// each fill their own). A session of edits, imports and analysis frees far more than it
// holds at any one time, scattered over those pools, and without a release the process would
// keep its largest extent in every one of them: the resident memory only grows. A release
// walks every pool and gives back each whole free page; it runs on a thread of its own, so
// the GUI waits only should it allocate from the GUI's pool at the moment that pool is
// walked, or free a block of another pool while that one is (the GUI's pool is walked first
// and holds little; see tuneAllocator). The whole walk takes up to about 60 ms at 50,000
// tracks on a quiet machine, and three times that on a busy one (it hands back every free
// page again, one system call per free block, whether or not an earlier release already
// did): a key, a click or the results they bring would stall that long. So a release that
// falls due while the user types or moves the mouse waits for a pause, however long the
// interval has been; and a release walks the pools only when they hold, resident, at least
// kWorthWalking more free memory than the last walk left (the process's anonymous resident
// memory less what malloc has handed out), so that a session that frees little (analysis
// results, an import beside them) is not stalled each interval for nothing to give back. The
// GUI allocates in every turn it takes, not only in those the user starts: analysis results
// arriving untouched (one every half second or so, each drawn) stalled 20 to 50 ms on the
// walk. So a release also waits until the GUI thread has had no event for a moment (neither
// timers nor the drawing count: a spinner turns every 80 ms while the analysis runs), and then
// starts the walk just after the window's next frame, so that the GUI's pool is walked while
// nothing is drawn. The gap after a result's turn leaves room for that several times a second.
// Without glibc it does nothing.
//
// Before that, the allocator is set up for a long session (tuneAllocator, called once as the
// application's services are made): a buffer of a megabyte or more (a track list, a decoded
// picture, an audio block) gets memory of its own from the system, which goes back the moment
// it is freed, instead of malloc's adaptive bound that grows with the largest buffer freed so
// far and lets such buffers stay in the pools; and room for a pool per thread (eight per
// core, sixty-four at least, above the threads this process runs). The GUI's pool must stay
// the GUI's own: past the bound, glibc gives a new thread a pool that another already uses,
// the GUI's first, and all that thread frees is then walked under the lock the GUI's drawing
// waits on. With a pool per thread the GUI's holds a couple of megabytes free and its walk
// takes a few milliseconds; shared, it held the 30 MB that the launch's workers let go and
// stalled a frame for up to 60 ms. The price is some 10 to 25 MB more kept resident.
void tuneAllocator();

// A large structure was just freed, on any thread (a whole library's rows): its memory is
// handed back to the system. With a HeapReleaser running, by it, at its next quiet moment, so
// that the walk does not stall the GUI; without one (a tool, a test), at once on this thread.
void releaseFreedHeapSoon();

class HeapReleaser : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds interval;
        // A release waits until the user has left keys and mouse alone this long...
        std::chrono::milliseconds quietBefore{2'000};
        // ...but not past this, counted from the last release.
        std::chrono::milliseconds longestWait{120'000};
        // Within that bound, it also waits until the GUI thread has had no event this long
        // other than timers and drawing (then for the next frame, as long again at most).
        std::chrono::milliseconds idleBefore{150};
    };

    // The free memory the pools hold resident, in bytes; empty when it cannot be told.
    using HeldFree = std::function<std::optional<qint64>()>;

    // The least growth of the held free memory since the last walk that is worth a walk.
    static constexpr qint64 kWorthWalking = qint64(16) << 20;

    // `work` frees the memory; by default glibc's trim of every pool. `heldFree` tells what
    // the pools hold; by default from /proc/self/status and malloc's own figures. Both run on
    // the release's thread.
    explicit HeapReleaser(Timing timing, std::function<void()> work = {}, HeldFree heldFree = {},
                          QObject* parent = nullptr);
    // Waits for a release under way.
    ~HeapReleaser() override;

    // Starts a release now, unless one is under way: the pools are walked when they gained
    // enough free memory since the last walk (or its figure cannot be told).
    void release();
    // A release as soon as the user and the GUI are quiet, without waiting for the interval.
    void releaseWhenQuiet();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void due();
    // A release, and the next one due an interval later.
    void releaseNow();
    // On the release's thread.
    void walkIfWorthIt();

    Timing m_timing;
    std::function<void()> m_work;
    HeldFree m_heldFree;
    // What the pools held just after the last walk, lowered as memory is taken again; only
    // touched on the release's thread (one run at a time).
    std::optional<qint64> m_heldAfterWalk;
    QTimer m_timer;
    QThreadPool m_thread;
    QElapsedTimer m_sinceInput;
    // Since the GUI thread's last event other than a timer's or a frame's.
    QElapsedTimer m_sinceEvent;
    // Quiet long enough: the walk starts after the next frame.
    bool m_afterPaint = false;
    QElapsedTimer m_sinceRelease;
};

}  // namespace quelto
