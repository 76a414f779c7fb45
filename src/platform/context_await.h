#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Awaitables for coroutines (QCoro::Task) that live on a QObject's thread, normally the GUI
// thread, and a continuation for code that hands a future on (thenOn). Each resumes its coroutine through the event loop of the context object's thread and
// never after the context object is gone: a coroutine whose context died stays suspended (its
// frame is leaked) instead of running on into a destroyed object. Objects that live for the
// whole process lose nothing by this; tests let their operations finish before teardown.
//
// GCC 12 destroys a temporary that has a destructor twice when the temporary sits in a
// co_await expression beside the awaited operand (a lambda with captures handed to a function
// that returns an awaitable, a QFuture, a std::function built on the spot). So name such an
// awaitable first and co_await the name:
//     auto read = readDb([id](SQLite::Database& db) { ... });
//     auto rows = co_await read;
// Coroutine calls whose arguments are named values are fine: co_await reloadTracks(),
// co_await writeState(stage, id, namedFunction).
namespace quelto {

// Awaits `future` (work on another thread) and continues on `context`'s thread with its result.
template <class T>
class ContextFutureAwait {
public:
    ContextFutureAwait(QObject* context, QFuture<T> future)
        : m_context(context), m_future(std::move(future))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        // A watcher owned by the context: it dies with the context, and then nothing resumes.
        // (QFuture::then with a context object crashed here under load with Qt 6.4: its
        // continuation ran with an empty promise.)
        auto* watcher = new QFutureWatcher<T>(m_context);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
            watcher->disconnect();
            watcher->deleteLater();
            handle.resume();
        });
        watcher->setFuture(m_future);
    }

    T await_resume()
    {
        if constexpr (!std::is_void_v<T>) {
            return m_future.takeResult();
        }
    }

private:
    QObject* m_context;
    QFuture<T> m_future;
};

template <class T>
ContextFutureAwait<T> awaitOn(QObject* context, QFuture<T> future)
{
    return ContextFutureAwait<T>(context, std::move(future));
}

namespace detail {
template <class T, class F>
struct ThenResult {
    using type = std::invoke_result_t<F, T>;
};
template <class F>
struct ThenResult<void, F> {
    using type = std::invoke_result_t<F>;
};
}  // namespace detail

// Calls `fn` with `future`'s result (taken from it) on `context`'s thread once `future` has
// finished, always through the event loop: never inside this call, even when `future` has
// already finished, and never after `context` is gone. (QFuture::then with a context object
// calls its continuation at once, on the caller's thread, when the work has ended before the
// continuation is attached, which under load it sometimes has: what the continuation publishes
// then came during the call instead of after it.) The returned future holds what `fn` returns
// once it has run (a future returned by `fn` is unwrapped by the caller: .unwrap()); it is
// cancelled when `context` dies first or `future` ends without a result.
template <class T, class F>
QFuture<typename detail::ThenResult<T, F>::type> thenOn(QObject* context, QFuture<T> future,
                                                         F fn)
{
    using R = typename detail::ThenResult<T, F>::type;
    // Shared with the watcher's slot, which dies with the context: a promise that was never
    // finished then cancels its future as it goes.
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, promise, fn = std::move(fn)]() mutable {
                         watcher->disconnect();
                         watcher->deleteLater();
                         if constexpr (std::is_void_v<T>) {
                             if constexpr (std::is_void_v<R>) {
                                 fn();
                             } else {
                                 promise->addResult(fn());
                             }
                         } else {
                             QFuture<T> done = watcher->future();
                             if (done.isCanceled() || done.resultCount() < 1) {
                                 return;
                             }
                             if constexpr (std::is_void_v<R>) {
                                 fn(done.takeResult());
                             } else {
                                 promise->addResult(fn(done.takeResult()));
                             }
                         }
                         promise->finish();
                     });
    watcher->setFuture(std::move(future));
    return result;
}

