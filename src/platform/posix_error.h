#pragma once

#include <QString>

#include "platform/result.h"

namespace quelto {

// Errors of system calls keep errno as their code, so callers can tell a permission denial
// (EACCES, EPERM) or a missing file (ENOENT) from other failures.
inline const QString kPosixErrorDomain = QStringLiteral("posix");

// "<context>: <system text for errnum>"; the context names what was attempted and on what.
Error posixError(int errnum, const QString& context);

bool isPosixError(const Error& error, int errnum);

}  // namespace quelto
