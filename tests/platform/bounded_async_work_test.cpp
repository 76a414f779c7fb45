#include "platform/bounded_async_work.h"

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/deadline.h"
#include "support/storage_fixture.h"

namespace quelto::import {
namespace {

using namespace std::chrono_literals;

const QString kCategory = QStringLiteral("analysis");

Error workError()
{
    return Error{QStringLiteral("reader"), 7, QStringLiteral("no audio track"), false};
}

// Blocking work as the decoders do it: it waits on a gate that the test opens, and honours the
// cancel action only when told to.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> future = opened.get_future().share();
    std::atomic<bool> ended{false};
};

TEST(BoundedResume, FirstSettlementWinsAndLateWaitersGetItAtOnce)
{
    const BoundedResume<int> box;
    EXPECT_TRUE(box.settle(4));
    EXPECT_FALSE(box.settle(5));
    EXPECT_EQ(box.wait().value(), 4);
    EXPECT_EQ(box.waitUntil(BoundedClock::now()).value().value(), 4);
}

TEST(BoundedAsyncWork, ValueOrErrorWithinTheBudgetPassesThroughSilently)
{
    storage::LogCapture log;
    const BoundedResume<int> valueBox;
    std::thread([valueBox] { valueBox.settle(42); }).detach();
    EXPECT_EQ(BoundedAsyncWork::run(valueBox, 5s, 1s, [] {}).value(), 42);

    const BoundedResume<int> errorBox;
    std::thread([errorBox] { errorBox.settle(fail(workError())); }).detach();
    const auto failed = BoundedAsyncWork::run(errorBox, 5s, 1s, [] {});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, 7);
    EXPECT_TRUE(log.messages(kCategory).filter(QStringLiteral("BoundedAsyncWork")).isEmpty());
}

TEST(BoundedAsyncWork, WorkThatStopsOnCancelEndsWithItsOwnResult)
{
    storage::LogCapture log;
    const auto work = [](const CancelToken& token) -> Result<int> {
        while (!token.isCancelled()) {
            std::this_thread::sleep_for(5ms);
        }
        return fail(cancellationError());
    };
    const auto result = BoundedAsyncWork::runDetached<int>(work, 100ms, 5s);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().cancellation);
    const QStringList lines = log.messages(kCategory).filter(QStringLiteral("BoundedAsyncWork"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), QStringLiteral("BoundedAsyncWork: exceeded 0.1s budget — "
                                            "signalling cancel, grace 5.000000s"));
}

TEST(BoundedAsyncWork, WorkThatIgnoresCancelIsAbandoned)
{
    storage::LogCapture log;
    auto gate = std::make_shared<Gate>();
    const BoundedResume<int> box;
    std::thread([box, gate] {
        gate->future.wait();
        box.settle(1);
        gate->ended = true;
    }).detach();
    int cancelCalls = 0;
    const auto result = BoundedAsyncWork::run(box, 100ms, 100ms, [&] { ++cancelCalls; });

    // The call returned while the work was still blocked.
    EXPECT_FALSE(gate->ended);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(isTimeout(result.error()));
    EXPECT_EQ(cancelCalls, 1);
    EXPECT_EQ(log.messages(kCategory).filter(QStringLiteral("BoundedAsyncWork")).size(), 2);

    // Its late result changes nothing.
    gate->opened.set_value();
    while (!gate->ended) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(isTimeout(box.wait().error()));
}

TEST(BoundedAsyncWork, CancellingTheCallerRunsTheCancelActionAtOnce)
{
    storage::LogCapture log;
    const CancelToken caller;
    const auto work = [](const CancelToken& token) -> Result<int> {
        while (!token.isCancelled()) {
            std::this_thread::sleep_for(5ms);
        }
        return fail(cancellationError());
    };
    std::thread canceller([caller] {
        std::this_thread::sleep_for(50ms);
        caller.cancel();
    });
    // A budget far beyond the test's run time: only the cancellation can end the wait early.
    const auto result = BoundedAsyncWork::runDetached<int>(work, 60s, 5s, caller);
    canceller.join();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().cancellation);
    EXPECT_TRUE(log.messages(kCategory).filter(QStringLiteral("exceeded")).isEmpty());
}

