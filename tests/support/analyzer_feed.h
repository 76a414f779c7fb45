#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "analysis/analyzer.h"
#include "support/audio_fixtures.h"

namespace quelto::test {

// Runs an analyzer over 16-bit frames as a decode pass would, in blocks of blockFrames.
// Returns false when begin() declined.
inline bool feedAnalyzer(analysis::Analyzer& analyzer, const Samples& interleaved, int sampleRate,
                         int channels, std::optional<double> durationSeconds = std::nullopt,
                         std::size_t blockFrames = 4096)
{
    if (!analyzer.begin({sampleRate, channels, durationSeconds})) {
        return false;
    }
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t frames = interleaved.size() / ch;
    std::vector<float> block(blockFrames * ch);
    for (std::size_t start = 0; start < frames; start += blockFrames) {
        const std::size_t n = std::min(blockFrames, frames - start);
        for (std::size_t i = 0; i < n * ch; ++i) {
            block[i] = static_cast<float>(interleaved[start * ch + i]) / 32768.0f;
        }
        if (!analyzer.process(block.data(), n)) {
            break;
        }
    }
    analyzer.finish();
    return true;
}

}  // namespace quelto::test
