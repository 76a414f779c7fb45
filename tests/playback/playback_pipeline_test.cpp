#include "playback/playback_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <QTemporaryDir>

#include "playback/eq_tap_state.h"
#include "playback/playback_decoder.h"
#include "support/audio_fixtures.h"

namespace quelto::playback {
namespace {

constexpr int kRate = 44100;

// A sink that pulls as fast as the ring fills, into one buffer.
std::vector<float> pullUntilDrained(PlaybackPipeline& pipeline, std::size_t maxFrames = 0)
{
    const auto channels = static_cast<std::size_t>(pipeline.format().channels);
    std::vector<float> out;
    std::vector<float> block(1000 * channels);
    while (maxFrames == 0 || out.size() < maxFrames * channels) {
        const std::size_t got = pipeline.pull(block.data(), 1000);
        if (got == 0) {
            if (pipeline.isDrained()) {
                break;
            }
            std::this_thread::yield();
            continue;
        }
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got * channels));
    }
    return out;
}

class PlaybackPipelineTest : public testing::Test {
protected:
    // A ramp-like signal whose every frame is distinct, so positions can be checked exactly.
    QString writeTone(int channels, double seconds)
    {
        const auto frames = static_cast<std::size_t>(seconds * kRate);
        test::Samples mono(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            mono[i] = static_cast<std::int16_t>((static_cast<int>(i % 30000)) - 15000);
        }
        const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(channels));
        EXPECT_TRUE(test::writeWav(path, kRate, channels, test::toChannels(mono, channels)));
        return path;
    }

    static float expectedAt(std::size_t frame)
    {
        return static_cast<float>(static_cast<int>(frame % 30000) - 15000) / 32768.0f;
    }

    std::unique_ptr<PlaybackPipeline> open(const QString& path, PlaybackPipeline::Callbacks callbacks = {})
    {
        auto decoder = PlaybackDecoder::open(path);
        EXPECT_TRUE(decoder.has_value());
        auto pipeline = std::make_unique<PlaybackPipeline>(std::move(*decoder), tap,
                                                           std::move(callbacks), 0.2);
        pipeline->prepareTap();
        pipeline->start();
        return pipeline;
    }

    QTemporaryDir dir;
    std::shared_ptr<EqTapState> tap = std::make_shared<EqTapState>();
};

TEST_F(PlaybackPipelineTest, DeliversEveryFrameInOrderAndThenDrains)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        auto pipeline = open(writeTone(channels, 2.0));
        EXPECT_EQ(pipeline->format().channels, channels);
        EXPECT_EQ(pipeline->format().sampleRate, kRate);
        EXPECT_NEAR(pipeline->format().durationSeconds, 2.0, 0.01);
        const std::vector<float> out = pullUntilDrained(*pipeline);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(2 * kRate * channels));
        for (std::size_t f = 0; f < out.size() / static_cast<std::size_t>(channels); f += 997) {
            ASSERT_FLOAT_EQ(out[f * static_cast<std::size_t>(channels)], expectedAt(f)) << f;
        }
        EXPECT_TRUE(pipeline->isDrained());
    }
}

TEST_F(PlaybackPipelineTest, SeeksLandOnTheExactFrameAndFlushTheRing)
{
    std::atomic<quint64> doneToken = 0;
    std::atomic<bool> doneOk = false;
    PlaybackPipeline::Callbacks callbacks;
    callbacks.seekDone = [&](quint64 token, bool ok) {
        doneOk = ok;
        doneToken = token;
    };
    auto pipeline = open(writeTone(2, 3.0), std::move(callbacks));
    pullUntilDrained(*pipeline, 5000);
    for (const double target : {1.2345, 0.5, 2.9}) {
        SCOPED_TRACE(target);
        doneToken = 0;
        pipeline->requestSeek(target, 7);
        while (doneToken != 7) {
            std::this_thread::yield();
        }
        EXPECT_TRUE(doneOk);
        const std::vector<float> out = pullUntilDrained(*pipeline, 100);
        ASSERT_GE(out.size(), 2u);
        const auto frame = static_cast<std::size_t>(std::llround(target * kRate));
        EXPECT_FLOAT_EQ(out[0], expectedAt(frame));
    }
    // After the end, a seek back plays again.
    pullUntilDrained(*pipeline);
    EXPECT_TRUE(pipeline->isDrained());
    pipeline->requestSeek(0, 8);
    while (doneToken != 8) {
        std::this_thread::yield();
    }
    EXPECT_EQ(pullUntilDrained(*pipeline).size(), static_cast<std::size_t>(3 * kRate * 2));
}

// The sink may pull at any moment after a seek was asked for, before the decoder has made it:
// it gets nothing until then, and then the target's frames, never what the ring held before.
TEST_F(PlaybackPipelineTest, APullRightAfterASeekRequestGetsNothingFromBeforeIt)
{
    auto pipeline = open(writeTone(2, 3.0));
    for (const double target : {2.5, 0.25, 1.75, 0.0, 2.0}) {
        SCOPED_TRACE(target);
        // A full ring: what the decoder read ahead of the sink.
        while (pipeline->bufferedFrames() < static_cast<std::size_t>(0.15 * kRate)) {
            std::this_thread::yield();
        }
        pipeline->requestSeek(target);
        const std::vector<float> out = pullUntilDrained(*pipeline, 10);
        ASSERT_GE(out.size(), 2u);
        EXPECT_FLOAT_EQ(out[0], expectedAt(static_cast<std::size_t>(std::llround(target * kRate))));
    }
}

