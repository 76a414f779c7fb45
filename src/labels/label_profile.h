#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "values/analysis_bands.h"
#include "labels/scoring_strictness.h"
#include "values/analysis_status.h"

namespace quelto::storage {
struct Track;
}

namespace quelto::labels {

// What label profiles and fit scores read of a library track: a light copy that a scoring run
// can take of 50,000 tracks cheaply (the texts are shared, not copied).
struct FitTrack {
    QString id;
    std::optional<QString> label;
    std::optional<QString> genre;
    std::optional<double> bpm;
    std::optional<double> lufsIntegrated;
    analysis::AnalysisStatus analysisStatus = analysis::AnalysisStatus::Pending;

    static FitTrack of(const storage::Track& track);
};
std::vector<FitTrack> fitTracksOf(std::span<const storage::Track> tracks);

// Band spectra by track id; every value has exactly ten bands.
using SpectrumMap = QHash<QString, BandSpectrum>;

// A label's sound profile: per band the median of its tracks' spectra and a spread that plays
// the part of a standard deviation. Both are absent exactly when no spectrum was found.
struct LabelProfile {
    std::optional<BandSpectrum> median;
    std::optional<BandSpectrum> spread;
    int trackCount = 0;  // spectra used

    bool operator==(const LabelProfile&) const = default;
};

// Weight of one spectrum against the prior: full weight from eight spectra on.
inline constexpr double kSpectrumWeight = 0.125;
// Scales a median absolute deviation to a standard deviation.
inline constexpr double kMadScale = 1.4826;

// The profile of the tracks whose label matches `labelName` (labelKeyTrimmed on both sides),
// from the spectra the map holds for them; a track listed twice counts twice. Pure.
LabelProfile buildLabelProfile(const QString& labelName, std::span<const FitTrack> tracks,
                               const SpectrumMap& spectra, ScoringStrictness strictness);
// The same over spectra already chosen.
LabelProfile profileOfSpectra(std::span<const BandSpectrum* const> spectra,
                              ScoringStrictness strictness);

}  // namespace quelto::labels
