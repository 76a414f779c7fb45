#include "platform/bounded_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QUELTO_CHILD_CODE __attribute__((no_sanitize_address))
#else
#define QUELTO_CHILD_CODE
#endif

#include "platform/logger.h"
#include "platform/posix_error.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace quelto::import {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxFds = 4;                 // stdout, stderr, pidfd, wake pipe
constexpr milliseconds kExitPollTick{10};  // without a pidfd, how often to look for the exit
// After reading output, how long to let more gather in the pipes before reading again. ffmpeg
// writes its log a line at a time; reading every line as it comes would wake us per line. The
// child's exit and cancellation still wake at once.
constexpr milliseconds kOutputGathering{20};
// Room in each output pipe, so that the child rarely waits while we gather (best effort).
constexpr int kPipeCapacity = 256 * 1024;
constexpr std::size_t kReadBlock = 64 * 1024;

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// A pipe whose two ends are close-on-exec and above the standard descriptors, so that dup2 in the
// child never lands on itself.
bool makePipe(Pipe& pipe)
{
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return false;
    }
    pipe.read.reset(ends[0]);
    pipe.write.reset(ends[1]);
    for (UniqueFd* end : {&pipe.read, &pipe.write}) {
        if (end->get() <= STDERR_FILENO) {
            end->reset(::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
            if (!end->isOpen()) {
                return false;
            }
        }
    }
    return true;
}

// What the child needs between its start and exec. It lives on the starting thread's stack,
// which the child shares until exec.
struct ChildStart {
    const char* path;
    char* const* argv;
    int outFd;
    int errFd;
    int statusFd;
    pid_t parent;
    sigset_t mask;  // the starting thread's own mask, given back to it once the child has gone
};

// The child's code is left out of AddressSanitizer's checks: its stack frames would mark
// redzones in the shadow memory the child shares with us, and as the child never returns (it
// execs or exits) nothing would clear them. A later mapping at the same addresses (a thread's
// stack, a buffer) then reads as corrupt.
[[noreturn]] QUELTO_CHILD_CODE void childFailed(const ChildStart& start)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(start.statusFd, &error, sizeof error);
    ::_exit(127);
}

// Runs in the child on a stack of its own, sharing the application's memory until exec (as
// posix_spawn does), so only async-signal-safe system calls and nothing that writes memory
// the application uses.
QUELTO_CHILD_CODE int childMain(void* argument)
{
    const ChildStart& start = *static_cast<const ChildStart*>(argument);
    // Every handler the application installed goes back to the default: the child must not run
    // them on the application's memory. The signals the program expects at their defaults too.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction current {};
        if (::sigaction(sig, nullptr, &current) != 0) {
            continue;
        }
        const bool ownHandler = (current.sa_flags & SA_SIGINFO) != 0 ||
                                (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
        const bool expectedDefault = sig == SIGPIPE || sig == SIGTERM || sig == SIGINT ||
                                     sig == SIGHUP || sig == SIGQUIT || sig == SIGCHLD;
        if (ownHandler || expectedDefault) {
            ::sigaction(sig, &fallback, nullptr);
        }
    }
    if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        childFailed(start);
    }
    // The parent may have died before the signal was armed: then nobody would send it.
    if (::getppid() != start.parent) {
        ::_exit(127);
    }
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(start.outFd, STDOUT_FILENO) < 0 ||
        ::dup2(start.errFd, STDERR_FILENO) < 0) {
        childFailed(start);
    }
    if (input > STDERR_FILENO) {
        ::close(input);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start.path, start.argv, environ);
    childFailed(start);
}

