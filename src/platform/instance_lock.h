#pragma once

#include <memory>

#include <QString>

class QLockFile;

namespace quelto {

// Keeps a second QUELTO process away from a library folder that one already uses.
class InstanceLock {
public:
    explicit InstanceLock(const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the folder. A lock left by a crashed process is taken over.
    bool tryLock();
    bool isLocked() const;
    // The process id holding the lock, when another process holds it.
    qint64 holderPid() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace quelto
