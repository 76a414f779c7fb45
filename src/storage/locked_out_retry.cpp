/*
 * Keeps one entry per key with its timer, its latest work and its current delay. A nonzero delay
 * is what marks a key as kept out, from its first lock failure until wentThrough() resets it.
 */
#include "storage/locked_out_retry.h"

#include <algorithm>

#include "storage/storage_error.h"

namespace quelto::storage {

bool LockedOutRetry::failed(int key, const Error& error, std::function<void()> again)
{
    if (!isLockError(error)) {
        return true;
    }
    // Asked before keepOut(), which sets the delay that isKeptOut() looks at.
    const bool first = !isKeptOut(key);
    keepOut(key, std::move(again));
    return first;
}

void LockedOutRetry::keepOut(int key, std::function<void()> again)
{
    Entry& entry = m_entries[key];
    entry.again = std::move(again);
    if (!entry.timer) {
        entry.timer = new QTimer(this);
        entry.timer->setSingleShot(true);
        connect(entry.timer, &QTimer::timeout, this, [this, key] {
            const auto found = m_entries.find(key);
            if (found != m_entries.end() && found->second.again) {
                // Runs a copy, since the work may report back through failed() or wentThrough()
                // and so replace entry.again while it is still executing.
                const std::function<void()> run = found->second.again;
                run();
            }
        });
    }
    if (entry.timer->isActive()) {
        return;
    }
    // Successive delays are 1, 2, 4, 8 and 16 s, then 30 s, as 32 is capped.
    entry.delay = entry.delay.count() == 0 ? kFirstDelay : std::min(entry.delay * 2, kLongestDelay);
    entry.timer->start(entry.delay);
}

void LockedOutRetry::wentThrough(int key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return;
    }
    found->second.timer->stop();
    found->second.again = nullptr;
    found->second.delay = std::chrono::milliseconds(0);
}

bool LockedOutRetry::isKeptOut(int key) const
{
    const auto found = m_entries.find(key);
    return found != m_entries.end() && found->second.delay.count() != 0;
}

}  // namespace quelto::storage
