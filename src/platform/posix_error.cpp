/*
 * Builds and recognises errors that carry an errno value, with the system's own text for it after
 * the caller's context.
 */
#include "platform/posix_error.h"

#include <QtGlobal>

namespace quelto {

Error posixError(int errnum, const QString& context)
{
    return Error{kPosixErrorDomain, errnum,
                 context + QStringLiteral(": ") + qt_error_string(errnum), false};
}

bool isPosixError(const Error& error, int errnum)
{
    return error.domain == kPosixErrorDomain && error.code == errnum;
}

}  // namespace quelto
