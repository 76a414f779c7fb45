/*
 * Computes test audio sample by sample, with no files involved. clickTrack and chordProgression
 * each return one mono signal, and interleave joins such signals into frames.
 */
#include "support/test_signals.h"

#include <cmath>
#include <numbers>
#include <random>

namespace quelto::test {

std::vector<float> clickTrack(double bpm, double seconds, int rate)
{
    std::vector<float> out(std::size_t(seconds * rate));
    // The seed is fixed, so the noise does not change from run to run.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.002f);
    for (float& s : out) {
        s = noise(random);
    }
    const double beat = 60.0 / bpm;
    const std::size_t clickLength = std::size_t(0.03 * rate);
    // At 120 bpm the clicks start at 0.05, 0.55, 1.05 s and so on; bpm has to be positive for t to
    // move forward.
    for (double t = 0.05; t < seconds; t += beat) {
        const std::size_t start = std::size_t(t * rate);
        for (std::size_t i = 0; i < clickLength && start + i < out.size(); ++i) {
            const double time = double(i) / rate;
            out[start + i] += float(0.8 * std::exp(-time * 120.0) *
                                    std::sin(2 * std::numbers::pi * 1500.0 * time));
        }
    }
    return out;
}

std::vector<float> chordProgression(const std::vector<std::vector<int>>& chords, double seconds,
                                    int rate, double chordSeconds)
{
    std::vector<float> out(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        // With three chords of 1 s, t = 4.2 gives 4 % 3 = 1, the second chord. The progression
        // must not be empty.
        const auto& chord = chords[std::size_t(t / chordSeconds) % chords.size()];
        double sum = 0;
        for (int note : chord) {
            const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            for (int h = 1; h <= 4; ++h) {
                sum += std::sin(2 * std::numbers::pi * f * h * t) / h;
            }
        }
        // A note's harmonics sum to at most 1 + 1/2 + 1/3 + 1/4, about 2.08, so four notes stay
        // within 0.84 after scaling.
        out[i] = float(0.1 * sum);
    }
    return out;
}

std::vector<float> interleave(const std::vector<std::vector<float>>& channels)
{
    // The first channel sets the length; the others need at least as many samples.
    const std::size_t frames = channels.empty() ? 0 : channels.front().size();
    std::vector<float> out(frames * channels.size());
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            out[i * channels.size() + c] = channels[c][i];
        }
    }
    return out;
}

}  // namespace quelto::test
