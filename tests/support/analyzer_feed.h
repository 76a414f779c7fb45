#pragma once

#include <optional>
#include <vector>

#include "analysis/analyzer.h"
#include "support/audio_fixtures.h"

namespace quelto::test {

// Runs an analyzer over 16-bit frames as a decode pass would, in blocks of blockFrames, the
// decoder telling `format`. Returns false when begin() declined.
inline bool feedAnalyzer(analysis::Analyzer& analyzer, const Samples& interleaved,
                         const analysis::StreamFormat& format, std::size_t blockFrames = 4096)
{
    std::vector<float> floats(interleaved.size());
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
        floats[i] = static_cast<float>(interleaved[i]) / 32768.0f;
    }
    return analysis::feedStream(analyzer, floats, format, blockFrames);
}

// The same, the container stating durationSeconds.
inline bool feedAnalyzer(analysis::Analyzer& analyzer, const Samples& interleaved, int sampleRate,
                         int channels, std::optional<double> durationSeconds = std::nullopt,
                         std::size_t blockFrames = 4096)
{
    return feedAnalyzer(analyzer, interleaved, {sampleRate, channels, durationSeconds},
                        blockFrames);
}

}  // namespace quelto::test
