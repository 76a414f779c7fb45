#pragma once

#include <array>
#include <cstddef>

// The ten analysis bands on which every band spectrum of the library is laid out.
namespace quelto::labels {

inline constexpr std::size_t kBandCount = 10;

struct BandEdge {
    double low;   // Hz
    double high;  // Hz
};

// Contiguous octave bands; 315, 630 and 1250 Hz are the nominal octave values, not doublings.
inline constexpr std::array<BandEdge, kBandCount> kBandEdges{{
    {20, 40},
    {40, 80},
    {80, 160},
    {160, 315},
    {315, 630},
    {630, 1250},
    {1250, 2500},
    {2500, 5000},
    {5000, 10000},
    {10000, 20000},
}};

// A band spectrum: one share per band, in band order.
using BandSpectrum = std::array<double, kBandCount>;

}  // namespace quelto::labels
