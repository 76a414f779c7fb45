#pragma once

#include <array>

namespace quelto::playback {

// Turns a frequency range into cascaded second-order sections: a fourth-order Butterworth
// high-pass at the low edge (from 20 Hz up) and a fourth-order Butterworth low-pass at the high
// edge (below 20 kHz and 0.45 × the sample rate), high-pass sections first. A range that needs
// neither gives no section and passes the signal as it is.
namespace band_filter_design {

// One section normalised to a0 = 1:
// y[n] = b0·x[n] + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2].
struct Biquad {
    double b0 = 0;
    double b1 = 0;
    double b2 = 0;
    double a1 = 0;
    double a2 = 0;
};

// The Q of the two sections of each fourth-order filter.
inline constexpr double kFirstQ = 0.5411961;
inline constexpr double kSecondQ = 1.30656296;

Biquad highPass(double corner, double q, double sampleRate);
Biquad lowPass(double corner, double q, double sampleRate);

// Up to four sections, without allocating (the audio thread designs filters).
struct Sections {
    std::array<Biquad, 4> items{};
    int count = 0;
};

// 0, 2 or 4 sections for the range at `sampleRate`.
Sections sections(double low, double high, double sampleRate);

}  // namespace band_filter_design

}  // namespace quelto::playback
