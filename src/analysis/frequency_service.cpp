/*
 * Measures a file's low, mid and high band proportions by running a decode pass with a single
 * spectrum analyzer. The blocking call builds a job, runs the pass and lets the job turn the
 * report into bands or an error. The request form queues that same call on the service's own
 * thread and reports through a signal.
 */
#include "analysis/frequency_service.h"

#include <QMetaObject>
#include <QThread>

#include "analysis/analysis_metatypes.h"
#include "platform/logger.h"

namespace quelto::analysis {

namespace {

const QString kServiceName = QStringLiteral("FrequencyService");

QString share(double value) { return QString::number(value, 'f', 3); }

}  // namespace

SpectrumJob::SpectrumJob(TimeLimit limit)
    : SoundJob(std::make_shared<SpectrumAnalyzer>(), limit, kServiceName)
{
}

SpectrumOutcome SpectrumJob::outcome(const PassReport& report, std::size_t slotIndex,
                                     QStringList* held) const
{
    // A failed pass is ruled out first, since the analyzer's result may be read only once its slot
    // has ended properly.
    if (auto failed = failure(report, slotIndex, held)) {
        return fail(*failed);
    }
    const std::optional<BandResult>& result = analyzer().result();
    // A pass can finish and still give no bands, for example when the sound is too short for one
    // complete frame.
    if (!result) {
        const QString why = analyzer().frameCount() == 0 ? QStringLiteral("no complete frame")
                                                         : QStringLiteral("no weighted power");
        logSoundError(held, kServiceName + QStringLiteral(": computation failed — ") + why);
        return fail(FrequencyError{FrequencyError::Code::NoData, 0, why});
    }
    Logger::analysis().debug(QStringLiteral("Band proportions (tilted): L=%1 M=%2 H=%3")
                                 .arg(share(result->low), share(result->mid), share(result->high)));
    return *result;
}

FrequencyService::FrequencyService(QObject* parent)
    : FrequencyService(DecodePass(), kTimeLimit, parent)
{
}

FrequencyService::FrequencyService(DecodePass pass, TimeLimit limit, QObject* parent)
    : QObject(parent), m_pass(std::move(pass)), m_limit(limit)
{
    registerAnalysisMetaTypes();
}

SpectrumOutcome FrequencyService::analyze(const QString& path, const CancelToken& cancel) const
{
    // A new job for each call keeps one analysis's state out of the next; its only slot is index
    // 0.
    const SpectrumJob job(m_limit);
    const PassReport report = m_pass.run(path, {job.slot()}, cancel);
    return job.outcome(report, 0);
}

quint64 FrequencyService::requestAnalysis(const QString& path, const CancelToken& cancel)
{
    const quint64 id = m_nextRequest.fetch_add(1);
    // Queued even when called from the service's own thread, so the caller has the id before the
    // signal comes. The analysis then occupies that thread's event loop until it ends.
    QMetaObject::invokeMethod(
        this,
        [this, id, path, cancel] {
            Q_ASSERT(QThread::currentThread() == thread());
            Q_EMIT analysisFinished(id, path, analyze(path, cancel));
        },
        Qt::QueuedConnection);
    return id;
}

}  // namespace quelto::analysis
