#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quelto::analysis {

// The stream one decode pass delivers: float samples at the file's own rate and channel count.
struct StreamFormat {
    int sampleRate = 0;
    int channels = 0;
    // What the container states, when it states anything. A file cut short still states its
    // full length, and that length stands: it is the length the library stores and the player's
    // time axis shows, so whatever is placed by it (waveform slices, the key window) lines up
    // with where the audio plays, and the audio that is missing reads as silence.
    std::optional<double> durationSeconds;
    // The length is only libavformat's guess from the bit rate, where a file does not say (an
    // MP3 of varying bit rate without a Xing header, some five times too long or a third of
    // the real length). The library stores the decoded length for such a file, and analyzers
    // that size or place something by the length check the guess against the frames decoded.
    bool durationIsEstimate = false;
};

// One consumer of a shared decode pass. The pass opens the file once and hands every block to
// each analyzer that is still active, so results match what a separate read would give.
//
// Lifecycle, driven by the pass on its own thread:
//   begin()   once, before any block; false means "nothing to do for this file".
//   process() for each block of interleaved float frames, in order; returns false once the
//             analyzer has all it needs (the pass stops feeding it, and stops decoding when no
//             analyzer wants more).
//   readAgain() once, when the whole stream was read without an error while the analyzer still
//             wanted more, with the number of frames the stream held. true asks for the stream
//             once more from its first frame: process() then sees it again, until it returns
//             false or the stream ends, and finish() follows without another readAgain().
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
    virtual bool readAgain(std::uint64_t streamFrames)
    {
        static_cast<void>(streamFrames);
        return false;
    }
    virtual void finish() = 0;
    virtual void cancel() {}
};

// Runs an analyzer over a whole stream held in memory (interleaved frames of format.channels
// floats), in blocks of blockFrames, with the lifecycle a decode pass gives it. False when
// begin() declined.
bool feedStream(Analyzer& analyzer, std::span<const float> interleaved, const StreamFormat& format,
                std::size_t blockFrames = 4096);

}  // namespace quelto::analysis
