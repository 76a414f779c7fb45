/*
 * Runs a waveform or spectrum service on a temporary copy of a track that is reached through its
 * bookmark. StagingCopies resolves the bookmark and hands the copy's path to a lambda, which calls
 * the service. Failures from all these layers travel in one variant, which toError() flattens into
 * a plain Error.
 */
#include "import/staged_analysis.h"

namespace quelto::import {

namespace {

// The service's own outcome, with its error widened to a staged-read error.
template <class T>
StagedRead<T> widened(Result<T, analysis::SoundReadError> outcome)
{
    // The two Result types differ in their error, so the outcome is taken apart and rebuilt,
    // moving the value or error instead of copying it.
    if (!outcome) {
        return fail(StagedReadError(std::move(outcome).error()));
    }
    return *std::move(outcome);
}

}  // namespace

Error toError(const StagedReadError& error, const QString& serviceDomain)
{
    if (const auto* bookmark = std::get_if<BookmarkError>(&error)) {
        return bookmark->toError();
    }
    if (const auto* read = std::get_if<analysis::SoundReadError>(&error)) {
        return read->toError(serviceDomain);
    }
    // Only Error is left at this point. A further alternative in the variant needs its own branch
    // above, or std::get throws.
    return std::get<Error>(error);
}

StagedRead<QByteArray> stagedWaveformPeaks(const StagingCopies& copies,
                                           const BookmarkResolver& resolver,
                                           const QByteArray& bookmark,
                                           const analysis::WaveformService& service, int count,
                                           const CancelToken& cancel)
{
    // The result types are spelled out so that the service's failures and those of the staging
    // step share StagedReadError. The service is given the path of the copy, never that of the
    // source.
    return copies.withBookmarkedCopy<QByteArray, StagedReadError>(
        bookmark, resolver,
        [&](const QString& staged) { return widened(service.peaks(staged, count, cancel)); });
}

StagedRead<analysis::BandResult> stagedBandAnalysis(const StagingCopies& copies,
                                                    const BookmarkResolver& resolver,
                                                    const QByteArray& bookmark,
                                                    const analysis::FrequencyService& service,
                                                    const CancelToken& cancel)
{
    // Takes the same route as the waveform read; only the service call and the value type differ.
    return copies.withBookmarkedCopy<analysis::BandResult, StagedReadError>(
        bookmark, resolver,
        [&](const QString& staged) { return widened(service.analyze(staged, cancel)); });
}

}  // namespace quelto::import
