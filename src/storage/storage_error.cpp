/*
 * Turns SQLite exceptions, other exceptions and system error codes into Error values, and sorts
 * those values again for callers. The domain decides how a code is read: SQLite codes keep their
 * extended form and are reduced to the low 8 bits for comparison, while file errors carry a
 * FileErrorCode.
 */
#include "storage/storage_error.h"

#include <cerrno>

#include <SQLiteCpp/Exception.h>

namespace quelto::storage {

Error sqliteError(int extendedCode, const QString& message)
{
    return Error{kSqliteDomain, extendedCode,
                 QStringLiteral("%1 (SQLite code %2)").arg(message).arg(extendedCode), false};
}

Error sqliteError(const SQLite::Exception& exception)
{
    // The wrapper reports its own misuse (unknown column name...) with code -1.
    int code = exception.getErrorCode();
    if (code <= 0) {
        code = kSqliteError;
    }
    // The extended code comes from the connection and can be stale; keep it only when it
    // refines the primary code of this very failure.
    const int extended = exception.getExtendedErrorCode();
    // For example, 787 & 0xff is 19, so 787 replaces a primary code of 19; if the primary code is
    // 5, a leftover 787 is ignored.
    if (extended > 0 && (extended & 0xff) == code) {
        code = extended;
    }
    return sqliteError(code, QString::fromUtf8(exception.what()));
}

Error errorFromException(const std::exception& exception)
{
    // The parameter is the base class, so the SQLite code can be reached only through this cast.
    if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&exception)) {
        return sqliteError(*sqlite);
    }
    return sqliteError(kSqliteError, QString::fromUtf8(exception.what()));
}

FileErrorCode classifyErrno(int errnoValue)
{
    switch (errnoValue) {
    case EACCES:
    case EPERM:
    case EROFS:
        return FileErrorCode::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return FileErrorCode::OutOfSpace;
    case ENOENT:
    case ENOTDIR:
        return FileErrorCode::NotFound;
    default:
        return FileErrorCode::Other;
    }
}

Error fileError(const std::error_code& code, const QString& what, const QString& path)
{
    // A number from another category has its own meaning and could equal an errno value by chance,
    // so it is not classified.
    const FileErrorCode kind = code.category() == std::generic_category()
                                       || code.category() == std::system_category()
                                   ? classifyErrno(code.value())
                                   : FileErrorCode::Other;
    // The three-argument arg() fills all places in one pass, so a "%1" or "%3" inside a path stays
    // as it is.
    return Error{kFileDomain, static_cast<int>(kind),
                 QStringLiteral("%1 \u201C%2\u201D: %3")
                     .arg(what, path, QString::fromStdString(code.message())),
                 false};
}

bool isSqliteError(const Error& error)
{
    return error.domain == kSqliteDomain;
}

int primarySqliteCode(const Error& error)
{
    // The domain is checked first because a FileErrorCode such as 1 would otherwise read as
    // SQLITE_ERROR.
    return isSqliteError(error) ? (error.code & 0xff) : 0;
}

bool isLockError(const Error& error)
{
    const int code = primarySqliteCode(error);
    // Comparing primary codes also catches extended forms: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5.
    return code == kSqliteBusy || code == kSqliteLocked;
}

}  // namespace quelto::storage
