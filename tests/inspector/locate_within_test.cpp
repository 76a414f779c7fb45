#include "inspector/track_inspector_model.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <thread>

namespace quelto::inspector {
namespace {

using namespace std::chrono_literals;

TEST(LocateWithinTest, AnswersInTimeComeThrough)
{
    EXPECT_EQ(locateWithin(2s, [] { return std::optional<QString>(QStringLiteral("/music/a.flac")); }),
              std::optional<QString>(QStringLiteral("/music/a.flac")));
    EXPECT_EQ(locateWithin(2s, [] { return std::optional<QString>(); }), std::nullopt);
}

// A lookup stuck on a volume that does not answer: the caller gets none at the deadline and the
// lookup keeps a thread of its own, not one of the global pool's.
TEST(LocateWithinTest, AStuckLookupIsAbandonedAtTheDeadline)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    const int poolBusy = QThreadPool::globalInstance()->activeThreadCount();
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> found = locateWithin(150ms, [release]() -> std::optional<QString> {
        while (!release->load()) {
            std::this_thread::sleep_for(5ms);
        }
        return QStringLiteral("/late");
    });
    EXPECT_EQ(found, std::nullopt);
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), poolBusy);
    release->store(true);  // the abandoned lookup ends; its answer is dropped
}

}  // namespace
}  // namespace quelto::inspector
