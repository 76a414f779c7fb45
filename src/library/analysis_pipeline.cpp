/*
 * Runs one track's analysis on a staged copy of its file and returns the results or the error that
 * ended the run. runStagedAnalysis follows the bookmark, has the copy made, reads its facts and
 * passes its path to runAnalysisPipeline, which makes one analyser call and sorts the answer into
 * the required loudness and the optional rest. AnalysisServices::system binds these steps to real
 * objects. storedBpm and describeFile work on values bound for the row and are not called by the
 * run itself.
 */
#include "library/analysis_pipeline.h"

#include <cmath>
#include <memory>

#include "platform/logger.h"
#include "import/staging.h"
#include "library/library_texts.h"
#include "platform/values.h"

namespace quelto::library {

using analysis::AnalysisError;

namespace {

// Lifts the narrower loudness variant into the run's variant. An alternative added to
// LoudnessError needs a branch here, or std::get throws.
AnalysisRunError fromLoudnessError(const analysis::LoudnessError& error)
{
    if (const auto* analysisError = std::get_if<AnalysisError>(&error)) {
        return *analysisError;
    }
    return std::get<Error>(error);
}

// The real services of one analysis, owned together: the track analysis holds the other two
// by reference.
struct SystemAnalysis {
    explicit SystemAnalysis(const QString& ffmpegPath) : loudness(ffmpegPath) {}

