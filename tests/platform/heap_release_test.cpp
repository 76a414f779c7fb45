#include "platform/heap_release.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <atomic>

#include <gtest/gtest.h>

namespace quelto {
namespace {

using namespace std::chrono_literals;

struct HeapReleaseTest : testing::Test {
    std::atomic<int> releases{0};
    QObject window;

    std::unique_ptr<HeapReleaser> releaser(HeapReleaser::Timing timing)
    {
        return std::make_unique<HeapReleaser>(timing, [this] { ++releases; });
    }

    // The user at work: a mouse move every 20 ms for `length`.
    void work(std::chrono::milliseconds length)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < length.count()) {
            QEvent move(QEvent::MouseMove);
            QCoreApplication::sendEvent(&window, &move);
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
// user's, not in the middle of typing.
TEST_F(HeapReleaseTest, WaitsForAPauseInTheInput)
{
    auto heap = releaser({50ms, 500ms, 30s});
    work(1500ms);
    EXPECT_EQ(releases, 0) << "released while the user worked";
    EXPECT_TRUE(waitForRelease(5s));
}

TEST_F(HeapReleaseTest, ReleasesAnywayWhenTheInputNeverPauses)
{
    auto heap = releaser({50ms, 500ms, 700ms});
    work(2500ms);
    EXPECT_GE(releases, 1);
}

}  // namespace
}  // namespace quelto