// Starts `path` with `argv` (null-terminated) in a process group of its own, standard input
// from /dev/null and standard output and error on the given descriptors. Returns 0 with the
// child's pid, or the errno of the failed start (exec included).
//
// The child gets SIGKILL when the thread that started it ends, which for a process killed
// outright (a crash, SIGKILL) happens at once: ffmpeg must not go on analysing for minutes
// for nobody. Our caller blocks this thread until the child has been reaped, so the signal
// never fires while we still wait for it. posix_spawn cannot set a parent-death signal, hence
// a start of our own. It is not a fork: copying the page tables of a big library's process
// (and the copy-on-write faults after it) held up every thread of the application, the window
// included, for a fifth of a second at each start. The child shares our memory and this
// thread waits until it has exec'd or failed, the way posix_spawn starts a child.
int spawnChild(const char* path, char* const* argv, int outFd, int errFd, pid_t& pid)
{
    Pipe status;  // close-on-exec: reads end-of-file once exec succeeded, else the errno
    if (!makePipe(status)) {
        return errno;
    }
    constexpr std::size_t kStackBytes = 64 * 1024;
    void* stack = ::mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        return errno;
    }
    ChildStart start{path, argv, outFd, errFd, status.write.get(), ::getpid(), {}};
    // No signal handler of ours may run in the child before it has reset them all.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &start.mask);
    const pid_t child = ::clone(childMain, static_cast<char*>(stack) + kStackBytes,
                                CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &start.mask, nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // Whatever ran on the child's stack, the next mapping there must start clean.
    __asan_unpoison_memory_region(stack, kStackBytes);
#endif
    ::munmap(stack, kStackBytes);
    if (child < 0) {
        return cloneError;
    }
    status.write.reset();
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(status.read.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) {
        int ignored = 0;
        while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
        }
        return error;
    }
    pid = child;
    return 0;
}

QString secondsText(milliseconds value)
{
    // Matches the "%f" the log lines have always used, e.g. "30.000000".
    return QString::number(static_cast<double>(value.count()) / 1000.0, 'f', 6);
}

// One launched child and the parent's ends of its pipes.
class ChildRun {
public:
    ~ChildRun() { reap(); }

