#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <QString>
#include <QStringView>

namespace quelto::analysis {

// Where a track stands in analysis. Stored in tracks.analysis_status as its text; the stored
// texts never change, since existing libraries hold them.
enum class AnalysisStatus { Pending, Running, Completed, Failed, Unreachable };

inline constexpr std::array<AnalysisStatus, 5> kAllAnalysisStatuses = {
    AnalysisStatus::Pending, AnalysisStatus::Running, AnalysisStatus::Completed,
    AnalysisStatus::Failed, AnalysisStatus::Unreachable,
};

// "pending", "running", "completed", "failed", "unreachable".
QString analysisStatusText(AnalysisStatus status);

// The status whose text equals `text` exactly, or nullopt.
std::optional<AnalysisStatus> analysisStatusFromText(QStringView text);

// How a stored value reads: a known text gives its status; anything else (another text,
// NULL, a number, bytes that are not UTF-8) gives Pending. Never fails.
AnalysisStatus analysisStatusFromStored(const std::optional<QString>& storedText);

inline size_t qHash(AnalysisStatus status, size_t seed = 0) noexcept
{
    return static_cast<size_t>(status) ^ seed;
}

}  // namespace quelto::analysis
