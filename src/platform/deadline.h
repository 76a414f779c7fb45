#pragma once

#include <chrono>
#include <functional>

#include "platform/bounded_async_work.h"

namespace quelto::import {

// Races an operation against a deadline. The operation runs on a thread of its own with a token
// that is cancelled when it loses; the race waits a short wind-down for it to notice, then
// returns whatever it will do. An operation stuck in a blocking call (a volume that does not
// answer) is abandoned: it runs on until it ends and its late result is dropped. So the
// operation must own everything it uses (capture by value).
class Deadline {
public:
    static constexpr std::chrono::milliseconds kWindDown{250};

    // Returns the operation's value or error when it ends first; timeoutError(limit) when the
    // deadline comes first; the cancellation error when `cancel` fires first.
    template <class R>
    static Result<R> run(std::chrono::milliseconds limit,
                         std::function<Result<R>(const CancelToken&)> operation,
                         const CancelToken& cancel = {},
                         std::chrono::milliseconds windDown = kWindDown)
    {
        // Cancelled before the start: the operation never runs (it could otherwise settle before
        // the wait below looks at the token).
        if (cancel.isCancelled()) {
            return fail(cancellationError());
        }
        const CancelToken operationToken;
        const BoundedResume<R> box = startDetached<R>(std::move(operation), operationToken);
        if (auto settled = box.waitUntil(BoundedClock::now() + limit, cancel)) {
            return *settled;
        }
        operationToken.cancel();
        box.waitUntil(BoundedClock::now() + windDown);
        if (cancel.isCancelled()) {
            return fail(cancellationError());
        }
        return fail(timeoutError(limit));
    }
};

}  // namespace quelto::import