    std::optional<Error> launch(const QString& executable, const QStringList& arguments)
    {
        Pipe errPipe;
        Pipe outPipe;
        if (!makePipe(errPipe) || !makePipe(outPipe) || !makePipe(m_wake)) {
            return posixError(errno,
                              QStringLiteral("Could not create pipes for ") + name(executable));
        }
        ::fcntl(m_wake.read.get(), F_SETFL, O_NONBLOCK);
        ::fcntl(m_wake.write.get(), F_SETFL, O_NONBLOCK);

        const QByteArray path = QFile::encodeName(executable);
        std::vector<QByteArray> encoded;
        encoded.reserve(static_cast<std::size_t>(arguments.size()));
        for (const QString& argument : arguments) {
            encoded.push_back(argument.toUtf8());
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.constData()));
        for (QByteArray& argument : encoded) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);

        const int rc = spawnChild(path.constData(), argv.data(), outPipe.write.get(),
                                  errPipe.write.get(), m_pid);
        // The parent keeps only the read ends.
        errPipe.write.reset();
        outPipe.write.reset();
        if (rc != 0) {
            return posixError(rc, QStringLiteral("Could not start ") + name(executable));
        }
        const pid_t pid = m_pid;
        m_err = std::move(errPipe.read);
        m_out = std::move(outPipe.read);
        for (const UniqueFd* end : {&m_out, &m_err}) {
            ::fcntl(end->get(), F_SETFL, O_NONBLOCK);
            ::fcntl(end->get(), F_SETPIPE_SZ, kPipeCapacity);
        }
        m_buffer = std::make_unique_for_overwrite<char[]>(kReadBlock);
        m_pidFd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (m_pidFd.isOpen()) {
            ::fcntl(m_pidFd.get(), F_SETFD, FD_CLOEXEC);
        }
        return std::nullopt;
    }

    static QString name(const QString& executable) { return QFileInfo(executable).fileName(); }

    pid_t pid() const { return m_pid; }
    int wakeWriteEnd() const { return m_wake.write.get(); }
    bool exited() const { return m_exited; }
    bool pipesOpen() const { return m_out.isOpen() || m_err.isOpen(); }

    // Reads the pipes and watches for the child's exit until `until`, or earlier once `done`
    // holds. A write on the wake pipe (cancellation) runs `onWake` and goes on waiting. The poll
    // wakes only for output, the exit, the wake pipe or the time limit; after output it leaves
    // the pipes alone for kOutputGathering while the child runs, so output is read in blocks.
    template <class Done, class OnWake>
    void pump(Clock::time_point until, Done done, OnWake onWake)
    {
        checkExit();
        Clock::time_point readAgain{};
        while (!done()) {
            const auto now = Clock::now();
            if (now >= until) {
                return;
            }
            const bool readOutput = m_exited || now >= readAgain;
            std::array<pollfd, kMaxFds> fds{};
            int count = 0;
            const auto add = [&](int fd) {
                if (fd >= 0) {
                    fds[static_cast<std::size_t>(count++)] = pollfd{fd, POLLIN, 0};
                }
            };
            add(readOutput ? m_out.get() : -1);
            add(readOutput ? m_err.get() : -1);
            add(m_exited ? -1 : m_pidFd.get());
            add(m_wake.read.get());
            auto wait = std::chrono::ceil<milliseconds>(until - now);
            if (!readOutput) {
                wait = std::min(wait, std::chrono::ceil<milliseconds>(readAgain - now));
            }
            if (!m_exited && !m_pidFd.isOpen()) {
                wait = std::min(wait, kExitPollTick);
            }
            const int ready =
                ::poll(fds.data(), static_cast<nfds_t>(count), static_cast<int>(wait.count()));
            if (ready < 0 && errno != EINTR) {
                return;
            }
            bool readSome = false;
            bool exitSignalled = false;
            for (int i = 0; i < count && ready > 0; ++i) {
                const pollfd& p = fds[static_cast<std::size_t>(i)];
                if (p.revents == 0) {
                    continue;
                }
                if (p.fd == m_out.get()) {
                    readSome |= drain(m_out, m_stdout);
                } else if (p.fd == m_err.get()) {
                    readSome |= drain(m_err, m_stderr);
                } else if (p.fd == m_pidFd.get()) {
                    exitSignalled = true;
                } else if (p.fd == m_wake.read.get()) {
                    std::array<char, 16> sink{};
                    while (::read(p.fd, sink.data(), sink.size()) > 0) {
                    }
                    onWake();
                }
            }
            // With a pidfd the poll tells of the exit; without one, look on every round.
            if (exitSignalled || !m_pidFd.isOpen()) {
                checkExit();
            }
            if (readSome && !m_exited) {
                readAgain = Clock::now() + kOutputGathering;
            }
        }
    }

    void signalGroup(int sig) const
    {
        if (m_pid > 0) {
            // The child is not reaped before the run ends, so its pid cannot have been reused.
            ::kill(-m_pid, sig);
            ::kill(m_pid, sig);
        }
    }

    // Collects the rest of the output until both pipes reach end of file or `until` passes. A
    // descendant that still holds a pipe open then is killed; the pipes are closed either way.
    void finishDrain(Clock::time_point until)
    {
        pump(
            until, [this] { return !pipesOpen(); }, [] {});
        if (pipesOpen()) {
            signalGroup(SIGKILL);
        }
        m_out.reset();
        m_err.reset();
    }

    // Exit status as the result reports it: the status, or 128 + signal for a signalled child.
    int exitCode() const { return m_exitCode; }

    QByteArray takeStdout() { return std::exchange(m_stdout, {}); }
    QByteArray takeStderr() { return std::exchange(m_stderr, {}); }

