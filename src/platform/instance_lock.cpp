/*
 * Wraps a QLockFile in the given folder, which is created first if need be, and reads the holder's
 * state from it.
 */
#include "platform/instance_lock.h"

#include <QDir>
#include <QLockFile>

namespace quelto {

InstanceLock::InstanceLock(const QString& folder)
{
    QDir().mkpath(folder);
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral(".quelto.lock")));
    m_lock->setStaleLockTime(0);  // only a dead holder makes the lock stale
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryLock()
{
    // A timeout of zero makes one attempt without waiting, so a launch learns at once that the
    // folder is taken.
    return m_lock->tryLock(0);
}

bool InstanceLock::isLocked() const
{
    return m_lock->isLocked();
}

bool InstanceLock::heldElsewhere() const
{
    return !m_lock->isLocked() && m_lock->error() == QLockFile::LockFailedError;
}

qint64 InstanceLock::holderPid() const
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (m_lock->getLockInfo(&pid, &host, &app)) {
        return pid;
    }
    return 0;
}

}  // namespace quelto
