#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "analysis/analyzer.h"
#include "values/analysis_bands.h"

namespace quelto::analysis {

class RealFft;

// Where the energy of a file lies, as shares of tilt-weighted power.
struct BandResult {
    double low = 0;                   // 20-250 Hz
    double mid = 0;                   // 250-4000 Hz
    double high = 0;                  // 4000-20000 Hz; the three sum to 1
    labels::BandSpectrum spectrum{};  // shares of the ten analysis bands, or ten times 0.1

    bool operator==(const BandResult&) const = default;
};

// The stored form of a spectrum: a compact JSON array of the ten shares, each written so it
// reads back to the same double; absent when a share is not finite.
std::optional<QString> bandSpectrumText(const BandResult& bands);

// Windowed FFT over the whole stream (4096-sample Hann frames, hop 2048) of the mean of the
// channels as 16-bit samples, with every bin weighted +4.5 dB per octave around 1 kHz.
class SpectrumAnalyzer final : public Analyzer {
public:
    static constexpr std::size_t kFrameLength = 4096;
    static constexpr std::size_t kHop = 2048;
    static constexpr std::size_t kBins = 2048;  // 0..2047; bin 0 is never used
    static constexpr float kSampleScale = 32767.0f;

    // Half-open bin interval [start, end); empty when start == end.
    struct BinRange {
        std::size_t start = 0;
        std::size_t end = 0;
        bool operator==(const BinRange&) const = default;
    };
    // The bins each range and band sums at one sample rate, and the weight of every bin.
    // Adjacent bands share their boundary bin; the three ranges do not overlap. No range
    // reaches outside bins 1..2047.
    struct BinPlan {
        BinRange low, mid, high;
        std::array<BinRange, labels::kBandCount> bands;
        std::vector<double> weights;  // kBins power weights, 1 at 1 kHz, 0 below 10 Hz
    };
    // None for a rate that is not positive and finite.
    static std::optional<BinPlan> binPlan(double sampleRate);

    SpectrumAnalyzer();
    ~SpectrumAnalyzer() override;

    bool begin(const StreamFormat& format) override;
    bool process(const float* interleaved, std::size_t frames) override;
    void finish() override;
    void cancel() override;

    // After finish(): the shares, or none when there was no data (no complete frame, no
    // weighted power in the three ranges, or an unusable sample rate).
    const std::optional<BandResult>& result() const { return m_result; }
    std::uint64_t frameCount() const { return m_frames; }

private:
    void transformFrame();
    void release();

    int m_channels = 1;
    std::optional<BinPlan> m_plan;
    std::unique_ptr<RealFft> m_fft;
    std::vector<float> m_window;
    std::vector<float> m_queue;  // mono samples, kFrameLength at most
    std::size_t m_fill = 0;
    std::vector<double> m_power;  // weighted power of the current frame, per bin
    double m_low = 0, m_mid = 0, m_high = 0;
    std::array<double, labels::kBandCount> m_bands{};
    std::uint64_t m_frames = 0;
    std::optional<BandResult> m_result;
};

}  // namespace quelto::analysis
