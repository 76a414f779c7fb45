#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include "support/child_test.h"

namespace quelto::testing_support {

// Another QUELTO process holding a library: a child test that opens the library in `folder`
// through the database bootstrap (taking its instance lock), stores a tag and an artwork file,
// and then keeps everything open until it is killed.
class LibraryHolder {
public:
    explicit LibraryHolder(const QString& folder);

    // True once the child holds the library.
    bool start();
    // Ends the child as a crash would: its lock file stays behind, naming a process that is gone.
    void kill() { m_child.kill(); }
    qint64 pid() const { return m_child.pid(); }
    QByteArray output() { return m_child.output(); }

private:
    ChildTest m_child;
};

// A SHA-256 of every file under folder, hidden ones included, by path relative to it; folders
// appear with an empty hash.
QMap<QString, QByteArray> contentHashes(const QString& folder);

}  // namespace quelto::testing_support
