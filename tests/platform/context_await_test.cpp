#include "platform/context_await.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quelto
