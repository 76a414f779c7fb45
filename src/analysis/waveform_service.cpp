/*
 * Turns an audio file into waveform peak bytes by running one analyzer through a decode pass. The
 * blocking call builds a fresh job for each request, hands its slot to the pass and has the job
 * read the report into bytes or an error. The queued call runs the same path later on the
 * service's thread and answers by signal.
 */
#include "analysis/waveform_service.h"

#include <QMetaObject>
#include <QThread>

#include "analysis/analysis_metatypes.h"
#include "platform/logger.h"

namespace quelto::analysis {

namespace {

const QString kServiceName = QStringLiteral("WaveformService");

}  // namespace

WaveformJob::WaveformJob(int count, TimeLimit limit)
    : SoundJob(std::make_shared<WaveformAnalyzer>(count), limit, kServiceName)
{
}

WaveformOutcome WaveformJob::outcome(const PassReport& report, std::size_t slotIndex,
                                     QStringList* held) const
{
    // The pass's own failure comes first, so missing peaks below mean a pass that reported none
    // for this slot.
    if (auto failed = failure(report, slotIndex, held)) {
        return fail(*failed);
    }
    const auto& peaks = analyzer().peaks();
    if (!peaks) {
        // No slices: the stream has no sample rate, or it stated no length and a read error
        // kept the pass from learning it.
        const QString why = QStringLiteral("unknown duration");
        logSoundError(held, kServiceName + QStringLiteral(": decoder failed to start — ") + why);
        return fail(WaveformError{WaveformError::Code::ReaderFailed, 0, why});
    }
    // Copies the bytes, so the result does not depend on the analyzer's lifetime.
    return QByteArray(reinterpret_cast<const char*>(peaks->data()),
                      static_cast<qsizetype>(peaks->size()));
}

WaveformService::WaveformService(QObject* parent)
    : WaveformService(DecodePass(), kTimeLimit, parent)
{
}

WaveformService::WaveformService(DecodePass pass, TimeLimit limit, QObject* parent)
    : QObject(parent), m_pass(std::move(pass)), m_limit(limit)
{
    registerAnalysisMetaTypes();
}

WaveformOutcome WaveformService::peaks(const QString& path, int count,
                                       const CancelToken& cancel) const
{
    if (count < 1) {
        return fail(WaveformError{WaveformError::Code::InvalidRequest, 0,
                                  QStringLiteral("peak count %1").arg(count)});
    }
    const WaveformJob job(count, m_limit);
    const PassReport report = m_pass.run(path, {job.slot()}, cancel);
    // Index 0, because this job's slot is the only one in the list given to the pass.
    return job.outcome(report, 0);
}

quint64 WaveformService::requestPeaks(const QString& path, int count, const CancelToken& cancel)
{
    // Returns the value before the increment: the first request gets 1, the next 2, even when
    // threads ask at once.
    const quint64 id = m_nextRequest.fetch_add(1);
    // Queued even for a caller on the service's own thread, which therefore holds the id before
    // peaksFinished comes.
    QMetaObject::invokeMethod(
        this,
        [this, id, path, count, cancel] {
            Q_ASSERT(QThread::currentThread() == thread());
            Q_EMIT peaksFinished(id, path, peaks(path, count, cancel));
        },
        Qt::QueuedConnection);
    return id;
}

}  // namespace quelto::analysis
