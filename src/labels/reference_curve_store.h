#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include "values/analysis_bands.h"
#include "platform/result.h"

namespace SQLite {
class Database;
}

namespace quelto {
class Preferences;
}

namespace quelto::storage {
class DatabaseManager;
class DatabasePool;
}  // namespace quelto::storage

namespace quelto::labels {

// The setting naming the curve the frequency views compare with: a built-in raw value or
// "custom:" followed by a custom curve's id.
inline constexpr auto kFrequencyReferenceCurveKey = "frequencyReferenceCurve";
inline constexpr auto kDefaultReferenceCurve = "electronic";
inline constexpr auto kCustomCurvePrefix = "custom:";

// One row of custom_reference_curves.
struct CustomReferenceCurve {
    QString id;
    QString name;
    QString spectrumJson;                 // JSON array of ten medians
    std::optional<QString> varianceJson;  // JSON array of ten variances
    qint64 sourceTrackCount = 0;
    QString createdAt;

    bool operator==(const CustomReferenceCurve&) const = default;
};

// A curve computed from the spectra of selected tracks.
struct CurveComputation {
    BandSpectrum spectrum{};  // per band, the median of the tracks' values
    BandSpectrum variance{};  // per band, the population variance
    qint64 sourceTrackCount = 0;

    bool operator==(const CurveComputation&) const = default;
};

// Failures of the store that are not the database's (Error::domain kReferenceCurveDomain).
inline const QString kReferenceCurveDomain = QStringLiteral("reference_curve");
enum class ReferenceCurveErrorCode {
    EmptyName = 1,
    InvalidSpectrum = 2,
    DuplicateName = 3,
    NotANumber = 4,  // a value JSON cannot hold (NaN, infinity)
    LibraryNotOpen = 5,
};
Error referenceCurveError(ReferenceCurveErrorCode code);

// Statements on one connection, run inside the caller's read or write; they throw the
// database's errors (SQLite::Exception).
namespace curve_rows {

// The track's spectrum when its band_spectrum holds ten numbers, else none.
std::optional<BandSpectrum> fetchTrackSpectrum(SQLite::Database& db, const QString& trackId);
// The valid spectra of the tracks, in list order; an id listed twice counts twice.
std::vector<BandSpectrum> fetchTrackSpectra(SQLite::Database& db, const QStringList& trackIds);
void insertCustomCurve(SQLite::Database& db, const CustomReferenceCurve& curve);
// Whether a stored curve's name folds like `name` (foldCase). The unique index on LOWER(name)
// tells apart names that differ in letters beyond ASCII ("ΟΔΟΣ", "Οδος"); this does not.
bool customCurveNameTaken(SQLite::Database& db, const QString& name);
void deleteCustomCurveRow(SQLite::Database& db, const QString& curveId);
// Oldest first.
QList<CustomReferenceCurve> fetchCustomCurves(SQLite::Database& db);
qint64 countCustomCurves(SQLite::Database& db);

}  // namespace curve_rows

// Medians and population variances per band; none for fewer than three spectra.
std::optional<CurveComputation> curveFromSpectra(const std::vector<BandSpectrum>& spectra);

// The custom reference curves the user derives from selected tracks. Each operation runs one
// read or write on the library's pool and blocks its caller; the ...Async twins run it on
// the global thread pool (deliver with QFuture::then(context, ...)). The store posts no
// notification: callers announce a change themselves.
class ReferenceCurveStore {
public:
    // Both must outlive the store.
    ReferenceCurveStore(const storage::DatabaseManager& database, Preferences& preferences);

    // None for an empty list (the database is not read) or fewer than three valid spectra.
    Result<std::optional<CurveComputation>> computeCurveFromTracks(
        const QStringList& trackIds) const;
    // Saves a curve under the trimmed name; a name already used in any letter case fails
    // with DuplicateName.
    Result<void> createCustomCurve(const QString& name, const std::vector<double>& spectrum,
                                   const std::vector<double>& variance,
                                   qint64 sourceTrackCount) const;
    // Deletes the curve (no error when it is gone already) and points the frequency views back
    // at the default curve when they used it.
    Result<void> deleteCustomCurve(const QString& curveId) const;
    Result<QList<CustomReferenceCurve>> fetchCustomCurves() const;
    Result<qint64> countCustomCurves() const;

    QFuture<Result<std::optional<CurveComputation>>> computeCurveFromTracksAsync(
        const QStringList& trackIds) const;
    QFuture<Result<void>> createCustomCurveAsync(const QString& name,
                                                 const std::vector<double>& spectrum,
                                                 const std::vector<double>& variance,
                                                 qint64 sourceTrackCount) const;
    QFuture<Result<void>> deleteCustomCurveAsync(const QString& curveId) const;
    // Every custom curve, oldest first, read on the global thread pool.
    QFuture<Result<QList<CustomReferenceCurve>>> fetchCustomCurvesAsync() const;
    QFuture<Result<qint64>> countCustomCurvesAsync() const;

private:
    Result<std::shared_ptr<storage::DatabasePool>> openPool() const;

    const storage::DatabaseManager& m_database;
    Preferences& m_preferences;
};

}  // namespace quelto::labels
