/*
 * Supplies the fixed reference curves from one constant table and reads band spectra out of JSON
 * text. dataOf() indexes the table by enum value for rawValue(), bands() and shares(), while
 * fromRawValue() searches it in the other direction, from text to curve. The tables do not change
 * once built, so the references handed out stay valid while the program runs.
 */
#include "labels/reference_curve.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>

#include "labels/labels_strings.h"

namespace quelto::labels {

namespace {

// One row of kCurves. dataOf() uses the enum value as the index, so the rows must stand in the
// declaration order of ReferenceCurve; a swapped row would give one curve the numbers of another.
struct CurveData {
    ReferenceCurve curve;
    const char* raw;
    BandSpectrum bands;
    ThreeBandShares shares;
};

// Band proportions and three-band shares of each built-in curve.
// clang-format off
const std::array<CurveData, 6> kCurves{{
    {ReferenceCurve::Electronic, "electronic",
     {0.003, 0.004, 0.004, 0.006, 0.03, 0.06, 0.117, 0.18, 0.25, 0.346}, {0.014, 0.3, 0.686}},
    {ReferenceCurve::HipHop, "hipHop",
     {0.004, 0.005, 0.006, 0.01, 0.035, 0.07, 0.115, 0.19, 0.245, 0.32}, {0.02, 0.32, 0.66}},
    {ReferenceCurve::PopRock, "popRock",
     {0.002, 0.003, 0.003, 0.005, 0.04, 0.085, 0.15, 0.23, 0.22, 0.262}, {0.01, 0.42, 0.57}},
    {ReferenceCurve::Acoustic, "acoustic",
     {0.002, 0.004, 0.005, 0.008, 0.055, 0.11, 0.18, 0.25, 0.2, 0.186}, {0.012, 0.52, 0.468}},
    {ReferenceCurve::Orchestral, "orchestral",
     {0.003, 0.005, 0.007, 0.01, 0.07, 0.125, 0.19, 0.245, 0.19, 0.155}, {0.015, 0.54, 0.445}},
    {ReferenceCurve::Pink, "pink",
     {0.017, 0.023, 0.032, 0.042, 0.059, 0.08, 0.11, 0.15, 0.205, 0.282}, {0.099, 0.362, 0.539}},
}};
// clang-format on

const CurveData& dataOf(ReferenceCurve curve) { return kCurves[static_cast<std::size_t>(curve)]; }

}  // namespace

namespace reference_curve {

const std::array<ReferenceCurve, 6>& allCases()
{
    static const std::array<ReferenceCurve, 6> cases{
        ReferenceCurve::Electronic, ReferenceCurve::HipHop,     ReferenceCurve::PopRock,
        ReferenceCurve::Acoustic,   ReferenceCurve::Orchestral, ReferenceCurve::Pink};
    return cases;
}

QString rawValue(ReferenceCurve curve) { return QString::fromLatin1(dataOf(curve).raw); }

std::optional<ReferenceCurve> fromRawValue(const QString& raw)
{
    for (const CurveData& data : kCurves) {
        if (raw == QLatin1String(data.raw)) {
            return data.curve;
        }
    }
    return std::nullopt;
}

QString title(ReferenceCurve curve)
{
    switch (curve) {
        case ReferenceCurve::Electronic:
            return strings::kCurveElectronic;
        case ReferenceCurve::HipHop:
            return strings::kCurveHipHop;
        case ReferenceCurve::PopRock:
            return strings::kCurvePopRock;
        case ReferenceCurve::Acoustic:
            return strings::kCurveAcoustic;
        case ReferenceCurve::Orchestral:
            return strings::kCurveOrchestral;
        case ReferenceCurve::Pink:
            return strings::kCurvePink;
    }
    // Reached only by a value outside the enum. With no default branch, compilers can warn when a
    // new curve lacks a case.
    return {};
}

const BandSpectrum& bands(ReferenceCurve curve) { return dataOf(curve).bands; }

ThreeBandShares shares(ReferenceCurve curve) { return dataOf(curve).shares; }

const std::array<BandEdge, kBandCount>& bandEdges() { return kBandEdges; }

const BandSpectrum& bandCenters()
{
    static const BandSpectrum centers = [] {
        BandSpectrum c{};
        for (std::size_t b = 0; b < kBandCount; ++b) {
            // The geometric mean is the middle on a logarithmic scale: a band from 100 to 400 has
            // its centre at 200, not at 250.
            c[b] = std::sqrt(kBandEdges[b].low * kBandEdges[b].high);
        }
        return c;
    }();
    return centers;
}

}  // namespace reference_curve

std::optional<BandSpectrum> parseBandSpectrum(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    // Text that does not parse gives a null document, which is no array, so broken JSON ends here
    // too.
    if (!document.isArray() || document.array().size() != static_cast<qsizetype>(kBandCount)) {
        return std::nullopt;
    }
    BandSpectrum spectrum{};
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isDouble()) {
            return std::nullopt;
        }
        spectrum[static_cast<std::size_t>(i)] = array.at(i).toDouble();
    }
    return spectrum;
}

}  // namespace quelto::labels
