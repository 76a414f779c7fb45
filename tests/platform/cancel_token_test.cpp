/*
 * Checks that copies of a token share one cancelled state, that a handler runs at most once, and
 * that dropping its registration keeps it from running or waits until it has finished.
 */
#include "platform/cancel_token.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace quelto {
namespace {

using namespace std::chrono_literals;

TEST(CancelToken, CopiesShareOneFlagAndHandlersRunOnce)
{
    CancelToken token;
    const CancelToken copy = token;
    int calls = 0;
    CancelRegistration registration = token.onCancel([&] { ++calls; });
    EXPECT_FALSE(copy.isCancelled());
    copy.cancel();
    // The second call must not run the handler again, so the count stays at 1.
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, 1);
}

TEST(CancelToken, HandlerOfACancelledTokenRunsAtOnce)
{
    CancelToken token;
    token.cancel();
    bool ran = false;
    CancelRegistration registration = token.onCancel([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(CancelToken, DroppedRegistrationIsNotCalled)
{
    CancelToken token;
    bool ran = false;
    token.onCancel([&] { ran = true; }).reset();
    token.cancel();
    EXPECT_FALSE(ran);
}

TEST(CancelToken, DroppingWaitsForARunningHandler)
{
    CancelToken token;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    CancelRegistration registration = token.onCancel([&] {
        entered = true;
        std::this_thread::sleep_for(100ms);
        finished = true;
    });
    std::thread canceller([&] { token.cancel(); });
    // Without this wait, reset() could drop the handler before it started, and finished would stay
    // false.
    while (!entered) {
        std::this_thread::yield();
    }
    // Comes before join(), which would itself wait for the handler and so hide a reset() that
    // returns early.
    registration.reset();
    EXPECT_TRUE(finished);
    canceller.join();
}

}  // namespace
}  // namespace quelto
