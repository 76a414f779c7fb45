/*
 * Makes three analysis result types known to Qt's meta-type system at run time, under their fully
 * qualified names.
 */
#include "analysis/analysis_metatypes.h"

namespace quelto::analysis {

void registerAnalysisMetaTypes()
{
    qRegisterMetaType<SpectrumOutcome>("quelto::analysis::SpectrumOutcome");
    qRegisterMetaType<WaveformOutcome>("quelto::analysis::WaveformOutcome");
    qRegisterMetaType<SoundAnalysis>("quelto::analysis::SoundAnalysis");
}

}  // namespace quelto::analysis
