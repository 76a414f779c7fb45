#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/audio_source.h"
#include "platform/cancel_token.h"

namespace quelto::analysis {

// How long one analyzer may take, counted from the start of the pass. When the budget passes
// the analyzer is cancelled and counts as timed out, even if the pass stops soon after. When
// the pass thread is stuck (a read blocked on a dead volume) and still holds the analyzer
// after the grace too, the caller gives up on the thread and leaves it behind: every analyzer
// still running then ends abandoned, those without a limit included.
struct TimeLimit {
    std::chrono::milliseconds budget{0};
    std::chrono::milliseconds grace{0};

    int budgetSeconds() const
    {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(budget).count());
    }
};

struct PassSlot {
    std::shared_ptr<Analyzer> analyzer;
    std::optional<TimeLimit> limit;  // none: no time limit
};

// How one analyzer's part of a pass ended. The analyzer's own result may be read only after
// Finished (finish() ran) or Declined (begin() said there is nothing to do).
enum class SlotOutcome {
    Finished,   // fed to the end of the stream, or until it had all it needed
    Declined,   // begin() returned false
    TimedOut,   // its budget passed before it finished; cancel() ran unless abandoned
    Cancelled,  // the caller's CancelToken; cancel() ran unless abandoned
    Failed,     // the file did not open, or decoding failed before the first block
};

struct SlotReport {
    SlotOutcome outcome = SlotOutcome::Failed;
    bool abandoned = false;  // the pass thread still held the analyzer when the caller gave up
    std::chrono::microseconds settledAfter{0};  // from the start of the pass
};

struct PassReport {
    std::optional<StreamFormat> format;  // none when the file did not open
    // Why decoding stopped early: every slot is Failed when this happened before the first
    // block; after it, the analyzers finished on the frames read so far.
    std::optional<DecodeError> error;
    std::vector<SlotReport> slots;  // one per slot, in the order given
    std::uint64_t framesDecoded = 0;       // a second read's frames included
    std::chrono::microseconds elapsed{0};  // until the file was closed, or the caller gave up
};

// One decode of one file feeding any number of analyzers.
//
// The file is opened and read on a thread of its own, in blocks of kBlockFrames frames (the
// last may be shorter); every block goes to each analyzer that is still active, so each sees
// exactly the stream it would see reading the file alone. Decoding stops as soon as no
// analyzer wants more. Each analyzer keeps its own time limit. run() blocks the caller until
// every analyzer has settled, and returns without waiting for a thread that is stuck.
//
// Lifecycle rules on top of Analyzer's: begin() is called once the file has opened (not at
// all when it does not open); an analyzer is cancelled, not finished, when decoding fails
// before the first block; when it fails later, the analyzers finish on what was decoded.
// Analyzers that ask to read the stream again (readAgain()) get the file opened anew and read
// once more, on the same thread and within the same time limits; when it no longer opens as
// the same stream, they fail.
class DecodePass {
public:
    static constexpr std::size_t kBlockFrames = 4096;

    // Opens files with the FFmpeg decoder.
    DecodePass();
    explicit DecodePass(SourceOpener opener);

    PassReport run(const QString& path, std::vector<PassSlot> slots,
                   const CancelToken& cancel = CancelToken()) const;

private:
    SourceOpener m_opener;
};

}  // namespace quelto::analysis
