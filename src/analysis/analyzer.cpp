/*
 * Takes an analyzer through samples already in memory, with the same calls in the same order as a
 * decode pass makes.
 */
#include "analysis/analyzer.h"

#include <algorithm>

namespace quelto::analysis {

namespace {

// Feeds one read of the stream; true when it ran to the end with the analyzer still asking.
bool feedOnce(Analyzer& analyzer, std::span<const float> interleaved, std::size_t channels,
              std::size_t blockFrames)
{
    const std::size_t frames = interleaved.size() / channels;
    for (std::size_t at = 0; at < frames; at += blockFrames) {
        // The last block may be shorter: 10000 frames in blocks of 4096 arrive as 4096, 4096 and
        // 1808.
        const std::size_t n = std::min(blockFrames, frames - at);
        if (!analyzer.process(interleaved.data() + at * channels, n)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool feedStream(Analyzer& analyzer, std::span<const float> interleaved, const StreamFormat& format,
                std::size_t blockFrames)
{
    if (!analyzer.begin(format)) {
        return false;
    }
    // Both are held at 1 or more: channels is a divisor, and a block of 0 frames would never
    // advance the loop.
    const auto channels = static_cast<std::size_t>(std::max(format.channels, 1));
    blockFrames = std::max<std::size_t>(blockFrames, 1);
    if (feedOnce(analyzer, interleaved, channels, blockFrames) &&
        analyzer.readAgain(interleaved.size() / channels)) {
        // The result no longer matters, as finish() follows either way.
        feedOnce(analyzer, interleaved, channels, blockFrames);
    }
    analyzer.finish();
    return true;
}

}  // namespace quelto::analysis
