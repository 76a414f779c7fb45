#include "platform/heap_release.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <latch>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_test.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

struct HeapReleaseTest : testing::Test {
    std::atomic<int> releases{0};
    QObject window;

    std::atomic<qint64> held{0};

    // Over pools that gain a walk's worth of free memory between any two looks, so that each
    // release that falls due walks them.
    std::unique_ptr<HeapReleaser> releaser(HeapReleaser::Timing timing)
    {
        return std::make_unique<HeapReleaser>(
            timing, [this] { ++releases; },
            [this] { return std::optional<qint64>(held += HeapReleaser::kWorthWalking); });
    }

    // The window at work for `length`: an event every 20 ms, the user's (a mouse move) or the
    // window's own (a layout, as analysis results bring them untouched).
    void work(std::chrono::milliseconds length, QEvent::Type type = QEvent::MouseMove)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < length.count()) {
            QEvent event(type);
            QCoreApplication::sendEvent(&window, &event);
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    }

    // Runs the event loop until a release came or `limit` passed.
    bool waitForRelease(std::chrono::milliseconds limit)
    {
        QElapsedTimer clock;
        clock.start();
        while (releases == 0 && clock.elapsed() < limit.count()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return releases > 0;
    }
};

TEST_F(HeapReleaseTest, ReleasesEachIntervalWhileNobodyWorks)
{
    auto heap = releaser({50ms, 300ms, 10s});
    EXPECT_TRUE(waitForRelease(5s));
    releases = 0;
    EXPECT_TRUE(waitForRelease(5s)) << "a second interval";
}

// The pool walk stalls the GUI should it allocate meanwhile: a release falls in a pause of the
// user's, not in the middle of typing, and in a pause of the window's own work, not between
// two results it draws.
struct HeapReleaseBusyTest : HeapReleaseTest, testing::WithParamInterface<QEvent::Type> {};

TEST_P(HeapReleaseBusyTest, WaitsForAPause)
{
    auto heap = releaser({50ms, 500ms, 30s});
    work(1500ms, GetParam());
    EXPECT_EQ(releases, 0) << "released while the window worked";
    EXPECT_TRUE(waitForRelease(5s));
}

TEST_P(HeapReleaseBusyTest, ReleasesAnywayWhenTheWorkNeverPauses)
{
    auto heap = releaser({50ms, 500ms, 700ms});
    work(2500ms, GetParam());
    EXPECT_GE(releases, 1);
}

INSTANTIATE_TEST_SUITE_P(InputAndDrawing, HeapReleaseBusyTest,
                         testing::Values(QEvent::MouseMove, QEvent::LayoutRequest));

// A timer that ticks every few milliseconds and draws nothing (a probe's, a clock's) is not the
// window at work: the walk is not held off until the bound.
TEST_F(HeapReleaseTest, ATickingTimerDoesNotHoldTheWalkOff)
{
    QTimer ticking;
    ticking.start(5);
    auto heap = releaser({50ms, 0ms, 30s});
    EXPECT_TRUE(waitForRelease(5s));
}

// A spinner turning while the analysis runs draws a frame every 80 ms: the walk is not held off
// by it, and starts just after a frame, so that the GUI's pool is walked while nothing is drawn.
TEST_F(HeapReleaseTest, AfterAQuietMomentTheWalkStartsJustAfterAFrame)
{
    // On one clock, read by the walk's thread too.
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> lastFrame{0};
    std::atomic<qint64> walkedAfterFrame{-1};
    HeapReleaser heap({50ms, 0ms, 30s}, [&] {
        walkedAfterFrame = clock.elapsed() - lastFrame;
        ++releases;
    }, [this] { return std::optional<qint64>(held += HeapReleaser::kWorthWalking); });
    while (releases == 0 && clock.elapsed() < 5000) {
        // A frame, and the paint events of the widgets it draws.
        QEvent frame(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &frame);
        QEvent paint(QEvent::Paint);
        QCoreApplication::sendEvent(&window, &paint);
        lastFrame = clock.elapsed();
        while (clock.elapsed() - lastFrame < 80) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }
    ASSERT_EQ(releases, 1) << "the frames held the walk off";
    EXPECT_LT(walkedAfterFrame, 40) << "the walk started mid-way between two frames";
}

// A whole library's rows freed on a pool thread: the running releaser walks the pools once the
// window is quiet, well before its interval.
TEST_F(HeapReleaseTest, MemoryFreedElsewhereIsReleasedAtTheNextPause)
{
    auto heap = releaser({10min, 0ms, 10min});
    const std::unique_ptr<QThread> freeing(QThread::create([] { releaseFreedHeapSoon(); }));
    freeing->start();
    freeing->wait();
    work(600ms, QEvent::LayoutRequest);
    EXPECT_EQ(releases, 0) << "released while the window worked";
    EXPECT_TRUE(waitForRelease(5s));
}

