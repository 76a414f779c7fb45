/*
 * Checks the building blocks of the analysis against values that can be worked out by hand: the
 * transform, the Hann window, the conversion to 16-bit samples and the picking of one channel from
 * interleaved blocks. The transform is also run on several threads at once.
 */
#include "analysis/real_fft.h"

#include <cmath>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "analysis/pcm.h"

namespace quelto::analysis {
namespace {

// A cosine of amplitude A on bin k gives |X[k]| = A * N / 2 (unscaled DFT), nothing elsewhere.
TEST(RealFft, UnscaledDftOfACosine)
{
    constexpr std::size_t n = 4096;
    constexpr std::size_t k = 93;
    RealFft fft(n);
    for (std::size_t i = 0; i < n; ++i) {
        fft.input()[i] = 0.5f * static_cast<float>(std::cos(2 * std::numbers::pi * k * i / n));
    }
    fft.forward();
    // The expected magnitude is 0.5 * 4096 / 2 = 1024.
    EXPECT_NEAR(std::abs(fft.bins()[k]), 0.5 * n / 2, 1e-2);
    EXPECT_NEAR(std::abs(fft.bins()[k + 1]), 0.0, 1e-2);
    EXPECT_NEAR(std::abs(fft.bins()[0]), 0.0, 1e-2);
}

TEST(RealFft, InstancesOnManyThreadsAgree)
{
    // The vector has its final size before the threads start, and each thread writes only to its
    // own element, so the results need no lock.
    std::vector<std::vector<std::complex<float>>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&results, t] {
            RealFft fft(8192);  // plans are made under a lock, once
            for (std::size_t i = 0; i < fft.size(); ++i) {
                fft.input()[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
            }
            fft.forward();
            results[t].assign(fft.bins(), fft.bins() + fft.size() / 2 + 1);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& r : results) {
        EXPECT_EQ(r, results[0]);
    }
}

TEST(HannWindow, PeriodicWithScale)
{
    const std::vector<float> w = hannWindow(4096);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    // A periodic window peaks exactly at N/2; a symmetric one would have its centre between two
    // samples.
    EXPECT_FLOAT_EQ(w[2048], 1.0f);
    EXPECT_FLOAT_EQ(w[1024], 0.5f);
    const std::vector<float> scaled = hannWindow(8192, std::sqrt(2.0 / 3.0));
    EXPECT_NEAR(scaled[4096], 2 * std::sqrt(2.0 / 3.0), 1e-6);
}

TEST(Pcm, ToInt16RoundsAndClips)
{
    EXPECT_EQ(pcm::toInt16(0.0f), 0);
    EXPECT_EQ(pcm::toInt16(-1.0f), -32768);
    // Full scale is 32768, one more than the type can hold, so +1.0 is clipped while -1.0 fits
    // exactly.
    EXPECT_EQ(pcm::toInt16(1.0f), 32767);
    EXPECT_EQ(pcm::toInt16(2.5f), 32767);
    EXPECT_EQ(pcm::toInt16(-7.0f), -32768);
    EXPECT_EQ(pcm::toInt16(100.0f / 32768.0f), 100);
    EXPECT_EQ(pcm::toInt16(std::nanf("")), 0);
}

TEST(Pcm, ChannelWindowTakesItsFramesAcrossBlocks)
{
    pcm::ChannelWindow window(3, 4, 1);                   // frames 3..6 of channel 1
    const float block1[] = {0, 10, 1, 11, 2, 12, 3, 13};  // frames 0..3, two channels
    const float block2[] = {4, 14, 5, 15, 6, 16, 7, 17};  // frames 4..7
    // The first block supplies just frame 3. The second completes the window with frames 4 to 6,
    // and its frame 7 is left out.
    EXPECT_FALSE(window.add(block1, 4, 2));
    EXPECT_TRUE(window.add(block2, 4, 2));
    EXPECT_EQ(window.samples(), (std::vector<float>{13, 14, 15, 16}));
}

}  // namespace
}  // namespace quelto::analysis
