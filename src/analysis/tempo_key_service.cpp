/*
 * Runs a TempoKeyAnalyzer as the single slot of a decode pass and turns the pass's report into an
 * estimate or a failure. analyze() does this on the calling thread; requestAnalysis() posts the
 * same call to the service's thread and returns the id that analysisFinished will carry. The
 * outcome mapping and the log line are free functions, which TrackAnalysis uses too for a pass
 * with other slots in it.
 */
#include "analysis/tempo_key_service.h"

#include <QMetaObject>
#include <QThread>

#include "platform/logger.h"

namespace quelto::analysis {
namespace {

// The confidences and the offset come in as plain doubles, so they print as numbers even at 0; the
// dash is for an absent tempo.
QString formatted(std::optional<double> value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : QStringLiteral("\u2013");
}

}  // namespace

QString describe(const TempoKeyFailure& failure)
{
    if (const auto* read = std::get_if<SoundReadError>(&failure)) {
        return read->describe();
    }
    switch (std::get<TempoKeyError>(failure)) {
        case TempoKeyError::NoAudio:
            return QStringLiteral("no audio: the stream has no sample rate or no channels");
        case TempoKeyError::DecodeFailed:
            return QStringLiteral("the audio could not be decoded");
        case TempoKeyError::InsufficientAudio:
            // Leaves by the return after the switch, which gives the function a value on every
            // path.
            break;
    }
    return QStringLiteral("too little audio (4 seconds or less)");
}

Error toError(const TempoKeyFailure& failure)
{
    const QString domain = QString::fromLatin1(kTempoKeyErrorDomain);
    if (const auto* read = std::get_if<SoundReadError>(&failure)) {
        return read->toError(domain);
    }
    // The enum's position becomes the error code (NoAudio is 0, InsufficientAudio is 2), so
    // reordering TempoKeyError changes the codes.
    return Error{domain, static_cast<int>(std::get<TempoKeyError>(failure)), describe(failure),
                 false};
}

TempoKeyOutcome tempoKeyOutcome(const SlotReport& slot, const std::optional<DecodeError>& passError,
                                const TempoKeyAnalyzer& analyzer)
{
    using Code = SoundReadError::Code;
    const QString detail = passError ? passError->detail : QString();
    switch (slot.outcome) {
        case SlotOutcome::Finished:
            // A read error before both windows were full leaves shorter windows than the file
            // has; an estimate from them would describe some other part of the track.
            if (passError && !analyzer.windowsComplete()) {
                return fail(TempoKeyFailure(SoundReadError{Code::ReaderFailed, 0, detail}));
            }
            // With both windows full, a later decode error no longer matters and the analyzer's
            // own answer counts.
            [[fallthrough]];
        case SlotOutcome::Declined:
            if (!analyzer.result()) {
                return fail(TempoKeyFailure(analyzer.result().error()));
            }
            return *analyzer.result();
        case SlotOutcome::Cancelled:
            return fail(TempoKeyFailure(SoundReadError{Code::Cancelled, 0, {}}));
        case SlotOutcome::TimedOut:  // the detector runs without a time limit
        case SlotOutcome::Failed:
            break;
    }
    // passError may be empty here; the conversion takes the optional as it is.
    return fail(TempoKeyFailure(SoundReadError::fromDecodeError(passError)));
}

QString tempoKeyLogLine(const TempoKeyResult& result, double keyOffsetSeconds)
{
    return QStringLiteral("TempoKey rawBPM=%1 folded=%2 conf=%3 key=%4 keyConf=%5 keyOff=%6s")
        .arg(formatted(result.rawBpm, 2), formatted(result.bpm, 1),
             formatted(result.bpmConfidence, 3),
             result.musicalKey ? QString::fromStdString(*result.musicalKey)
                               : QStringLiteral("\u2013"),
             formatted(result.keyConfidence, 3), formatted(keyOffsetSeconds, 0));
}

TempoKeyService::TempoKeyService(QObject* parent) : TempoKeyService(DecodePass(), parent) {}

TempoKeyService::TempoKeyService(DecodePass pass, QObject* parent)
    : QObject(parent), m_pass(std::move(pass))
{
    // A queued connection copies the outcome into an event, which needs the type registered by
    // this name.
    qRegisterMetaType<TempoKeyOutcome>("quelto::analysis::TempoKeyOutcome");
}

TempoKeyOutcome TempoKeyService::analyze(const QString& path, std::optional<double> bpmHint,
                                         const CancelToken& cancel) const
{
    // Shared with the pass's slot and kept here, because the result and the key offset are read
    // after the run.
    auto analyzer = std::make_shared<TempoKeyAnalyzer>(bpmHint);
    const PassReport report = m_pass.run(path, {PassSlot{analyzer, std::nullopt}}, cancel);
    TempoKeyOutcome outcome = tempoKeyOutcome(report.slots.at(0), report.error, *analyzer);
    if (outcome) {
        Logger::analysis().debug(tempoKeyLogLine(*outcome, analyzer->keyOffsetSeconds()));
    }
    return outcome;
}

quint64 TempoKeyService::requestAnalysis(const QString& path, std::optional<double> bpmHint,
                                         const CancelToken& cancel)
{
    const quint64 id = m_nextRequest.fetch_add(1);
    // Queued even when called from the service's own thread, so the id is returned before the
    // analysis starts. The lambda holds copies because the caller's arguments may be gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, id, path, bpmHint, cancel] {
            Q_ASSERT(QThread::currentThread() == thread());
            Q_EMIT analysisFinished(id, path, analyze(path, bpmHint, cancel));
        },
        Qt::QueuedConnection);
    return id;
}

}  // namespace quelto::analysis
