#pragma once

#include <vector>

// Generated audio for analyzer tests: mono float samples in -1...1.
namespace quelto::test {

// A click every beat: 30 ms of decaying 1.5 kHz tone over faint noise, like a metronome track.
std::vector<float> clickTrack(double bpm, double seconds, int rate);

// Chords of MIDI notes, each note with four harmonics of amplitude 1/h, one chord every
// `chordSeconds`, the progression repeated to fill the length.
std::vector<float> chordProgression(const std::vector<std::vector<int>>& chords, double seconds,
                                    int rate, double chordSeconds = 1.0);

// Interleaves mono signals of equal length into one multi-channel buffer.
std::vector<float> interleave(const std::vector<std::vector<float>>& channels);

}  // namespace quelto::test
