#pragma once

#include <QByteArray>
#include <variant>

#include "analysis/frequency_service.h"
#include "analysis/waveform_service.h"
#include "import/bookmark_resolver.h"
#include "import/staging.h"
#include "platform/cancel_token.h"
#include "platform/result.h"

namespace quelto::import {

// Why a one-shot staged read gave nothing: the bookmark could not be followed, the staging copy
// could not be made (the system's error), or the service failed on the copy. Each is passed on
// exactly as its layer reported it.
using StagedReadError = std::variant<BookmarkError, Error, analysis::SoundReadError>;

template <class T>
using StagedRead = Result<T, StagedReadError>;

// The generic form for Logger::logError; a service's failure gets `serviceDomain` ("waveform",
// "spectrum") and a cancelled read is marked as a cancellation.
Error toError(const StagedReadError& error, const QString& serviceDomain);

// The waveform peaks of a track reached through its stored bookmark, read from a staging copy
// that is removed afterwards (waveform backfill, the bulk waveform task). Callers pass
// WaveformService::kPeakCount. Blocks the calling thread for the whole read.
[[nodiscard]] StagedRead<QByteArray> stagedWaveformPeaks(const StagingCopies& copies,
                                                         const BookmarkResolver& resolver,
                                                         const QByteArray& bookmark,
                                                         const analysis::WaveformService& service,
                                                         int count, const CancelToken& cancel = {});

// The band spectrum of a track reached through its stored bookmark, read from a staging copy
// (the bulk spectrum task). Blocks the calling thread for the whole read.
[[nodiscard]] StagedRead<analysis::BandResult> stagedBandAnalysis(
    const StagingCopies& copies, const BookmarkResolver& resolver, const QByteArray& bookmark,
    const analysis::FrequencyService& service, const CancelToken& cancel = {});

}  // namespace quelto::import
