/*
 * Maps analysis states to their stored texts and back. Reading compares against the same function
 * that produces the texts, so the two directions cannot drift apart.
 */
#include "values/analysis_status.h"

namespace quelto::analysis {

QString analysisStatusText(AnalysisStatus status)
{
    switch (status) {
    case AnalysisStatus::Pending:
        return QStringLiteral("pending");
    case AnalysisStatus::Running:
        return QStringLiteral("running");
    case AnalysisStatus::Completed:
        return QStringLiteral("completed");
    case AnalysisStatus::Failed:
        return QStringLiteral("failed");
    case AnalysisStatus::Unreachable:
        return QStringLiteral("unreachable");
    }
    return QStringLiteral("pending");
}

std::optional<AnalysisStatus> analysisStatusFromText(QStringView text)
{
    // An enumerator left out of this array would not be found here, and its stored text would read
    // back as Pending. The match is case-sensitive: "Failed" gives nullopt.
    for (AnalysisStatus status : kAllAnalysisStatuses) {
        if (text == analysisStatusText(status)) {
            return status;
        }
    }
    return std::nullopt;
}

AnalysisStatus analysisStatusFromStored(const std::optional<QString>& storedText)
{
    if (!storedText) {
        return AnalysisStatus::Pending;
    }
    return analysisStatusFromText(*storedText).value_or(AnalysisStatus::Pending);
}

}  // namespace quelto::analysis
