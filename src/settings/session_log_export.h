#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/result.h"

// The export of this run's log for a support request: the session log file's entries of the
// program's own subsystem, one text line each.
namespace quelto::settings {

// How far back the export reaches.
inline constexpr double kSessionLogWindowSeconds = 86400;

// The written file when nothing was selected.
inline constexpr QStringView kNoSessionLogEntries = u"(no log entries yet for this session)";

// Five characters: "DEBUG", "INFO ", "NOTE " (default), "ERROR", "FAULT"; anything else an en
// dash and four spaces.
QString sessionLogLevelWord(const QString& level);

// The entries of the session log file at `path` written in the `seconds` before `now`, oldest
// first, as "<time> [<LEVEL>] <category>: <message>" (UTC with milliseconds; the message as
// written, line breaks included). Lines that are not entries of this program are skipped. Fails
// when the file cannot be read.
Result<QStringList> readSessionLog(const QString& path, const QDateTime& now, double seconds);

// The lines joined with line feeds, nothing after the last; the placeholder for none.
QString sessionLogText(const QStringList& lines);

// "quelto-log-<seconds since 1970>.txt".
QString defaultLogFileName(const QDateTime& now);

// Writes `text` as UTF-8 to `path` through a temporary file that replaces it only when complete,
// so an existing file stays as it was on failure.
Result<void> writeTextFileAtomically(const QString& path, const QString& text);

}  // namespace quelto::settings
