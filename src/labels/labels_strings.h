#pragma once

#include <QString>

// Texts of the label subsystem that users see or that are stored.
namespace quelto::labels::strings {

// Titles of the built-in reference curves.
inline const QString kCurveElectronic = QStringLiteral("Electronic");
inline const QString kCurveHipHop = QStringLiteral("Hip-Hop");
inline const QString kCurvePopRock = QStringLiteral("Pop/Rock");
inline const QString kCurveAcoustic = QStringLiteral("Acoustic");
inline const QString kCurveOrchestral = QStringLiteral("Orchestral");
inline const QString kCurvePink = QStringLiteral("Pink Noise (reference)");

// Failures of the custom-curve store.
inline const QString kCurveEmptyName = QStringLiteral("Curve name cannot be empty.");
inline const QString kCurveInvalidSpectrum =
    QStringLiteral("Curve must have exactly 10 band values.");
inline const QString kCurveDuplicateName =
    QStringLiteral("A custom curve with this name already exists.");
inline const QString kCurveNotANumber = QStringLiteral("Curve values must be finite numbers.");
inline const QString kLibraryNotOpen = QStringLiteral("The library database is not open.");

}  // namespace quelto::labels::strings