// The walk stalls the GUI should it allocate meanwhile, and hands back the same free pages
// again each time: with the process quiet, the pools gain nothing to give back, and a release
// that falls due then does not walk them; once a large share of the heap has been freed, the
// next one does.
TEST_F(HeapReleaseTest, WalksThePoolsOnlyWhenTheyGainedFreeMemory)
{
    const auto heap = std::make_unique<HeapReleaser>(HeapReleaser::Timing{20ms, 0ms, 10s},
                                                     [this] { ++releases; });
    ASSERT_TRUE(waitForRelease(5s));
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 500) {  // about 25 intervals
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(releases, 1) << "walked the pools with nothing new freed";

    // Blocks below malloc's own-mapping bound, every other one freed: the holes stay in the
    // pools, resident, and cannot merge into the heap's end.
    constexpr int kBlocks = 4 * int(HeapReleaser::kWorthWalking / (64 << 10));
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[64 << 10]);
        std::fill_n(blocks.back().get(), 64 << 10, char(i));
    }
    for (int i = 0; i < kBlocks; i += 2) {
        blocks[static_cast<size_t>(i)].reset();
    }
    releases = 0;
    EXPECT_TRUE(waitForRelease(5s)) << "kept what was freed";
}

// Free memory taken again and other memory freed since: the growth that earns a walk counts
// from the least the pools held since the last one, not from what that walk left.
TEST_F(HeapReleaseTest, CountsTheGainFromTheLeastHeldSinceTheLastWalk)
{
    held = qint64(40) << 20;
    std::atomic<int> looks{0};
    HeapReleaser heap({20ms, 0ms, 10s}, [this] { ++releases; }, [&]() -> std::optional<qint64> {
        ++looks;
        return held.load();
    });
    const auto lookedAgain = [&](int times) {
        const int from = looks;
        while (looks < from + times) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    };
    ASSERT_TRUE(waitForRelease(5s));
    lookedAgain(3);
    EXPECT_EQ(releases, 1) << "walked with nothing freed";
    held -= HeapReleaser::kWorthWalking / 2;  // free memory taken again
    lookedAgain(3);
    held += HeapReleaser::kWorthWalking * 3 / 4;  // freed, less than a walk's worth
    lookedAgain(3);
    EXPECT_EQ(releases, 1) << "walked for less than a walk's worth";
    held += HeapReleaser::kWorthWalking / 2;  // a walk's worth over the least, not over the walk
    lookedAgain(3);
    EXPECT_EQ(releases, 2) << "the gain was counted from what the last walk left";
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
constexpr char kPoolsChildVariable[] = "QUELTO_TEST_POOLS_CHILD";
#endif

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// The addresses of glibc's main pool: the heap at the program break, which the kernel names
// "[heap]" in the process's map. Every other pool is a mapping of its own, apart from it.
std::optional<std::pair<quintptr, quintptr>> mainPoolRange()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (!line.trimmed().endsWith("[heap]")) {
            continue;
        }
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        bool startRead = false;
        bool endRead = false;
        const quintptr start = range.value(0).toULongLong(&startRead, 16);
        const quintptr end = range.value(1).toULongLong(&endRead, 16);
        if (startRead && endRead) {
            return std::pair{start, end};
        }
    }
    return std::nullopt;
}
#endif

// Runs only as the child of NoOtherThreadSharesTheGuisPool, in a process of its own, so that
// the allocator is set up before the process has started its threads, as the app does.
TEST(TuneAllocatorChild, NoOtherThreadSharesTheMainPool)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    if (qEnvironmentVariableIsEmpty(kPoolsChildVariable)) {
        GTEST_SKIP() << "runs only as the child of NoOtherThreadSharesTheGuisPool";
    }
    tuneAllocator();
    // This thread's block comes from the main pool: where the others' blocks must not lie.
    const std::unique_ptr<void, decltype(&std::free)> own(std::malloc(200), &std::free);
    ASSERT_NE(own, nullptr);
    // More threads at once than a pool per core gives; each holds its first block until all
    // have one and their places are read, so that no thread's pool is free for the next to take
    // over, and no block is given back before it is looked at.
    const int threads = 4 * std::max(8, QThread::idealThreadCount());
    std::latch allAllocated(threads + 1);
    std::latch looked(1);
    std::vector<quintptr> blocks(std::size_t(threads), 0);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&, i] {
            void* block = std::malloc(200);
            blocks[std::size_t(i)] = reinterpret_cast<quintptr>(block);
            allAllocated.arrive_and_wait();
            looked.wait();
            std::free(block);
        });
    }
    allAllocated.arrive_and_wait();
    const std::optional<std::pair<quintptr, quintptr>> mainPool = mainPoolRange();
    looked.count_down();
    for (std::thread& thread : running) {
        thread.join();
    }
    ASSERT_TRUE(mainPool) << "no [heap] in /proc/self/maps";
    const auto inMainPool = [&](quintptr address) {
        return address >= mainPool->first && address < mainPool->second;
    };
    ASSERT_TRUE(inMainPool(reinterpret_cast<quintptr>(own.get())))
        << "this thread's own block lies outside the main pool's heap";
    EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(), inMainPool), 0)
        << "of " << threads << " threads, these many allocated from the main pool";
#endif
}

// With glibc's own allocator (not under AddressSanitizer, which brings its own), each thread
// that allocates while many run gets a pool of its own: none shares the main pool, the one
// the GUI thread allocates from, so nothing another thread frees is walked under its lock.
TEST(TuneAllocatorTest, NoOtherThreadSharesTheGuisPool)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    testing_support::ChildTest child(
        QStringLiteral("TuneAllocatorChild.*"),
        {{QString::fromLatin1(kPoolsChildVariable), QStringLiteral("1")}});
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.waitForExit());
    const QByteArray output = child.output();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
#endif
}

}  // namespace
}  // namespace quelto
