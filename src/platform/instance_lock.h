#pragma once

#include <memory>

#include <QString>

class QLockFile;

namespace quelto {

// Keeps a second QUELTO process away from a library folder that one already uses: the file
// ".quelto.lock" in the folder, naming the process that holds it.
class InstanceLock {
public:
    explicit InstanceLock(const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object now holds the folder. A lock left by a process that is gone is
    // taken over; a live holder (another process, or another object in this one) is not.
    bool tryLock();
    bool isLocked() const;
    // After a failed tryLock(): whether a live holder has the lock, as opposed to a lock file
    // that could not be written at all (no folder, no permission).
    bool heldElsewhere() const;
    // The process id holding the lock, when another holder has it; 0 when unknown.
    qint64 holderPid() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace quelto
