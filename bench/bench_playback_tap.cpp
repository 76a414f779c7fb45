// The band-solo tap on the audio thread: one stereo block of 4096 frames with all six default
// bands soloed and the phone mode on (the heaviest setting). Budget: 1.5 ms a block, and no
// allocation once the tap is prepared ("allocations" must read 0).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "playback/eq_tap_state.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace quelto::playback;

void BM_TapSixBandsAndPhone(benchmark::State& state)
{
    EqTapState tap;
    tap.prepare(44100, 4096, true);
    tap.setPendingBands(defaultSoloBands());
    tap.setPendingMode(ChannelMode::Phone, 300, 4000);
    std::vector<float> source(4096 * 2);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<float>(0.3 * std::sin(0.01 * static_cast<double>(i)));
    }
    std::vector<float> block = source;
    tap.render(block.data(), 2, 4096);  // applies the settings once
    const long before = g_allocations.load();
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), block.begin());
        tap.render(block.data(), 2, 4096);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.counters["budget_ms"] = 1.5;
}
BENCHMARK(BM_TapSixBandsAndPhone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
