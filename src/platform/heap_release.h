#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>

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
// walked. That walk takes up to about 50 ms at 50,000 tracks: a key, a click or the results
// they bring would stall that long. So a release that falls due while the user types or
// moves the mouse waits for a pause, however long the interval has been. Without glibc it
// does nothing.
//
// Before that, the allocator is set up for a long session (tuneAllocator, called once as the
// application's services are made): a buffer of a megabyte or more (a track list, a decoded
// picture, an audio block) gets memory of its own from the system, which goes back the moment
// it is freed, instead of malloc's adaptive bound that grows with the largest buffer freed so
// far and lets such buffers stay in the pools; and no more pools than there are cores (eight
// at least), so that memory one thread frees is found again by the next instead of sitting in
// a pool of its own.
void tuneAllocator();

class HeapReleaser : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds interval;
        // A release waits until the user has left keys and mouse alone this long...
        std::chrono::milliseconds quietBefore{2'000};
        // ...but not past this, counted from the last release.
        std::chrono::milliseconds longestWait{120'000};
    };

    // `work` frees the memory; by default glibc's trim of every pool.
    explicit HeapReleaser(Timing timing, std::function<void()> work = {}, QObject* parent = nullptr);
    // Waits for a release under way.
    ~HeapReleaser() override;

    // Starts a release now, unless one is under way.
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void due();

    Timing m_timing;
    std::function<void()> m_work;
    QTimer m_timer;
    QThreadPool m_thread;
    QElapsedTimer m_sinceInput;
    QElapsedTimer m_sinceRelease;
};

}  // namespace quelto
