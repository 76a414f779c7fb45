/*
 * Drives DecodePass with scripted sources and recording analyzers, so no audio file is needed. A
 * SourcePlan tells FakeSource how much to give, when to fail and whether to block, while each
 * Recorder notes the blocks it was fed and how it was ended. A test runs the pass, then compares
 * the PassReport with what the recorders saw. The cases go from plain block feeding through early
 * stops, a second read of the stream and failures to time limits and cancelling.
 */
#include "analysis/decode_pass.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

#include <gtest/gtest.h>

namespace quelto::analysis {
namespace {

using namespace std::chrono_literals;

// A gate a fake can wait on until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Once open, the gate stays open: a single release frees the current waiters and lets later
    // ones straight through.
    bool open = false;
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        // The predicate is checked under the mutex before sleeping, so a release that came first
        // is not missed and a spurious wakeup does not let the reader through.
        cv.wait(lock, [this] { return open; });
    }
};

// Script for a FakeSource. Copies have their own frames, channels and failAt but share the gate
// and the read counter, which is how a test still reaches a source that was built from a copy.
struct SourcePlan {
    std::size_t frames = 10000;
    int channels = 2;
    std::optional<std::size_t> failAt;  // a read error once this many frames were given
    std::shared_ptr<Gate> blockReads;   // reads wait here
    // Counts calls to read(), including those that fail or give nothing. It is atomic because a
    // source can be read on another thread than the test's.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
};

// Frames whose samples are their own index (channel c adds c / 10).
class FakeSource final : public AudioSource {
public:
    explicit FakeSource(SourcePlan plan) : m_plan(std::move(plan)) {}
    StreamFormat format() const override { return {48000, m_plan.channels, 1.0}; }
    Result<std::size_t, DecodeError> read(float* out, std::size_t maxFrames) override
    {
        ++*m_plan.reads;
        if (m_plan.blockReads) {
            m_plan.blockReads->wait();
        }
        // The error comes only once the frames before it were given. With failAt 6000 and reads of
        // 4096, the first gives 4096, the second is cut to 1904 and the third fails; with failAt 0
        // the very first fails.
        if (m_plan.failAt && m_given >= *m_plan.failAt) {
            return fail(DecodeError{DecodeErrorCode::DecodeFailed, QStringLiteral("bad packet")});
        }
        std::size_t limit = m_plan.failAt ? std::min(*m_plan.failAt, m_plan.frames) : m_plan.frames;
        // m_given never exceeds limit here, so the unsigned subtraction cannot wrap. At the end of
        // the stream it gives 0, and the read returns zero frames.
        const std::size_t n = std::min(maxFrames, limit - m_given);
        for (std::size_t f = 0; f < n; ++f) {
            for (int c = 0; c < m_plan.channels; ++c) {
                // A float holds whole numbers exactly up to 2^24, so channel 0 stays an exact
                // frame index even in the longest plan here, of a million frames.
                out[f * static_cast<std::size_t>(m_plan.channels) + static_cast<std::size_t>(c)] =
                    static_cast<float>(m_given + f) + static_cast<float>(c) / 10.0f;
            }
        }
        m_given += n;
        return n;
    }

private:
    SourcePlan m_plan;
    std::size_t m_given = 0;
};

// Each open builds a new FakeSource from the captured copy of the plan, so it starts at frame 0
// again, while the read counter runs on across opens.
DecodePass passOver(const SourcePlan& plan)
{
    return DecodePass(
        [plan](const QString&,
               const InterruptCheck&) -> Result<std::unique_ptr<AudioSource>, DecodeError> {
            return std::unique_ptr<AudioSource>(std::make_unique<FakeSource>(plan));
        });
}

// Records what the pass did to it.
class Recorder : public Analyzer {
public:
    // Compared after a block has been stored, so the recorder can end up with more: a wish for
    // 5000 frames is met by two blocks of 4096, which is 8192. The default is out of reach.
    std::size_t wantFrames = SIZE_MAX;  // asks to stop once it has this many
    std::chrono::milliseconds firstBlockDelay{0};
    // Not owned: the token has to outlive the pass.
    CancelToken* cancelOnSecondBlock = nullptr;
    bool declines = false;
    bool asksAgain = false;  // wants the stream a second time

