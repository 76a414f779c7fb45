#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>

#include "platform/result.h"

namespace quelto::storage {

// Work that another process kept out by holding the library's write lock longer than a write
// waits (a backup tool, a database browser), tried again until it goes through: first after
// 1 s, then each time twice as long, at most 30 s apart, the way the analysis queue waits for a
// crash recovery it could not write. Each piece of work has a key of its owner's choosing; it
// reports each failed attempt with failed() and that it went through with wentThrough().
// Lives on the GUI thread.
class LockedOutRetry : public QObject {
public:
    static constexpr std::chrono::milliseconds kFirstDelay{1000};
    static constexpr std::chrono::milliseconds kLongestDelay{30000};

    explicit LockedOutRetry(QObject* parent = nullptr) : QObject(parent) {}

    // After a failed attempt of the work: a failure on the lock has `again` run after the key's
    // next delay (unless a run is already waiting: the later `again` takes its place). True when
    // the failure deserves a log line: any but a lock failure of work already kept out.
    bool failed(int key, const Error& error, std::function<void()> again);
    // The work went through: its delay starts again from the first, and a waiting run is dropped.
    void wentThrough(int key);
    // Whether the work failed on the lock and has not gone through since: its later failures
    // are the same story and need no log line of their own.
    bool isKeptOut(int key) const;

private:
    void keepOut(int key, std::function<void()> again);

    struct Entry {
        QTimer* timer = nullptr;
        std::function<void()> again;
        std::chrono::milliseconds delay{0};
    };
    std::map<int, Entry> m_entries;
};

}  // namespace quelto::storage
