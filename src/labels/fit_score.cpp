/*
 * Scores how well a track suits a label from four parts: genre, tempo, loudness and spectrum. Each
 * part function returns 0 to 1, or nothing when its inputs are missing, and computeWithProfile()
 * takes the weighted mean of the parts that exist. That mean is then lowered by a factor for the
 * weakest part and one for how many tracks back the label's profile. The grouping and id functions
 * prepare the input for such runs, and wholeScore() cuts a result for display. The functions keep
 * no state between calls.
 */
#include "labels/fit_score.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "labels/label_keys.h"
#include "platform/values.h"

namespace quelto::labels {

QString confidenceRawValue(FitConfidence confidence)
{
    switch (confidence) {
        case FitConfidence::Robust:
            return QStringLiteral("robust");
        case FitConfidence::Thin:
            return QStringLiteral("thin");
        case FitConfidence::Absent:
            break;
    }
    return QStringLiteral("absent");
}

namespace fit {

QStringList genreTokens(const std::optional<QString>& genres)
{
    QStringList tokens;
    if (!genres) {
        return tokens;
    }
    // SkipEmptyParts drops the gap in "a,,b", but a piece of spaces survives the split and is
    // dropped after trimming. Repeated genres stay in the list.
    for (const QStringView piece : QStringView(*genres).split(u',', Qt::SkipEmptyParts)) {
        const QString token = foldCase(piece.trimmed());
        if (!token.isEmpty()) {
            tokens << token;
        }
    }
    return tokens;
}

// The floor keeps a band with almost no spread from dominating. With track 0.10 and median 0.08, a
// spread of 0.01 gives 2, while a spread of 0.001 is raised to 0.005 and gives 4.
std::vector<double> bandDeviations(std::span<const double> track, std::span<const double> median,
                                   std::span<const double> spread)
{
    const std::size_t n = std::min({track.size(), median.size(), spread.size()});
    std::vector<double> deviations(n);
    for (std::size_t b = 0; b < n; ++b) {
        deviations[b] = std::abs(track[b] - median[b]) / std::max(kSpreadFloor, spread[b]);
    }
    return deviations;
}

// The track's genre is compared whole with each token, so "house" does not match a label that
// lists just "tech house". The track's own text is not split at commas.
std::optional<double> genrePart(const std::optional<QString>& trackGenre,
                                const std::optional<QString>& labelGenres)
{
    const QString genre = foldCase(trackGenre.value_or(QString()).trimmed());
    const QStringList tokens = genreTokens(labelGenres);
    if (genre.isEmpty() || tokens.isEmpty()) {
        return std::nullopt;
    }
    return tokens.contains(genre) ? 1.0 : 0.0;
}

// Full marks inside the range, 0.6 up to 2 BPM outside it, else 0. For a range of 120 to 126, a
// tempo of 126.5 rounds to 127 and gives 0.6; 117 gives 0.
std::optional<double> tempoPart(std::optional<double> bpm, std::optional<qint64> tempoLow,
                                std::optional<qint64> tempoHigh)
{
    // A reversed range counts as missing. NaN and infinities must go here, before the cast to an
    // integer.
    if (!bpm || !tempoLow || !tempoHigh || *tempoHigh < *tempoLow || !std::isfinite(*bpm)) {
        return std::nullopt;
    }
    // Halves away from zero. A tempo beyond the 64-bit range has no whole value: no part.
    const double rounded = std::round(*bpm);
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // The bounds differ because -2^63 fits in a qint64 and 2^63 does not; casting a value outside
    // them is undefined.
    if (rounded >= kLimit || rounded < -kLimit) {
        return std::nullopt;
    }
    const qint64 r = static_cast<qint64>(rounded);
    const qint64 low = *tempoLow;
    const qint64 high = *tempoHigh;
    if (low <= r && r <= high) {
        return 1.0;
    }
    // The margins of 2, without overflowing at the ends of the range.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // When low lies within 2 of the smallest qint64, low - 2 would overflow, and no value can be
    // further below it than the margin anyway. The same holds for high at the other end.
    const bool aboveLowMargin = low < kMin + 2 || r >= low - 2;
    const bool belowHighMargin = high > kMax - 2 || r <= high + 2;
    if (aboveLowMargin && belowHighMargin) {
        return 0.6;
    }
    return 0.0;
}

// Full marks up to 0.5 LU apart, then a straight line down to 0 at 3 LU. A distance of 1.75 gives
// 1 - 1.25 / 2.5 = 0.5.
std::optional<double> loudnessPart(std::optional<double> trackLufs,
                                   std::optional<double> peersMeanLufs)
{
    if (!trackLufs || !peersMeanLufs) {
        return std::nullopt;
    }
    const double d = std::abs(*trackLufs - *peersMeanLufs);
    // NaN is tested by name because it fails both comparisons and would otherwise come out of the
    // last formula as NaN.
    if (std::isnan(d) || d > 3.0) {
        return 0.0;
    }
    if (d <= 0.5) {
        return 1.0;
    }
    return 1.0 - (d - 0.5) / 2.5;
}

// Takes the root mean square of the band deviations and measures it against the strictness's
// divisor. With a divisor of 4, say, an rms of 1 gives 0.75, and an rms of 4 or more gives 0.
std::optional<double> spectrumPart(const BandSpectrum& track, const LabelProfile& profile,
                                   ScoringStrictness strictness)
{
    if (!profile.median || !profile.spread) {
        return std::nullopt;
    }
    const std::vector<double> deviations = bandDeviations(track, *profile.median, *profile.spread);
    double sum = 0;
    for (double d : deviations) {
        sum += d * d;
    }
    const double rms = std::sqrt(sum / double(kBandCount));
    const double score = 1.0 - rms / constantsOf(strictness).toleranceDivisor;
    if (std::isnan(score)) {
        return 0.0;
    }
    return std::max(0.0, score);
}

// Tracks that are left out count neither in the sum nor in the divisor. With no track left the
// result is absent rather than 0, since 0 would pass for a real loudness; loudnessPart() then
// drops out too.
std::optional<double> peersMeanLufs(std::span<const FitTrack> labelTracks)
{
    double sum = 0;
    int count = 0;
    for (const FitTrack& track : labelTracks) {
        if (track.analysisStatus == analysis::AnalysisStatus::Completed && track.lufsIntegrated) {
            sum += *track.lufsIntegrated;
            ++count;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    return sum / count;
}

// The groups hold copies of the tracks, so they stay valid after the input is gone.
QHash<QString, std::vector<FitTrack>> groupTracksByLabel(std::span<const FitTrack> tracks)
{
    QHash<QString, std::vector<FitTrack>> groups;
    for (const FitTrack& track : tracks) {
        if (!track.label) {
            continue;
        }
        QString key = labelKeySpacesAndTabs(*track.label);
        if (!key.isEmpty()) {
            groups[key].push_back(track);
        }
    }
    return groups;
}

QSet<QString> spectrumTrackIds(const FitTrack& scored, std::span<const Label> labels,
                               std::span<const FitTrack> allTracks)
{
    QSet<QString> wanted;
    for (const Label& label : labels) {
        wanted.insert(labelKeyUntrimmed(label.name));
    }
    // The scored track is put in first, so its spectrum is asked for even when it is on none of
    // the labels.
    QSet<QString> ids{scored.id};
    for (const FitTrack& track : allTracks) {
        if (track.label && wanted.contains(labelKeySpacesAndTabs(*track.label))) {
            ids.insert(track.id);
        }
    }
    return ids;
}

QSet<QString> trackIdsOnLabel(const QString& labelName, std::span<const FitTrack> tracks)
{
    const QString key = labelKeyTrimmed(labelName);
    QSet<QString> ids;
    for (const FitTrack& track : tracks) {
        if (labelKeyTrimmed(labelText(track.label)) == key) {
            ids.insert(track.id);
        }
    }
    return ids;
}

FitScore compute(const FitTrack& track, const Label& label, std::span<const FitTrack> labelTracks,
                 const SpectrumMap& spectra, ScoringStrictness strictness)
{
    const LabelProfile profile = buildLabelProfile(label.name, labelTracks, spectra, strictness);
    // A track without a spectrum is passed on as null, which leaves the spectrum part out instead
    // of scoring it 0. The pointer refers into `spectra`, which does not change during the call.
    const auto own = spectra.constFind(track.id);
    const BandSpectrum* trackSpectrum = own == spectra.constEnd() ? nullptr : &own.value();
    return computeWithProfile(track, label, profile, peersMeanLufs(labelTracks), trackSpectrum,
                              strictness);
}

// With genre 1, tempo 0.6, no loudness and spectrum 0.8, the weights add up to 75 and the weighted
// sum to 15 + 12 + 32 = 59, so the weighted score is about 78.7. The weakest part is 0.6.
FitScore computeWithProfile(const FitTrack& track, const Label& label, const LabelProfile& profile,
                            std::optional<double> peersMean, const BandSpectrum* trackSpectrum,
                            ScoringStrictness strictness)
{
    const StrictnessConstants& k = constantsOf(strictness);
    const std::optional<double> genre = genrePart(track.genre, label.genres);
    const std::optional<double> tempo = tempoPart(track.bpm, label.tempoLow, label.tempoHigh);
    const std::optional<double> loudness = loudnessPart(track.lufsIntegrated, peersMean);
    const std::optional<double> spectrum =
        trackSpectrum ? spectrumPart(*trackSpectrum, profile, strictness) : std::nullopt;

    double weighted = 0;
    double weights = 0;
    double weakest = 1.0;
    // An absent part adds no weight, so it neither helps nor hurts; the others share the full 100.
    const auto add = [&](const std::optional<double>& part, double weight) {
        if (part) {
            weighted += *part * weight;
            weights += weight;
            weakest = std::min(weakest, *part);
        }
    };
    add(genre, kGenreWeight);
    add(tempo, kTempoWeight);
    add(loudness, kLoudnessWeight);
    add(spectrum, kSpectrumWeightInScore);
    const double weightedScore = weights > 0 ? weighted / weights * 100.0 : 0.0;

    double weakFactor = 1.0;
    // At most one of the two factors applies, and the first threshold wins. With no parts at all
    // `weakest` is still 1.0.
    if (weakest < k.firstThreshold) {
        weakFactor = k.firstFactor;
    } else if (weakest < k.secondThreshold) {
        weakFactor = k.secondFactor;
    }

    FitScore score;
    score.labelID = label.id;
    score.labelName = label.name;
    double confidenceFactor = k.absentFactor;
    // A profile of one or two tracks keeps its count in the score, but its confidence stays Absent
    // and absentFactor applies.
    if (profile.median) {
        const int n = profile.trackCount;
        score.profileTrackCount = n;
        if (n >= 8) {
            score.confidence = FitConfidence::Robust;
            confidenceFactor = 1.0;
        } else if (n >= 3) {
            score.confidence = FitConfidence::Thin;
            confidenceFactor = k.thinFactor;
        }
    }
    // For these three a 0 can mean a bad match or a missing part; frequencyScore alone keeps the
    // two apart by staying empty.
    score.genreScore = genre.value_or(0) * 100.0;
    score.tempoScore = tempo.value_or(0) * 100.0;
    score.lufsScore = loudness.value_or(0) * 100.0;
    if (spectrum) {
        score.frequencyScore = *spectrum * 100.0;
    }
    score.totalScore = weightedScore * weakFactor * confidenceFactor;
    return score;
}

qint64 wholeScore(double score)
{
    if (!std::isfinite(score)) {
        return 0;
    }
    // The parts' arithmetic on stored figures (one decimal) errs by about 1e-13 on a score of
    // 100; a score the formula means to lie below a whole number lies at least 1e-6 below it.
    constexpr double kRoundingError = 1e-9;
    const double nearest = std::round(score);
    // Snaps to the nearest whole number first, so that trunc() does not lose a full point to a
    // tiny error. 67.99 is 0.01 away from 68, far more than the tolerance, and is cut to 67.
    const double meant = std::abs(score - nearest) <= kRoundingError ? nearest : score;
    constexpr double kLimit = 9.2233720368547758e18;  // 2^63
    // The upper bound is the largest double below 2^63, since 2^63 itself does not fit in a
    // qint64.
    const double cut = std::clamp(std::trunc(meant), -kLimit, std::nextafter(kLimit, 0.0));
    return static_cast<qint64>(cut);
}

}  // namespace fit
}  // namespace quelto::labels
