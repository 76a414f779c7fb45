/*
 * Estimates tempo and musical key from samples, by two independent paths. For tempo,
 * estimateTempo() turns the samples into a curve of level rises, correlates it with itself over
 * the allowed beat lags, refines the strongest lag and lets foldTempo() choose between that tempo,
 * its double and its half. For key, estimateKey() sums FFT magnitudes into twelve pitch classes
 * and correlates them with major and minor profiles on each tonic. Silent or too short input
 * yields an empty estimate instead of an error.
 */
#include "analysis/tempo_key_detector.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "analysis/real_fft.h"

namespace quelto::analysis {

const char* tempoKeyErrorName(TempoKeyError error)
{
    switch (error) {
        case TempoKeyError::NoAudio:
            return "noAudio";
        case TempoKeyError::DecodeFailed:
            return "decodeFailed";
        case TempoKeyError::InsufficientAudio:
            break;
    }
    return "insufficientAudio";
}

namespace tempo_key {

const std::array<const char*, 12> kNoteNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                "F#", "G",  "G#", "A",  "A#", "B"};

// Krumhansl & Kessler (1982) probe-tone ratings and Temperley (1999) key profiles, from the
// tonic upward in semitones.
const Profile kKrumhanslMajor = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
const Profile kKrumhanslMinor = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
const Profile kTemperleyMajor = {5.0, 2.0, 3.5, 2.0, 4.5, 4.0, 2.0, 4.5, 2.0, 3.5, 1.5, 4.0};
const Profile kTemperleyMinor = {5.0, 2.0, 3.5, 4.5, 2.0, 4.0, 2.0, 4.5, 3.5, 2.0, 1.5, 4.0};

namespace {

constexpr double kNegInf = -std::numeric_limits<double>::infinity();

float rms(const float* x, std::size_t n)
{
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += double(x[i]) * double(x[i]);
    }
    return static_cast<float>(std::sqrt(sum / double(n)));
}

// What one FFT bin adds to the chroma: for each of the fundamentals it may be the first,
// second or third harmonic of, the two neighbouring pitch classes and the share of the lower.
struct BinVote {
    int pitchClass = 0;
    double lowerShare = 1;
    double harmonicWeight = 1;  // 1/h
};

struct BinVotes {
    std::size_t bin = 0;
    std::array<BinVote, 3> votes{};
    int count = 0;
};

// Depends only on the rate, so chromaVector() builds it once for all frames. A bin at 440 Hz would
// vote for A with weight 1, for A again as the second harmonic of 220 Hz with 1/2, and mostly for
// D as the third harmonic of 146.7 Hz with 1/3.
std::vector<BinVotes> chromaBinTable(double sampleRate)
{
    std::vector<BinVotes> table;
    for (std::size_t k = 1; k <= kChromaFrame / 2 - 2; ++k) {
        const double f = double(k) * sampleRate / double(kChromaFrame);
        if (f < 100 || f > 5000) {
            continue;
        }
        BinVotes entry;
        entry.bin = k;
        for (int h = 1; h <= 3; ++h) {
            const double fundamental = f / h;
            // Fundamentals below 100 Hz get no vote, so a bin at 150 Hz has just one. The bin
            // itself is at 100 Hz or more, so h = 1 always votes.
            if (fundamental < 100) {
                continue;
            }
            // Semitone position within the octave, with 440 Hz as note 69: 69 mod 12 is 9, the
            // index of A in kNoteNames. The fraction splits the vote, so 9.25 gives 0.75 to A and
            // 0.25 to A#.
            double p = std::fmod(12.0 * std::log2(fundamental / 440.0) + 69.0, 12.0);
            if (p < 0) {
                p += 12.0;
            }
            const double b = std::floor(p);
            BinVote& vote = entry.votes[std::size_t(entry.count++)];
            vote.pitchClass = static_cast<int>(b) % 12;
            vote.lowerShare = 1.0 - (p - b);
            vote.harmonicWeight = 1.0 / h;
        }
        table.push_back(entry);
    }
    return table;
}

}  // namespace

// Takes the smaller of 35% of the length and the length less 65 seconds, but at least 30 seconds.
// The first two cross at 100 s: 300 s gives min(235, 105) = 105, while 80 s gives 15, raised to
// 30. A length of 0 also gives 30.
double keyWindowOffset(double durationSeconds)
{
    return std::max(30.0, std::min(std::max(durationSeconds - 65.0, 0.0), 0.35 * durationSeconds));
}

