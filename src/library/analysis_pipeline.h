#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "analysis/track_analysis.h"
#include "import/bookmark_resolver.h"
#include "import/file_facts.h"
#include "import/staging.h"
#include "library/analysis_failure.h"
#include "platform/cancel_token.h"
#include "platform/result.h"
#include "storage/track_record.h"

namespace quelto::library {

// The services one track's analysis uses, each a blocking call made on the analysis thread.
// Tests hand in fakes; system() wires the real ones.
struct AnalysisServices {
    // Follows a stored bookmark (absent: none stored) to the file, rebuilding it from the stored
    // path when needed.
    std::function<Result<import::ResolveResult, import::BookmarkError>(
        const std::optional<QByteArray>& bookmark, const QString& storedPath)>
        resolveBookmark;
    // Makes a private copy of `source`, calls `use` with the copy's path and removes the copy;
    // returns the copy's error (use is then not called), or import::changedWhileStagedError
    // when the source changed while it was copied or read (use's outcome is then void).
    std::function<std::optional<Error>(const QString& source,
                                       const std::function<void(const QString& copy)>& use)>
        withStagingCopy;
    // The size, partial hash and length of the file at `path`, read as the import reads them.
    // May be empty: the run then leaves the row's facts as they are.
    std::function<Result<import::FileFacts>(const QString& path, const CancelToken& cancel)>
        readFileFacts;
    // The loudness figures (ffmpeg), the waveform peaks, the spectrum and, when asked, tempo and
    // key of one file, each within its own time limit.
    std::function<analysis::TrackAnalysisResult(const analysis::TrackAnalysisRequest& request,
                                                const CancelToken& cancel)>
        analyseFile;

    // A track whose analysis was dropped because its file changed is analysed again once the
    // file has stood still this long: two looks this far apart see the same version.
    std::chrono::milliseconds quietTime{3000};

    // The real services: bookmarks on this system, staging copies in `stagingFolder` (made by
    // `staging`), ffmpeg at `ffmpegPath` (empty when none was found: every loudness run then
    // fails with ffmpegBinaryMissing) beside one decode pass for peaks, spectrum and tempo.
    static AnalysisServices system(
        const QString& ffmpegPath, const QString& stagingFolder = QDir::tempPath(),
        import::StagingMethod staging = import::StagingMethod::LinkWhereItCan);
};

// The results of one analysis of one track.
struct AnalysisPipelineResult {
    analysis::AnalysisOutcome outcome;          // the loudness figures
    std::optional<QByteArray> peaks;            // absent when the waveform could not be read
    std::optional<analysis::BandResult> bands;  // absent when the spectrum could not be read
    std::optional<double> detectedBpm;  // absent when not run, failed, or no tempo was found
    // The file measured, as the import reads a file; absent when its facts could not be read.
    std::optional<import::FileFacts> file;
};

using AnalysisRunResult = Result<AnalysisPipelineResult, AnalysisRunError>;

// Loudness, peaks, spectrum and (only for a track without a BPM) tempo, on the file at
// `path`, whose length `durationSeconds` sets the loudness run's time limit. A loudness error
// ends the run with it; a failed peak, spectrum or tempo read is logged as skipped and its
// result left absent, time-outs included, so a file whose reads keep overrunning still
// completes. A cancellation of `cancel` ends the run with AnalysisError::cancelled. Blocks the
// calling thread.
AnalysisRunResult runAnalysisPipeline(const AnalysisServices& services, const QString& path,
                                      const storage::Track& track,
                                      std::optional<double> durationSeconds,
                                      const CancelToken& cancel);

// Resolves the track's bookmark afresh (a refreshed bookmark goes to `persistRefreshedBookmark`),
// copies the file to a staging copy, reads the copy's facts, runs the pipeline on the copy
// (timed by the length read, else by the row's) and removes the copy. A file that changed
// while it was staged or read ends the run with import::changedWhileStagedError, whatever the
// analysers said, unless the run was cancelled. Blocks the calling thread.
AnalysisRunResult runStagedAnalysis(
    const AnalysisServices& services, const storage::Track& track,
    const std::optional<QByteArray>& bookmark,
    const std::function<void(const QByteArray&)>& persistRefreshedBookmark,
    const CancelToken& cancel);

// Lets the row describe `file`: a file of other content than the row names (another partial hash
// or size) brings its size, hash and length along; the same content keeps the row's length.
// True when the content differed.
bool describeFile(storage::Track& row, const import::FileFacts& file);

using analysis::bandSpectrumText;

// A detected tempo as stored: rounded half away from zero; absent unless above 0.
std::optional<double> storedBpm(std::optional<double> detected);

}  // namespace quelto::library
