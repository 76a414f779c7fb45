#include "platform/context_await.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <QTest>
#include <qcoro/qcorotask.h>

namespace quelto {
namespace {

QCoro::Task<> waitThenMark(AsyncEvent* event, bool* resumed)
{
    co_await event->wait();
    *resumed = true;
}

// set() then deleteLater() is how an event is dropped once its work ended; the waiter still
// resumes, even when the deferred delete is delivered first (QTest's waits do that).
TEST(AsyncEvent, AWaiterResumesWhenTheEventIsDeletedRightAfterSet)
{
    QObject owner;
    auto* event = new AsyncEvent(&owner);
    bool resumed = false;
    QCoro::Task<> waiting = waitThenMark(event, &resumed);
    ASSERT_FALSE(resumed);

    // As a queued signal's handler does it, inside the event loop.
    QMetaObject::invokeMethod(
        &owner,
        [event] {
            event->set();
            event->deleteLater();
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return resumed; }, 2000));
}

// The waiters belong to the event's parent: once it is gone nothing is resumed.
TEST(AsyncEvent, NoWaiterResumesOnceTheParentIsGone)
{
    auto owner = std::make_unique<QObject>();
    auto* event = new AsyncEvent(owner.get());
    bool resumed = false;
    QCoro::Task<> waiting = waitThenMark(event, &resumed);

    event->set();
    owner.reset();
    QTest::qWait(50);
    EXPECT_FALSE(resumed);
}

// A continuation that publishes what a write stored runs after the call that started the write,
// however soon the write ends: also when it has ended before the continuation is attached, as a
// write on another thread sometimes has under load.
TEST(ThenOn, RunsThroughTheEventLoopEvenWhenTheFutureHasFinished)
{
    QObject context;
    bool ran = false;
    QFuture<int> doubled = thenOn(&context, QtFuture::makeReadyFuture(21), [&](int value) {
        ran = true;
        return 2 * value;
    });
    EXPECT_FALSE(ran) << "never inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubled.isFinished(); }, 2000));
    EXPECT_TRUE(ran);
    EXPECT_EQ(doubled.result(), 42);

    bool voidRan = false;
    QFuture<void> done = thenOn(&context, QtFuture::makeReadyFuture(), [&] { voidRan = true; });
    EXPECT_FALSE(voidRan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 2000));
    EXPECT_TRUE(voidRan);
    EXPECT_FALSE(done.isCanceled());
}

// A future the continuation returns is unwrapped by the caller: the whole chain ends with it.
TEST(ThenOn, AFutureTheContinuationReturnsIsUnwrapped)
{
    QObject context;
    QPromise<void> inner;
    inner.start();
    QFuture<void> chain =
        thenOn(&context, QtFuture::makeReadyFuture(1), [&](int) { return inner.future(); })
            .unwrap();
    QTest::qWait(20);
    EXPECT_FALSE(chain.isFinished()) << "waits for the inner future";
    inner.finish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chain.isFinished(); }, 2000));
}

// Once the context is gone nothing runs, and the returned future ends cancelled.
TEST(ThenOn, NothingRunsOnceTheContextIsGone)
{
    auto context = std::make_unique<QObject>();
    QPromise<int> pending;
    pending.start();
    bool ran = false;
    QFuture<void> after = thenOn(context.get(), pending.future(), [&](int) { ran = true; });
    context.reset();
    pending.addResult(1);
    pending.finish();
    QTest::qWait(50);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(after.isFinished());
    EXPECT_TRUE(after.isCanceled());
}

}  // namespace
}  // namespace quelto
