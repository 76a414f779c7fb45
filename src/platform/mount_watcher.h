#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/mount_table.h"
#include "platform/unique_fd.h"

class QSocketNotifier;

namespace quelto {

// Follows the mount table of this process and tells which mount points appear. The kernel marks
// /proc/self/mountinfo as having an exceptional condition whenever the table changes, so one
// socket notifier of type Exception on it wakes the watcher; it then re-reads the table and
// compares mount points exactly. Unmounts are noted in the table but not announced.
//
// Lives on the GUI thread. The table source is replaceable; tests feed tables straight to
// handleMountTable() instead of mounting anything.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    using Source = std::function<Result<MountTable>()>;

    // `source` reads the current table (MountTable::readCurrent when empty).
    explicit MountWatcher(Source source = {}, QObject* parent = nullptr);
    ~MountWatcher() override;

    // Reads the table once and starts listening on `mountInfoPath`. False (logged) when the
    // file cannot be opened; the watcher then keeps the first table and announces nothing.
    bool start(const QString& mountInfoPath = QString::fromLatin1(MountTable::kMountInfoPath));
    bool isListening() const { return m_notifier != nullptr; }

    const MountTable& table() const { return m_table; }

    // Takes `table` as the current one and announces each mount point it has that the previous
    // table had not, in table order, each once.
    void handleMountTable(const MountTable& table);

Q_SIGNALS:
    void volumeMounted(const QString& mountPoint);
    // Any change of the table (after the volumeMounted() it brought, if any).
    void tableChanged();

private:
    void reread();

    Source m_source;
    MountTable m_table;
    UniqueFd m_fd;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace quelto
