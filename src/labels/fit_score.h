#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

#include "labels/label_profile.h"
#include "labels/label_record.h"

namespace quelto::labels {

// How many spectra back a label's profile. Raw values "robust", "thin", "absent".
enum class FitConfidence { Robust, Thin, Absent };
QString confidenceRawValue(FitConfidence confidence);

// How well one track suits one label, 0 to 100. A plain value; its identity is labelID.
struct FitScore {
    LabelId labelID;
    QString labelName;
    double genreScore = 0;                  // 0 or 100; 0 when the part is absent
    double tempoScore = 0;                  // 0, 60 or 100; 0 when absent
    double lufsScore = 0;                   // 0 to 100; 0 when absent
    std::optional<double> frequencyScore;   // 0 to 100; absent without a spectrum part
    double totalScore = 0;                  // 0 to 100, not rounded
    FitConfidence confidence = FitConfidence::Absent;
    int profileTrackCount = 0;              // 0 when there is no profile

    bool operator==(const FitScore&) const = default;
};

// Weights of the four parts, the same for every strictness.
inline constexpr double kGenreWeight = 15;
inline constexpr double kTempoWeight = 20;
inline constexpr double kLoudnessWeight = 25;
inline constexpr double kSpectrumWeightInScore = 40;
// The smallest spread a band deviation is divided by.
inline constexpr double kSpreadFloor = 0.005;

namespace fit {

// The label's genre list as tokens: split at commas, trimmed, folded (foldCase), blanks dropped.
QStringList genreTokens(const std::optional<QString>& genres);
// |track - median| / max(0.005, spread) for each band up to the shortest of the three.
std::vector<double> bandDeviations(std::span<const double> track, std::span<const double> median,
                                   std::span<const double> spread);

// The parts, each 0 to 1, or absent when their inputs are missing.
std::optional<double> genrePart(const std::optional<QString>& trackGenre,
                                const std::optional<QString>& labelGenres);
std::optional<double> tempoPart(std::optional<double> bpm, std::optional<qint64> tempoLow,
                                std::optional<qint64> tempoHigh);
// `peersMeanLufs`: the mean loudness of the label's analysed tracks, absent without any.
std::optional<double> loudnessPart(std::optional<double> trackLufs,
                                   std::optional<double> peersMeanLufs);
std::optional<double> spectrumPart(const BandSpectrum& track, const LabelProfile& profile,
                                   ScoringStrictness strictness);

// The arithmetic mean loudness of the completed tracks among `labelTracks` that have one.
std::optional<double> peersMeanLufs(std::span<const FitTrack> labelTracks);

// Label key (labelKeySpacesAndTabs) -> the tracks carrying it, in input order. Tracks without a
// label or with a blank key are left out.
QHash<QString, std::vector<FitTrack>> groupTracksByLabel(std::span<const FitTrack> tracks);
// The ids whose spectra a run needs: the scored track and every track in the group found under
// each label's name folded (labelKeyUntrimmed, not trimmed).
QSet<QString> spectrumTrackIds(const FitTrack& scored, std::span<const Label> labels,
                               std::span<const FitTrack> allTracks);
// The ids of the tracks on a label (labelKeyTrimmed on both sides).
QSet<QString> trackIdsOnLabel(const QString& labelName, std::span<const FitTrack> tracks);

// The score of `track` against `label`, whose tracks are `labelTracks`; the profile is built
// from `spectra` under `strictness`.
FitScore compute(const FitTrack& track, const Label& label, std::span<const FitTrack> labelTracks,
                 const SpectrumMap& spectra, ScoringStrictness strictness);
// The same from the label's profile and peers' mean loudness worked out before (they do not
// depend on the scored track); `trackSpectrum` is the scored track's, or null.
FitScore computeWithProfile(const FitTrack& track, const Label& label, const LabelProfile& profile,
                            std::optional<double> peersMeanLufs, const BandSpectrum* trackSpectrum,
                            ScoringStrictness strictness);

// A score cut to a whole number, its fraction dropped (79.9 gives 79, -0.5 gives 0), as the
// views show part scores. The cut takes the value the formula means: a result that lies within
// floating-point error below a whole number is that number (a loudness 1.3 LU off scores
// 67.99999999999997, which is 68), while one that really lies below it is cut down (67.99 gives
// 67). Not a number and the infinities give 0.
qint64 wholeScore(double score);

}  // namespace fit
}  // namespace quelto::labels
