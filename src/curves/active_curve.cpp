/*
 * Gives a comparison its reference values, shares, variance and key from whichever curve is
 * active. Each accessor asks for the built-in curve, then the custom one, and then reads the label
 * profile without a test, since the variant holds one of exactly these three; a fourth alternative
 * would need a branch in each. resolve() goes the other way, from a stored key to a curve. A
 * custom curve keeps its spectrum and variance as JSON text, which is parsed anew on each call.
 */
#include "curves/active_curve.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "platform/values.h"

namespace quelto::curves {

using labels::CustomReferenceCurve;
using labels::ReferenceCurve;
using labels::ThreeBandShares;

namespace {

std::vector<double> toVector(const labels::BandSpectrum& spectrum)
{
    return {spectrum.begin(), spectrum.end()};
}

// A custom curve's spectrum, or ten values of 0.1 when it is unusable.
std::vector<double> customBands(const CustomReferenceCurve& curve)
{
    if (const std::optional<labels::BandSpectrum> spectrum = labels::parseBandSpectrum(curve.spectrumJson)) {
        return toVector(*spectrum);
    }
    return toVector(labels::reference_curve::kFlatCurve);
}

}  // namespace

std::optional<std::vector<double>> tenNumbers(const std::optional<QString>& json)
{
    if (!json) {
        return std::nullopt;
    }
    // Malformed text yields a null document, which is no array, so it ends at the size test below.
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8());
    if (!document.isArray() || document.array().size() != 10) {
        return std::nullopt;
    }
    std::vector<double> values;
    for (const QJsonValue& value : document.array()) {
        // One string or null among the ten rejects the whole list; skipping it would shift the
        // later values to the wrong bands.
        if (!value.isDouble()) {
            return std::nullopt;
        }
        values.push_back(value.toDouble());
    }
    return values;
}

QString ActiveCurve::storageKey() const
{
    if (const ReferenceCurve* curve = asBuiltIn()) {
        return labels::reference_curve::rawValue(*curve);
    }
    if (const CustomReferenceCurve* curve = asCustom()) {
        return QStringLiteral("custom:") + curve->id;
    }
    // resolve() has no branch for this prefix.
    return QStringLiteral("label:") + foldCase(asLabelProfile()->labelName);
}

std::vector<double> ActiveCurve::bands() const
{
    if (const ReferenceCurve* curve = asBuiltIn()) {
        return toVector(labels::reference_curve::bands(*curve));
    }
    if (const CustomReferenceCurve* curve = asCustom()) {
        return customBands(*curve);
    }
    return asLabelProfile()->median;
}

ThreeBandShares ActiveCurve::shares() const
{
    if (const ReferenceCurve* curve = asBuiltIn()) {
        return labels::reference_curve::shares(*curve);
    }
    if (const CustomReferenceCurve* curve = asCustom()) {
        const std::vector<double> values = customBands(*curve);
        ThreeBandShares shares;
        // Bands 0 to 3 are low, 4 to 7 mid, 8 and 9 high. The flat fallback of ten times 0.1 thus
        // gives 0.4, 0.4 and 0.2.
        for (size_t i = 0; i < values.size(); ++i) {
            (i < 4 ? shares.low : i < 8 ? shares.mid : shares.high) += values[i];
        }
        return shares;
    }
    return asLabelProfile()->threeBand;
}

double ActiveCurve::lowShare() const { return shares().low; }
double ActiveCurve::midShare() const { return shares().mid; }
double ActiveCurve::highShare() const { return shares().high; }

std::optional<std::vector<double>> ActiveCurve::variance() const
{
    if (asBuiltIn()) {
        return std::nullopt;
    }
    if (const CustomReferenceCurve* curve = asCustom()) {
        return tenNumbers(curve->varianceJson);
    }
    return asLabelProfile()->variance;
}

ActiveCurve ActiveCurve::resolve(const QString& stored, const QList<CustomReferenceCurve>& customCurves)
{
    static const QString kCustom = QStringLiteral("custom:");
    if (stored.startsWith(kCustom)) {
        const QString id = stored.mid(kCustom.size());
        // When no curve has the id, the whole key goes on to the raw value lookup and, failing
        // that, to Electronic.
        for (const CustomReferenceCurve& curve : customCurves) {
            if (curve.id == id) {
                return custom(curve);
            }
        }
    }
    if (const std::optional<ReferenceCurve> curve = labels::reference_curve::fromRawValue(stored)) {
        return builtIn(*curve);
    }
    return builtIn(ReferenceCurve::Electronic);
}

}  // namespace quelto::curves