private:
    // Reads all that the pipe holds now; closes it at end of file or on an error. Whether any
    // output came.
    bool drain(UniqueFd& fd, QByteArray& into)
    {
        bool readSome = false;
        while (fd.isOpen()) {
            const ssize_t n = ::read(fd.get(), m_buffer.get(), kReadBlock);
            if (n > 0) {
                into.append(m_buffer.get(), static_cast<qsizetype>(n));
                readSome = true;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n == 0 || errno != EAGAIN) {
                    fd.reset();
                }
                break;
            }
        }
        return readSome;
    }

    void checkExit()
    {
        if (m_exited || m_pid <= 0) {
            return;
        }
        // WNOWAIT leaves the child a zombie, which keeps its pid (and group id) ours until reap().
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == m_pid) {
            m_exited = true;
            m_exitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        }
    }

    void reap()
    {
        if (m_pid <= 0) {
            return;
        }
        checkExit();
        if (m_exited) {
            ::waitpid(m_pid, nullptr, 0);
        } else {
            // Still there after SIGKILL and its grace (stuck in the kernel): let a thread of its
            // own collect it whenever it goes, rather than hold the caller.
            const pid_t pid = m_pid;
            std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    UniqueFd m_out;
    UniqueFd m_err;
    UniqueFd m_pidFd;
    Pipe m_wake;  // written to on cancellation, to wake the poll
    bool m_exited = false;
    int m_exitCode = 0;
    QByteArray m_stdout;
    QByteArray m_stderr;
    std::unique_ptr<char[]> m_buffer;  // one read block, kept for the whole run
};

}  // namespace

Result<BoundedProcessResult> BoundedProcess::run(const QString& executable,
                                                 const QStringList& arguments, milliseconds timeout,
                                                 milliseconds killGrace, const CancelToken& cancel)
{
    ChildRun child;
    if (auto launchError = child.launch(executable, arguments)) {
        return fail(*launchError);
    }
    const auto deadline = Clock::now() + timeout;

    // Cancellation only wakes the loop; the loop itself sends the signal.
    const int wakeFd = child.wakeWriteEnd();
    CancelRegistration registration = cancel.onCancel([wakeFd] {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &byte, 1);
    });
    bool termSent = false;
    const auto terminateOnCancel = [&] {
        if (cancel.isCancelled() && !child.exited() && !termSent) {
            child.signalGroup(SIGTERM);
            termSent = true;
        }
    };
    const auto nothing = [] {};

    // First wait: the child's exit races the time limit.
    terminateOnCancel();
    child.pump(
        deadline, [&] { return child.exited(); }, terminateOnCancel);
    registration.reset();
    const bool cancelled = cancel.isCancelled();

    if (child.exited() && !cancelled) {
        // A descendant that keeps our pipes open after the child has gone cannot hold the run
        // past its time limit.
        child.finishDrain(deadline);
        if (cancel.isCancelled()) {
            return fail(cancellationError());
        }
        BoundedProcessResult result;
        result.exitCode = child.exitCode();
        result.ending = result.exitCode == 0 ? BoundedProcessResult::Ending::Success
                                             : BoundedProcessResult::Ending::Failed;
        result.standardOutput = child.takeStdout();
        result.standardError = child.takeStderr();
        return result;
    }

    // Escalation: the time limit passed, or the caller cancelled.
    const QString name = ChildRun::name(executable);
    if (!child.exited() && !cancelled) {
        Logger::analysis().error(
            QStringLiteral("BoundedProcess: %1 exceeded %2s budget — escalating")
                .arg(name, secondsText(timeout)));
    }
    if (!child.exited()) {
        child.signalGroup(SIGTERM);
    }
    child.pump(
        Clock::now() + killGrace, [&] { return child.exited(); }, nothing);
    if (!child.exited() && child.pid() > 0) {
        Logger::analysis().error(
            QStringLiteral("BoundedProcess: SIGTERM ignored after %1s — sending SIGKILL to pid %2")
                .arg(secondsText(killGrace))
                .arg(child.pid()));
        child.signalGroup(SIGKILL);
        child.pump(
            Clock::now() + killGrace, [&] { return child.exited(); }, nothing);
    }
    child.finishDrain(Clock::now() + kDrainCap);
    if (cancelled) {
        return fail(cancellationError());
    }
    BoundedProcessResult result;
    result.ending = BoundedProcessResult::Ending::TimedOut;
    result.standardOutput = child.takeStdout();
    result.standardError = child.takeStderr();
    return result;
}

}  // namespace quelto::import
