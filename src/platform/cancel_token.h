#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/result.h"

namespace quelto {

class CancelRegistration;

// A cancellation flag shared between whoever may cancel (a service's cancel request, a timed-out
// caller) and the blocking work that should stop. Copies share one flag. Cancelling is one-way
// and idempotent; handlers registered with onCancel() run exactly once, on the thread that
// cancels (or at once, on the registering thread, when the token is already cancelled).
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;

    // Runs `handler` when the token is cancelled. The handler must not block for long: it runs on
    // the cancelling thread. Dropping the registration unregisters it and, when the handler is
    // running on another thread at that moment, waits for it to return, so a handler may safely
    // capture state that the registration's owner destroys right after.
    [[nodiscard]] CancelRegistration onCancel(std::function<void()> handler) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    friend class CancelRegistration;
};

class CancelRegistration {
public:
    CancelRegistration() = default;
    CancelRegistration(CancelRegistration&& other) noexcept;
    CancelRegistration& operator=(CancelRegistration&& other) noexcept;
    CancelRegistration(const CancelRegistration&) = delete;
    CancelRegistration& operator=(const CancelRegistration&) = delete;
    ~CancelRegistration();

    void reset();

private:
    friend class CancelToken;
    CancelRegistration(std::shared_ptr<CancelToken::State> state, std::uint64_t id);
    std::shared_ptr<CancelToken::State> m_state;
    std::uint64_t m_id = 0;
};

// The error a cancelled operation ends with: marked as a cancellation, so it is logged but never
// reported as a fault.
Error cancellationError();

}  // namespace quelto
