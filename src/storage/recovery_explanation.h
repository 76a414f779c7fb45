#pragma once

#include <optional>

#include <QString>

#include "platform/result.h"

namespace quelto::storage {

// What the recovery screen tells the user about a failed library open: a short title, what
// happened, and what to do about it where there is something to do.
struct RecoveryExplanation {
    QString title;
    QString detail;
    std::optional<QString> advice;  // none for the fall-back cases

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
