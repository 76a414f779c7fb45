#pragma once

#include <QString>

// User-visible texts of the stored records, written as UTF-8.
namespace quelto::storage::texts {

// Shown for a missing tempo or length.
inline const QString kNoValue = QStringLiteral("–");  // U+2013 EN DASH

inline const QString kSubmissionDraft = QStringLiteral("Draft");
inline const QString kSubmissionSubmitted = QStringLiteral("Submitted");
inline const QString kSubmissionResponded = QStringLiteral("Responded");
inline const QString kSubmissionRejected = QStringLiteral("Rejected");
inline const QString kSubmissionAccepted = QStringLiteral("Accepted");
inline const QString kSubmissionReleased = QStringLiteral("Released");

}  // namespace quelto::storage::texts
