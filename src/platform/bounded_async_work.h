#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/cancel_token.h"
#include "platform/result.h"

namespace quelto::import {

using BoundedClock = std::chrono::steady_clock;

// The error of a time limit that passed (a deadline race or the budget of bounded work).
Error timeoutError(std::chrono::milliseconds limit);
bool isTimeout(const Error& error);

// A one-shot result box shared between blocking work and whoever waits for it. Copies share one
// box. The first settle() wins; later ones are ignored. Waiters that come after the settlement
// get the result at once.
template <class T>
class BoundedResume {
public:
    // Returns false when the box was already settled (the result is dropped).
    bool settle(Result<T> result) const
    {
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->settled) {
                return false;
            }
            m_state->settled.emplace(std::move(result));
        }
        m_state->changed.notify_all();
        return true;
    }

    bool isSettled() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->settled.has_value();
    }

    // Blocks until the box is settled.
    Result<T> wait() const
    {
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [&] { return m_state->settled.has_value(); });
        return *m_state->settled;
    }

    // The result if the box is settled by `until`; nullopt when `until` passes first or when
    // `interrupt` is cancelled before the settlement.
    std::optional<Result<T>> waitUntil(BoundedClock::time_point until,
                                       const CancelToken& interrupt = {}) const
    {
        std::shared_ptr<State> state = m_state;
        CancelRegistration registration = interrupt.onCancel([state] {
            // Taking the lock orders this wake-up after the waiter's check of the token.
            std::lock_guard lock(state->mutex);
            state->changed.notify_all();
        });
        std::unique_lock lock(state->mutex);
        state->changed.wait_until(
            lock, until, [&] { return state->settled.has_value() || interrupt.isCancelled(); });
        std::optional<Result<T>> result = state->settled;
        lock.unlock();
        return result;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<Result<T>> settled;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Runs `job` on a worker thread that nobody joins: an idle one kept from earlier work, else a
// new one. Work that overstays its limit keeps its thread to itself, so other work never waits
// behind it; idle threads end after 30 s. Threads are reused because a new thread per file read
// cost more than the read (its stack and its first allocations are fresh pages each time).
void runOnWorkerThread(std::function<void()> job);

// Waits up to `wait` for the worker threads' jobs to end and lets every thread go, so the next
// job starts on a new thread, made with the calling thread's credentials at that moment. False
// when a job was still running (its thread stays).
bool retireWorkerThreads(std::chrono::milliseconds wait);

// Starts `work` on a worker thread that nobody joins (runOnWorkerThread), handing it `token`;
// its result settles the returned box. The work must own what it uses (capture by value): it
// may outlive its caller.
template <class T>
BoundedResume<T> startDetached(std::function<Result<T>(const CancelToken&)> work, CancelToken token)
{
    BoundedResume<T> box;
    runOnWorkerThread([box, work = std::move(work), token] { box.settle(work(token)); });
    return box;
}

// Waits for blocking work that runs outside the caller (on a thread of its own) and reports
// through a BoundedResume. When the work overstays `budget` its cancel action runs; when it
// ignores that for `grace` the caller walks away with a time-out error while the work runs on
// until it ends, its late result dropped.
class BoundedAsyncWork {
public:
    // Blocks the calling thread for at most budget + grace. Returns the work's value or error,
    // or timeoutError(budget). Cancelling `cancel` runs the cancel action at once and cuts the
    // budget short; the grace still applies.
    template <class T>
    static Result<T> run(const BoundedResume<T>& box, std::chrono::milliseconds budget,
                         std::chrono::milliseconds grace, const std::function<void()>& cancelAction,
                         const CancelToken& cancel = {})
    {
        CancelRegistration registration = cancel.onCancel(cancelAction);
        if (auto settled = box.waitUntil(BoundedClock::now() + budget, cancel)) {
            return *settled;
        }
        if (!cancel.isCancelled()) {
            logBudgetExceeded(budget, grace);
        }
        cancelAction();
        if (auto settled = box.waitUntil(BoundedClock::now() + grace)) {
            return *settled;
        }
        logAbandoned(grace);
        box.settle(fail(timeoutError(budget)));
        return fail(timeoutError(budget));
    }

    // Runs `work` on a detached thread under run(); the cancel action cancels the token the work
    // is given, which it should check between blocking steps.
    template <class T>
    static Result<T> runDetached(std::function<Result<T>(const CancelToken&)> work,
                                 std::chrono::milliseconds budget, std::chrono::milliseconds grace,
                                 const CancelToken& cancel = {})
    {
        const CancelToken workToken;
        const BoundedResume<T> box = startDetached<T>(std::move(work), workToken);
        return run<T>(
            box, budget, grace, [workToken] { workToken.cancel(); }, cancel);
    }

private:
    static void logBudgetExceeded(std::chrono::milliseconds budget,
                                  std::chrono::milliseconds grace);
    static void logAbandoned(std::chrono::milliseconds grace);
};

}  // namespace quelto::import
