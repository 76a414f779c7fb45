#pragma once

#include <chrono>
#include <memory>

#include <QObject>
#include <QString>

class QThread;

namespace quelto {

// The door through which a later launch reaches the QUELTO that already runs on a library: a
// local socket beside the library's instance lock, private to the user. The process that holds
// the lock listens on it; a new launch first asks whoever listens to bring its window to the
// front and, when it answers, ends there instead of opening the library a second time.
//
// The request is one line, "raise\n"; the answer is "ok\n", written before raiseRequested() is
// emitted. Any other request closes the connection without an answer. The channel answers on a
// thread of its own, so a launch is answered at once even while the GUI thread is busy with a
// long step; raiseRequested() reaches the GUI thread when it is free again.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{3000};

    // ".quelto.socket" in the library folder; when that path is too long for a local socket,
    // "quelto-<hash of the folder>.socket" in the user's runtime folder.
    static QString socketPath(const QString& libraryFolder);

    // Asks the QUELTO running on libraryFolder to raise its window. True when it answered
    // within timeout; false when nobody listens, or a process listens without answering (hung,
    // or busy for longer than timeout), in which case the caller goes on with its own launch.
    // Blocks the calling thread; needs no event loop.
    static bool requestRaise(const QString& libraryFolder,
                             std::chrono::milliseconds timeout = kDefaultTimeout);

    explicit InstanceChannel(QString libraryFolder, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening (true also when it already listens); the listening thread starts here. Only for the process that holds
    // the library's instance lock: a socket file found in the way is one that a process gone
    // since left behind, and is replaced. A failure is logged and leaves later launches to
    // find the library locked.
    bool listen();
    bool isListening() const;
    const QString& path() const { return m_path; }

Q_SIGNALS:
    // A new launch asked for the window; it has been told so and has ended.
    void raiseRequested();

private:
    class Listener;

    QString m_path;
    std::unique_ptr<QThread> m_thread;  // runs while listening
    bool m_listening = false;
};

}  // namespace quelto
