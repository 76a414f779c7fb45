#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "labels/reference_curve.h"
#include "labels/reference_curve_store.h"

// The curve a frequency comparison measures against, and what every comparison derives from it.
namespace quelto::curves {

// A label's sound profile as it stood when it was taken.
struct LabelProfileSnapshot {
    QString labelName;
    std::vector<double> median;                  // per band, band 1 first
    std::optional<std::vector<double>> variance;  // per band, when known
    labels::ThreeBandShares threeBand;
    qint64 trackCount = 0;
    std::optional<qint64> matchScore;

    bool operator==(const LabelProfileSnapshot&) const = default;
};

// A built-in reference curve, a custom curve (its record carried whole) or a label's profile.
class ActiveCurve {
public:
    using Payload = std::variant<labels::ReferenceCurve, labels::CustomReferenceCurve, LabelProfileSnapshot>;

    ActiveCurve() : m_payload(labels::ReferenceCurve::Electronic) {}
    static ActiveCurve builtIn(labels::ReferenceCurve curve) { return ActiveCurve(curve); }
    static ActiveCurve custom(labels::CustomReferenceCurve curve) { return ActiveCurve(std::move(curve)); }
    static ActiveCurve labelProfile(LabelProfileSnapshot profile) { return ActiveCurve(std::move(profile)); }

    const labels::ReferenceCurve* asBuiltIn() const { return std::get_if<labels::ReferenceCurve>(&m_payload); }
    const labels::CustomReferenceCurve* asCustom() const
    {
        return std::get_if<labels::CustomReferenceCurve>(&m_payload);
    }
    const LabelProfileSnapshot* asLabelProfile() const { return std::get_if<LabelProfileSnapshot>(&m_payload); }

    // "electronic" ... "pink", "custom:<id>", "label:<name folded>" (foldCase). A label key is
    // never stored: it is compared with keys made the same way.
    QString storageKey() const;
    // The reference values charts divide by: the built-in bands, the custom spectrum (ten values
    // of 0.1 when it is unusable), or the profile's median as it is.
    std::vector<double> bands() const;
    double lowShare() const;
    double midShare() const;
    double highShare() const;
    // None for built-in curves; a custom curve's variance when it holds exactly ten numbers;
    // the profile's variance.
    std::optional<std::vector<double>> variance() const;

    // The curve a stored setting names: "custom:<id>" the first custom curve with that id,
    // else the built-in curve of that raw value, else electronic. Never fails.
    static ActiveCurve resolve(const QString& stored, const QList<labels::CustomReferenceCurve>& customCurves);

    bool operator==(const ActiveCurve&) const = default;

private:
    explicit ActiveCurve(Payload payload) : m_payload(std::move(payload)) {}
    labels::ThreeBandShares shares() const;

    Payload m_payload;
};

// The JSON text holds exactly ten numbers: them, else none.
std::optional<std::vector<double>> tenNumbers(const std::optional<QString>& json);

}  // namespace quelto::curves
