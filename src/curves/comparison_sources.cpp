#include "curves/comparison_sources.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "labels/label_keys.h"
#include "labels/spectrum_loader.h"
#include "storage/database_pool.h"
#include "storage/sql_helpers.h"
#include "storage/track_record.h"

namespace quelto::curves {

namespace {

constexpr auto kSelectAnalysedLabels =
    "SELECT id, label FROM tracks WHERE analysis_status = 'completed' AND deleted_at IS NULL";

}  // namespace

std::vector<ComparisonEntry> trackComparisonEntries(std::span<const storage::Track> tracks)
{
    std::vector<ComparisonEntry> entries;
    for (const storage::Track& track : tracks) {
        const auto spectrum = track.bandSpectrumValues();
        if (!spectrum) {
            continue;
        }
        ComparisonEntry entry;
        entry.title = track.title.value_or(QStringLiteral("Unknown"));
        entry.subtitle = track.artist.value_or(QString());
        entry.spectrum.assign(spectrum->begin(), spectrum->end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

QString trackCountText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 track") : QStringLiteral("%1 tracks").arg(count);
}

std::vector<labels::FitTrack> fetchAnalysedLabelTracks(SQLite::Database& db)
{
    std::vector<labels::FitTrack> tracks;
    SQLite::Statement query(db, kSelectAnalysedLabels);
    while (query.executeStep()) {
        labels::FitTrack track;
        track.id = storage::text(query.getColumn(0));
        if (!query.getColumn(1).isNull()) {
            track.label = storage::text(query.getColumn(1));
        }
        track.analysisStatus = analysis::AnalysisStatus::Completed;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

std::vector<labels::FitTrack> tracksOfLabels(std::span<const labels::FitTrack> tracks, const QStringList& names)
{
    QSet<QString> keys;
    for (const QString& name : names) {
        keys.insert(labels::labelKeyTrimmed(name));
    }
    std::vector<labels::FitTrack> kept;
    for (const labels::FitTrack& track : tracks) {
        if (keys.contains(labels::labelKeyTrimmed(labels::labelText(track.label)))) {
            kept.push_back(track);
        }
    }
    return kept;
}

std::vector<ComparisonEntry> labelComparisonEntries(const QStringList& names,
                                                    std::span<const labels::FitTrack> tracks,
                                                    const labels::SpectrumMap& spectra)
{
    std::vector<ComparisonEntry> entries;
    for (const QString& name : names) {
        // The median does not depend on the strictness; only the spread does.
        const labels::LabelProfile profile =
            labels::buildLabelProfile(name, tracks, spectra, labels::ScoringStrictness::Balanced);
        if (!profile.median) {
            continue;
        }
        ComparisonEntry entry;
        entry.title = name;
        entry.subtitle = trackCountText(profile.trackCount);
        entry.spectrum.assign(profile.median->begin(), profile.median->end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<ComparisonEntry> loadLabelComparisonBlocking(const std::shared_ptr<storage::DatabasePool>& pool,
                                                         labels::SpectrumCache* cache,
                                                         const QStringList& names)
{
    auto all = pool->read([](SQLite::Database& db) { return fetchAnalysedLabelTracks(db); });
    if (!all) {
        return {};
    }
    const std::vector<labels::FitTrack> tracks = tracksOfLabels(*all, names);
    QSet<QString> ids;
    ids.reserve(static_cast<qsizetype>(tracks.size()));
    for (const labels::FitTrack& track : tracks) {
        ids.insert(track.id);
    }
    const labels::SpectrumMap spectra =
        labels::loadBandSpectraBlocking(ids, cache, labels::poolSpectrumReader(pool));
    return labelComparisonEntries(names, tracks, spectra);
}

}  // namespace quelto::curves
