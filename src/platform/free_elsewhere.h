#pragma once

#include <QThreadPool>
#include <type_traits>
#include <utility>

namespace quelto {

// Lets go of `held` on a thread of `pool`. Freeing the last reference to a large structure
// (tens of thousands of records, strings or nodes) takes a millisecond or more, which the GUI
// thread should not spend in the turn in which a change makes it stale. `held` must be safe to
// destroy on another thread: it shares nothing that the sender goes on writing without a lock
// (Qt's implicitly shared values and std::shared_ptr count their references atomically).
//
// The pool runs the release after the work queued before it; a pool waited for in its owner's
// destructor has released everything by then.
template <class T>
void freeOn(QThreadPool& pool, T&& held)
{
    using Held = std::decay_t<T>;
    pool.start([held = Held(std::forward<T>(held))]() mutable { Held gone = std::move(held); });
}

}  // namespace quelto
