/*
 * Wakes on a change of the mount table, reads it again and signals the mount points that are new.
 * start() takes the first table as the baseline and sets up the notifier; each wake runs reread(),
 * which passes the new table to handleMountTable().
 */
#include "platform/mount_watcher.h"

#include <fcntl.h>

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include "platform/logger.h"

namespace quelto {

MountWatcher::MountWatcher(Source source, QObject* parent)
    : QObject(parent), m_source(source ? std::move(source) : Source(&MountTable::readCurrent))
{
}

MountWatcher::~MountWatcher() = default;

bool MountWatcher::start(const QString& mountInfoPath)
{
    if (m_notifier) {
        return true;
    }
    // A failed first read is logged but does not stop the watcher. The baseline is then empty, so
    // the next good read announces every mount point.
    if (auto first = m_source()) {
        m_table = std::move(*first);
    } else {
        Logger::bookmarks().error(first.error().message);
    }
    UniqueFd fd(::open(QFile::encodeName(mountInfoPath).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen()) {
        Logger::bookmarks().error(
            QStringLiteral("Cannot watch the mount table at %1").arg(mountInfoPath));
        return false;
    }
    m_fd = std::move(fd);
    m_notifier = new QSocketNotifier(m_fd.get(), QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { reread(); });
    return true;
}

void MountWatcher::reread()
{
    // The condition stays raised until the file is read again from its start.
    ::lseek(m_fd.get(), 0, SEEK_SET);
    char buffer[4096];
    while (::read(m_fd.get(), buffer, sizeof buffer) > 0) {
    }
    auto table = m_source();
    // The previous table stays and remains the baseline for the next wake.
    if (!table) {
        Logger::bookmarks().error(table.error().message);
        return;
    }
    handleMountTable(*table);
}

void MountWatcher::handleMountTable(const MountTable& table)
{
    QSet<QString> before;
    for (const MountEntry& entry : m_table.entries()) {
        before.insert(entry.mountPoint);
    }
    // Replaced after the old mount points are collected and before any signal, so a slot calling
    // table() sees the new state.
    m_table = table;
    QSet<QString> announced;
    QStringList appeared;
    for (const MountEntry& entry : m_table.entries()) {
        // A mount stacked on a mount point that was already there is not announced.
        if (!before.contains(entry.mountPoint) && !announced.contains(entry.mountPoint)) {
            announced.insert(entry.mountPoint);
            appeared.append(entry.mountPoint);
        }
    }
    for (const QString& mountPoint : appeared) {
        Q_EMIT volumeMounted(mountPoint);
    }
    Q_EMIT tableChanged();
}

}  // namespace quelto
