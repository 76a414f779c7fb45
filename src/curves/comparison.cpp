/*
 * Measures several spectra against one reference curve and keeps the results ready to show. New
 * entries, custom curves or a new key run recomputeCurve(), which resolves the curve, derives
 * bands, corridor, chart points and deviations from it, and ends in recomputeOrder(); a new sort
 * direction runs only the latter. Points and deviations are parallel to the entries, so one index
 * serves all three. The highlight takes no part in this and changes no computed value.
 */
#include "curves/comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "labels/reference_curve.h"
#include "platform/values.h"

namespace quelto::curves {

std::optional<double> tonalDeviation(const std::vector<double>& spectrum, const std::vector<double>& reference)
{
    // Spectra of unequal length are compared over the bands they share, not rejected.
    const size_t bands = std::min(spectrum.size(), reference.size());
    double sum = 0;
    int kept = 0;
    for (size_t i = 0; i < bands; ++i) {
        const double t = spectrum[i];
        const double r = reference[i];
        if (t > 0 && r > 0) {  // NaN fails both tests
            const double d = 10 * std::log10(t / r);
            sum += d * d;
            ++kept;
        }
    }
    if (kept == 0) {
        return std::nullopt;
    }
    // With one band at twice the reference (3.01 dB), one at half (-3.01 dB) and the rest not
    // positive, the result is 3.01.
    return std::sqrt(sum / kept);
}

std::vector<CorridorPoint> comparisonCorridor(const std::vector<double>& reference,
                                              const std::optional<std::vector<double>>& variance)
{
    std::vector<CorridorPoint> points;
    if (!variance || variance->size() != 10 || reference.size() != 10) {
        return points;
    }
    const auto& centres = labels::reference_curve::bandCenters();
    for (size_t i = 0; i < 10; ++i) {
        const double c = reference[i];
        const double v = (*variance)[i];
        CorridorPoint point{centres[i], 0, 0};
        if (c > 0) {
            const double sigma = v >= 0 ? std::sqrt(v) : 0;  // negative or NaN: 0
            // The floor keeps the logarithm's argument positive when sigma reaches c. For c = 0.1
            // and v = 0.0004, sigma is 0.02 and the edges are +0.79 and -0.97 dB; for sigma 0.2
            // the floor gives -30 dB, which is then limited.
            const double m = c - sigma <= 0.0001 ? 0.0001 : c - sigma;
            point.upper = std::min(10 * std::log10((c + sigma) / c), kChartLimitDb);
            // A reference below the floor would put the lower edge above the curve itself.
            point.lower = std::max(std::min(0.0, 10 * std::log10(m / c)), -kChartLimitDb);
        }
        points.push_back(point);
    }
    return points;
}

DeviationTone deviationTone(double dB)
{
    if (dB < 2.0) {
        return DeviationTone::Close;
    }
    return dB < 4.5 ? DeviationTone::Neutral : DeviationTone::Far;
}

QString deviationText(double dB) { return formatFixed(dB, 1) + QStringLiteral(" dB"); }

QString chartLimitNote(int count, const QString& pluralNoun)
{
    if (count <= kComparisonChartLimit) {
        return {};
    }
    // Each arg() call fills the lowest marker left, so the order of the calls matters; the last
    // one fills both places of the noun.
    return QStringLiteral("Showing first %1 of %2 %3 in chart. All %3 appear in the list.")
        .arg(kComparisonChartLimit)
        .arg(count)
        .arg(pluralNoun);
}

ComparisonModel::ComparisonModel() : m_selectedKey(QString::fromLatin1(labels::kDefaultReferenceCurve))
{
    recomputeCurve();
}

void ComparisonModel::setEntries(std::vector<ComparisonEntry> entries)
{
    m_entries = std::move(entries);
    // The highlight is a position: it is dropped when it lies past the new end, and otherwise
    // stays on whatever entry now stands there.
    if (m_highlighted && *m_highlighted >= static_cast<int>(m_entries.size())) {
        m_highlighted.reset();
    }
    recomputeCurve();
}

void ComparisonModel::setCustomCurves(QList<labels::CustomReferenceCurve> curves)
{
    m_customCurves = std::move(curves);
    recomputeCurve();
}

void ComparisonModel::setSelectedCurve(const QString& rawKey)
{
    m_selectedKey = rawKey;
    recomputeCurve();
}

void ComparisonModel::setSortAscending(bool ascending)
{
    m_ascending = ascending;
    recomputeOrder();
}

void ComparisonModel::toggleHighlight(int entry)
{
    // An empty optional equals no int, so the first toggle falls through to the assignment.
    if (m_highlighted == entry) {
        m_highlighted.reset();
    } else {
        m_highlighted = entry;
    }
}

int ComparisonModel::chartCount() const
{
    return std::min(static_cast<int>(m_entries.size()), kComparisonChartLimit);
}

std::optional<int> ComparisonModel::chartPosition(int entry) const
{
    if (entry >= 0 && entry < chartCount()) {
        return entry;
    }
    return std::nullopt;
}

double ComparisonModel::lineOpacity(int entry) const
{
    return (!m_highlighted || *m_highlighted == entry) ? 1.0 : 0.2;
}

double ComparisonModel::lineWidth(int entry) const { return m_highlighted == entry ? 2.5 : 1.5; }

void ComparisonModel::recomputeCurve()
{
    m_curve = ActiveCurve::resolve(m_selectedKey, m_customCurves);
    m_reference = m_curve.bands();
    m_corridor = comparisonCorridor(m_reference, m_curve.variance());
    // Both lists get one slot per entry, so entries beyond the chart limit have empty points
    // rather than no slot.
    m_points.assign(m_entries.size(), {});
    m_deviations.assign(m_entries.size(), std::nullopt);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_deviations[i] = tonalDeviation(m_entries[i].spectrum, m_reference);
        if (static_cast<int>(i) < kComparisonChartLimit) {
            m_points[i] = deviationPoints(m_entries[i].spectrum, m_reference);
        }
    }
    // Must come last: the sort reads the deviations just written.
    recomputeOrder();
}

void ComparisonModel::recomputeOrder()
{
    m_order.resize(m_entries.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    const auto key = [this](int entry) {
        // Entries without a deviation come last when ascending and first when descending.
        return m_deviations[entry].value_or(std::numeric_limits<double>::infinity());
    };
    // Descending swaps the operands instead of reversing the list, so ties keep loading order both
    // ways. Deviations 3, none, 1 give the order 2, 0, 1 ascending and 1, 0, 2 descending.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        return m_ascending ? key(a) < key(b) : key(b) < key(a);
    });
}

}  // namespace quelto::curves
