#pragma once

#include <exception>
#include <system_error>

#include <QString>

#include "platform/result.h"

namespace SQLite {
class Exception;
}

// The two kinds of failure the library database reports, told apart by Error::domain:
//
//  - kSqliteDomain: the database engine failed. Error::code is the extended SQLite result code
//    (SQLITE_NOTADB = 26, SQLITE_IOERR_READ = 266...); primarySqliteCode() gives its low 8 bits.
//  - kFileDomain: a file operation on the library folder failed. Error::code is a FileErrorCode.
//
// The recovery screen classifies by exactly these two fields.
namespace quelto::storage {

inline const QString kSqliteDomain = QStringLiteral("sqlite");
inline const QString kFileDomain = QStringLiteral("file");

// Stored in Error::code for kFileDomain errors.
enum class FileErrorCode : int {
    Other = 0,
    PermissionDenied = 1,  // EACCES, EPERM, EROFS
    OutOfSpace = 2,        // ENOSPC, EDQUOT
    NotFound = 3,          // ENOENT, ENOTDIR
};

// SQLite result codes used outside the engine itself.
inline constexpr int kSqliteError = 1;          // SQLITE_ERROR
inline constexpr int kSqliteBusy = 5;           // SQLITE_BUSY
inline constexpr int kSqliteLocked = 6;         // SQLITE_LOCKED
inline constexpr int kSqliteForeignKey = 787;   // SQLITE_CONSTRAINT_FOREIGNKEY

Error sqliteError(int extendedCode, const QString& message);
Error sqliteError(const SQLite::Exception& exception);
// Any exception escaping database work: SQLite's keep their code, others become SQLITE_ERROR.
Error errorFromException(const std::exception& exception);

// "<what> “<path>”: <system message>", classified by the error code's errno value.
Error fileError(const std::error_code& code, const QString& what, const QString& path);
FileErrorCode classifyErrno(int errnoValue);

bool isSqliteError(const Error& error);
// The primary result code (low 8 bits) of a kSqliteDomain error; 0 for other errors.
int primarySqliteCode(const Error& error);
// A write kept out by a lock that another connection or process holds (SQLITE_BUSY or
// SQLITE_LOCKED): the same write may get through later.
bool isLockError(const Error& error);

}  // namespace quelto::storage
