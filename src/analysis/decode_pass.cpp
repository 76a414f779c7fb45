#include "analysis/decode_pass.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "analysis/audio_decoder.h"

namespace quelto::analysis {

namespace {

using Clock = std::chrono::steady_clock;

// How long a cancelled pass may take to let go of its analyzers, and how long a pass whose
// analyzers have all settled may take to close its file, before the caller leaves it behind.
constexpr auto kReleaseGrace = std::chrono::seconds(2);
// How often the waiting caller looks at its CancelToken.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);

struct SlotState {
    PassSlot slot;
    std::optional<Clock::time_point> deadline;   // budget end
    std::optional<Clock::time_point> abandonAt;  // budget end + grace
    bool begun = false;
    bool settled = false;
    SlotReport report;
};

// Everything the pass thread and the caller share. The thread keeps it alive when the caller
// leaves, so an abandoned thread never touches freed memory.
struct PassState {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SlotState> slots;
    std::optional<StreamFormat> format;
    std::optional<DecodeError> error;
    std::uint64_t frames = 0;
    bool done = false;
    CancelToken cancel;
    Clock::time_point start = Clock::now();
    std::atomic<bool> stop{false};              // nobody waits for more data
    std::optional<Clock::time_point> hardStop;  // every slot is limited: the last deadline

    bool shouldInterrupt() const
    {
        return cancel.isCancelled() || stop.load(std::memory_order_relaxed) ||
               (hardStop && Clock::now() >= *hardStop);
    }

    void settle(std::size_t index, SlotOutcome outcome, bool abandoned = false)
    {
        SlotState& s = slots[index];
        if (s.settled) {
            return;
        }
        s.settled = true;
        s.report =
            SlotReport{outcome, abandoned,
                       std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start)};
        if (std::all_of(slots.begin(), slots.end(), [](const SlotState& x) { return x.settled; })) {
            stop.store(true, std::memory_order_relaxed);
        }
        changed.notify_all();
    }
};

// The pass thread's side. Calls into analyzers happen outside the lock; before each call the
// slot is checked, so an analyzer the caller has given up on is not called again.
class PassWorker {
public:
    PassWorker(std::shared_ptr<PassState> state, SourceOpener opener, QString path)
        : m_state(std::move(state)), m_opener(std::move(opener)), m_path(std::move(path))
    {
    }

    void run()
    {
        const InterruptCheck interrupt = [state = m_state] { return state->shouldInterrupt(); };
        auto opened = m_opener(m_path, interrupt);
        if (!opened) {
            const bool interrupted = opened.error().code == DecodeErrorCode::Interrupted;
            std::lock_guard lock(m_state->mutex);
            m_state->error = opened.error();
            for (std::size_t i = 0; i < m_state->slots.size(); ++i) {
                m_state->settle(i, interrupted ? stoppedOutcome() : SlotOutcome::Failed);
            }
            finishLocked();
            return;
        }
        std::unique_ptr<AudioSource> source = std::move(*opened);
        const StreamFormat format = source->format();
        {
            std::lock_guard lock(m_state->mutex);
            m_state->format = format;
        }
        beginAll(format);
        const ReadEnd end = readAll(*source, format);
        if (end.wholeStream(m_state->cancel) && askReadAgain(end.frames)) {
            source.reset();
            readAgain(interrupt, format);
        } else {
            settleAfter(end);
        }
        source.reset();  // closes the file before the caller hears "done"
        std::lock_guard lock(m_state->mutex);
        finishLocked();
    }

private:
    // A slot stopped by an interrupt or the CancelToken: cancelled, or out of time.
    SlotOutcome stoppedOutcome() const
    {
        return m_state->cancel.isCancelled() ? SlotOutcome::Cancelled : SlotOutcome::TimedOut;
    }

    bool pastDeadline(std::size_t i) const
    {
        const auto& deadline = m_state->slots[i].deadline;
        return deadline && Clock::now() >= *deadline;
    }

    // The analyzer of slot i when it is still ours to call, else null.
    Analyzer* claim(std::size_t i)
    {
        std::lock_guard lock(m_state->mutex);
        SlotState& s = m_state->slots[i];
        return s.settled ? nullptr : s.slot.analyzer.get();
    }

    void settle(std::size_t i, SlotOutcome outcome)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->settle(i, outcome);
    }

