#pragma once

#include <cstddef>
#include <optional>

namespace quelto::analysis {

// The stream one decode pass delivers: float samples at the file's own rate and channel count.
struct StreamFormat {
    int sampleRate = 0;
    int channels = 0;
    std::optional<double> durationSeconds;  // from the container, when it knows
};

// One consumer of a shared decode pass. The pass opens the file once and hands every block to
// each analyzer that is still active, so results match what a separate read would give.
//
// Lifecycle, driven by the pass on its own thread:
//   begin()   once, before any block; false means "nothing to do for this file".
//   process() for each block of interleaved float frames, in order; returns false once the
//             analyzer has all it needs (the pass stops feeding it, and stops decoding when no
//             analyzer wants more).
//   finish()  once, when the stream ended or the analyzer asked to stop.
//   cancel()  instead of finish() when the pass is abandoned (time limit, a decode that fails
//             before the first block, cancel). A decode failing later ends the stream early:
//             finish() then runs on what was read (DecodePass reports the error).
// Analyzers use neither Qt nor the database; their results are read after finish().
class Analyzer {
public:
    virtual ~Analyzer() = default;

    virtual bool begin(const StreamFormat& format) = 0;
    virtual bool process(const float* interleaved, std::size_t frames) = 0;
    virtual void finish() = 0;
    virtual void cancel() {}
};

}  // namespace quelto::analysis
