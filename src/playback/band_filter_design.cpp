/*
 * Turns a range's two edges into biquad coefficients, ready to run in order. sections() decides
 * which edges need a filter and clamps their corners, then calls highPass() or lowPass() twice per
 * edge, once per Q. Both take their shared values from terms() and divide by a0. Nothing is stored
 * between calls.
 */
#include "playback/band_filter_design.h"

#include <algorithm>
#include <cmath>

namespace quelto::playback::band_filter_design {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLowestHighPassEdge = 20;
constexpr double kHighestLowPassEdge = 20000;
constexpr double kLowestCorner = 10;

struct Terms {
    double c;
    double a0;
    double alpha;
};

Terms terms(double corner, double q, double sampleRate)
{
    const double w = corner * kTwoPi / sampleRate;
    const double s = std::sin(w);
    const double alpha = s / (2 * q);
    return {std::cos(w), 1 + alpha, alpha};
}

}  // namespace

Biquad highPass(double corner, double q, double sampleRate)
{
    const auto [c, a0, alpha] = terms(corner, q, sampleRate);
    // The three b values sum to zero, so a constant input is blocked.
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

Biquad lowPass(double corner, double q, double sampleRate)
{
    const auto [c, a0, alpha] = terms(corner, q, sampleRate);
    return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

Sections sections(double low, double high, double sampleRate)
{
    Sections result;
    // Written as a negation so that NaN is turned away along with zero and negative rates.
    if (!(sampleRate > 0)) {
        return result;
    }
    // Keeps corners below half the sample rate, where alpha would reach zero. At 44100 Hz the
    // limit is 19845 Hz, so a high edge of 19900 adds no low-pass.
    const double limit = 0.45 * sampleRate;
    if (low >= kLowestHighPassEdge) {
        const double corner = std::min(limit, std::max(low, kLowestCorner));
        result.items[result.count++] = highPass(corner, kFirstQ, sampleRate);
        result.items[result.count++] = highPass(corner, kSecondQ, sampleRate);
    }
    if (high < std::min(limit, kHighestLowPassEdge)) {
        const double corner = std::min(limit, std::max(high, kLowestCorner));
        result.items[result.count++] = lowPass(corner, kFirstQ, sampleRate);
        result.items[result.count++] = lowPass(corner, kSecondQ, sampleRate);
    }
    return result;
}

}  // namespace quelto::playback::band_filter_design