// Continues on `context`'s thread after `delay`, measured on a monotonic clock.
class ContextSleep {
public:
    ContextSleep(QObject* context, std::chrono::milliseconds delay)
        : m_context(context), m_delay(delay)
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QTimer::singleShot(m_delay, Qt::PreciseTimer, m_context, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}

private:
    QObject* m_context;
    std::chrono::milliseconds m_delay;
};

inline ContextSleep sleepOn(QObject* context, std::chrono::milliseconds delay)
{
    return ContextSleep(context, delay);
}

// A wait that one coroutine at a time sits in until wake() or its timeout. A wake() that comes
// while nobody waits is kept, and ends the next wait at once, so a wake-up that arrives while
// the waiter is busy elsewhere is not lost. Costs nothing while waiting: one idle timer.
class WakeableWait : public QObject {
public:
    static constexpr std::chrono::milliseconds kForever{-1};

    explicit WakeableWait(QObject* parent = nullptr) : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { resumeWaiter(); });
    }

    class Awaiter {
    public:
        Awaiter(WakeableWait& wait, std::chrono::milliseconds timeout)
            : m_wait(wait), m_timeout(timeout)
        {
        }
        bool await_ready() const noexcept { return m_wait.m_woken; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            Q_ASSERT(!m_wait.m_waiter);
            m_wait.m_waiter = handle;
            if (m_timeout >= std::chrono::milliseconds::zero()) {
                m_wait.m_timer.start(m_timeout);
            }
        }
        void await_resume() const noexcept { m_wait.m_woken = false; }

    private:
        WakeableWait& m_wait;
        std::chrono::milliseconds m_timeout;
    };

    // Waits for wake() or for `timeout` (kForever: no timeout).
    Awaiter wait(std::chrono::milliseconds timeout) { return Awaiter(*this, timeout); }

    // Ends the current wait, through the event loop (never inside the caller), or the next one.
    void wake()
    {
        m_woken = true;
        if (m_waiter && !m_resumeQueued) {
            m_resumeQueued = true;
            m_timer.stop();
            QMetaObject::invokeMethod(
                this, [this] { resumeWaiter(); }, Qt::QueuedConnection);
        }
    }

    bool isWaiting() const { return static_cast<bool>(m_waiter); }

private:
    void resumeWaiter()
    {
        m_resumeQueued = false;
        m_timer.stop();
        if (auto handle = std::exchange(m_waiter, nullptr)) {
            handle.resume();
        }
    }

    QTimer m_timer;
    std::coroutine_handle<> m_waiter;
    bool m_woken = false;
    bool m_resumeQueued = false;
};

// A one-way event: coroutines wait until set() (at once when it already is).
class AsyncEvent : public QObject {
public:
    explicit AsyncEvent(QObject* parent = nullptr) : QObject(parent) {}

    class Awaiter {
    public:
        explicit Awaiter(AsyncEvent& event) : m_event(event) {}
        bool await_ready() const noexcept { return m_event.m_set; }
        void await_suspend(std::coroutine_handle<> handle) { m_event.m_waiters.push_back(handle); }
        void await_resume() const noexcept {}

    private:
        AsyncEvent& m_event;
    };

    Awaiter wait() { return Awaiter(*this); }
    bool isSet() const { return m_set; }

    // Resumes every waiter through the event loop, in the name of the event's parent (the
    // object whose coroutines wait) when it has one: an event is often deleted right after
    // set(), and a deferred delete can be delivered before the calls queued ahead of it (a
    // sendPostedEvents of DeferredDelete alone, as QTest's waits do), which would drop the
    // resumption with the event.
    void set()
    {
        if (m_set) {
            return;
        }
        m_set = true;
        QObject* context = parent() ? parent() : this;
        std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (auto handle : waiters) {
            QMetaObject::invokeMethod(
                context, [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

private:
    bool m_set = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

}  // namespace quelto
