#pragma once

#include <QtGlobal>

namespace quelto::analysis {

// What cancelling the analysis would do to the live pending or running tracks: they go back to
// completed (they have loudness results), are kept as failed (or unreachable, where their file
// is missing) or are removed. Only fresh imports are removed: tracks imported and never listed,
// never tried, and carrying nothing the user made (submissions, playlist entries, tags, a
// rating, notes). A track that was ever completed, failed or unreachable is always kept.
struct CancelAnalysisImpact {
    qint64 toRevertCompleted = 0;
    qint64 toRevertFailed = 0;
    qint64 toDelete = 0;

    qint64 total() const { return toRevertCompleted + toRevertFailed + toDelete; }
    friend bool operator==(const CancelAnalysisImpact&, const CancelAnalysisImpact&) = default;
};

}  // namespace quelto::analysis
