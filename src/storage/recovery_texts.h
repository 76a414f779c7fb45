/*
 * Holds the wording of the recovery screen: first a title, detail and advice for each cause of
 * failure, then the labels of the controls and the reset confirmation. explainDatabaseError and
 * explainRecovery copy the first group into a RecoveryExplanation, sharing a title where the same
 * cause can strike the database file or its folder. The namespace is also used by record_texts.h,
 * so a name must be unique across both headers.
 */
#pragma once

#include <QString>

// Texts of the database recovery screen, written as UTF-8.
namespace quelto::storage::texts {

inline const QString kCorruptedTitle = QStringLiteral("Library File Looks Corrupted");
inline const QString kCorruptedDetail = QStringLiteral(
    "QUELTO couldn't read the library file. This usually happens after an unexpected shutdown, "
    "force-quit, or disk error.");
// The order matters: the reset deletes the library for good, so the backup has to come first. Both
// actions are named as on their buttons, so renaming a button means changing this text too.
inline const QString kCorruptedAdvice = QStringLiteral(
    "Use Show in File Manager to back up the file first, then Reset Local Library to start "
    "fresh.");

inline const QString kPermissionTitle = QStringLiteral("Permission Denied");
inline const QString kPermissionDatabaseDetail = QStringLiteral(
    "QUELTO doesn't have permission to read or write its library file in Application Support.");
inline const QString kPermissionDatabaseAdvice =
    QStringLiteral("Quit any other app that may have the file open, then click Retry.");
// For a file error of the library folder; the database variant above answers the engine's codes 3
// and 8.
inline const QString kPermissionFolderDetail = QStringLiteral(
    "QUELTO doesn't have permission to create or read its library folder in Application "
    "Support.");
inline const QString kPermissionFolderAdvice =
    QStringLiteral("Check the folder's permissions in File Manager, then click Retry.");

// The two dashes are U+2013 with a space on each side.
inline const QString kLockedTitle = QStringLiteral("Library Is Locked");
inline const QString kLockedDetail = QStringLiteral(
    "Another process – possibly a second QUELTO window or a database tool – has the library "
    "open.");
// Names no reset, because this case is returned with offersReset set to false.
inline const QString kLockedAdvice = QStringLiteral("Close other QUELTO windows and click Retry.");
// Why a reset deleted nothing: another QUELTO process holds the library.
inline const QString kLibraryInUseReset = QStringLiteral(
    "The library is open in another QUELTO window. Quit the other QUELTO window first.");

inline const QString kDiskFullTitle = QStringLiteral("Disk Is Full");
inline const QString kDiskFullDatabaseDetail =
    QStringLiteral("There isn't enough free space on your startup disk to open the library.");
inline const QString kDiskFullDatabaseAdvice =
    QStringLiteral("Free up some space, then click Retry.");
// Chosen for FileErrorCode::OutOfSpace, while the database variant answers the engine's code 13.
inline const QString kDiskFullFolderDetail =
    QStringLiteral("There isn't enough free space to create the library file.");
inline const QString kDiskFullFolderAdvice =
    QStringLiteral("Free up some space on your startup disk, then click Retry.");

inline const QString kDiskErrorTitle = QStringLiteral("Disk Error");
// Shown for two engine codes, 10 (I/O error) and 14 (cannot open).
inline const QString kDiskErrorDetail =
    QStringLiteral("The disk returned an I/O error while opening the library.");
inline const QString kDiskErrorAdvice =
    QStringLiteral("Check the disk for errors in Disks, then click Retry.");

inline const QString kUnableTitle = QStringLiteral("Unable to Open Library");
// The three generic details have no matching advice; the explanation carries nullopt instead.
inline const QString kUnableDatabaseDetail =
    QStringLiteral("The database engine couldn't open or migrate the library file.");
inline const QString kUnableFolderDetail =
    QStringLiteral("QUELTO couldn't set up its library folder.");
// For errors whose domain is neither the engine's nor the file domain.
inline const QString kUnableOtherDetail =
    QStringLiteral("Something went wrong while opening the library.");

// The screen's controls and its reset confirmation.
inline const QString kTechnicalDetails = QStringLiteral("Technical details");
inline const QString kRetry = QStringLiteral("Retry");
inline const QString kShowInFileManager = QStringLiteral("Show in File Manager");
// The ellipsis marks that a confirmation follows before anything is deleted.
inline const QString kResetLocalLibrary = QStringLiteral("Reset Local Library…");  // U+2026
inline const QString kQuit = QStringLiteral("Quit");
inline const QString kResetConfirmTitle = QStringLiteral("Reset Local Library?");
inline const QString kResetConfirmMessage = QStringLiteral(
    "This will permanently delete your local library, including all tracks, labels, "
    "submissions, ratings, and notes. Audio files on disk are not affected. This cannot be "
    "undone.");
inline const QString kReset = QStringLiteral("Reset");
inline const QString kCancel = QStringLiteral("Cancel");

}  // namespace quelto::storage::texts
