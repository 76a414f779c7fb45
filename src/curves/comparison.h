#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "curves/active_curve.h"
#include "curves/curve_chart.h"

// What the comparison sheets show of several spectra against one reference curve: the tonal
// deviation of each, the chart lines of the first ten, the curve's ±1σ corridor, the list order
// and the highlight. No widgets; everything is worked out again when the state changes.
namespace quelto::curves {

// Lines the comparison chart draws at most; the list shows every entry.
inline constexpr int kComparisonChartLimit = 10;

// The root mean square of 10 × log10(spectrum ÷ reference) over the bands where both values are
// positive (divided by their count, not by ten), unclamped; none when no band qualifies.
std::optional<double> tonalDeviation(const std::vector<double>& spectrum, const std::vector<double>& reference);

// The curve's own ±1σ band around 0 dB, uncapped: upper = 10·log10((c + σ) ÷ c), lower =
// 10·log10(max(c − σ, 0.0001) ÷ c), limited to ±12 dB; a band whose reference is not positive
// is 0/0. The lower edge never rises above 0 dB, even for a reference below the 0.0001 floor.
// None without a variance or unless both hold ten values.
std::vector<CorridorPoint> comparisonCorridor(const std::vector<double>& reference,
                                              const std::optional<std::vector<double>>& variance);

// How a tonal deviation is coloured: below 2 dB close, from 4.5 dB far, else neutral.
enum class DeviationTone { Close, Neutral, Far };
DeviationTone deviationTone(double dB);
// "2.0 dB".
QString deviationText(double dB);

// "Showing first 10 of 11 tracks in chart. All tracks appear in the list." for the noun
// "tracks"; empty when everything fits in the chart.
QString chartLimitNote(int count, const QString& pluralNoun);

// One compared spectrum: a track or a label. Entries are told apart by their position.
struct ComparisonEntry {
    QString title;
    QString subtitle;  // empty: no second line
    std::vector<double> spectrum;

    bool operator==(const ComparisonEntry&) const = default;
};

class ComparisonModel {
public:
    ComparisonModel();

    void setEntries(std::vector<ComparisonEntry> entries);
    void setCustomCurves(QList<labels::CustomReferenceCurve> curves);
    void setSelectedCurve(const QString& rawKey);
    void setSortAscending(bool ascending);
    // Highlights the entry, or clears the highlight when it is that entry already.
    void toggleHighlight(int entry);

    const std::vector<ComparisonEntry>& entries() const { return m_entries; }
    const QList<labels::CustomReferenceCurve>& customCurves() const { return m_customCurves; }
    const QString& selectedCurveKey() const { return m_selectedKey; }
    bool sortAscending() const { return m_ascending; }
    std::optional<int> highlighted() const { return m_highlighted; }

    const ActiveCurve& curve() const { return m_curve; }
    const std::vector<double>& reference() const { return m_reference; }
    const std::vector<CorridorPoint>& corridor() const { return m_corridor; }
    // The first ten entries in loading order.
    int chartCount() const;
    // The entry's chart position (its colour is chartPalette[position % 8]); none beyond ten.
    std::optional<int> chartPosition(int entry) const;
    const std::vector<DeviationPoint>& chartPoints(int entry) const { return m_points[entry]; }
    std::optional<double> deviation(int entry) const { return m_deviations[entry]; }
    // Entry indices by tonal deviation (none counts as +infinity), stable.
    const std::vector<int>& order() const { return m_order; }
    double lineOpacity(int entry) const;
    double lineWidth(int entry) const;

private:
    void recomputeCurve();
    void recomputeOrder();

    std::vector<ComparisonEntry> m_entries;
    QList<labels::CustomReferenceCurve> m_customCurves;
    QString m_selectedKey;
    bool m_ascending = true;
    std::optional<int> m_highlighted;

    ActiveCurve m_curve;
    std::vector<double> m_reference;
    std::vector<CorridorPoint> m_corridor;
    std::vector<std::vector<DeviationPoint>> m_points;
    std::vector<std::optional<double>> m_deviations;
    std::vector<int> m_order;
};

}  // namespace quelto::curves
