#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

// Audio made in code for analysis tests, and files written from it.
namespace quelto::test {

using Samples = std::vector<std::int16_t>;  // interleaved 16-bit frames

// Writes a 16-bit PCM WAV file. dataBytesOverride sets the size the header declares for the
// data chunk (to make a file that claims more audio than it holds); 0 = the real size.
bool writeWav(const QString& path, int sampleRate, int channels, const Samples& interleaved,
              std::uint32_t dataBytesOverride = 0);

// A mono sine of the given amplitude (full scale 32767).
Samples sine(double hz, int sampleRate, std::size_t frames, double amplitude = 16000);
// White and pink (equal power per octave) noise from a fixed seed, mono.
Samples whiteNoise(std::size_t frames, double amplitude = 8000, std::uint32_t seed = 1);
Samples pinkNoise(std::size_t frames, double amplitude = 8000, std::uint32_t seed = 1);
// Repeats each mono sample on every channel, optionally negating the second channel.
Samples toChannels(const Samples& mono, int channels, bool invertSecond = false);

// Files that cannot be analysed, written into dir; each returns the path, or an empty text
// when it needs the ffmpeg executable and that is missing.
QString writeCorruptFile(const QString& dir);         // bytes that are no media file
QString writeVideoOnlyFile(const QString& dir);       // a container without an audio stream
QString writeUndecodableAacFile(const QString& dir);  // the container opens, no packet decodes

// The ffmpeg executable, or empty when none is installed.
QString ffmpegPath();
// Runs ffmpeg with the arguments (no shell); true on exit status 0.
bool runFfmpeg(const QStringList& arguments);

}  // namespace quelto::test
