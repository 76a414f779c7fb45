/*
 * Records a fatal signal in a small text file and reads such files back later. installCrashHandler
 * does the work that needs Qt or the heap up front, filling g_target with plain character fields.
 * The signal handler then needs only those fields, fixed buffers and system calls to write the
 * file, after which it gives the signal back to its previous owner. The reading side lists
 * finished files, parses them into records and clears away unfinished ones.
 */
#include "app/crash_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "platform/values.h"

namespace quelto::app {

namespace {

// Writer and reader share this line, and readCrashFile rejects a file whose first line differs in
// any way.
constexpr char kMagicLine[] = "quelto-crash 1";
constexpr qint64 kMaxCrashFileSize = 64 * 1024;
constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// A fixed buffer that only copies bytes: usable inside a signal handler.
class SignalSafeText {
public:
    void append(const char* text) noexcept
    {
        for (; *text != '\0'; ++text) {
            // Keeps the last byte for the terminator, so at most 4095 characters fit. That byte is
            // never overwritten and stays zero from initialisation, which is why the early return
            // still leaves terminated text.
            if (m_length + 1 >= sizeof(m_data)) {
                m_overflow = true;
                return;
            }
            m_data[m_length++] = *text;
        }
        m_data[m_length] = '\0';
    }
    void appendInteger(std::int64_t value) noexcept
    {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        // Negates in unsigned arithmetic, since the smallest 64-bit value has no positive
        // counterpart: it becomes 9223372036854775808 without signed overflow.
        auto magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                  : static_cast<std::uint64_t>(value);
        // Runs at least once so that 0 gives "0". Digits come out lowest first, 120 as '0', '2',
        // '1', and the loop below reverses them.
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        char text[26];
        int t = 0;
        if (negative) {
            text[t++] = '-';
        }
        while (n > 0) {
            text[t++] = digits[--n];
        }
        text[t] = '\0';
        append(text);
    }
    void appendLine(const char* key, const char* value) noexcept
    {
        append(key);
        append(" ");
        append(value);
        append("\n");
    }
    void appendLine(const char* key, std::int64_t value) noexcept
    {
        append(key);
        append(" ");
        appendInteger(value);
        append("\n");
    }
    const char* data() const noexcept { return m_data; }
    size_t length() const noexcept { return m_length; }
    bool overflowed() const noexcept { return m_overflow; }

private:
    char m_data[4096] = {};
    size_t m_length = 0;
    bool m_overflow = false;
};

bool writeAll(int fd, const char* data, size_t length) noexcept
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            // A signal interrupted the call before anything was written, so the same bytes are
            // tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // write may take fewer bytes than asked: if 120 of 300 go out, the next round sends the
        // remaining 180.
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Copies text into a fixed field; line breaks become blanks so the file stays line-based.
bool copyField(char* field, size_t size, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('\n', ' ').replace('\r', ' ');
    const bool fits = static_cast<size_t>(bytes.size()) < size;
    // Text that does not fit is cut to leave room for the terminator: a field of 10 holds 9 bytes.
    // The cut counts bytes, so it can fall inside a UTF-8 character.
    const size_t n = fits ? static_cast<size_t>(bytes.size()) : size - 1;
    std::memcpy(field, bytes.constData(), n);
    field[n] = '\0';
    return fits;
}

// Filled before the handlers are installed, because the handler cannot build these texts itself:
// QString and QByteArray allocate, which is not allowed in a signal handler.
CrashFileTarget g_target;
// Former actions, at the same index as their signal in kFatalSignals.
std::array<struct sigaction, kFatalSignals.size()> g_previous{};
std::atomic<bool> g_handling{false};
bool g_installed = false;
// Static because the kernel keeps using this memory after installCrashHandler returns.
alignas(16) char g_alternateStack[64 * 1024];

// The signal is blocked while its own handler runs, so the closing raise stays pending until this
// function returns and then meets the restored action.
void onFatalSignal(int signalNumber, siginfo_t*, void*)
{
    // Only the first fatal signal writes a file. A further one, such as a fault during the write,
    // goes straight to the hand-over.
    if (!g_handling.exchange(true)) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        writeCrashFile(g_target, signalNumber, now.tv_sec, ::getpid());
    }
    // Hand the signal to whoever had it before (the default action ends the process).
    for (size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (kFatalSignals[i] == signalNumber) {
            struct sigaction previous = g_previous[i];
            // An ignored signal would be dropped when raised again and the process would carry on,
            // so ignoring is replaced by the default action. The flag is tested first because
            // sa_handler is meaningful only without SA_SIGINFO.
            if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) {
                previous.sa_handler = SIG_DFL;
            }
            ::sigaction(signalNumber, &previous, nullptr);
        }
    }
    ::raise(signalNumber);
}

}  // namespace

// Fails only for a directory that is too long, since a cut path would name another place; a cut
// release or executable just shortens the report. The file name adds at most 7 + 20 + 6 = 33 bytes
// and a terminator, within the 40 reserved.
bool prepareCrashFileTarget(CrashFileTarget& target, const QString& directory,
                            const QString& release, const QString& executable)
{
    const bool directoryFits = copyField(target.directory, sizeof(target.directory), directory);
    copyField(target.release, sizeof(target.release), release);
    copyField(target.executable, sizeof(target.executable), executable);
    // Room for "/crash-<pid>.crash".
    return directoryFits && std::strlen(target.directory) + 40 < sizeof(target.directory);
}

