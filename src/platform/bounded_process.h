#pragma once

#include <chrono>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/cancel_token.h"
#include "platform/result.h"

namespace quelto::import {

// How one run of an external executable ended, with everything it wrote.
struct BoundedProcessResult {
    enum class Ending {
        Success,   // ended by itself within the time limit with status 0
        Failed,    // ended by itself within the time limit with another status
        TimedOut,  // the limit passed first; the child was terminated or killed
    };

    Ending ending = Ending::Success;
    // Failed only: the exit status, or 128 + the signal number for a child ended by a signal.
    int exitCode = 0;
    // Complete for Success and Failed; for TimedOut whatever arrived before the run gave up.
    QByteArray standardOutput;
    QByteArray standardError;
};

// The one way QUELTO starts a child process. The executable gets the argument list as it is (no
// shell), standard input from /dev/null and the application's environment and working folder.
// Both pipes are drained while it runs, so a child that writes much never stalls. A child that
// overstays `timeout` gets SIGTERM, and SIGKILL when it is still there after `killGrace`.
//
// The child leads a process group of its own and the signals go to the whole group, so helpers
// a child started (a shell script's `sleep`, say) do not outlive it holding our pipes.
class BoundedProcess {
public:
    // Blocks the calling thread until the run has ended. Fails with the launch error (domain
    // "posix", errno as the code) when the child cannot be started, and with the cancellation
    // error when `cancel` fired before the child had ended by itself; cancelling sends SIGTERM
    // at once and then follows the same escalation as a time-out.
    [[nodiscard]] static Result<BoundedProcessResult> run(const QString& executable,
                                                          const QStringList& arguments,
                                                          std::chrono::milliseconds timeout,
                                                          std::chrono::milliseconds killGrace,
                                                          const CancelToken& cancel = {});

    // How long the escalation path still collects output once the child is gone.
    static constexpr std::chrono::milliseconds kDrainCap{500};
};

}  // namespace quelto::import
