/*
 * Measures how a stream's power is spread over three wide ranges and ten narrower bands, as shares
 * rather than levels. begin() turns the sample rate into bin ranges and weights; process() mixes
 * the channels down into a queue, and each full queue goes through the FFT, whose weighted power
 * is added to running totals. finish() divides those totals into shares and lets the working
 * buffers go, so begin() must run before each stream.
 */
#include "analysis/spectrum_analyzer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QStringList>

#include "analysis/pcm.h"
#include "analysis/real_fft.h"
#include "platform/values.h"

namespace quelto::analysis {

namespace {

constexpr double kLowEdge = 20;
constexpr double kLowMidEdge = 250;
constexpr double kMidHighEdge = 4000;
constexpr double kHighEdge = 20000;
constexpr double kTiltDbPerOctave = 4.5;
constexpr double kTiltPivotHz = 1000;
constexpr double kLowestWeightedHz = 10;

double sumRange(const std::vector<double>& power, SpectrumAnalyzer::BinRange range)
{
    double sum = 0;
    for (std::size_t k = range.start; k < range.end; ++k) {
        sum += power[k];
    }
    return sum;
}

}  // namespace

std::optional<QString> bandSpectrumText(const BandResult& bands)
{
    QStringList numbers;
    for (double share : bands.spectrum) {
        const std::optional<QString> text = formatDouble(share);
        if (!text) {
            return std::nullopt;
        }
        numbers << *text;
    }
    return QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
}

std::optional<SpectrumAnalyzer::BinPlan> SpectrumAnalyzer::binPlan(double sampleRate)
{
    if (!std::isfinite(sampleRate) || sampleRate <= 0) {
        return std::nullopt;
    }
    const double binWidth = sampleRate / static_cast<double>(kFrameLength);
    // The bin a frequency falls in, truncated; capped so that tiny rates cannot overflow.
    const auto bin = [binWidth](double hz) {
        return static_cast<std::size_t>(std::min(hz / binWidth, static_cast<double>(kFrameLength)));
    };
    // Clipped to bins 1..2047; a range whose start lies past its end is empty.
    const auto range = [](std::size_t start, std::size_t end) {
        // The end is cut first so that the start can be held to it. At 8000 Hz a bin is about 1.95
        // Hz wide: the high range asks for 2048 to 4097, becomes [2048, 2048) and sums to 0.
        end = std::min(end, kBins);
        start = std::min(std::max<std::size_t>(start, 1), end);
        return BinRange{start, end};
    };

    BinPlan plan;
    plan.low = range(bin(kLowEdge), bin(kLowMidEdge));
    plan.mid = range(bin(kLowMidEdge), bin(kMidHighEdge));
    // Low and mid stop before the bin of their upper edge, which opens the next range; high has no
    // successor and takes its last bin with + 1. At 44100 Hz the three are [1, 23), [23, 371) and
    // [371, 1858).
    plan.high = range(bin(kMidHighEdge), bin(kHighEdge) + 1);
    for (std::size_t b = 0; b < labels::kBandCount; ++b) {
        plan.bands[b] = range(bin(labels::kBandEdges[b].low), bin(labels::kBandEdges[b].high) + 1);
    }
    plan.weights.resize(kBins);
    for (std::size_t i = 0; i < kBins; ++i) {
        const double hz = static_cast<double>(i) * sampleRate / static_cast<double>(kFrameLength);
        // The weight is a power ratio, hence the division by 10: 2000 Hz is one octave up, +4.5
        // dB, so 10^0.45 or about 2.82, and 500 Hz gets about 0.35. Bin 0 takes the first branch,
        // so log2 never sees 0.
        plan.weights[i] =
            hz < kLowestWeightedHz
                ? 0.0
                : std::pow(10.0, kTiltDbPerOctave * std::log2(hz / kTiltPivotHz) / 10.0);
    }
    return plan;
}

SpectrumAnalyzer::SpectrumAnalyzer() = default;
SpectrumAnalyzer::~SpectrumAnalyzer() = default;

bool SpectrumAnalyzer::begin(const StreamFormat& format)
{
    // Old results go before the rate is checked, so a refused stream leaves no shares or frame
    // count from the one before.
    m_result.reset();
    m_frames = 0;
    m_low = m_mid = m_high = 0;
    m_bands.fill(0);
    m_fill = 0;
    m_plan = binPlan(format.sampleRate);
    if (!m_plan) {
        return false;
    }
    m_channels = std::max(format.channels, 1);
    m_fft = std::make_unique<RealFft>(kFrameLength);
    m_window = hannWindow(kFrameLength);
    m_queue.assign(kFrameLength, 0.0f);
    m_power.assign(kBins, 0.0);
    return true;
}

bool SpectrumAnalyzer::process(const float* interleaved, std::size_t frames)
{
    const auto channels = static_cast<std::size_t>(m_channels);
    const float divisor = static_cast<float>(m_channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const float* frame = interleaved + f * channels;
        std::int32_t sum = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            sum += pcm::toInt16(frame[c]);
        }
        // m_fill is below kFrameLength here, because a full queue is shifted at once. It carries a
        // partial frame over to the next call, so block sizes do not affect the result.
        m_queue[m_fill++] = (static_cast<float>(sum) / divisor) / kSampleScale;
        if (m_fill == kFrameLength) {
            transformFrame();
            // The second half becomes the first half of the next frame: frames complete at samples
            // 4096, 6144, 8192 and so on.
            std::memmove(m_queue.data(), m_queue.data() + kHop,
                         (kFrameLength - kHop) * sizeof(float));
            m_fill = kFrameLength - kHop;
        }
    }
    return true;
}

void SpectrumAnalyzer::transformFrame()
{
    float* input = m_fft->input();
    for (std::size_t n = 0; n < kFrameLength; ++n) {
        input[n] = m_queue[n] * m_window[n];
    }
    m_fft->forward();
    const std::complex<float>* bins = m_fft->bins();
    for (std::size_t k = 1; k < kBins; ++k) {
        const double re = bins[k].real();
        const double im = bins[k].imag();
        m_power[k] = (re * re + im * im) * m_plan->weights[k];
    }
    m_low += sumRange(m_power, m_plan->low);
    m_mid += sumRange(m_power, m_plan->mid);
    m_high += sumRange(m_power, m_plan->high);
    for (std::size_t b = 0; b < labels::kBandCount; ++b) {
        m_bands[b] += sumRange(m_power, m_plan->bands[b]);
    }
    ++m_frames;
}

void SpectrumAnalyzer::finish()
{
    const double total = m_low + m_mid + m_high;
    if (m_frames > 0 && total > 0) {
        BandResult result;
        result.low = m_low / total;
        result.mid = m_mid / total;
        result.high = m_high / total;
        double bandTotal = 0;
        for (double band : m_bands) {
            bandTotal += band;
        }
        for (std::size_t b = 0; b < labels::kBandCount; ++b) {
            // The bands need their own total because neighbours both count their shared bin. If
            // they caught no power though the ranges did, even shares of 0.1 still sum to 1.
            result.spectrum[b] = bandTotal > 0 ? m_bands[b] / bandTotal : 0.1;
        }
        m_result = result;
    }
    release();
}

void SpectrumAnalyzer::cancel()
{
    m_result.reset();
    release();
}

// The samples left over (fewer than a frame) are dropped; the last frame is not padded.
void SpectrumAnalyzer::release()
{
    m_fft.reset();
    m_queue = {};
    m_power = {};
    m_window = {};
}

}  // namespace quelto::analysis