// The same while the sink pulls without pause on a thread of its own, as the sound server's
// client thread does: a pull under way when a seek is asked for may still bring what it was
// copying, but a pull that begins after the request brings only the new place, from its first
// frame on. The file tells each frame's index (its high part in one channel, its low part in
// the other); the seeks go round eight places.
TEST_F(PlaybackPipelineTest, APullThatBeginsAfterASeekRequestNeverBringsTheOldPlace)
{
    constexpr int kIndexRate = 8000;
    constexpr int kPlaces = 8;
    constexpr qint64 kPlaceFrames = 2 * kIndexRate;
    const auto frames = static_cast<std::size_t>(kPlaceFrames * (kPlaces + 1));
    test::Samples indexed(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        indexed[2 * i] = static_cast<std::int16_t>(i / 32768);
        indexed[2 * i + 1] = static_cast<std::int16_t>(i % 32768);
    }
    const QString path = dir.filePath(QStringLiteral("indexed.wav"));
    ASSERT_TRUE(test::writeWav(path, kIndexRate, 2, indexed));
    auto decoder = PlaybackDecoder::open(path);
    ASSERT_TRUE(decoder);
    PlaybackPipeline pipeline(std::move(*decoder), tap, {}, 1.0);
    pipeline.start();

    const auto placeOf = [](int request) { return qint64(request % kPlaces) * kPlaceFrames; };
    std::atomic<int> asking{0};     // the latest seek asked for, returned or not
    std::atomic<int> requested{0};  // the latest seek asked for and returned
    std::atomic<bool> done{false};
    std::atomic<int> stale{0};
    std::thread sink([&] {
        std::vector<float> block(2 * 256);
        int runOf = 0;         // the seek whose place the sink is taking in order
        qint64 runNext = -1;  // the index of that place's next frame
        while (!done) {
            // Seeks up to `from` came before this pull; those up to `to` may have come during it.
            // Request 0 is the start, at place 0. A pull that brought the first seek's place
            // while its request had not yet been counted returned is judged like any other:
            // passing it over left the rest of that place looking stale to the next pull.
            const int from = requested.load();
            const std::size_t got = pipeline.pullDry(block.data(), 256);
            const int to = asking.load();
            if (got == 0) {
                continue;
            }
            const qint64 first = std::lround(block[0] * 32768.0f) * 32768 +
                                 std::lround(block[1] * 32768.0f);
            if (to - from >= kPlaces - 1) {
                // So many seeks meanwhile that any place may have come: the run starts afresh.
                runOf = to;
                runNext = first + qint64(got);
                continue;
            }
            bool fair = false;
            for (int request = from; request <= to && !fair; ++request) {
                if (first == placeOf(request)) {
                    runOf = request;  // a place from its first frame
                    fair = true;
                }
            }
            if (!fair && first == runNext && runOf >= from) {
                fair = true;  // the rest of a place asked for since the pull began
            }
            stale += fair ? 0 : 1;
            runNext = first + qint64(got);
        }
    });
    for (int request = 1; request <= 1500; ++request) {
        asking.store(request);
        pipeline.requestSeek(double(placeOf(request)) / kIndexRate);
        requested.store(request);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    done = true;
    sink.join();
    EXPECT_EQ(stale.load(), 0) << "pulls begun after a seek request brought the place before it";
}

TEST_F(PlaybackPipelineTest, ADryRingAnnouncesNewData)
{
    std::atomic<int> announced = 0;
    PlaybackPipeline::Callbacks callbacks;
    callbacks.dataAvailable = [&] { ++announced; };
    auto decoder = PlaybackDecoder::open(writeTone(2, 1.0));
    ASSERT_TRUE(decoder);
    PlaybackPipeline pipeline(std::move(*decoder), tap, std::move(callbacks), 0.2);
    std::vector<float> block(2000);
    EXPECT_EQ(pipeline.pull(block.data(), 1000), 0u) << "nothing before the decoder starts";
    pipeline.start();
    while (announced == 0) {
        std::this_thread::yield();
    }
    EXPECT_GT(pipeline.pull(block.data(), 1000), 0u);
}

TEST_F(PlaybackPipelineTest, TheTapWorksWherTheSinkPullsAndClampsItsSum)
{
    tap->setPendingBands({{0, 20000}, {0, 20000}, {0, 20000}});
    auto pipeline = open(writeTone(2, 1.0));
    const std::vector<float> out = pullUntilDrained(*pipeline);
    ASSERT_FALSE(out.empty());
    for (std::size_t f = 0; f < out.size() / 2; f += 101) {
        const float expected = std::clamp(3 * expectedAt(f), -1.0f, 1.0f);
        ASSERT_FLOAT_EQ(out[2 * f], expected) << f;
    }
}

TEST_F(PlaybackPipelineTest, FilesThatAreNoAudioFailToOpen)
{
    const QString corrupt = test::writeCorruptFile(dir.path());
    EXPECT_FALSE(PlaybackDecoder::open(corrupt).has_value());
    EXPECT_FALSE(PlaybackDecoder::open(dir.filePath(QStringLiteral("missing.wav"))).has_value());
}

TEST_F(PlaybackPipelineTest, AnotherOutputRateIsConverted)
{
    auto decoder = PlaybackDecoder::open(writeTone(2, 1.0), 48000);
    ASSERT_TRUE(decoder);
    EXPECT_EQ((*decoder)->format().sampleRate, 48000);
    std::vector<float> all(static_cast<std::size_t>(60000) * 2);
    const auto read = (*decoder)->read(all.data(), 60000);
    ASSERT_TRUE(read);
    EXPECT_NEAR(static_cast<double>(*read), 48000, 50);
}

}  // namespace
}  // namespace quelto::playback
