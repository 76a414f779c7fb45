/*
 * Turns the band spectra of one label's tracks into a typical level and a tolerance per band.
 * buildLabelProfile() picks the spectra by label key and hands pointers into the caller's map to
 * profileOfSpectra(), which does the arithmetic; callers that have grouped their tracks already go
 * straight to the latter. Nothing is kept between calls, and without a spectrum both return an
 * empty profile.
 */
#include "labels/label_profile.h"

#include <algorithm>
#include <cmath>

#include "labels/label_keys.h"
#include "storage/track_record.h"

namespace quelto::labels {

namespace {

// The middle value of sorted values, or the mean of the two middle ones.
double medianOfSorted(const std::vector<double>& values)
{
    const std::size_t n = values.size();
    // Needs at least one value, since n / 2 - 1 would wrap for none: 1, 2, 4, 10 give (2 + 4) / 2
    // = 3.
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

FitTrack FitTrack::of(const storage::Track& track)
{
    return FitTrack{track.id.value, track.label,          track.genre,
                    track.bpm,      track.lufsIntegrated, track.analysisStatus};
}

std::vector<FitTrack> fitTracksOf(std::span<const storage::Track> tracks)
{
    std::vector<FitTrack> light;
    light.reserve(tracks.size());
    for (const storage::Track& track : tracks) {
        light.push_back(FitTrack::of(track));
    }
    return light;
}

LabelProfile buildLabelProfile(const QString& labelName, std::span<const FitTrack> tracks,
                               const SpectrumMap& spectra, ScoringStrictness strictness)
{
    if (spectra.isEmpty()) {
        return {};
    }
    const QString key = labelKeyTrimmed(labelName);
    std::vector<const BandSpectrum*> taken;
    for (const FitTrack& track : tracks) {
        if (labelKeyTrimmed(labelText(track.label)) != key) {
            continue;
        }
        const auto found = spectra.constFind(track.id);
        if (found != spectra.constEnd()) {
            taken.push_back(&found.value());
        }
    }
    return profileOfSpectra(taken, strictness);
}

LabelProfile profileOfSpectra(std::span<const BandSpectrum* const> spectra,
                              ScoringStrictness strictness)
{
    const std::size_t n = spectra.size();
    if (n == 0) {
        return {};
    }
    const double prior = constantsOf(strictness).priorFactor;
    const double weight = std::min(double(n) * kSpectrumWeight, 1.0);
    BandSpectrum median{};
    BandSpectrum spread{};
    std::vector<double> values(n);
    std::vector<double> deviations(n);
    for (std::size_t band = 0; band < kBandCount; ++band) {
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = (*spectra[i])[band];
        }
        std::sort(values.begin(), values.end());
        const double m = medianOfSorted(values);
        for (std::size_t i = 0; i < n; ++i) {
            deviations[i] = std::abs(values[i] - m);
        }
        std::sort(deviations.begin(), deviations.end());
        const double mad = medianOfSorted(deviations);
        median[band] = m;
        // Few spectra lean on the prior, many on the measured scatter. One spectrum has a
        // deviation of 0 and weight 0.125, so its spread is m * prior * 0.875; from eight on the
        // prior term is gone and identical spectra give a spread of 0.
        spread[band] = m * prior * (1.0 - weight) + mad * kMadScale * weight;
    }
    return LabelProfile{median, spread, int(n)};
}

}  // namespace quelto::labels