    analysis::LoudnessService loudness;
    analysis::SoundAnalysisService sound;
    // Has to stay the last member: the services it refers to are then built before it and
    // destroyed after it. A copy of this struct would still refer to the first one's services, so
    // system() builds it in place.
    analysis::TrackAnalysis track{loudness, sound};
};

}  // namespace

AnalysisServices AnalysisServices::system(const QString& ffmpegPath, const QString& stagingFolder,
                                          import::StagingMethod method)
{
    // Held by shared_ptr because std::function copies what it holds: copies of AnalysisServices
    // share these objects, and the last one frees them.
    auto resolver = std::make_shared<import::BookmarkResolver>();
    auto staging = std::make_shared<import::StagingCopies>(stagingFolder, method);
    auto engine = std::make_shared<SystemAnalysis>(ffmpegPath);

    AnalysisServices services;
    services.resolveBookmark = [resolver](const std::optional<QByteArray>& bookmark,
                                          const QString& storedPath) {
        return resolver->resolve(bookmark, storedPath);
    };
    services.withStagingCopy =
        [staging](const QString& source,
                  const std::function<void(const QString&)>& use) -> std::optional<Error> {
        // `use` returns nothing, so this run reports only staging errors; the outcome of the
        // analysis has to leave through what `use` captures.
        const Result<void> run =
            staging->withStagingCopy<void>(source, [&](const QString& copy) -> Result<void> {
                use(copy);
                return {};
            });
        if (!run) {
            return run.error();
        }
        return std::nullopt;
    };
    services.readFileFacts = [](const QString& path, const CancelToken& cancel) {
        return import::readFileFacts(path, cancel);
    };
    services.analyseFile = [engine](const analysis::TrackAnalysisRequest& request,
                                    const CancelToken& cancel) {
        return engine->track.run(request, cancel);
    };
    return services;
}

std::optional<double> storedBpm(std::optional<double> detected)
{
    // Written as !(x > 0) so that NaN, which fails every comparison, is refused too; isfinite then
    // stops infinity. A detected 127.5 is stored as 128.
    if (!detected || !(*detected > 0) || !std::isfinite(*detected)) {
        return std::nullopt;
    }
    return std::round(*detected);  // halves away from zero
}

bool describeFile(storage::Track& row, const import::FileFacts& file)
{
    const import::FileFingerprint& print = file.fingerprint;
    // Hash and size must both match for the content to count as the same.
    if (row.fileHash == print.hash && row.fileSize == print.size) {
        return false;
    }
    row.fileHash = print.hash;
    row.fileSize = print.size;
    // Overwritten even when the new length is absent, so the row does not keep the length of the
    // replaced file.
    row.durationSeconds = file.durationSeconds;
    return true;
}

AnalysisRunResult runAnalysisPipeline(const AnalysisServices& services, const QString& path,
                                      const storage::Track& track,
                                      std::optional<double> durationSeconds,
                                      const CancelToken& cancel)
{
    analysis::TrackAnalysisRequest request;
    request.path = path;
    request.durationHint = durationSeconds;
    // A track that already has a BPM skips tempo detection, and its result then carries no
    // detected tempo.
    request.detectTempoKey = !track.bpm.has_value();
    const analysis::TrackAnalysisResult sound = services.analyseFile(request, cancel);
    // Loudness is the one part the run cannot do without; the reads below are logged when they
    // fail and leave their field empty.
    if (!sound.loudness) {
        return fail(fromLoudnessError(sound.loudness.error()));
    }
    // A stop of the queue cancels the one decode pass of all three reads; none of this run's
    // results is kept then. A read that overran its own budget is no cancellation of the run.
    if (cancel.isCancelled()) {
        return fail(AnalysisRunError(AnalysisError::cancelled()));
    }

    AnalysisPipelineResult result;
    result.outcome = *sound.loudness;
    const Logger& log = Logger::analysis();
    if (sound.waveform) {
        result.peaks = *sound.waveform;
    } else {
        log.error(texts::kLogWaveformSkipped.arg(sound.waveform.error().describe()));
    }
    if (sound.spectrum) {
        result.bands = *sound.spectrum;
    } else {
        log.error(texts::kLogSpectrumSkipped.arg(sound.spectrum.error().describe()));
    }
    // There are two layers: the outer one is empty when there is no tempo read to take or log, the
    // inner one holds the result or its error.
    if (sound.tempoKey) {
        if (*sound.tempoKey) {
            const analysis::TempoKeyResult& tempo = **sound.tempoKey;
            // A window without rhythm (silence) gives no tempo; any other tempo is stored,
            // also one whose confidence is 0 for want of a rival lag (low sample rates).
            result.detectedBpm = tempo.bpm;
        } else {
            log.error(texts::kLogTempoSkipped.arg(analysis::describe(sound.tempoKey->error())));
        }
    }
    return result;
}

AnalysisRunResult runStagedAnalysis(
    const AnalysisServices& services, const storage::Track& track,
    const std::optional<QByteArray>& bookmark,
    const std::function<void(const QByteArray&)>& persistRefreshedBookmark,
    const CancelToken& cancel)
{
    const auto resolved = services.resolveBookmark(bookmark, track.filePath);
    if (!resolved) {
        return fail(AnalysisRunError(resolved.error()));
    }
    // Handed over before the copy is made, so a refreshed bookmark is kept even if the run fails
    // or is cancelled later. The callback may be empty.
    if (resolved->refreshedBookmark && persistRefreshedBookmark) {
        persistRefreshedBookmark(*resolved->refreshedBookmark);
    }
    // Spares a stopped run the cost of copying the file.
    if (cancel.isCancelled()) {
        return fail(AnalysisRunError(AnalysisError::cancelled()));
    }

    // Filled by the callback below, and still empty afterwards if the copy could not be made.
    std::optional<AnalysisRunResult> result;
    const std::optional<Error> copyError =
        services.withStagingCopy(resolved->path, [&](const QString& copy) {
            // The file as it was staged: a replaced file's own length times its run.
            std::optional<import::FileFacts> facts;
            if (services.readFileFacts) {
                if (Result<import::FileFacts> read = services.readFileFacts(copy, cancel)) {
                    facts = *std::move(read);
                }
            }
            // If the row says 180 seconds and the copy reads 240, the run is timed by 240; when
            // the facts cannot be read, the 180 stands in.
            const std::optional<double> length =
                facts && facts->durationSeconds ? facts->durationSeconds : track.durationSeconds;
            result = runAnalysisPipeline(services, copy, track, length, cancel);
            if (*result) {
                (*result)->file = std::move(facts);
            } else {
                nameSourceFile(result->error(), copy, resolved->path);  // not the copy, gone next
            }
        });
    // A stop of the queue is a cancellation, whatever became of the file meanwhile.
    if (result && !*result && cancel.isCancelled()) {
        return std::move(*result);
    }
    // Comes before the result is used: after a failed copy there is none, and after a change
    // during the read even a successful one may mix two versions of the file.
    if (copyError) {
        return fail(AnalysisRunError(*copyError));
    }
    Q_ASSERT(result.has_value());
    return std::move(*result);
}

}  // namespace quelto::library