    // Stops one active analyzer: cancel() when it had begun, then the outcome.
    void stopSlot(std::size_t i, SlotOutcome outcome)
    {
        Analyzer* analyzer = claim(i);
        if (analyzer == nullptr) {
            return;
        }
        if (m_state->slots[i].begun) {
            analyzer->cancel();
        }
        settle(i, outcome);
    }

    // finish() unless the slot's time ran out first.
    void finishSlot(std::size_t i)
    {
        if (pastDeadline(i)) {
            stopSlot(i, SlotOutcome::TimedOut);
            return;
        }
        if (Analyzer* analyzer = claim(i)) {
            analyzer->finish();
            settle(i, SlotOutcome::Finished);
        }
    }

    void beginAll(const StreamFormat& format)
    {
        for (std::size_t i = 0; i < m_state->slots.size(); ++i) {
            if (m_state->cancel.isCancelled() || pastDeadline(i)) {
                stopSlot(i, stoppedOutcome());
                continue;
            }
            Analyzer* analyzer = claim(i);
            if (analyzer == nullptr) {
                continue;
            }
            m_state->slots[i].begun = true;
            if (!analyzer->begin(format)) {
                settle(i, SlotOutcome::Declined);
            }
        }
    }

    bool anyActive()
    {
        std::lock_guard lock(m_state->mutex);
        return std::any_of(m_state->slots.begin(), m_state->slots.end(),
                           [](const SlotState& s) { return !s.settled; });
    }

    void feed(const float* block, std::size_t frames)
    {
        for (std::size_t i = 0; i < m_state->slots.size(); ++i) {
            if (pastDeadline(i)) {
                stopSlot(i, SlotOutcome::TimedOut);
                continue;
            }
            Analyzer* analyzer = claim(i);
            if (analyzer != nullptr && !analyzer->process(block, frames)) {
                finishSlot(i);
            }
        }
    }

    // How one read of the stream ended.
    struct ReadEnd {
        std::uint64_t frames = 0;
        std::optional<DecodeError> error;

        bool wholeStream(const CancelToken& cancel) const
        {
            return !error && !cancel.isCancelled();
        }
    };

    // Feeds the stream from its first frame to every active analyzer until it ends or none
    // wants more.
    ReadEnd readAll(AudioSource& source, const StreamFormat& format)
    {
        const std::size_t channels = static_cast<std::size_t>(std::max(format.channels, 1));
        std::vector<float> block(DecodePass::kBlockFrames * channels);
        ReadEnd end;
        while (anyActive() && !m_state->cancel.isCancelled()) {
            auto got = source.read(block.data(), DecodePass::kBlockFrames);
            if (!got) {
                end.error = got.error();
                break;
            }
            if (*got == 0) {
                break;
            }
            end.frames += *got;
            {
                std::lock_guard lock(m_state->mutex);
                m_state->frames += *got;
            }
            feed(block.data(), *got);
        }
        std::lock_guard lock(m_state->mutex);
        m_state->error = end.error;
        return end;
    }

    // Settles every active analyzer once a read has ended.
    void settleAfter(const ReadEnd& end)
    {
        for (std::size_t i = 0; i < m_state->slots.size(); ++i) {
            if (m_state->cancel.isCancelled() ||
                (end.error && end.error->code == DecodeErrorCode::Interrupted)) {
                stopSlot(i, stoppedOutcome());
            } else if (end.error && end.frames == 0) {
                stopSlot(i, SlotOutcome::Failed);
            } else {
                finishSlot(i);
            }
        }
    }

    // After a whole read: finishes the analyzers that have what they need and keeps those that
    // ask for the stream again. True when any asks.
    bool askReadAgain(std::uint64_t streamFrames)
    {
        bool any = false;
        for (std::size_t i = 0; i < m_state->slots.size(); ++i) {
            if (pastDeadline(i)) {
                stopSlot(i, SlotOutcome::TimedOut);
                continue;
            }
            Analyzer* analyzer = claim(i);
            if (analyzer == nullptr) {
                continue;
            }
            if (analyzer->readAgain(streamFrames)) {
                any = true;
            } else {
                finishSlot(i);
            }
        }
        return any;
    }

