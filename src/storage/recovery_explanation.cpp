/*
 * Turns a failed library open into the texts of the recovery screen. explainRecovery branches on
 * the error's domain, then its code, and passes engine errors on to explainDatabaseError. No state
 * is kept, and unmatched input ends in a generic text without advice.
 */
#include "storage/recovery_explanation.h"

#include "storage/recovery_texts.h"
#include "storage/storage_error.h"

namespace quelto::storage {

namespace {

// SQLite primary result codes the screen tells apart.
constexpr int kSqlitePerm = 3;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADb = 26;

}  // namespace

// Expects a code already reduced to its low 8 bits: 778 (10 + 3 * 256) would match no case, while
// its primary code 10 gives the disk error.
RecoveryExplanation explainDatabaseError(int primaryCode)
{
    switch (primaryCode) {
        case kSqliteCorrupt:
        case kSqliteNotADb:
            return {texts::kCorruptedTitle, texts::kCorruptedDetail, texts::kCorruptedAdvice};
        case kSqlitePerm:
        case kSqliteReadOnly:
            return {texts::kPermissionTitle, texts::kPermissionDatabaseDetail,
                    texts::kPermissionDatabaseAdvice};
        case kSqliteBusy:
        case kSqliteLocked:
            return {texts::kLockedTitle, texts::kLockedDetail, texts::kLockedAdvice, false};
        case kSqliteFull:
            return {texts::kDiskFullTitle, texts::kDiskFullDatabaseDetail,
                    texts::kDiskFullDatabaseAdvice};
        case kSqliteIoErr:
        case kSqliteCantOpen:
            return {texts::kDiskErrorTitle, texts::kDiskErrorDetail, texts::kDiskErrorAdvice};
        default:
            return {texts::kUnableTitle, texts::kUnableDatabaseDetail, std::nullopt};
    }
}

RecoveryExplanation explainRecovery(const Error& error)
{
    if (isSqliteError(error)) {
        return explainDatabaseError(primarySqliteCode(error));
    }
    // Code numbers mean something only within their domain, so this test must come before the cast
    // to FileErrorCode.
    if (error.domain != kFileDomain) {
        return {texts::kUnableTitle, texts::kUnableOtherDetail, std::nullopt};
    }
    switch (static_cast<FileErrorCode>(error.code)) {
        case FileErrorCode::PermissionDenied:
            return {texts::kPermissionTitle, texts::kPermissionFolderDetail,
                    texts::kPermissionFolderAdvice};
        case FileErrorCode::OutOfSpace:
            return {texts::kDiskFullTitle, texts::kDiskFullFolderDetail,
                    texts::kDiskFullFolderAdvice};
        // These leave the switch for the generic folder text, as does a number that matches no
        // case.
        case FileErrorCode::NotFound:
        case FileErrorCode::Other:
            break;
    }
    return {texts::kUnableTitle, texts::kUnableFolderDetail, std::nullopt};
}

QString technicalDetails(const Error& error)
{
    // Trimming is for the test only; a message with visible text is returned unchanged.
    if (!error.message.trimmed().isEmpty()) {
        return error.message;
    }
    // Domain "record" with code 4 gives "record error 4".
    return QStringLiteral("%1 error %2")
        .arg(error.domain.isEmpty() ? QStringLiteral("unknown") : error.domain)
        .arg(error.code);
}

}  // namespace quelto::storage
