#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/tempo_key_analyzer.h"
#include "analysis/tempo_key_detector.h"

namespace {

using namespace quelto::analysis;

constexpr int kRate = 44100;
constexpr double kSeconds = 300;

// Five minutes of stereo: a 124 BPM pulse of decaying tone over a looping C-major pad.
const std::vector<float>& fiveMinuteTrack()
{
    static const std::vector<float> track = [] {
        const std::size_t frames = std::size_t(kSeconds * kRate);
        std::vector<float> out(2 * frames);
        const double beat = 60.0 / 124.0;
        const double pad[] = {261.63, 329.63, 392.00};
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = double(i) / kRate;
            const double sinceBeat = std::fmod(t, beat);
            double s =
                0.6 * std::exp(-sinceBeat * 60) * std::sin(2 * std::numbers::pi * 1200 * sinceBeat);
            for (double f : pad) {
                s += 0.1 * std::sin(2 * std::numbers::pi * f * t);
            }
            out[2 * i] = out[2 * i + 1] = float(s);
        }
        return out;
    }();
    return track;
}

// The whole detector as the decode pass drives it: windows, onset envelope, autocorrelation,
// chroma and key ranking. It reads all 300 s, whose length places the key window; the stated
// length is right, so there is no second read.
void BM_TempoKeyFiveMinutes(benchmark::State& state)
{
    const std::vector<float>& track = fiveMinuteTrack();
    for (auto _ : state) {
        benchmark::DoNotOptimize(detectTempoKey(track, StreamFormat{kRate, 2, kSeconds}));
    }
}
BENCHMARK(BM_TempoKeyFiveMinutes)->Unit(benchmark::kMillisecond);

// The left channel of the track's first `seconds`.
std::vector<float> monoExcerpt(double seconds)
{
    std::vector<float> mono(std::size_t(seconds * kRate));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = fiveMinuteTrack()[2 * i];
    }
    return mono;
}

void BM_TempoEstimate90s(benchmark::State& state)
{
    const std::vector<float> mono = monoExcerpt(90);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tempo_key::estimateTempo(mono, kRate));
    }
}
BENCHMARK(BM_TempoEstimate90s)->Unit(benchmark::kMillisecond);

void BM_KeyEstimate60s(benchmark::State& state)
{
    const std::vector<float> mono = monoExcerpt(60);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tempo_key::estimateKey(mono, kRate));
    }
}
BENCHMARK(BM_KeyEstimate60s)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
