#pragma once

#include <QMetaType>

#include "analysis/frequency_service.h"
#include "analysis/sound_analysis_service.h"
#include "analysis/waveform_service.h"

Q_DECLARE_METATYPE(quelto::analysis::SpectrumOutcome)
Q_DECLARE_METATYPE(quelto::analysis::WaveformOutcome)
Q_DECLARE_METATYPE(quelto::analysis::SoundAnalysis)

namespace quelto::analysis {

// Registers the values the analysis services send across threads. Safe to call repeatedly.
void registerAnalysisMetaTypes();

}  // namespace quelto::analysis
