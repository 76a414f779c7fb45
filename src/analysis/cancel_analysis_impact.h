#pragma once

#include <QtGlobal>

namespace quelto::analysis {

// What cancelling the analysis would do: live pending or running tracks that go back to
// completed (they have loudness results), become failed (tried before, or carrying user data:
// submissions, playlist entries, tags, a rating, notes) or are removed (fresh imports without
// any of that).
struct CancelAnalysisImpact {
    qint64 toRevertCompleted = 0;
    qint64 toRevertFailed = 0;
    qint64 toDelete = 0;

    qint64 total() const { return toRevertCompleted + toRevertFailed + toDelete; }
    friend bool operator==(const CancelAnalysisImpact&, const CancelAnalysisImpact&) = default;
};

}  // namespace quelto::analysis
