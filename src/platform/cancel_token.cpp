#include "platform/cancel_token.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace quelto {

struct CancelToken::State {
    std::mutex mutex;
    std::condition_variable handlerDone;
    std::atomic<bool> cancelled{false};
    std::map<std::uint64_t, std::function<void()>> handlers;  // ordered by registration
    std::uint64_t nextId = 1;
    std::uint64_t runningId = 0;  // the handler being run by cancel(), 0 for none
    std::thread::id runningThread;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel() const
{
    std::unique_lock lock(m_state->mutex);
    if (m_state->cancelled.exchange(true)) {
        return;
    }
    // Run each handler outside the lock, one at a time, so a registration being dropped on
    // another thread can wait for exactly the handler it owns.
    while (!m_state->handlers.empty()) {
        auto first = m_state->handlers.begin();
        std::function<void()> handler = std::move(first->second);
        m_state->runningId = first->first;
        m_state->runningThread = std::this_thread::get_id();
        m_state->handlers.erase(first);
        lock.unlock();
        handler();
        lock.lock();
        m_state->runningId = 0;
        m_state->handlerDone.notify_all();
    }
}

bool CancelToken::isCancelled() const { return m_state->cancelled.load(); }

CancelRegistration CancelToken::onCancel(std::function<void()> handler) const
{
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled.load()) {
            const std::uint64_t id = m_state->nextId++;
            m_state->handlers.emplace(id, std::move(handler));
            return CancelRegistration(m_state, id);
        }
    }
    handler();
    return {};
}

CancelRegistration::CancelRegistration(std::shared_ptr<CancelToken::State> state, std::uint64_t id)
    : m_state(std::move(state)), m_id(id)
{
}

CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : m_state(std::move(other.m_state)), m_id(other.m_id)
{
    other.m_id = 0;
}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

CancelRegistration::~CancelRegistration() { reset(); }

void CancelRegistration::reset()
{
    if (!m_state) {
        return;
    }
    std::unique_lock lock(m_state->mutex);
    if (m_state->handlers.erase(m_id) == 0) {
        // Already taken by cancel(): wait until it has returned, unless this very thread is the
        // one running it (a handler that drops its own registration).
        m_state->handlerDone.wait(lock, [&] {
            return m_state->runningId != m_id ||
                   m_state->runningThread == std::this_thread::get_id();
        });
    }
    lock.unlock();
    m_state.reset();
    m_id = 0;
}

Error cancellationError()
{
    return Error{QStringLiteral("cancellation"), 1, QStringLiteral("The operation was cancelled."),
                 true};
}

}  // namespace quelto
