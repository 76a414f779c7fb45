#pragma once

#include <QString>
#include <vector>

#include "labels/label_record.h"
#include "storage/submission_record.h"

// What My Tracks' "Sent" column tells about the submissions of one track. Pure functions; any
// thread.
namespace quelto::submissions {

// The live submissions (no deletedAt) whose trackId equals `trackId` exactly, in the given order.
std::vector<storage::Submission> submissionsForTrack(const QString& trackId,
                                                     const std::vector<storage::Submission>& all);

// "<label name> (<raw status>)", the name of the first label with the submission's labelId,
// else "Unknown Label".
QString submissionSummaryLine(const storage::Submission& submission,
                              const std::vector<labels::Label>& labels);

// One line per submission, sorted by code point after canonical composition (capitals before
// lower case, duplicates kept), joined with line feeds. No submissions: the empty text.
QString submissionSummaryText(const std::vector<storage::Submission>& submissions,
                              const std::vector<labels::Label>& labels);

}  // namespace quelto::submissions