    // Plain integers without a lock: read them after run() has returned, and not when the pass has
    // left its thread behind.
    int begins = 0, finishes = 0, cancels = 0;
    std::vector<std::size_t> blockSizes;
    std::vector<float> firstChannel;
    std::vector<std::uint64_t> readAgainAsked;  // the stream lengths readAgain() was told

    bool begin(const StreamFormat& format) override
    {
        ++begins;
        m_channels = static_cast<std::size_t>(format.channels);
        return !declines;
    }
    bool process(const float* interleaved, std::size_t frames) override
    {
        // An empty blockSizes marks the first block, so this has to come before the push_back
        // below.
        if (blockSizes.empty()) {
            std::this_thread::sleep_for(firstBlockDelay);
        }
        blockSizes.push_back(frames);
        // Cancels from inside process(), in the middle of the pass. The block at hand is still
        // recorded.
        if (blockSizes.size() == 2 && cancelOnSecondBlock != nullptr) {
            cancelOnSecondBlock->cancel();
        }
        for (std::size_t f = 0; f < frames; ++f) {
            firstChannel.push_back(interleaved[f * m_channels]);
        }
        // False tells the pass that this analyzer needs no more blocks.
        return firstChannel.size() < wantFrames;
    }
    bool readAgain(std::uint64_t streamFrames) override
    {
        readAgainAsked.push_back(streamFrames);
        return asksAgain;
    }
    void finish() override { ++finishes; }
    void cancel() override { ++cancels; }

private:
    std::size_t m_channels = 1;
};

TEST(DecodePass, FeedsEveryAnalyzerTheSameFixedBlocks)
{
    SourcePlan plan;
    plan.frames = 10000;
    auto a = std::make_shared<Recorder>();
    auto b = std::make_shared<Recorder>();
    const PassReport report = passOver(plan).run(QStringLiteral("x"), {{a, {}}, {b, {}}});

    ASSERT_EQ(report.slots.size(), 2u);
    EXPECT_EQ(report.slots[0].outcome, SlotOutcome::Finished);
    EXPECT_EQ(report.slots[1].outcome, SlotOutcome::Finished);
    EXPECT_FALSE(report.error);
    EXPECT_EQ(report.framesDecoded, 10000u);
    // 10000 frames are two full blocks of 4096 and a rest of 1808; the last block is handed on
    // short, not padded.
    EXPECT_EQ(a->blockSizes, (std::vector<std::size_t>{4096, 4096, 1808}));
    EXPECT_EQ(a->firstChannel, b->firstChannel);
    ASSERT_EQ(a->firstChannel.size(), 10000u);
    EXPECT_EQ(a->firstChannel[9999], 9999.0f);
    EXPECT_EQ(a->finishes, 1);
    EXPECT_EQ(a->cancels, 0);
}

TEST(DecodePass, StopsDecodingWhenNoAnalyzerWantsMore)
{
    SourcePlan plan;
    plan.frames = 100000;
    auto early = std::make_shared<Recorder>();
    early->wantFrames = 5000;
    auto declining = std::make_shared<Recorder>();
    declining->declines = true;
    const PassReport report =
        passOver(plan).run(QStringLiteral("x"), {{early, {}}, {declining, {}}});

    EXPECT_EQ(report.slots[0].outcome, SlotOutcome::Finished);
    EXPECT_EQ(report.slots[1].outcome, SlotOutcome::Declined);
    EXPECT_EQ(*plan.reads, 2);  // two blocks hold 5000 frames
    EXPECT_EQ(early->finishes, 1);
    // An analyzer that declined in begin() gets no closing call, neither finish() nor cancel().
    // Both counts start at 0 and only grow, so a sum of 0 proves both.
    EXPECT_EQ(declining->finishes + declining->cancels, 0);
    EXPECT_TRUE(declining->blockSizes.empty());
}

TEST(DecodePass, KeepsFeedingOthersAfterOneStops)
{
    SourcePlan plan;
    plan.frames = 20000;
    auto early = std::make_shared<Recorder>();
    early->wantFrames = 100;
    auto full = std::make_shared<Recorder>();
    const PassReport report = passOver(plan).run(QStringLiteral("x"), {{early, {}}, {full, {}}});

    // Wanting 100 frames still means one whole block, as the blocks are not cut to an analyzer's
    // wish.
    EXPECT_EQ(early->blockSizes.size(), 1u);
    EXPECT_EQ(full->firstChannel.size(), 20000u);
    EXPECT_EQ(report.slots[1].outcome, SlotOutcome::Finished);
    // Each slot's time is when it settled: the one that stopped early settled first.
    EXPECT_LE(report.slots[0].settledAfter, report.slots[1].settledAfter);
    EXPECT_LE(report.slots[1].settledAfter, report.elapsed);
}

