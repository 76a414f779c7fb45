#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The tempo and key estimates of one track, as plain functions over mono float samples at the
// file's own rate. The decode pass feeds them through TempoKeyAnalyzer; tests and benchmarks
// call them on generated signals directly.
namespace quelto::analysis {

// Equatable field by field. A tempo is present exactly when its confidence is above 0; a key
// exactly when the chroma had a positive bin.
struct TempoKeyResult {
    std::optional<double> bpm;              // the folded tempo
    std::optional<double> rawBpm;           // the refined autocorrelation peak before folding
    double bpmConfidence = 0;               // 0...1
    std::optional<std::string> musicalKey;  // "Cmaj", "F#min", ... (sharps only)
    double keyConfidence = 0;               // 0...1

    friend bool operator==(const TempoKeyResult&, const TempoKeyResult&) = default;
};

enum class TempoKeyError {
    NoAudio,            // the stream has no positive sample rate or no channels
    DecodeFailed,       // the decoder gave nothing usable
    InsufficientAudio,  // no frames, or a window of 4 seconds or less
};

const char* tempoKeyErrorName(TempoKeyError error);

namespace tempo_key {

inline constexpr double kTempoWindowSeconds = 90;
inline constexpr double kTempoWindowOffset = 15;
inline constexpr double kKeyWindowSeconds = 60;
inline constexpr double kMinBpm = 60;
inline constexpr double kMaxBpm = 200;
inline constexpr std::size_t kEnvelopeFrame = 2048;
inline constexpr std::size_t kEnvelopeHop = 512;
inline constexpr std::size_t kChromaFrame = 8192;
inline constexpr std::size_t kChromaHop = 4096;

extern const std::array<const char*, 12> kNoteNames;  // "C", "C#", ... "B"

using Profile = std::array<double, 12>;
extern const Profile kKrumhanslMajor;
extern const Profile kKrumhanslMinor;
extern const Profile kTemperleyMajor;
extern const Profile kTemperleyMinor;

// Where the key window starts: 30 s at least, 35 % into longer tracks, and so that a track of
// 65 to 100 s still gets a full minute where it can.
double keyWindowOffset(double durationSeconds);

// The onset autocorrelation over the lags of 60...200 BPM: acf[i] belongs to lag minLag + i.
struct Autocorrelation {
    std::vector<float> acf;
    int minLag = 0;
    int maxLag = 0;
    double framesPerSecond = 0;

    // The value at the lag nearest to the tempo, or -infinity outside the lag range.
    double atTempo(double bpm) const;
};

struct TempoEstimate {
    std::optional<double> rawBpm;
    std::optional<double> bpm;
    double confidence = 0;
};

// Rise of short-term RMS (2048-sample frames, hop 512), one value per frame after the first.
std::vector<float> onsetEnvelope(std::span<const float> samples);

// The autocorrelation of the mean-free envelope; none when the lag range holds fewer than
// three lags beyond its first.
std::optional<Autocorrelation> onsetAutocorrelation(std::span<const float> envelope,
                                                    double sampleRate);

// Strongest periodicity between 60 and 200 BPM, refined and folded. A window without a clear
// periodicity (confidence 0, as in silence) gives no tempo.
TempoEstimate estimateTempo(std::span<const float> samples, double sampleRate,
                            std::optional<double> hint = std::nullopt);

// Picks raw, twice raw or half raw: nearest the hint when there is one, else the candidate
// whose autocorrelation weighted by a tempo prior (peaks at 128, 174 and 100 BPM) is highest.
double foldTempo(double raw, std::optional<double> hint, const Autocorrelation& acf);
double tempoPrior(double bpm);

// 12 pitch-class weights from C, normalised to unit length (zeros when nothing was heard).
std::array<double, 12> chromaVector(std::span<const float> samples, double sampleRate);

Profile rotateProfile(const Profile& profile, int tonic);
double pearson(const std::array<double, 12>& a, const std::array<double, 12>& b);

struct KeyEstimate {
    std::optional<std::string> key;
    double confidence = 0;
};
KeyEstimate estimateKey(std::span<const float> samples, double sampleRate);

}  // namespace tempo_key
}  // namespace quelto::analysis
