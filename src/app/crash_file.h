#pragma once

#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

// The crash file: what a fatal signal leaves behind for the next launch to report. The signal
// handler may only use async-signal-safe calls, so everything it needs is prepared up front in
// a CrashFileTarget and the file is a few "key value" lines:
//   quelto-crash 1
//   signal 11
//   time 1767225600
//   pid 4242
//   release 0.1.0 (1)
//   executable /usr/bin/quelto
// It is written as "<dir>/crash-<pid>.tmp" and renamed to "<dir>/crash-<pid>.crash" when
// complete, so a reader never sees half a file.
namespace quelto::app {

struct CrashFileTarget {
    char directory[1024] = {};
    char release[128] = {};
    char executable[1024] = {};
};

// Fills target; false when a text does not fit (the directory must fit whole, the release and
// executable are cut). Line breaks in texts become blanks.
bool prepareCrashFileTarget(CrashFileTarget& target, const QString& directory,
                            const QString& release, const QString& executable);

// Async-signal-safe: open, write, close and rename only, no allocation. Returns false when the
// file could not be written.
bool writeCrashFile(const CrashFileTarget& target, int signalNumber, std::int64_t unixTime,
                    std::int64_t pid) noexcept;

// Installs the fatal-signal handler (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) that writes a
// crash file into directory and then hands the signal to the handler that was there before.
// Call once, on the main thread; later calls only update the target. False when the directory
// cannot be created or its path is too long.
bool installCrashHandler(const QString& directory, const QString& release);

struct CrashRecord {
    int signalNumber = 0;
    QDateTime time;  // UTC
    std::int64_t pid = 0;
    QString release;
    QString executable;
};

// nullopt for a file that is missing, unreadable or not a complete crash file.
std::optional<CrashRecord> readCrashFile(const QString& path);
// The complete crash files of directory, oldest first.
QStringList pendingCrashFiles(const QString& directory);
// Removes the ".tmp" files a handler left half-written.
void removeUnfinishedCrashFiles(const QString& directory);
// "SIGSEGV" for 11; "signal 42" for a number without a name here.
QString signalName(int signalNumber);

}  // namespace quelto::app
