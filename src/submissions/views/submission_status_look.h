#pragma once

#include <QColor>

#include "storage/submission_record.h"
#include "ui/theme.h"

namespace quelto::submissions {

// The colour a status title is shown in: draft secondary text, submitted and responded the
// accent, rejected the error colour, accepted orange, released green.
inline QColor statusColor(const ui::theme::Scheme& scheme, storage::SubmissionStatus status)
{
    using storage::SubmissionStatus;
    switch (status) {
        case SubmissionStatus::Draft:
            return scheme.textSecondary;
        case SubmissionStatus::Submitted:
        case SubmissionStatus::Responded:
            return scheme.accent;
        case SubmissionStatus::Rejected:
            return scheme.error;
        case SubmissionStatus::Accepted:
            return ui::theme::colorOrange();
        case SubmissionStatus::Released:
            return ui::theme::colorGreen();
    }
    return scheme.textPrimary;
}

}  // namespace quelto::submissions
