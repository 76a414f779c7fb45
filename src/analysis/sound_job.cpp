/*
 * Translates how one slot of a decode pass ended into a read error with a text, and writes the
 * matching log lines. fromPass() looks at the slot first and turns to the pass-wide decode error,
 * through fromDecodeError(), only when the slot itself failed. describe() and toError() then give
 * the error its readable and its generic form.
 */
#include "analysis/sound_job.h"

#include "platform/logger.h"

namespace quelto::analysis {

// A line goes to one place only: a caller that passes a list has to log its lines itself.
void logSoundError(QStringList* held, const QString& line)
{
    if (held) {
        held->append(line);
    } else {
        Logger::analysis().error(line);
    }
}

// The seconds appear only in the timeout text; a detail, when there is one, follows in brackets,
// as in "decoder failed (reason)".
QString SoundReadError::describe() const
{
    QString text;
    switch (code) {
        case Code::Timeout:
            text = QStringLiteral("timed out after %1 s").arg(seconds);
            break;
        case Code::NoAudioTrack:
            text = QStringLiteral("no audio track");
            break;
        case Code::ReaderFailed:
            text = QStringLiteral("decoder failed");
            break;
        case Code::NoData:
            text = QStringLiteral("no data");
            break;
        case Code::Unreadable:
            text = QStringLiteral("file cannot be read");
            break;
        case Code::Cancelled:
            text = QStringLiteral("cancelled");
            break;
        case Code::InvalidRequest:
            text = QStringLiteral("invalid request");
            break;
    }
    return detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')');
}

Error SoundReadError::toError(const QString& domain) const
{
    // The enumerator's number becomes the error code, so renumbering Code changes what is
    // reported. The last field marks a cancellation, so that it can be told from a real failure.
    return Error{domain, static_cast<int>(code), describe(), code == Code::Cancelled};
}

// An empty result means that there is no read error to report, which also covers a slot that
// declined; the caller must still look at what the analyzer produced. An index beyond the report's
// slots throws from at().
std::optional<SoundReadError> SoundReadError::fromPass(const PassReport& report, std::size_t slot,
                                                       const TimeLimit& limit,
                                                       const QString& serviceName,
                                                       QStringList* held)
{
    const SlotReport& outcome = report.slots.at(slot);
    switch (outcome.outcome) {
        case SlotOutcome::Finished:
        case SlotOutcome::Declined:
            return std::nullopt;
        case SlotOutcome::Cancelled:
            // Returned without a log line, unlike a timeout.
            return SoundReadError{Code::Cancelled, 0, {}};
        case SlotOutcome::TimedOut:
            // Counted as a timeout whether or not the read stopped within its grace: a read that
            // only stopped because its budget ran out has not measured the file.
            logSoundError(held, outcome.abandoned
                          ? QStringLiteral("%1: read wedged past %2s budget — abandoning")
                                .arg(serviceName)
                                .arg(limit.budgetSeconds())
                          : QStringLiteral("%1: read exceeded %2s budget — stopped")
                                .arg(serviceName)
                                .arg(limit.budgetSeconds()));
            return SoundReadError{Code::Timeout, limit.budgetSeconds(), {}};
        case SlotOutcome::Failed:
            break;
    }

    // The slot says only that it failed; the cause is held once for the whole pass. Unreadable
    // files and interrupted decodes are returned without a log line.
    SoundReadError failure = fromDecodeError(report.error);
    if (failure.code == Code::NoAudioTrack) {
        logSoundError(held, serviceName + QStringLiteral(": no audio track in asset"));
    } else if (failure.code == Code::ReaderFailed) {
        logSoundError(held,
                      serviceName + QStringLiteral(": decoder failed to start — ") + failure.detail);
    }
    return failure;
}

SoundReadError SoundReadError::fromDecodeError(const std::optional<DecodeError>& error)
{
    const QString detail = error ? error->detail : QString();
    // A missing decode error is treated as DecodeFailed, so a failed slot without a recorded cause
    // becomes ReaderFailed with no detail.
    switch (error ? error->code : DecodeErrorCode::DecodeFailed) {
        case DecodeErrorCode::NoAudioStream:
            return SoundReadError{Code::NoAudioTrack, 0, detail};
        case DecodeErrorCode::OpenFailed:
            return SoundReadError{Code::Unreadable, 0, detail};
        // An interrupted decode counts as a cancellation, so toError() marks it as one.
        case DecodeErrorCode::Interrupted:
            return SoundReadError{Code::Cancelled, 0, detail};
        case DecodeErrorCode::DecoderUnavailable:
        case DecodeErrorCode::DecodeFailed:
            break;
    }
    return SoundReadError{Code::ReaderFailed, 0, detail};
}

}  // namespace quelto::analysis