// Maps the tempo to the nearest whole lag: at 100 envelope frames per second, 120 BPM is lag 50. A
// tempo of 0, or one whose lag is outside the table, gives -infinity; the range is checked before
// the cast, so the index stays valid.
double Autocorrelation::atTempo(double bpm) const
{
    const double exact = framesPerSecond * 60.0 / bpm;
    if (!std::isfinite(exact)) {
        return kNegInf;
    }
    const double lag = std::round(exact);
    if (lag < minLag || lag > maxLag) {
        return kNegInf;
    }
    return acf[std::size_t(lag) - std::size_t(minLag)];
}

// The first frame only sets the level to compare with, so n frames give n - 1 values. Only rises
// count: levels 0.1, 0.4, 0.3 give 0.3 and 0.
std::vector<float> onsetEnvelope(std::span<const float> samples)
{
    std::vector<float> envelope;
    if (samples.size() < kEnvelopeFrame) {
        return envelope;
    }
    envelope.reserve((samples.size() - kEnvelopeFrame) / kEnvelopeHop);
    float previous = rms(samples.data(), kEnvelopeFrame);
    for (std::size_t o = kEnvelopeHop; o + kEnvelopeFrame <= samples.size(); o += kEnvelopeHop) {
        const float r = rms(samples.data() + o, kEnvelopeFrame);
        envelope.push_back(std::max(0.0f, r - previous));
        previous = r;
    }
    return envelope;
}

std::optional<Autocorrelation> onsetAutocorrelation(std::span<const float> envelope,
                                                    double sampleRate)
{
    const std::size_t count = envelope.size();
    if (count == 0) {
        return std::nullopt;
    }
    double sum = 0;
    for (float v : envelope) {
        sum += v;
    }
    const float mean = static_cast<float>(sum / double(count));
    std::vector<float> centred(envelope.begin(), envelope.end());
    // With the mean left in, the envelope's constant part would add about the same amount to every
    // lag and blur the peak's lead.
    for (float& v : centred) {
        v -= mean;
    }

    Autocorrelation result;
    result.framesPerSecond = sampleRate / double(kEnvelopeHop);
    const double framesPerMinute = 60.0 * result.framesPerSecond;
    // Rounding the shortest lag up and the longest down keeps both within the BPM limits; count -
    // 1 leaves at least one pair to multiply at the longest lag.
    result.minLag = std::max(1, static_cast<int>(std::ceil(framesPerMinute / kMaxBpm)));
    result.maxLag =
        static_cast<int>(std::min(double(count - 1), std::floor(framesPerMinute / kMinBpm)));
    if (result.minLag + 2 >= result.maxLag) {
        return std::nullopt;
    }
    result.acf.reserve(std::size_t(result.maxLag - result.minLag + 1));
    for (int lag = result.minLag; lag <= result.maxLag; ++lag) {
        const std::size_t m = count - std::size_t(lag);
        double dot = 0;
        for (std::size_t i = 0; i < m; ++i) {
            dot += double(centred[i]) * double(centred[i + std::size_t(lag)]);
        }
        // Divided by the number of pairs, since longer lags have fewer and would otherwise look
        // weaker.
        result.acf.push_back(static_cast<float>(dot / double(m)));
    }
    return result;
}

// Favours tempos around 128, 174 and 100 BPM; the 0.12 keeps those far from all three in play. 174
// BPM gets about 1.09 and 87 BPM about 0.31, so with equal positive correlations foldTempo()
// prefers 174.
double tempoPrior(double bpm)
{
    const auto bump = [bpm](double centre, double width) {
        const double z = (bpm - centre) / width;
        return std::exp(-0.5 * z * z);
    };
    return bump(128, 16) + 0.12 + 0.95 * bump(174, 12) + 0.35 * bump(100, 10);
}

