/*
 * Checks how a storage error is turned into the title, detail and optional advice shown to the
 * user, and into the one-line technical text. A table pairs errors from the SQLite, file and
 * unknown domains with the texts expected for them, and a single loop runs explainRecovery on
 * every row. The other tests pin some exact wordings and the format of technicalDetails.
 */
#include "storage/recovery_explanation.h"

#include <gtest/gtest.h>

#include "storage/recovery_texts.h"
#include "storage/storage_error.h"

namespace quelto::storage {
namespace {

// Builds an error in the file domain. The message is the same for each code, so folder cases can
// differ in their explanation only through the code.
Error fileDomainError(FileErrorCode code)
{
    // Error keeps its code as a plain int shared by all domains, so the enum value has to be cast.
    // A number means nothing without the domain beside it.
    return Error{kFileDomain, static_cast<int>(code), QStringLiteral("Cannot create folder"),
                 false};
}

struct ExplanationCase {
    const char* name;
    Error error;
    QString title;
    QString detail;
    // Empty in the rows that expect kUnableTitle: the generic explanation offers no advice, and
    // the test requires it to be absent.
    std::optional<QString> advice;
};

TEST(RecoveryExplanation, ClassifiesByDomainAndCode)
{
    // Extended SQLite codes carry the primary code in their low byte: 267 is 11 + 256, so it must
    // read as corruption (11), and 266 is 10 + 256, so it must read as an I/O error (10).
    // Disk-full and permission rows share a title between the engine and folder domains but differ
    // in detail and advice, so a new row needs the right variant.
    const ExplanationCase cases[] = {
        {"not a database", sqliteError(26, QStringLiteral("file is not a database")),
         texts::kCorruptedTitle, texts::kCorruptedDetail, texts::kCorruptedAdvice},
        {"corrupt, extended code 267", sqliteError(267, QStringLiteral("vtab")),
         texts::kCorruptedTitle, texts::kCorruptedDetail, texts::kCorruptedAdvice},
        {"busy: another process holds the library", sqliteError(kSqliteBusy, {}),
         texts::kLockedTitle, texts::kLockedDetail, texts::kLockedAdvice},
        {"locked", sqliteError(6, {}), texts::kLockedTitle, texts::kLockedDetail,
         texts::kLockedAdvice},
        {"engine permission", sqliteError(3, {}), texts::kPermissionTitle,
         texts::kPermissionDatabaseDetail, texts::kPermissionDatabaseAdvice},
        {"read-only database", sqliteError(8, {}), texts::kPermissionTitle,
         texts::kPermissionDatabaseDetail, texts::kPermissionDatabaseAdvice},
        {"engine disk full", sqliteError(13, {}), texts::kDiskFullTitle,
         texts::kDiskFullDatabaseDetail, texts::kDiskFullDatabaseAdvice},
        {"read error, extended code 266", sqliteError(266, {}), texts::kDiskErrorTitle,
         texts::kDiskErrorDetail, texts::kDiskErrorAdvice},
        {"cannot open", sqliteError(14, {}), texts::kDiskErrorTitle, texts::kDiskErrorDetail,
         texts::kDiskErrorAdvice},
        {"other engine error", sqliteError(kSqliteError, {}), texts::kUnableTitle,
         texts::kUnableDatabaseDetail, std::nullopt},
        {"folder permission denied", fileDomainError(FileErrorCode::PermissionDenied),
         texts::kPermissionTitle, texts::kPermissionFolderDetail, texts::kPermissionFolderAdvice},
        {"folder disk full", fileDomainError(FileErrorCode::OutOfSpace), texts::kDiskFullTitle,
         texts::kDiskFullFolderDetail, texts::kDiskFullFolderAdvice},
        {"folder missing", fileDomainError(FileErrorCode::NotFound), texts::kUnableTitle,
         texts::kUnableFolderDetail, std::nullopt},
        {"other folder error", fileDomainError(FileErrorCode::Other), texts::kUnableTitle,
         texts::kUnableFolderDetail, std::nullopt},
        // An unknown domain is generic whatever its code, even one that reads like SQLite's.
        {"other domain", Error{QStringLiteral("posix"), 26, QStringLiteral("x"), false},
         texts::kUnableTitle, texts::kUnableOtherDetail, std::nullopt},
    };
    for (const ExplanationCase& c : cases) {
        // Adds the row's name to any failure below, since the line number is the same for all
        // rows.
        SCOPED_TRACE(c.name);
        const RecoveryExplanation explanation = explainRecovery(c.error);
        // EXPECT rather than ASSERT lets the remaining fields and rows still be checked after a
        // mismatch.
        EXPECT_EQ(explanation.title, c.title);
        EXPECT_EQ(explanation.detail, c.detail);
        EXPECT_EQ(explanation.advice, c.advice);
        // Built while the screen draws: the same error always explains the same way.
        EXPECT_EQ(explainRecovery(c.error), explanation);
    }
}

TEST(RecoveryExplanation, TextsUseThisPlatformsWords)
{
    // Spelled out in full because the table above compares constants with themselves and would not
    // notice a change of wording.
    EXPECT_EQ(texts::kCorruptedAdvice,
              QStringLiteral("Use Show in File Manager to back up the file first, then Reset "
                             "Local Library to start fresh."));
    EXPECT_EQ(texts::kDiskErrorAdvice,
              QStringLiteral("Check the disk for errors in Disks, then click Retry."));
    // U+2013 is an en dash; a plain hyphen in the text would fail here.
    EXPECT_TRUE(texts::kLockedDetail.contains(QStringLiteral(" \u2013 possibly")));
    // U+2026 is the single ellipsis character, so a label ending in three dots does not match.
    EXPECT_TRUE(texts::kResetLocalLibrary.endsWith(QChar(0x2026)));
}

TEST(RecoveryExplanation, TechnicalDetailsAreTheMessageOrTheDomainAndCode)
{
    // With a message present, the code follows it in parentheses.
    EXPECT_EQ(technicalDetails(sqliteError(26, QStringLiteral("file is not a database"))),
              QStringLiteral("file is not a database (SQLite code 26)"));
    // With an empty message there is nothing to quote, so the domain and code stand alone: "file"
    // and 2 give "file error 2".
    EXPECT_EQ(technicalDetails(Error{QStringLiteral("file"), 2, QString(), false}),
              QStringLiteral("file error 2"));
}

}  // namespace
}  // namespace quelto::storage