TEST(DecodePass, FailureBeforeTheFirstBlockFailsEveryAnalyzer)
{
    SourcePlan plan;
    // An optional holding 0 is still set, so this means an error on the first read, not no error.
    plan.failAt = 0;
    auto a = std::make_shared<Recorder>();
    const PassReport report = passOver(plan).run(QStringLiteral("x"), {{a, {}}});

    EXPECT_EQ(report.slots[0].outcome, SlotOutcome::Failed);
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->code, DecodeErrorCode::DecodeFailed);
    EXPECT_EQ(a->cancels, 1);
    EXPECT_EQ(a->finishes, 0);
}

TEST(DecodePass, FailureAfterSomeBlocksFinishesOnWhatWasRead)
{
    SourcePlan plan;
    // Falls inside the second block: 4096 frames, then 1904, then the error. The slot counts as
    // finished on those 6000 frames while the report still carries the error, so a caller has to
    // look at both.
    plan.failAt = 6000;
    auto a = std::make_shared<Recorder>();
    const PassReport report = passOver(plan).run(QStringLiteral("x"), {{a, {}}});

    EXPECT_EQ(report.slots[0].outcome, SlotOutcome::Finished);
    ASSERT_TRUE(report.error);
    EXPECT_EQ(a->firstChannel.size(), 6000u);
    EXPECT_EQ(a->finishes, 1);
}

// The frames 0, 1, 2, ... twice over, in blocks.
std::vector<float> readTwice(std::size_t frames)
{
    std::vector<float> once(frames);
    std::iota(once.begin(), once.end(), 0.0f);
    std::vector<float> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    return twice;
}

TEST(DecodePass, AnalyzersThatAskReadTheStreamAgain)
{
    SourcePlan plan;
    plan.frames = 10000;
    // The opener counts through a reference to this local, so it must not be used after the test
    // returns. A test that leaves a thread behind needs captures by value, as in passOver().
    int opens = 0;
    const DecodePass pass(
        [&plan, &opens](const QString&,
                        const InterruptCheck&) -> Result<std::unique_ptr<AudioSource>, DecodeError> {
            ++opens;
            return std::unique_ptr<AudioSource>(std::make_unique<FakeSource>(plan));
        });
    auto again = std::make_shared<Recorder>();
    again->asksAgain = true;
    auto once = std::make_shared<Recorder>();
    auto early = std::make_shared<Recorder>();
    early->wantFrames = 100;
    early->asksAgain = true;
    const PassReport report =
        pass.run(QStringLiteral("x"), {{again, {}}, {once, {}}, {early, {}}});

    EXPECT_EQ(opens, 2);
    EXPECT_FALSE(report.error);
    // Counts the frames of both reads together, 10000 each, not the length of the stream.
    EXPECT_EQ(report.framesDecoded, 20000u);
    for (const SlotReport& slot : report.slots) {
        EXPECT_EQ(slot.outcome, SlotOutcome::Finished);
    }
    // Told the stream's length after the whole first read, then fed it again from its start.
    EXPECT_EQ(again->readAgainAsked, (std::vector<std::uint64_t>{10000}));
    EXPECT_EQ(again->firstChannel, readTwice(10000));
    EXPECT_EQ(again->finishes, 1);
    // One that has all it needs is finished after the first read and not fed again.
    EXPECT_EQ(once->readAgainAsked, (std::vector<std::uint64_t>{10000}));
    EXPECT_EQ(once->firstChannel.size(), 10000u);
    EXPECT_EQ(once->finishes, 1);
    EXPECT_LE(report.slots[1].settledAfter, report.slots[0].settledAfter);
    // One that stopped asking before the end is never asked.
    EXPECT_TRUE(early->readAgainAsked.empty());
    EXPECT_EQ(early->firstChannel.size(), 4096u);
}