double foldTempo(double raw, std::optional<double> hint, const Autocorrelation& acf)
{
    std::vector<double> candidates{raw};
    if (2 * raw <= kMaxBpm) {
        candidates.push_back(2 * raw);
    }
    if (raw / 2 >= kMinBpm) {
        candidates.push_back(raw / 2);
    }

    double best = candidates.front();
    if (hint && *hint > 0) {
        for (double c : candidates) {
            // The strict comparison leaves ties with the earlier candidate, raw first. With raw 87
            // and hint 170, the candidate 174 is 4 away and wins.
            if (std::abs(c - *hint) < std::abs(best - *hint)) {
                best = c;
            }
        }
        return best;
    }

    const auto score = [&acf](double bpm) { return acf.atTempo(bpm) * tempoPrior(bpm); };
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const double c = candidates[i];
        const double difference = score(best) - score(c);
        // A NaN difference (two scores of -infinity) falls to the nearness rule.
        if (std::abs(difference) > 1e-12) {
            if (score(c) > score(best)) {
                best = c;
            }
        } else if (std::abs(c - raw) < std::abs(best - raw)) {
            // Raw is at distance 0 and cannot be replaced here; the rule only lets the half
            // replace the double, which lies farther from raw.
            best = c;
        }
    }
    return best;
}

TempoEstimate estimateTempo(std::span<const float> samples, double sampleRate,
                            std::optional<double> hint)
{
    TempoEstimate none;
    if (samples.size() <= 16384 || !(sampleRate > 0)) {
        return none;
    }
    const std::vector<float> envelope = onsetEnvelope(samples);
    if (envelope.size() <= 32) {
        return none;
    }
    const std::optional<Autocorrelation> table = onsetAutocorrelation(envelope, sampleRate);
    if (!table) {
        return none;
    }
    const std::vector<float>& acf = table->acf;
    const int minLag = table->minLag;
    const int maxLag = table->maxLag;
    const auto at = [&](int lag) { return double(acf[std::size_t(lag - minLag)]); };

    int best = minLag;
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        // On equal peaks the shorter lag stays, that is, the faster tempo.
        if (at(lag) > at(best)) {
            best = lag;
        }
    }
    const double peak = at(best);
    // A window without a rise in level anywhere (silence) has a flat zero autocorrelation whose
    // first lag would "win" at 198.8 BPM: there is no tempo to report.
    if (!(peak > 0)) {
        return none;
    }

    // Lags within tol of the peak, its double or its half count as the same beat, not as rivals.
    // For best = 40, tol is 5: 35 to 45 and 15 to 25 are skipped, and 75 to 85 too if the table
    // reaches 80. The 24 keeps tol at 3 or more.
    const int tol = std::max(best, 24) / 8;
    const auto near = [tol](int k, int x) { return std::abs(k - x) <= tol; };
    double second = kNegInf;
    for (int k = minLag; k <= maxLag; ++k) {
        if (near(k, best) || (2 * best <= maxLag && near(k, 2 * best)) ||
            (best % 2 == 0 && near(k, best / 2))) {
            continue;
        }
        second = std::max(second, at(k));
    }

    // With few lags (low sample rates: 5 to 15 at 8 kHz) every lag may lie near best or 2·best;
    // no rival is left and the confidence is 0, yet the peak is a tempo all the same.
    double confidence = 0;
    if (std::isfinite(second)) {
        // How far the peak stands above its best rival: 0.8 against 0.6 gives 0.25. A negative
        // rival counts as 0, which gives 1.
        confidence = std::clamp((peak - std::max(second, 0.0)) / peak, 0.0, 1.0);
    }

    double lag = best;
    // The top of the parabola through the peak and its neighbours gives a lag between whole
    // frames: 0.6, 1.0, 0.8 moves it 0.17 towards the higher side. A peak at either end of the
    // table lacks a neighbour and keeps its whole lag.
    if (minLag < best && best < maxLag) {
        const double y0 = at(best - 1);
        const double y1 = peak;
        const double y2 = at(best + 1);
        const double d = y0 - 2 * y1 + y2;
        if (std::abs(d) > 1e-12) {
            lag = best + std::clamp(0.5 * (y0 - y2) / d, -1.0, 1.0);
        }
    }
    TempoEstimate estimate;
    estimate.rawBpm = 60.0 * table->framesPerSecond / lag;
    estimate.bpm = foldTempo(*estimate.rawBpm, hint, *table);
    estimate.confidence = confidence;
    return estimate;
}