    // The second read, for the analyzers that asked. The file is opened anew; should it no
    // longer open, or open as another stream, they fail as a file that does not decode.
    void readAgain(const InterruptCheck& interrupt, const StreamFormat& format)
    {
        auto opened = m_opener(m_path, interrupt);
        if (opened && ((*opened)->format().sampleRate != format.sampleRate ||
                       (*opened)->format().channels != format.channels)) {
            opened = fail(DecodeError{DecodeErrorCode::DecodeFailed,
                                      QStringLiteral("the file changed while it was read")});
        }
        if (!opened) {
            {
                std::lock_guard lock(m_state->mutex);
                m_state->error = opened.error();
            }
            settleAfter(ReadEnd{0, opened.error()});
            return;
        }
        settleAfter(readAll(**opened, format));
    }

    void finishLocked()
    {
        m_state->done = true;
        m_state->changed.notify_all();
    }

    std::shared_ptr<PassState> m_state;
    SourceOpener m_opener;
    QString m_path;
};

}  // namespace

DecodePass::DecodePass() : DecodePass(SourceOpener(&AudioDecoder::open)) {}

DecodePass::DecodePass(SourceOpener opener) : m_opener(std::move(opener)) {}

PassReport DecodePass::run(const QString& path, std::vector<PassSlot> slots,
                           const CancelToken& cancel) const
{
    auto state = std::make_shared<PassState>();
    state->cancel = cancel;
    const auto start = state->start;
    bool everyLimited = !slots.empty();
    for (PassSlot& slot : slots) {
        Q_ASSERT(slot.analyzer);
        SlotState s;
        if (slot.limit) {
            s.deadline = start + slot.limit->budget;
            s.abandonAt = *s.deadline + slot.limit->grace;
            state->hardStop = std::max(state->hardStop.value_or(*s.deadline), *s.deadline);
        } else {
            everyLimited = false;
        }
        s.slot = std::move(slot);
        state->slots.push_back(std::move(s));
    }
    if (!everyLimited) {
        state->hardStop.reset();
    }

    std::thread thread([state, opener = m_opener, path] { PassWorker(state, opener, path).run(); });

    std::unique_lock lock(state->mutex);
    std::optional<Clock::time_point> cancelSeen;
    std::optional<Clock::time_point> settledAt;
    while (!state->done) {
        const auto now = Clock::now();
        if (cancel.isCancelled() && !cancelSeen) {
            cancelSeen = now;
        }
        for (std::size_t i = 0; i < state->slots.size(); ++i) {
            const SlotState& s = state->slots[i];
            if (s.settled) {
                continue;
            }
            if (cancelSeen && now >= *cancelSeen + kReleaseGrace) {
                state->settle(i, SlotOutcome::Cancelled, true);
            } else if (s.abandonAt && now >= *s.abandonAt) {
                state->settle(i, SlotOutcome::TimedOut, true);
            }
        }
        const bool anyAbandoned =
            std::any_of(state->slots.begin(), state->slots.end(),
                        [](const SlotState& s) { return s.report.abandoned; });
        if (anyAbandoned) {
            // The thread is stuck (in a read, or in one analyzer): no other analyzer can get
            // further either, those without a limit included. Give up on all of them.
            for (std::size_t i = 0; i < state->slots.size(); ++i) {
                state->settle(i, cancelSeen ? SlotOutcome::Cancelled : SlotOutcome::TimedOut, true);
            }
            break;  // waiting for it to close the file would not help
        }
        const bool allSettled = std::all_of(state->slots.begin(), state->slots.end(),
                                            [](const SlotState& s) { return s.settled; });
        if (allSettled && !settledAt) {
            settledAt = now;
        }
        if (settledAt && now >= *settledAt + kReleaseGrace) {
            break;
        }

        auto wake = settledAt ? *settledAt + kReleaseGrace : Clock::time_point::max();
        for (const SlotState& s : state->slots) {
            if (!s.settled && s.abandonAt) {
                wake = std::min(wake, *s.abandonAt);
            }
        }
        if (cancelSeen) {
            wake = std::min(wake, *cancelSeen + kReleaseGrace);
        } else {
            wake = std::min(wake, now + kCancelPoll);
        }
        state->changed.wait_until(lock, wake);
    }

    PassReport report;
    report.format = state->format;
    report.error = state->error;
    report.framesDecoded = state->frames;
    report.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    for (const SlotState& s : state->slots) {
        report.slots.push_back(s.report);
    }
    const bool finished = state->done;
    lock.unlock();

    if (finished) {
        thread.join();
    } else {
        state->stop.store(true, std::memory_order_relaxed);
        thread.detach();
    }
    return report;
}

}  // namespace quelto::analysis