TEST(DecodePass, SecondReadFailures)
{
    // One row for each way two reads can go wrong. The first open uses firstFailsAt; the fields
    // about reopening and the second read apply to the second open only.
    struct Case {
        const char* name;
        std::optional<std::size_t> firstFailsAt;  // a read error in the first read
        std::optional<DecodeError> reopenError;
        int reopenedChannels = 2;
        std::optional<std::size_t> secondFailsAt;
        SlotOutcome outcome;
        bool asked;
        // Frames over both reads: a second read that breaks off at 6000 makes 10000 + 6000 =
        // 16000, while a second read that gives nothing leaves 10000.
        std::size_t framesFed;
    };
    const DecodeError gone{DecodeErrorCode::OpenFailed, QStringLiteral("no such file")};
    const Case cases[] = {
        {"the file no longer opens", {}, gone, 2, {}, SlotOutcome::Failed, true, 10000},
        {"the file opens as another stream", {}, {}, 1, {}, SlotOutcome::Failed, true, 10000},
        {"the second read breaks off", {}, {}, 2, 6000, SlotOutcome::Finished, true, 16000},
        {"the second read fails at once", {}, {}, 2, 0, SlotOutcome::Failed, true, 10000},
        {"the first read broke off", 6000, {}, 2, {}, SlotOutcome::Finished, false, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int opens = 0;
        const DecodePass pass(
            [&c, &opens](const QString&, const InterruptCheck&)
                -> Result<std::unique_ptr<AudioSource>, DecodeError> {
                SourcePlan plan;
                plan.frames = 10000;
                plan.failAt = c.firstFailsAt;
                // Only the second open is changed. It replaces failAt even with an empty value, so
                // an error meant for the first read does not come back in the second.
                if (++opens == 2) {
                    if (c.reopenError) {
                        return fail(*c.reopenError);
                    }
                    plan.channels = c.reopenedChannels;
                    plan.failAt = c.secondFailsAt;
                }
                return std::unique_ptr<AudioSource>(std::make_unique<FakeSource>(plan));
            });
        auto a = std::make_shared<Recorder>();
        a->asksAgain = true;
        const PassReport report = pass.run(QStringLiteral("x"), {{a, {}}});

        EXPECT_EQ(report.slots[0].outcome, c.outcome);
        // The question comes only after a first read that reached the end of the stream, as its
        // length is not known otherwise.
        EXPECT_EQ(a->readAgainAsked.empty(), !c.asked);
        EXPECT_EQ(a->firstChannel.size(), c.framesFed);
        // Whatever went wrong, an analyzer that has begun gets exactly one closing call: cancel()
        // if its slot failed, else finish().
        EXPECT_EQ(a->finishes + a->cancels, 1);
        EXPECT_EQ(a->cancels, c.outcome == SlotOutcome::Failed ? 1 : 0);
        // Holds for every row, also where the slot finished and where the file merely came back
        // with one channel instead of two.
        EXPECT_TRUE(report.error);
    }
}

TEST(DecodePass, OpenFailureReachesNoAnalyzer)
{
    const DecodePass pass(
        [](const QString&,
           const InterruptCheck&) -> Result<std::unique_ptr<AudioSource>, DecodeError> {
            return fail(DecodeError{DecodeErrorCode::NoAudioStream, QStringLiteral("video only")});
        });
    auto a = std::make_shared<Recorder>();
    // A limit is set, yet the outcome is Failed and not TimedOut, since the open fails well before
    // the second is up.
    const PassReport report = pass.run(QStringLiteral("x"), {{a, TimeLimit{1s, 1s}}});

    EXPECT_EQ(report.slots[0].outcome, SlotOutcome::Failed);
    EXPECT_FALSE(report.format);
    EXPECT_EQ(report.error->code, DecodeErrorCode::NoAudioStream);
    // begin() needs a stream format, and without an opened source there is none. An analyzer that
    // never began is not cancelled either.
    EXPECT_EQ(a->begins + a->finishes + a->cancels, 0);
}

// An analyzer that overruns its budget but lets go within the grace still counts as timed
// out; another without a limit in the same pass is unaffected.
TEST(DecodePass, OverrunInsideGraceIsATimeout)
{
    SourcePlan plan;
    plan.frames = 20000;
    auto slow = std::make_shared<Recorder>();
    // The budget runs from the start of the pass: it leaves room for a late thread start on a
    // busy machine, so the analyzer has begun before its time is out.
    slow->firstBlockDelay = 900ms;
    auto other = std::make_shared<Recorder>();
    // The first block takes 900 ms against a budget of 300 ms, so it overruns by at least 600 ms,
    // far inside the grace of 60 s. The pass therefore waits for the thread and does not abandon
    // it.
    const PassReport report = passOver(plan).run(
        QStringLiteral("x"), {{slow, TimeLimit{300ms, 60s}}, {other, std::nullopt}});

    EXPECT_EQ(report.slots[0].outcome, SlotOutcome::TimedOut);
    EXPECT_FALSE(report.slots[0].abandoned);
    EXPECT_EQ(slow->cancels, 1);
    EXPECT_EQ(slow->finishes, 0);
    EXPECT_EQ(report.slots[1].outcome, SlotOutcome::Finished);
    EXPECT_EQ(other->firstChannel.size(), 20000u);
}

// A read stuck in the kernel: the caller gives up after budget and grace and returns, for the
// analyzer without a limit too; the thread is left behind and ends when the read comes back.
TEST(DecodePass, StuckReadIsAbandonedAfterTheGrace)
{
    SourcePlan plan;
    // Nobody opens the gate until run() has returned, so the first read cannot come back within
    // budget and grace.
    plan.blockReads = std::make_shared<Gate>();
    auto a = std::make_shared<Recorder>();
    auto unlimited = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watch = a;
    // The DecodePass is a temporary that is gone after this statement while the stuck thread lives
    // on. That thread has to own what it still uses, such as the analyzers and the source.
    const PassReport report = passOver(plan).run(
        QStringLiteral("x"), {{a, TimeLimit{20ms, 20ms}}, {unlimited, std::nullopt}});

    EXPECT_EQ(report.slots[0].outcome, SlotOutcome::TimedOut);
    EXPECT_TRUE(report.slots[0].abandoned);
    EXPECT_TRUE(report.slots[1].abandoned);  // it shares the stuck thread
    // The test drops its own references, so what still keeps the first recorder alive can only be
    // the thread left behind.
    unlimited.reset();
    a.reset();
    EXPECT_FALSE(watch.expired());  // the stuck thread still holds it
    plan.blockReads->release();
    // Polls for up to about 5 s (500 times 10 ms) and leaves as soon as the recorder is gone,
    // since the thread ends at a time of its own.
    for (int i = 0; i < 500 && !watch.expired(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(watch.expired());
}

TEST(DecodePass, CancelTokenStopsThePass)
{
    SourcePlan plan;
    plan.frames = 1000000;
    CancelToken token;
    auto a = std::make_shared<Recorder>();
    a->cancelOnSecondBlock = &token;
    const PassReport report = passOver(plan).run(QStringLiteral("x"), {{a, {}}}, token);

    EXPECT_EQ(report.slots[0].outcome, SlotOutcome::Cancelled);
    EXPECT_EQ(a->cancels, 1);
    EXPECT_EQ(a->finishes, 0);
    // Reading all of the million frames would take 245 blocks. The cancel comes in the second, and
    // the bound leaves room for a few reads more without fixing the exact number.
    EXPECT_LT(*plan.reads, 5);
}

TEST(DecodePass, InterruptCheckFiresOnceEveryLimitedSlotIsOutOfTime)
{
    std::atomic<bool> sawInterrupt = false;
    const DecodePass pass([&sawInterrupt](const QString&, const InterruptCheck& interrupt)
                              -> Result<std::unique_ptr<AudioSource>, DecodeError> {
        // An open that waits on slow I/O, polling its interrupt check as FFmpeg does.
        while (!interrupt()) {
            std::this_thread::sleep_for(1ms);
        }
        sawInterrupt = true;
        return fail(DecodeError{DecodeErrorCode::Interrupted, QStringLiteral("interrupted")});
    });
    auto a = std::make_shared<Recorder>();
    // The long grace matters: the opener writes to a local of this test, so it has to be done
    // before run() returns. It leaves soon after the 20 ms budget, so nothing is abandoned.
    const PassReport report = pass.run(QStringLiteral("x"), {{a, TimeLimit{20ms, 60s}}});

    EXPECT_TRUE(sawInterrupt);
    // The source reports Interrupted, but the slot says why it was interrupted: its time was up.
    EXPECT_EQ(report.slots[0].outcome, SlotOutcome::TimedOut);
    EXPECT_FALSE(report.slots[0].abandoned);
    EXPECT_EQ(a->begins, 0);
}

}  // namespace
}  // namespace quelto::analysis
