/*
 * Builds reference curves from the stored spectra of tracks and keeps custom curves in a database
 * table. The functions in curve_rows do the SQL on a connection they are given; the store's
 * methods check the input, get the pool through openPool() and run those functions as one read or
 * write. Computing and saving are separate steps: computeCurveFromTracks() only returns numbers,
 * and createCustomCurve() stores what it is handed. The Async methods run the blocking ones on a
 * worker thread, so both forms give the same results and errors.
 */
#include "labels/reference_curve_store.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "platform/logger.h"
#include "labels/labels_strings.h"
#include "labels/reference_curve.h"
#include "platform/preferences.h"
#include "platform/values.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/sql_helpers.h"
#include "storage/storage_error.h"

namespace quelto::labels {

namespace {

// A track without a spectrum gives no row, just like an unknown id, so callers cannot tell the two
// apart.
constexpr auto kSelectTrackSpectrum =
    "SELECT band_spectrum FROM tracks WHERE id = ? AND band_spectrum IS NOT NULL";
constexpr auto kInsertCurve =
    "INSERT INTO custom_reference_curves "
    "(id, name, spectrum_json, variance_json, source_track_count, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr auto kDeleteCurve = "DELETE FROM custom_reference_curves WHERE id = ?";
// Both fetchCustomCurves() and customCurveNameTaken() read these columns by position, with the
// name at index 1, so a change of order must be made there as well.
constexpr auto kSelectCurves =
    "SELECT id, name, spectrum_json, variance_json, source_track_count, created_at "
    "FROM custom_reference_curves ORDER BY created_at ASC";
constexpr auto kCountCurves = "SELECT COUNT(*) FROM custom_reference_curves";

// SQLite's extended result code for a broken UNIQUE constraint: the basic constraint code 19 plus
// 8 * 256.
constexpr int kSqliteConstraintUnique = 2067;

// Compact JSON text of the numbers; none when one cannot be written as a JSON number.
std::optional<QString> numbersJson(const std::vector<double>& values)
{
    QJsonArray array;
    for (double v : values) {
        // JSON has no form for NaN or infinity. Qt would write null in their place, which
        // parseBandSpectrum() refuses when the text is read back.
        if (!std::isfinite(v)) {
            return std::nullopt;
        }
        array.append(v);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Takes the list by value, so sorting leaves the caller's order alone. The list must not be empty.
// With an odd count the middle value is the result; with an even count it is the mean of the
// middle two, so 1, 2, 4, 9 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Divides by the count and not by the count less one: 1, 2, 3 has the mean 2 and the squared
// deviations 1, 0, 1, which gives 2/3. The list must not be empty.
double populationVariance(const std::vector<double>& values)
{
    double mean = 0;
    for (double v : values) {
        mean += v;
    }
    mean /= static_cast<double>(values.size());
    double sum = 0;
    for (double v : values) {
        sum += (v - mean) * (v - mean);
    }
    return sum / static_cast<double>(values.size());
}

}  // namespace

// The enum value travels as the error's code, so callers can tell the cases apart without
// comparing message texts.
Error referenceCurveError(ReferenceCurveErrorCode code)
{
    QString message;
    switch (code) {
        case ReferenceCurveErrorCode::EmptyName:
            message = strings::kCurveEmptyName;
            break;
        case ReferenceCurveErrorCode::InvalidSpectrum:
            message = strings::kCurveInvalidSpectrum;
            break;
        case ReferenceCurveErrorCode::DuplicateName:
            message = strings::kCurveDuplicateName;
            break;
        case ReferenceCurveErrorCode::NotANumber:
            message = strings::kCurveNotANumber;
            break;
        case ReferenceCurveErrorCode::LibraryNotOpen:
            message = strings::kLibraryNotOpen;
            break;
    }
    return Error{kReferenceCurveDomain, static_cast<int>(code), message, false};
}

namespace curve_rows {

namespace {

// Runs the prepared spectrum query for one id and leaves it ready for the next.
std::optional<BandSpectrum> stepTrackSpectrum(SQLite::Statement& query, const QString& trackId)
{
    // A statement that was stepped must be reset before it accepts bindings again. Doing this at
    // the start also covers the previous id, whose query was left after its first row.
    query.reset();
    query.clearBindings();
    storage::bindText(query, 1, trackId);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    // A stored text that is not a valid spectrum also ends as none, so a damaged value counts like
    // a missing one.
    return parseBandSpectrum(storage::text(query.getColumn(0)));
}

}  // namespace

std::optional<BandSpectrum> fetchTrackSpectrum(SQLite::Database& db, const QString& trackId)
{
    SQLite::Statement query(db, kSelectTrackSpectrum);
    return stepTrackSpectrum(query, trackId);
}

std::vector<BandSpectrum> fetchTrackSpectra(SQLite::Database& db, const QStringList& trackIds)
{
    std::vector<BandSpectrum> spectra;
    spectra.reserve(static_cast<size_t>(trackIds.size()));
    SQLite::Statement query(db, kSelectTrackSpectrum);  // prepared once for the whole list
    for (const QString& id : trackIds) {
        // Ids without a usable spectrum are skipped, so the result can be shorter than the list
        // and its positions do not match the ids. An id that is listed twice counts twice.
        if (auto spectrum = stepTrackSpectrum(query, id)) {
            spectra.push_back(*spectrum);
        }
    }
    return spectra;
}

void insertCustomCurve(SQLite::Database& db, const CustomReferenceCurve& curve)
{
    SQLite::Statement insert(db, kInsertCurve);
    storage::bindText(insert, 1, curve.id);
    storage::bindText(insert, 2, curve.name);
    storage::bindText(insert, 3, curve.spectrumJson);
    storage::bindText(insert, 4, curve.varianceJson);
    // The cast picks the 64-bit overload of bind(), since qint64 and int64_t can be different
    // types of the same size.
    insert.bind(5, static_cast<int64_t>(curve.sourceTrackCount));
    storage::bindText(insert, 6, curve.createdAt);
    insert.exec();
}

bool customCurveNameTaken(SQLite::Database& db, const QString& name)
{
    // Both sides go through foldCase(), so names that fold to the same text clash even where the
    // stored texts differ. The comparison is done here and not in SQL, at the cost of reading the
    // rows up to the first match.
    const QString folded = foldCase(name);
    SQLite::Statement query(db, kSelectCurves);
    while (query.executeStep()) {
        if (foldCase(storage::text(query.getColumn(1))) == folded) {
            return true;
        }
    }
    return false;
}

// An id that matches no row deletes nothing and is no error.
void deleteCustomCurveRow(SQLite::Database& db, const QString& curveId)
{
    SQLite::Statement remove(db, kDeleteCurve);
    storage::bindText(remove, 1, curveId);
    remove.exec();
}

QList<CustomReferenceCurve> fetchCustomCurves(SQLite::Database& db)
{
    QList<CustomReferenceCurve> curves;
    SQLite::Statement query(db, kSelectCurves);
    while (query.executeStep()) {
        CustomReferenceCurve curve;
        curve.id = storage::text(query.getColumn(0));
        curve.name = storage::text(query.getColumn(1));
        curve.spectrumJson = storage::text(query.getColumn(2));
        // Read as optional because, unlike the other text columns here, the variance may be NULL.
        curve.varianceJson = storage::optionalText(query.getColumn(3));
        curve.sourceTrackCount = query.getColumn(4).getInt64();
        curve.createdAt = storage::text(query.getColumn(5));
        curves.append(curve);
    }
    return curves;
}

qint64 countCustomCurves(SQLite::Database& db)
{
    SQLite::Statement query(db, kCountCurves);
    return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

}  // namespace curve_rows

std::optional<CurveComputation> curveFromSpectra(const std::vector<BandSpectrum>& spectra)
{
    // Fewer than three spectra give no curve. This also keeps empty lists away from median() and
    // populationVariance(), which need at least one value.
    if (spectra.size() < 3) {
        return std::nullopt;
    }
    CurveComputation curve;
    curve.sourceTrackCount = static_cast<qint64>(spectra.size());
    // Holds one band's values across all tracks and is refilled for each band. If three tracks
    // have 0.1, 0.4 and 0.2 in a band, the curve gets the median 0.2 there. Each band is taken by
    // itself, so the medians need not add up to 1 even when every input does.
    std::vector<double> values(spectra.size());
    for (std::size_t b = 0; b < kBandCount; ++b) {
        for (std::size_t i = 0; i < spectra.size(); ++i) {
            values[i] = spectra[i][b];
        }
        curve.spectrum[b] = median(values);
        curve.variance[b] = populationVariance(values);
    }
    return curve;
}

ReferenceCurveStore::ReferenceCurveStore(const storage::DatabaseManager& database,
                                         Preferences& preferences)
    : m_database(database), m_preferences(preferences)
{
}

// The shared pointer keeps the pool object alive for the caller's whole operation, even if the
// manager lets go of it meanwhile.
Result<std::shared_ptr<storage::DatabasePool>> ReferenceCurveStore::openPool() const
{
    if (auto pool = m_database.pool()) {
        return pool;
    }
    return fail(referenceCurveError(ReferenceCurveErrorCode::LibraryNotOpen));
}

Result<std::optional<CurveComputation>> ReferenceCurveStore::computeCurveFromTracks(
    const QStringList& trackIds) const
{
    // No tracks is a success without a curve, and it is answered before the pool is needed, so it
    // works with no library open.
    if (trackIds.isEmpty()) {
        return std::optional<CurveComputation>();
    }
    const auto pool = openPool();
    if (!pool) {
        return fail(pool.error());
    }
    // Capturing by reference is fine here because read() hands back the result itself, so trackIds
    // is still there while the work runs.
    auto spectra = (*pool)->read(
        [&trackIds](SQLite::Database& db) { return curve_rows::fetchTrackSpectra(db, trackIds); });
    if (!spectra) {
        return fail(spectra.error());
    }
    // Too few usable spectra is not an error either: five ids of which two have a spectrum give a
    // success that holds no curve.
    return curveFromSpectra(*spectra);
}

Result<void> ReferenceCurveStore::createCustomCurve(const QString& name,
                                                    const std::vector<double>& spectrum,
                                                    const std::vector<double>& variance,
                                                    qint64 sourceTrackCount) const
{
    // The input checks come before openPool(), so bad input gets its own error even with no
    // library open. The name is checked first, so a blank name together with a wrong spectrum is
    // reported as EmptyName.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return fail(referenceCurveError(ReferenceCurveErrorCode::EmptyName));
    }
    if (spectrum.size() != kBandCount) {
        return fail(referenceCurveError(ReferenceCurveErrorCode::InvalidSpectrum));
    }
    const std::optional<QString> spectrumJson = numbersJson(spectrum);
    const std::optional<QString> varianceJson = numbersJson(variance);
    if (!spectrumJson || !varianceJson) {
        return fail(referenceCurveError(ReferenceCurveErrorCode::NotANumber));
    }
    const auto pool = openPool();
    if (!pool) {
        return fail(pool.error());
    }
    const CustomReferenceCurve curve{newUuid(),     trimmed,          *spectrumJson,
                                     *varianceJson, sourceTrackCount, isoNow()};
    auto written = (*pool)->write([&curve](SQLite::Database& db) -> Result<void> {
        // The lookup belongs to the same write as the insert. If it were a separate read
        // beforehand, another write could add the name between the two.
        if (curve_rows::customCurveNameTaken(db, curve.name)) {
            return fail(referenceCurveError(ReferenceCurveErrorCode::DuplicateName));
        }
        curve_rows::insertCustomCurve(db, curve);
        return {};
    });
    if (!written) {
        // The table can also refuse the row itself. A broken UNIQUE constraint is turned into the
        // same DuplicateName that the lookup gives, so callers have one case to handle; other
        // errors pass through unchanged.
        if (storage::isSqliteError(written.error()) &&
            written.error().code == kSqliteConstraintUnique) {
            return fail(referenceCurveError(ReferenceCurveErrorCode::DuplicateName));
        }
        return fail(written.error());
    }
    Logger::analysis().info(QStringLiteral("Custom reference curve saved: %1 from %2 tracks")
                                .arg(trimmed)
                                .arg(sourceTrackCount));
    return {};
}

Result<void> ReferenceCurveStore::deleteCustomCurve(const QString& curveId) const
{
    const auto pool = openPool();
    if (!pool) {
        return fail(pool.error());
    }
    auto removed = (*pool)->write(
        [&curveId](SQLite::Database& db) { curve_rows::deleteCustomCurveRow(db, curveId); });
    if (!removed) {
        return fail(removed.error());
    }
    const QString key = QString::fromLatin1(kFrequencyReferenceCurveKey);
    // The preference holds the prefix followed by the curve's id. If it names the deleted curve,
    // it goes back to the default, so that it does not point to a row that is gone. This comes
    // after the delete has succeeded; a failed delete keeps the selection.
    if (m_preferences.stringValue(key) == QLatin1String(kCustomCurvePrefix) + curveId) {
        m_preferences.setValue(key, QString::fromLatin1(kDefaultReferenceCurve));
    }
    Logger::analysis().info(QStringLiteral("Custom reference curve deleted: %1").arg(curveId));
    return {};
}

Result<QList<CustomReferenceCurve>> ReferenceCurveStore::fetchCustomCurves() const
{
    const auto pool = openPool();
    if (!pool) {
        return fail(pool.error());
    }
    return (*pool)->read([](SQLite::Database& db) { return curve_rows::fetchCustomCurves(db); });
}

Result<qint64> ReferenceCurveStore::countCustomCurves() const
{
    const auto pool = openPool();
    if (!pool) {
        return fail(pool.error());
    }
    return (*pool)->read([](SQLite::Database& db) { return curve_rows::countCustomCurves(db); });
}

QFuture<Result<std::optional<CurveComputation>>> ReferenceCurveStore::computeCurveFromTracksAsync(
    const QStringList& trackIds) const
{
    // The arguments are copied into the closure, as the caller's references may be gone when the
    // worker starts. The store is captured as a plain pointer, so it must live until the future
    // has finished; this holds for each Async method below.
    return QtConcurrent::run([this, trackIds] { return computeCurveFromTracks(trackIds); });
}

QFuture<Result<void>> ReferenceCurveStore::createCustomCurveAsync(
    const QString& name, const std::vector<double>& spectrum, const std::vector<double>& variance,
    qint64 sourceTrackCount) const
{
    // The input checks run on the worker too, so even an empty name is reported through the future
    // and not at the call.
    return QtConcurrent::run([this, name, spectrum, variance, sourceTrackCount] {
        return createCustomCurve(name, spectrum, variance, sourceTrackCount);
    });
}

QFuture<Result<void>> ReferenceCurveStore::deleteCustomCurveAsync(const QString& curveId) const
{
    // The preference is put back within the same run, so it is already up to date when the future
    // finishes.
    return QtConcurrent::run([this, curveId] { return deleteCustomCurve(curveId); });
}

QFuture<Result<QList<CustomReferenceCurve>>> ReferenceCurveStore::fetchCustomCurvesAsync() const
{
    return QtConcurrent::run([this] { return fetchCustomCurves(); });
}

QFuture<Result<qint64>> ReferenceCurveStore::countCustomCurvesAsync() const
{
    // The pool is looked up when the worker runs, not at the call, so the count comes from the
    // library that is open at that moment.
    return QtConcurrent::run([this] { return countCustomCurves(); });
}

}  // namespace quelto::labels