TEST(Deadline, OperationThatEndsFirstDecides)
{
    EXPECT_EQ(Deadline::run<int>(5s, [](const CancelToken&) -> Result<int> { return 3; }).value(),
              3);
    const auto failed =
        Deadline::run<int>(5s, [](const CancelToken&) -> Result<int> { return fail(workError()); });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, 7);
}

TEST(Deadline, OperationThatHonoursCancellationTimesOut)
{
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    const auto result =
        Deadline::run<int>(100ms, [sawCancel](const CancelToken& token) -> Result<int> {
            while (!token.isCancelled()) {
                std::this_thread::sleep_for(5ms);
            }
            *sawCancel = true;
            return fail(cancellationError());
        });
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(isTimeout(result.error()));
    EXPECT_EQ(result.error().message, QStringLiteral("Timed out after 0.1 s"));
    EXPECT_TRUE(*sawCancel);
}

TEST(Deadline, OperationStuckInABlockingCallIsAbandoned)
{
    auto gate = std::make_shared<Gate>();
    const auto result = Deadline::run<int>(
        100ms,
        [gate](const CancelToken&) -> Result<int> {
            gate->future.wait();  // deaf to cancellation, like a read from a dead volume
            gate->ended = true;
            return 1;
        },
        {}, 50ms);
    EXPECT_FALSE(gate->ended);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(isTimeout(result.error()));
    gate->opened.set_value();
    while (!gate->ended) {
        std::this_thread::sleep_for(1ms);
    }
}

TEST(Deadline, CancellingTheCallerEndsTheRaceWithCancellation)
{
    const CancelToken caller;
    caller.cancel();
    const auto result = Deadline::run<int>(
        60s,
        [](const CancelToken& token) -> Result<int> {
            while (!token.isCancelled()) {
                std::this_thread::sleep_for(5ms);
            }
            return 0;
        },
        caller);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().cancellation);

    // An operation that would end at once never starts: before, it could settle before the
    // race looked at the caller's token and report success.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    const auto quick = Deadline::run<int>(
        60s,
        [ran](const CancelToken&) -> Result<int> {
            *ran = true;
            return 1;
        },
        caller);
    ASSERT_FALSE(quick.has_value());
    EXPECT_TRUE(quick.error().cancellation);
    EXPECT_FALSE(*ran);
}

// Work runs on reused threads (a new thread per file read cost more than the read), yet work
// stuck past its limit keeps its thread and never holds up the work that follows.
TEST(WorkerThreads, FinishedWorkLeavesItsThreadForTheNext)
{
    // How many pieces of work ran on the thread so far: a new thread starts from nothing.
    const auto workOnThisThread = [] {
        const BoundedResume<int> box = startDetached<int>(
            [](const CancelToken&) -> Result<int> {
                static thread_local int ran = 0;
                return ++ran;
            },
            CancelToken());
        return box.wait().value();
    };
    (void)workOnThisThread();
    bool reused = false;
    for (int attempt = 0; attempt < 20 && !reused; ++attempt) {
        std::this_thread::sleep_for(20ms);  // lets the thread go back to waiting
        reused = workOnThisThread() > 1;
    }
    EXPECT_TRUE(reused);
}

TEST(WorkerThreads, StuckWorkDoesNotHoldUpTheNext)
{
    auto gate = std::make_shared<Gate>();
    constexpr int kStuck = 4;
    for (int i = 0; i < kStuck; ++i) {
        const auto stuck = Deadline::run<int>(
            20ms,
            [gate](const CancelToken&) -> Result<int> {
                gate->future.wait();  // ignores the cancel, as a read on a dead volume does
                return 1;
            },
            {}, 5ms);
        ASSERT_FALSE(stuck.has_value());
        EXPECT_TRUE(isTimeout(stuck.error()));
    }
    const auto next = Deadline::run<int>(
        10s, [](const CancelToken&) -> Result<int> { return 2; });
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, 2);
    gate->opened.set_value();
}

}  // namespace
}  // namespace quelto::import