// Runs inside the signal handler, so it must stay free of heap use, locks and Qt calls. Process
// 812 writes crash-812.tmp and renames it to crash-812.crash. pendingCrashFiles matches only the
// second name, so it does not list a half-written file.
bool writeCrashFile(const CrashFileTarget& target, int signalNumber, std::int64_t unixTime,
                    std::int64_t pid) noexcept
{
    SignalSafeText base;
    base.append(target.directory);
    base.append("/crash-");
    base.appendInteger(pid);
    SignalSafeText temporary;
    temporary.append(base.data());
    temporary.append(".tmp");
    SignalSafeText finished;
    finished.append(base.data());
    finished.append(".crash");
    if (temporary.overflowed() || finished.overflowed()) {
        return false;
    }

    SignalSafeText body;
    body.append(kMagicLine);
    body.append("\n");
    body.appendLine("signal", signalNumber);
    body.appendLine("time", unixTime);
    body.appendLine("pid", pid);
    body.appendLine("release", target.release);
    body.appendLine("executable", target.executable);

    // Truncates a leftover from an earlier process with the same pid. Mode 0600 keeps the file to
    // its owner.
    const int fd = ::open(temporary.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = writeAll(fd, body.data(), body.length());
    // Closes even after a failed write, and counts a failing close as a failed write because some
    // errors are reported only then.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.data());
        return false;
    }
    return ::rename(temporary.data(), finished.data()) == 0;
}

bool installCrashHandler(const QString& directory, const QString& release)
{
    if (!QDir().mkpath(directory)) {
        return false;
    }
    if (!prepareCrashFileTarget(g_target, directory, release,
                                QCoreApplication::applicationFilePath())) {
        return false;
    }
    // A repeated call only refreshes the target. Installing again would store onFatalSignal as its
    // own predecessor in g_previous, and the hand-over would then return to it endlessly.
    if (g_installed) {
        return true;
    }
    // A stack overflow leaves no stack for the handler: give this thread a spare one, unless
    // someone (a sanitizer) already did.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t spare{};
        spare.ss_sp = g_alternateStack;
        spare.ss_size = sizeof(g_alternateStack);
        ::sigaltstack(&spare, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_SIGINFO selects the three-argument handler form. SA_ONSTACK makes it run on the alternate
    // stack, without which a stack overflow could not be recorded.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kFatalSignals.size(); ++i) {
        ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
    g_installed = true;
    return true;
}

std::optional<CrashRecord> readCrashFile(const QString& path)
{
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCrashFileSize) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kMagicLine) {
        return std::nullopt;
    }
    CrashRecord record;
    std::optional<qint64> signalNumber;
    std::optional<qint64> time;
    for (const QByteArray& line : lines) {
        // Splits at the first blank only, so a path such as "/opt/My App/quelto" stays whole. The
        // first line passes through as an unknown key, and the empty piece after the last line
        // break is skipped.
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0) {
            continue;
        }
        const QByteArray key = line.left(blank);
        const QString value = QString::fromUtf8(line.mid(blank + 1));
        if (key == "signal") {
            signalNumber = parseInt(value);
        } else if (key == "time") {
            time = parseInt(value);
        } else if (key == "pid") {
            record.pid = parseInt(value).value_or(0);
        } else if (key == "release") {
            record.release = value;
        } else if (key == "executable") {
            record.executable = value;
        }
    }
    // Signal and time are required, and the signal must lie in 1 to 1024, which also keeps the
    // cast to int exact. A missing pid becomes 0.
    if (!signalNumber || *signalNumber <= 0 || *signalNumber > 1024 || !time) {
        return std::nullopt;
    }
    record.signalNumber = static_cast<int>(*signalNumber);
    record.time = QDateTime::fromSecsSinceEpoch(*time, Qt::UTC);
    return record;
}

QStringList pendingCrashFiles(const QString& directory)
{
    QDir dir(directory);
    // Sorting by time puts the newest first; reversed, the oldest crash leads the list.
    const QStringList names =
        dir.entryList({QStringLiteral("crash-*.crash")}, QDir::Files, QDir::Time | QDir::Reversed);
    QStringList paths;
    for (const QString& name : names) {
        paths.append(dir.filePath(name));
    }
    return paths;
}

void removeUnfinishedCrashFiles(const QString& directory)
{
    QDir dir(directory);
    // A .tmp file remains when the process ended before the rename, so its content may be
    // incomplete.
    for (const QString& name : dir.entryList({QStringLiteral("crash-*.tmp")}, QDir::Files)) {
        dir.remove(name);
    }
}

QString signalName(int signalNumber)
{
    // Keyed by the platform's constants because the numbers differ between systems: SIGBUS is 7 on
    // Linux for x86 and 10 on macOS.
    static const std::pair<int, const char*> kNames[] = {
        {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"},
        {SIGABRT, "SIGABRT"}, {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"},
    };
    for (const auto& [number, name] : kNames) {
        if (number == signalNumber) {
            return QString::fromLatin1(name);
        }
    }
    // Any other number stays readable: 15 gives "signal 15".
    return QStringLiteral("signal ") + QString::number(signalNumber);
}

}  // namespace quelto::app