std::array<double, 12> chromaVector(std::span<const float> samples, double sampleRate)
{
    std::array<double, 12> chroma{};
    if (samples.size() < kChromaFrame || !(sampleRate > 0)) {
        return chroma;
    }
    RealFft fft(kChromaFrame);
    // Hann window normalised to a mean square of 1: sqrt(2/3) * (1 - cos(2 pi n / N)).
    const std::vector<float> window = hannWindow(kChromaFrame, std::sqrt(2.0 / 3.0));
    const std::vector<BinVotes> table = chromaBinTable(sampleRate);

    for (std::size_t offset = 0; offset + kChromaFrame <= samples.size(); offset += kChromaHop) {
        float* frame = fft.input();
        for (std::size_t n = 0; n < kChromaFrame; ++n) {
            frame[n] = samples[offset + n] * window[n];
        }
        fft.forward();
        for (const BinVotes& entry : table) {
            // The weights were tuned on a packed real FFT that returns twice the DFT; keep
            // that scale, since the logarithm below does not cancel it.
            const double magnitude = double(RealFft::kPackedScale) *
                                     std::abs(std::complex<double>(fft.bins()[entry.bin]));
            if (!(magnitude > 1e-12)) {
                continue;
            }
            const double weight = std::log1p(magnitude);
            for (int v = 0; v < entry.count; ++v) {
                const BinVote& vote = entry.votes[std::size_t(v)];
                const double w = weight * vote.harmonicWeight;
                chroma[std::size_t(vote.pitchClass)] += vote.lowerShare * w;
                chroma[std::size_t((vote.pitchClass + 1) % 12)] += (1.0 - vote.lowerShare) * w;
            }
        }
    }

    double norm = 0;
    for (double c : chroma) {
        norm += c * c;
    }
    norm = std::sqrt(norm);
    if (norm > 0) {
        for (double& c : chroma) {
            c /= norm;
        }
    }
    return chroma;
}

// Moves the tonic's rating to index tonic: for tonic 7 (G), index 7 reads profile[0] and index 2
// reads profile[7]. The + 12 keeps the index from going negative.
Profile rotateProfile(const Profile& profile, int tonic)
{
    Profile rotated{};
    for (int i = 0; i < 12; ++i) {
        rotated[std::size_t(i)] = profile[std::size_t((i - tonic + 12) % 12)];
    }
    return rotated;
}

double pearson(const std::array<double, 12>& a, const std::array<double, 12>& b)
{
    double meanA = 0;
    double meanB = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        meanA += a[i];
        meanB += b[i];
    }
    meanA /= 12;
    meanB /= 12;
    double covariance = 0;
    double varianceA = 0;
    double varianceB = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        const double da = a[i] - meanA;
        const double db = b[i] - meanB;
        covariance += da * db;
        varianceA += da * da;
        varianceB += db * db;
    }
    // A flat vector has no variance; returning 0 avoids dividing by zero and ranks it as
    // uncorrelated.
    if (varianceA == 0 || varianceB == 0) {
        return 0;
    }
    return covariance / std::sqrt(varianceA * varianceB);
}

KeyEstimate estimateKey(std::span<const float> samples, double sampleRate)
{
    const std::array<double, 12> chroma = chromaVector(samples, sampleRate);
    if (std::none_of(chroma.begin(), chroma.end(), [](double c) { return c > 0; })) {
        return {};
    }
    KeyEstimate estimate;
    double best = kNegInf;
    double second = kNegInf;
    // A beaten leader becomes the runner-up, so second is right in whatever order the scores come.
    // With an exact tie at the top the earlier key stays and the confidence is 0.
    const auto rank = [&](double score, int tonic, const char* mode) {
        if (score > best) {
            second = best;
            best = score;
            estimate.key = std::string(kNoteNames[std::size_t(tonic)]) + mode;
        } else {
            second = std::max(second, score);
        }
    };
    for (int tonic = 0; tonic < 12; ++tonic) {
        const auto r = [&](const Profile& profile) {
            return pearson(chroma, rotateProfile(profile, tonic));
        };
        rank(0.5 * (r(kKrumhanslMajor) + r(kTemperleyMajor)), tonic, "maj");
        rank(0.5 * (r(kKrumhanslMinor) + r(kTemperleyMinor)), tonic, "min");
    }
    // Correlations lie between -1 and 1, so the gap could reach 2 and is capped at 1. Scores of
    // 0.82 and 0.74 give 0.08.
    estimate.confidence = std::min(std::max(best - second, 0.0), 1.0);
    return estimate;
}

}  // namespace tempo_key
}  // namespace quelto::analysis
