/*
 * Decodes a file once and hands the blocks to several analyzers, each in its own slot of the pass.
 * analyze() builds the slot list, runs the pass and reads each result back by slot position, so
 * the order of the list and the indexes used afterwards must agree. requestAnalysis() wraps the
 * same work in a queued call on the object's thread and answers with a signal.
 */
#include "analysis/sound_analysis_service.h"

#include <QMetaObject>
#include <QThread>

#include "analysis/analysis_metatypes.h"

namespace quelto::analysis {

SoundAnalysisService::SoundAnalysisService(QObject* parent)
    : SoundAnalysisService(DecodePass(), FrequencyService::kTimeLimit, WaveformService::kTimeLimit,
                           parent)
{
}

SoundAnalysisService::SoundAnalysisService(DecodePass pass, TimeLimit spectrumLimit,
                                           TimeLimit waveformLimit, QObject* parent)
    : QObject(parent),
      m_pass(std::move(pass)),
      m_spectrumLimit(spectrumLimit),
      m_waveformLimit(waveformLimit)
{
    // Qt must know the signal's argument types before it can carry them to a receiver on another
    // thread.
    registerAnalysisMetaTypes();
}

SoundAnalysis SoundAnalysisService::analyze(const QString& path, std::vector<PassSlot> extras,
                                            const CancelToken& cancel, SoundErrors errors) const
{
    const WaveformJob waveform(WaveformService::kPeakCount, m_waveformLimit);
    const SpectrumJob spectrum(m_spectrumLimit);
    // Waveform is slot 0 and spectrum slot 1, as read back below; extras follow from slot 2 in the
    // caller's order.
    std::vector<PassSlot> slots{waveform.slot(), spectrum.slot()};
    const std::size_t extrasStart = slots.size();
    slots.insert(slots.end(), std::make_move_iterator(extras.begin()),
                 std::make_move_iterator(extras.end()));

    const PassReport report = m_pass.run(path, std::move(slots), cancel);
    SoundAnalysis analysis;
    // The waveform's outcome is read first, so its held lines come before the spectrum's.
    QStringList* held = errors == SoundErrors::Held ? &analysis.heldErrors : nullptr;
    analysis.waveform = waveform.outcome(report, 0, held);
    analysis.spectrum = spectrum.outcome(report, 1, held);
    analysis.extras.assign(report.slots.begin() + static_cast<std::ptrdiff_t>(extrasStart),
                           report.slots.end());
    analysis.format = report.format;
    analysis.error = report.error;
    analysis.waveformSlot = report.slots[0];
    analysis.spectrumSlot = report.slots[1];
    analysis.elapsed = report.elapsed;
    return analysis;
}

quint64 SoundAnalysisService::requestAnalysis(const QString& path, std::vector<PassSlot> extras,
                                              const CancelToken& cancel)
{
    const quint64 id = m_nextRequest.fetch_add(1);
    // Queued even when the caller is already on this thread, so the analysis does not run inside
    // this call. The lambda is mutable because it moves the extras on. Error lines are logged, as
    // analyze() gets no other choice here.
    QMetaObject::invokeMethod(
        this,
        [this, id, path, extras = std::move(extras), cancel]() mutable {
            Q_ASSERT(QThread::currentThread() == thread());
            Q_EMIT analysisFinished(id, path, analyze(path, std::move(extras), cancel));
        },
        Qt::QueuedConnection);
    return id;
}

}  // namespace quelto::analysis
