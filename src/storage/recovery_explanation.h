#pragma once

#include <QString>
#include <optional>

#include "platform/result.h"

namespace quelto::storage {

// What the recovery screen tells the user about a failed library open: a short title, what
// happened, what to do about it where there is something to do, and whether resetting the
// local library is one of the ways out.
struct RecoveryExplanation {
    QString title;
    QString detail;
    std::optional<QString> advice;  // none for the fall-back cases
    // False when another process has the library open: a reset would delete the files under
    // it, so the screen leaves only Retry, Show in File Manager and Quit.
    bool offersReset = true;

    bool operator==(const RecoveryExplanation&) const = default;
};

// Classifies a failure of the database bootstrap by its own domain and code only (never by an
// error it may wrap): engine errors by their primary SQLite result code, file errors of the
// library folder by their FileErrorCode, anything else as a generic failure. Pure.
RecoveryExplanation explainRecovery(const Error& error);

// The engine branch: a primary SQLite result code (the low 8 bits of an extended code).
RecoveryExplanation explainDatabaseError(int primaryCode);

// The text shown under "Technical details": the error's message, or its domain and code when
// it has none.
QString technicalDetails(const Error& error);

}  // namespace quelto::storage
